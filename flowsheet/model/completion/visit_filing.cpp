/*
 * Turns the filing structs into the text the server receives. RecordList wraps RecordLine and the
 * memos, and VisitList wraps VisitLine, LabLine and the comments that FiledComments completes with
 * the trailer from TrailerOf. VisitCodeFromInrDate and VisitInrOf work out values that a
 * VisitFiling carries. The functions keep no state between calls. Pieces are known by position
 * alone, so a value that is not there still needs its empty string.
 */
#include "visit_filing.h"

#include "flowsheet/model/trailer.h"
#include "flowsheet/model/typed_number.h"

namespace tolvane {

namespace {

const QString kNoWeeklyDose = QStringLiteral("---");

QString Flag(bool on) {
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

QString MemoItem(const MarkedMemo& memo) {
    // Text in a memo without the mark is dropped here, so a caller that changes the lines has to
    // set the mark too.
    if (!memo.edited) {
        return {};
    }
    const QString joined = memo.lines.join(u'^');
    // Emptied by the user: one blank says so, where an empty item would change nothing.
    return joined.trimmed().isEmpty() ? QStringLiteral(" ") : joined;
}

} // namespace

QString NextDrawText(const RecordFiling& filing, bool timesShown) {
    if (filing.discharged) {
        return {};
    }
    // Without a time, DateTimeText gives the date alone, with no "@" part.
    return DateTimeText(filing.nextDraw.date,
                        timesShown ? filing.nextDraw.time : std::optional<QTime>());
}

QString RecordLine(const RecordFiling& f, bool timesShown) {
    // RecordList tests the same condition, so the reminder's date in piece 18 and its text in item
    // 5 are filed together or not at all. Change both or neither.
    const bool reminder = f.reminderSet && !f.reminderLines.isEmpty();
    // The two empty strings hold pieces 15 and 17; without them the user number and the reminder
    // date would move up.
    return QStringList{f.patientNumber,
                       f.goal,
                       f.indication + u'=' + f.primaryIcd9,
                       NextDrawText(f, timesShown),
                       f.startDate,
                       f.stopDate,
                       f.duration,
                       f.signedAgreement ? QStringLiteral("Y") : QStringLiteral("N"),
                       f.orientationDate,
                       QString::number(f.discharged ? 2 : f.complexity),
                       f.messagePermission,
                       f.morningMeds,
                       f.recordStatus,
                       QString::number(f.feeBasis),
                       QString(),
                       f.userNumber,
                       QString(),
                       reminder ? ShortDateText(f.reminderDate) : QString(),
                       QStringLiteral("0"),
                       Flag(f.nextDraw.nextDayCallback)}
        .join(u'^');
}

ListEntries RecordList(const RecordFiling& f, bool timesShown) {
    const bool reminder = f.reminderSet && !f.reminderLines.isEmpty();
    return {{QStringLiteral("0"), f.patientNumber},
            {QStringLiteral("1"), RecordLine(f, timesShown)},
            {QStringLiteral("2"), MemoItem(f.specialInstructions)},
            {QStringLiteral("3"), MemoItem(f.risks)},
            {QStringLiteral("4"), MemoItem(f.persons)},
            {QStringLiteral("5"), reminder ? f.reminderLines.join(u'^') : QString()},
            {QStringLiteral("6"), Flag(f.bridgingEligible)},
            {QStringLiteral("7"), f.bridgingComments.join(u'^')}};
}

int VisitCodeFromInrDate(const std::optional<QDateTime>& loadedAppointment, QDate inrDate) {
    // A missing appointment counts as far away, so it gets the highest code this function returns.
    // Code 3, the missed appointment, never comes from here.
    if (!loadedAppointment) {
        return 2;
    }
    // The distance counts in both directions. From 9:00 to midnight seven days earlier is 7 days
    // and 9 hours; the division drops the hours, and 7 is capped to 2.
    const qint64 seconds = qAbs(loadedAppointment->secsTo(QDateTime(inrDate, QTime(0, 0))));
    const qint64 days = seconds / (24 * 60 * 60);
    return days >= 2 ? 2 : int(days);
}

QString VisitLab::piece() const {
    // An empty location also counts as the own lab, and phone and fax are then left out.
    if (location.isEmpty() || location == kOwnLab) {
        return kOwnLab;
    }
    return location + u'|' + phone + u'|' + fax;
}

VisitInr VisitInrOf(const VisitInrFacts& facts) {
    VisitInr result;
    // The historical entry returns early: neither the header nor outsideLabAccepted is looked at,
    // and headerDateTakesVisitDate stays false.
    if (facts.historical) {
        result.visitDate = ShortDateText(facts.outsideDate);
        result.inr = facts.outsideInr;
        result.lab = facts.outsideLab;
        return result;
    }
    result.inr = facts.header.value;
    if (!facts.header.value.isEmpty()) {
        result.visitDate = facts.header.date;
    } else {
        result.visitDate = facts.visitDate;
        result.headerDateTakesVisitDate = true;
    }
    result.lab = facts.outsideLabAccepted ? facts.outsideLab : VisitLab{kOwnLab, {}, {}};
    return result;
}

QString FiledNumber(const QString& boxText) {
    // Read in the user's number form and written in the C locale: under a German locale "2,5"
    // becomes "2.5". The "---" is no number and passes unchanged.
    const std::optional<double> value = ReadTypedNumber(boxText);
    return value ? GeneralNumberText(*value, QLocale::c()) : boxText;
}

QString VisitLine(const VisitFiling& f) {
    QStringList milligrams;
    for (const QString& day : f.dosing.milligrams) {
        milligrams << FiledNumber(day);
    }
    // Pieces 2 and 9 are always empty. The seven daily amounts share piece 7, with "|" between
    // them, so they do not add to the count of thirteen.
    return QStringList{f.inr.visitDate,
                       QString(),
                       f.inr.inr,
                       f.inr.lab.piece(),
                       GeneralNumberText(f.dosing.pillStrength, QLocale::c()),
                       f.recordTotalWeeklyDose ? FiledNumber(f.dosing.milligramTotal)
                                               : kNoWeeklyDose,
                       milligrams.join(u'|'),
                       f.notice,
                       QString(),
                       f.userNumber,
                       f.indication,
                       f.goal,
                       QString::number(f.visitCode)}
        .join(u'^');
}

QString LabLine(const VisitFiling& f) {
    // As text: "0" and anything else before "1" means no day is restricted.
    const QString noDraw = f.noDrawDays < QLatin1String("1") ? QString() : f.noDrawDays;
    const QString hct =
        f.outsideHct.isEmpty()
            ? QString()
            : f.outsideHct + u'|' + ShortDateText(f.outsideLabDate) + u'|' + f.outsideLabLocation;
    return QStringList{noDraw, f.clinicNumber, QString(), hct}.join(u'^');
}

QString TrailerOf(const VisitFiling& f) {
    TrailerFacts facts;
    facts.discharged = f.discharged;
    facts.temporarySave = f.mode == kModeTempSave;
    facts.complex = f.complex;
    facts.missedAppointment = f.visitCode == kMissedAppointmentCode;
    facts.nextDraw = f.nextDraw;
    // The callback is the day after the next draw: 03/24/2026 gives 03/25/2026. Without it the
    // field keeps its default.
    if (f.nextDayCallback) {
        facts.callbackDate = ShortDateText(f.nextDrawDate.addDays(1));
    }
    facts.userName = f.userName;
    return VisitTrailer(facts);
}

QStringList FiledComments(const VisitFiling& f) {
    QStringList lines = f.comments;
    // With the added line, an empty memo still has a first line of its own and the trailer starts
    // on the second.
    if (lines.isEmpty()) {
        lines << QString();
    }
    return lines + TrailerOf(f).split(QStringLiteral("\r\n"));
}

ListEntries VisitList(const VisitFiling& f) {
    // Built once, so the count in item 5 and the lines written by the loop agree.
    const QStringList comments = FiledComments(f);
    ListEntries list{{QStringLiteral("0"), f.patientNumber},
                     {QStringLiteral("1"), VisitLine(f)},
                     {QStringLiteral("2"), f.mode},
                     {QStringLiteral("3"), LabLine(f)},
                     {QStringLiteral("4"), f.complicationLine},
                     {QStringLiteral("5"), QString::number(comments.size())}};
    int subscript = 6;
    for (const QString& line : comments) {
        list.append({QString::number(subscript++), line});
    }
    // With n comment lines the letter count lands on 6 + n and the letter on 7 + n. The count is
    // sent even without a letter.
    list.append(
        {QString::number(subscript++), f.letterText ? QStringLiteral("1") : QStringLiteral("0")});
    if (f.letterText) {
        list.append({QString::number(subscript), *f.letterText});
    }
    return list;
}

} // namespace tolvane
