/*
 * Turns answers made of text lines into what is shown: a percent label with patients, a load per
 * day, and overdue sentences. For the load, ReadClinicLoad skips lines it cannot read, and
 * EveryDayOfLoad then fills the gaps with zeros and drops days outside its span. The functions
 * keep no state between calls; today is passed in.
 */
#include "flowsheet/model/utilities.h"

#include "common/date_text.h"
#include "common/pieces.h"

#include <QRegularExpression>

#include <algorithm>
#include <limits>

namespace tolvane {

QString ClinicNumberOf(const QString& clinicKey) {
    return Piece(clinicKey, u';', 1);
}

std::optional<PercentInGoalAnswer>
ReadPercentInGoalAnswer(const QStringList& answer, const QString& clinicName, const QString& days) {
    if (answer.isEmpty()) {
        return std::nullopt;
    }
    PercentInGoalAnswer shown;
    shown.label =
        clinicName + QStringLiteral(": ") +
        (answer.first().isEmpty()
             ? QStringLiteral("No Activity Last ") + days + QStringLiteral(" days.")
             : answer.first() + QStringLiteral("% Last ") + days + QStringLiteral(" days."));
    // The lines after the first are the patients; with a single line this is an empty list.
    shown.patients = answer.mid(1);
    return shown;
}

QList<DayLoad> ReadClinicLoad(const QStringList& answer, QDate today) {
    // The first word is taken as the date and the digits at the end as the count. The part between
    // is lazy so that the count keeps all its digits: a greedy one would leave just the last 1 of
    // "Tue 11".
    static const QRegularExpression kLine(QStringLiteral(R"(^\s*(\S+)\s.*?(\d+)\s*$)"));
    QList<DayLoad> load;
    for (const QString& line : answer) {
        const QRegularExpressionMatch m = kLine.match(line);
        if (!m.hasMatch()) {
            continue;
        }
        const QDate day = ReadShortDate(m.captured(1), today);
        bool ok = false;
        // The pattern sets no limit on the digits, so a count too large for an int fails here and
        // the line is skipped.
        const int patients = m.captured(2).toInt(&ok);
        if (day.isValid() && ok) {
            load.append({day, patients});
        }
    }
    return load;
}

QList<DayLoad> EveryDayOfLoad(const QList<DayLoad>& load, QDate today) {
    QList<DayLoad> days;
    // Filling the days in order from today makes the index equal to the distance in days, which
    // the loop below uses to find a day.
    for (int i = 0; i < kClinicLoadDays; ++i) {
        days.append({today.addDays(i), 0});
    }
    for (const DayLoad& d : load) {
        const qint64 at = today.daysTo(d.day);
        if (at >= 0 && at < kClinicLoadDays) {
            // A day the answer lists twice adds up; past what an int holds it stays at the top.
            days[at].patients = static_cast<int>(std::min<qint64>(
                qint64{days[at].patients} + d.patients, std::numeric_limits<int>::max()));
        }
    }
    return days;
}

QStringList OverdueTexts(const QStringList& answer) {
    QStringList texts;
    for (const QString& line : answer) {
        // Pieces are counted from 1. For "22^LONG,AGO^0022^02/01/2026^37" the pieces 2 to 5 give
        // "LONG,AGO (0022): due 02/01/2026, 37 days overdue". The days stay text, so only exactly
        // "1" takes the singular.
        const QString days = Piece(line, u'^', 5);
        texts.append(Piece(line, u'^', 2) + QStringLiteral(" (") + Piece(line, u'^', 3) +
                     QStringLiteral("): due ") + Piece(line, u'^', 4) + QStringLiteral(", ") +
                     days +
                     (days == QLatin1String("1") ? QStringLiteral(" day overdue")
                                                 : QStringLiteral(" days overdue")));
    }
    return texts;
}

} // namespace tolvane
