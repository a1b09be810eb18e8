#pragma once

#include "common/date_text.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QTime>
#include <array>
#include <optional>

// The patient's anticoagulation record as "TOLV1 ACDATA" answers it, and the values the
// record load derives from it: the reminder, the no-draw days and the salutation name.
namespace tolvane {

// Line 4 of the record: the record header. Texts as received unless stated.
struct RecordHeader {
    QString goal;                                 // piece 2, e.g. "2.0-3.0"
    QString indicationText;                       // piece 3 before the first "="
    QString indicationCode;                       // piece 3 after the first "="
    QString nextAppointmentText;                  // piece 4
    std::optional<DateTimeValue> nextAppointment; // piece 4 read; nothing when empty
    QString startDate;                            // piece 5
    QString stopDate;                             // piece 6
    QString duration;                             // piece 7
    QString signedAgreement;                      // piece 8, "Y" or "N"
    QString orientationDate;                      // piece 9
    int complexity = 0;                           // piece 10: 0 standard, 1 complex, 2 inactive
    int messagePermission = 0;                    // piece 11: 2 = messages on the machine
    int morningMeds = 0;                          // piece 12: 1 = takes it in the morning
    QString status;                               // piece 13, e.g. "TEMPSAVE"
    int feeBasis = 0;                             // piece 14: 0 none, 1 primary, 2 secondary
    QString feeBasisExpiration;                   // piece 15
    QString standingOrderExpiration;              // piece 17
    QString reminderDate;                         // piece 18
    QString lock;                                 // piece 19: "1" "|" holder
    QString noDrawDays;                           // piece 21: digits 1 (Mon) to 5 (Fri)

    bool stopIndefinite() const { return stopDate == QLatin1String("Indefinite"); }
    bool stopInactive() const { return stopDate == QLatin1String("Inactive"); }
    bool resumesTempSave() const { return status == QLatin1String("TEMPSAVE"); }
    // The appointment time the time picker shows: only in appointment-time mode "1" and only
    // when the appointment has a time other than midnight.
    std::optional<QTime> appointmentTime(const QString& appointmentTimeMode) const;
};

// The six lines of "TOLV1 ACDATA".
struct AcRecord {
    QStringList specialInstructions; // line 1
    QStringList risks;               // line 2: secondary indications and risks
    QStringList people;              // line 3: persons who may take messages
    RecordHeader header;             // line 4
    QStringList reminderLines;       // line 5
    bool bridgingEligible = false;   // line 6 piece 1 "1"
    QStringList bridgingComments;    // line 6 pieces 2 and on
};

// Pieces 10, 11, 12 and 14 that are empty or not whole numbers keep their values from held.
RecordHeader ReadRecordHeader(const QString& line, const RecordHeader& held, QDate today);
// Missing lines count as empty.
AcRecord ReadAcRecord(const QStringList& answer, QDate today, const RecordHeader& held = {});
// Pieces 2 and on of a line, up to the first empty piece.
QStringList TextLinesOf(const QString& line);

// Where the patient's reminder stands for this run.
enum class ReminderState { none, set, due, cleared };

// The reminder as the record load leaves it.
struct Reminder {
    ReminderState state = ReminderState::none;
    QDate date;      // valid when the state is set or due
    QString message; // shown once at the first activation when due
    // The text lines (memRemind): as read, then as the reminder panel's OK took them.
    QStringList lines;
};

// The reminder from header piece 18 and the reminder lines (line 5).
Reminder ReadReminder(const QString& reminderDate, const QStringList& reminderLines,
                      const QString& patientName, QDate today);

// What the reminder panel's OK finds wrong with a new reminder.
// tooLong: the lines joined with "^" do not fit in the one value "TOLV2 REMIND" sends them in.
enum class ReminderEntryProblem { none, noText, notInFuture, tooLong };
ReminderEntryProblem CheckReminderEntry(const QStringList& lines, QDate date, QDate today);

// The no-draw days of header piece 21.
struct NoDrawDays {
    // Monday to Friday: the restriction panel's five boxes as they stand (the draw-day check
    // rebuilds the text from them).
    std::array<bool, 5> days{};
    QString label; // "Mon", " Tues", " Wed", " Thur", " Fri" for the days set
    QString text;  // as held (read at load, rebuilt by the panel's OK) and filed back

    bool present() const { return !text.isEmpty(); }
};
NoDrawDays ReadNoDrawDays(const QString& text);
// The no-draw days the restriction panel's OK makes of its five boxes: the digits of the days
// checked, Monday first, and the label "Mon", " Tues", " Wed", " Thurs", " Fri" for them.
NoDrawDays NoDrawDaysFromBoxes(const std::array<bool, 5>& days);

// "Mr. " or "Ms. " by sex, then first name, a blank and last name, for letters.
QString SalutationName(const QString& patientName, const QString& sex);

} // namespace tolvane
