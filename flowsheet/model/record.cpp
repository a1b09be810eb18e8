#include "record.h"

#include "answer_lines.h"
#include "broker/wire_pack.h"
#include "common/pieces.h"
#include "number_text.h"

#include <algorithm>

namespace tolvane {

namespace {

int WholeOrHeld(const QString& text, int held) {
    return ReadWholeNumber(text).value_or(held);
}

} // namespace

std::optional<QTime> RecordHeader::appointmentTime(const QString& appointmentTimeMode) const {
    if (appointmentTimeMode != QLatin1String("1") || !nextAppointment || !nextAppointment->time ||
        *nextAppointment->time == QTime(0, 0)) {
        return std::nullopt;
    }
    return nextAppointment->time;
}

QStringList TextLinesOf(const QString& line) {
    QStringList lines;
    for (int n = 2;; ++n) {
        const QString piece = CaretPiece(line, n);
        if (piece.isEmpty()) {
            return lines;
        }
        lines.append(piece);
    }
}

RecordHeader ReadRecordHeader(const QString& line, const RecordHeader& held, QDate today) {
    RecordHeader h;
    h.goal = CaretPiece(line, 2);
    const QString indication = CaretPiece(line, 3);
    h.indicationText = Piece(indication, QLatin1Char('='), 1);
    const qsizetype equals = indication.indexOf(QLatin1Char('='));
    h.indicationCode = equals < 0 ? QString() : indication.mid(equals + 1);
    h.nextAppointmentText = CaretPiece(line, 4);
    // A date that cannot be read is held as no appointment; its text stays for display.
    h.nextAppointment = ReadDateTimeText(h.nextAppointmentText, today);
    h.startDate = CaretPiece(line, 5);
    h.stopDate = CaretPiece(line, 6);
    h.duration = CaretPiece(line, 7);
    h.signedAgreement = CaretPiece(line, 8);
    h.orientationDate = CaretPiece(line, 9);
    h.complexity = WholeOrHeld(CaretPiece(line, 10), held.complexity);
    h.messagePermission = WholeOrHeld(CaretPiece(line, 11), held.messagePermission);
    h.morningMeds = WholeOrHeld(CaretPiece(line, 12), held.morningMeds);
    h.status = CaretPiece(line, 13);
    // The fee basis counts an empty piece as 0; the held value is 0 at load, so the general
    // rule gives the same.
    h.feeBasis = WholeOrHeld(CaretPiece(line, 14), held.feeBasis);
    h.feeBasisExpiration = CaretPiece(line, 15);
    h.standingOrderExpiration = CaretPiece(line, 17);
    h.reminderDate = CaretPiece(line, 18);
    h.lock = CaretPiece(line, 19);
    h.noDrawDays = CaretPiece(line, 21);
    return h;
}

AcRecord ReadAcRecord(const QStringList& answer, QDate today, const RecordHeader& held) {
    AcRecord record;
    const QString line6 = AnswerLine(answer, 6);
    record.bridgingEligible = CaretPiece(line6, 1) == QLatin1String("1");
    // Every piece from 2 on is a comment line (blank lines between paragraphs included), but a
    // line ending in "^" has no comment behind it.
    QStringList comments = line6.split(QLatin1Char('^')).mid(1);
    while (!comments.isEmpty() && comments.last().isEmpty()) {
        comments.removeLast();
    }
    record.bridgingComments = comments;
    record.reminderLines = TextLinesOf(AnswerLine(answer, 5));
    record.header = ReadRecordHeader(AnswerLine(answer, 4), held, today);
    record.people = TextLinesOf(AnswerLine(answer, 3));
    record.risks = TextLinesOf(AnswerLine(answer, 2));
    record.specialInstructions = TextLinesOf(AnswerLine(answer, 1));
    return record;
}

Reminder ReadReminder(const QString& reminderDate, const QStringList& reminderLines,
                      const QString& patientName, QDate today) {
    Reminder reminder;
    reminder.lines = reminderLines;
    if (reminderDate.isEmpty()) {
        return reminder;
    }
    // A reminder whose date cannot be read is shown today rather than dropped unseen.
    const QDate date = ReadShortDate(reminderDate, today);
    reminder.date = date.isValid() ? date : today;
    reminder.state = ReminderState::set;
    if (reminder.date <= today) {
        QString text;
        for (const QString& line : reminderLines) {
            text += QLatin1Char(' ') + line;
        }
        reminder.message = QStringLiteral("Anticoagulation Reminder message for ") + patientName +
                           QStringLiteral(": \r\n") + text;
        reminder.state = ReminderState::due;
    }
    return reminder;
}

ReminderEntryProblem CheckReminderEntry(const QStringList& lines, QDate date, QDate today) {
    // An emptied memo may come as one empty line.
    if (std::all_of(lines.begin(), lines.end(), [](const QString& l) { return l.isEmpty(); })) {
        return ReminderEntryProblem::noText;
    }
    if (!date.isValid() || date <= today) {
        return ReminderEntryProblem::notInFuture;
    }
    // One character is at most one byte on the wire, so the text's length is a safe bound.
    if (lines.join(QLatin1Char('^')).size() > broker::kLongestWireValue) {
        return ReminderEntryProblem::tooLong;
    }
    return ReminderEntryProblem::none;
}

namespace {

// The label lists the days from Monday on; the load and the restriction panel spell Thursday
// differently.
NoDrawDays NoDrawDaysOf(const std::array<bool, 5>& days, const char* thursday) {
    const char* const labels[] = {"Mon", " Tues", " Wed", thursday, " Fri"};
    NoDrawDays result;
    result.days = days;
    for (int day = 0; day < 5; ++day) {
        if (days[day]) {
            result.text += QChar(u'1' + day);
            result.label += QLatin1String(labels[day]);
        }
    }
    return result;
}

} // namespace

NoDrawDays ReadNoDrawDays(const QString& text) {
    std::array<bool, 5> days{};
    for (const QChar c : text) {
        if (c >= QLatin1Char('1') && c <= QLatin1Char('5')) {
            days[c.unicode() - '1'] = true;
        }
    }
    NoDrawDays result = NoDrawDaysOf(days, " Thur");
    result.text = text;
    return result;
}

NoDrawDays NoDrawDaysFromBoxes(const std::array<bool, 5>& days) {
    return NoDrawDaysOf(days, " Thurs");
}

QString SalutationName(const QString& patientName, const QString& sex) {
    QString title;
    if (sex == QLatin1String("M")) {
        title = QStringLiteral("Mr. ");
    } else if (sex == QLatin1String("F")) {
        title = QStringLiteral("Ms. ");
    }
    const qsizetype comma = patientName.indexOf(QLatin1Char(','));
    // A name without a comma has no first name to put in front.
    if (comma < 0) {
        return title + patientName.trimmed();
    }
    return title + patientName.mid(comma + 1).trimmed() + QLatin1Char(' ') +
           patientName.left(comma).trimmed();
}

} // namespace tolvane
