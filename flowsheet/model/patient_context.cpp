/*
 * Turns the server's answer lines and the program's arguments into the patient, user and lock data
 * of a run. The readers cut pieces out of "^" or "|" separated text and fall back to a fixed
 * result when a piece is missing or unreadable. ReadPatientLine starts a new context and
 * ReadProviderLine fills the user fields of an existing one, so the patient line has to be read
 * first.
 */
#include "patient_context.h"

#include "answer_lines.h"
#include "common/date_text.h"
#include "common/pieces.h"
#include "number_text.h"

#include <algorithm>

namespace tolvane {

QString PatientContext::clinicNumber() const {
    return Piece(clinicKey, QLatin1Char(';'), 1);
}

QDate PatientContext::visitDateValue(QDate today) const {
    return ReadShortDate(visitDate, today);
}

std::optional<PatientContext> ReadPatientLine(const QStringList& answer) {
    const QString line = AnswerLine(answer, 1);
    const QString number = CaretPiece(line, 1);
    if (number.isEmpty() || number == QLatin1String("0")) {
        return std::nullopt;
    }
    PatientContext context;
    context.patientNumber = number;
    context.patientName = CaretPiece(line, 2);
    context.sex = CaretPiece(line, 3);
    context.ssn = CaretPiece(line, 6);
    // Eight characters are exactly MM/DD/YY; whatever follows in the piece is cut off.
    context.visitDate = CaretPiece(line, 7).left(8);
    context.clinicKey = CaretPiece(line, 8);
    context.clinicKeyAtLoad = context.clinicKey;
    // Zero or less would time the program out at once; the usual time-out is safer.
    const auto seconds = ReadWholeNumber(CaretPiece(line, 9));
    // "900" gives 900 seconds, while "0", "-5" and an unreadable text give 300. The cap keeps the
    // milliseconds within an int: 2147483 s is 2147483000 ms, and one second more would exceed
    // 2147483647.
    if (seconds && *seconds > 0) {
        context.idleTimeoutSeconds = std::min(*seconds, kMaxIdleTimeoutSeconds);
    } else {
        context.idleTimeoutSeconds = kDefaultIdleTimeoutSeconds;
    }
    context.visitString = CaretPiece(line, 10);
    return context;
}

void ReadProviderLine(const QStringList& answer, PatientContext& context) {
    const QString line = AnswerLine(answer, 1);
    context.userNumber = CaretPiece(line, 1);
    context.userFullName = CaretPiece(line, 2);
    context.userName = CaretPiece(line, 3);
}

QString FormatSsn(const QString& ssn) {
    // A text too short to hold the last group (none sent, or a fragment) is shown as it came.
    if (ssn.size() <= 5) {
        return ssn;
    }
    return ssn.left(3) + QLatin1Char('-') + ssn.mid(3, 2) + QLatin1Char('-') + ssn.mid(5);
}

QString PatientNumberFromArguments(const QStringList& arguments) {
    QString number;
    for (const QString& argument : arguments) {
        // The "=" is required, so a bare "D" does not count. The loop runs to the end because a
        // later D= replaces an earlier one.
        if (argument.contains(QLatin1Char('=')) &&
            Piece(argument, QLatin1Char('='), 1).compare(QLatin1String("D"), Qt::CaseInsensitive) ==
                0) {
            number = Piece(argument, QLatin1Char('='), 2);
        }
    }
    return number;
}

int ReadPatientCheckNumber(const QStringList& answer) {
    return ReadWholeNumber(AnswerLine(answer, 1)).value_or(999);
}

PatientCheck ReadPatientCheck(const QStringList& answer) {
    // The 999 of an unreadable answer falls to the default and so counts as inFile, like any
    // number but 1 and 99.
    switch (ReadPatientCheckNumber(answer)) {
    case 1:
        return PatientCheck::notInFile;
    case 99:
        return PatientCheck::parametersMissing;
    default:
        return PatientCheck::inFile;
    }
}

RecordLock ReadRecordLock(const QString& lockPiece) {
    RecordLock lock;
    lock.inUse = Piece(lockPiece, QLatin1Char('|'), 1) == QLatin1String("1");
    if (lock.inUse) {
        lock.holder = Piece(lockPiece, QLatin1Char('|'), 2);
    }
    return lock;
}

RecordLock ReadLockAnswer(const QStringList& answer) {
    // value(0) gives an empty text for an empty answer, which then reads as locked with no holder,
    // and RecordLockedMessage says "another user".
    const QString line = answer.value(0);
    if (CaretPiece(line, 1) == QLatin1String("1")) {
        return {};
    }
    return {true, CaretPiece(line, 2)};
}

QString RecordLockedMessage(const QString& patientName, const QString& holder) {
    return QStringLiteral("Chart for ") + patientName +
           QStringLiteral(" not accessible; in use by ") +
           (holder.isEmpty() ? QStringLiteral("another user") : holder) + QLatin1Char('.');
}

} // namespace tolvane
