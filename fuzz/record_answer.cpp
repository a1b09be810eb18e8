// Fuzzes what the start-up reads of the patient and the record: "TOLV PATIENT", "TOLV PROVIDER",
// "TOLV1 PTCHECK", "TOLV1 LOCK" and the six lines of "TOLV1 ACDATA" with what the load derives
// from them (reminder, no-draw days, lock, salutation, appointment time).
#include "answer_input.h"
#include "flowsheet/model/patient_context.h"
#include "flowsheet/model/record.h"

using namespace tolvane;
using tolvane::fuzzing::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QStringList answer = fuzzing::AnswerFrom(data, size);
    const QDate today(2026, 3, 10);

    std::optional<PatientContext> patient = ReadPatientLine(answer);
    PatientContext context = patient.value_or(PatientContext{});
    ReadProviderLine(answer, context);
    (void)context.clinicNumber();
    (void)context.visitDateValue(today);
    Check(context.idleTimeoutSeconds > 0 && context.idleTimeoutSeconds <= kMaxIdleTimeoutSeconds);
    (void)FormatSsn(context.ssn);
    (void)SalutationName(context.patientName, context.sex);
    (void)ReadPatientCheck(answer);

    const RecordLock lock = ReadLockAnswer(answer);
    (void)RecordLockedMessage(context.patientName, lock.holder);

    const AcRecord record = ReadAcRecord(answer, today);
    const RecordHeader& header = record.header;
    (void)header.appointmentTime(QStringLiteral("1"));
    (void)ReadRecordLock(header.lock);
    const NoDrawDays days = ReadNoDrawDays(header.noDrawDays);
    Check(days.text == header.noDrawDays);
    const Reminder reminder =
        ReadReminder(header.reminderDate, record.reminderLines, context.patientName, today);
    Check(reminder.state == ReminderState::none || reminder.state == ReminderState::cleared ||
          reminder.date.isValid());
    for (const QString& line : answer) {
        (void)TextLinesOf(line);
    }
    // Read again over what was held, as a second load reads over the first.
    const AcRecord again = ReadAcRecord(answer, today, header);
    Check(again.header.goal == header.goal && again.header.lock == header.lock);
    (void)CheckReminderEntry(record.reminderLines, today.addDays(1), today);
    return 0;
}
