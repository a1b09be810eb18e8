#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>

// The one patient and the one signed-on user of a run, as the server names them.
namespace tolvane {

// What "TOLV PATIENT" and "TOLV PROVIDER" tell about the run's patient and user; text as received.
struct PatientContext {
    QString patientNumber;
    QString patientName; // last name, comma, first name
    QString sex;         // "M" or "F"
    QString ssn;         // nine digits
    QString visitDate;   // the server's today, MM/DD/YY
    QString clinicKey;
    QString clinicKeyAtLoad;
    int idleTimeoutSeconds = 300;
    QString visitString;
    QString userNumber;
    QString userFullName;
    QString userName;
    bool newPatient = false;

    // The part of the clinic key before the first ";".
    QString clinicNumber() const;
    // The visit date as a date; invalid when the server sent none that can be read.
    QDate visitDateValue(QDate today) const;
};

// The idle time-out used when the server gives none that can be used.
inline constexpr int kDefaultIdleTimeoutSeconds = 300;
// The longest time-out whose milliseconds still fit a timer interval.
inline constexpr int kMaxIdleTimeoutSeconds = 2147483;

// The patient pieces of the first answer line of "TOLV PATIENT" (the user fields stay empty).
// Nothing when piece 1 is empty or "0": no patient is selected.
std::optional<PatientContext> ReadPatientLine(const QStringList& answer);
// The user number, full name and user name of "TOLV PROVIDER" put into the context.
void ReadProviderLine(const QStringList& answer, PatientContext& context);

// "123456789" as "123-45-6789".
QString FormatSsn(const QString& ssn);

// The patient number of the last D= argument (either case), up to any second "="; empty when
// no argument names one. The arguments are those after the program name.
QString PatientNumberFromArguments(const QStringList& arguments);

// What "TOLV1 PTCHECK" says about the patient.
enum class PatientCheck { notInFile, parametersMissing, inFile };
// The first answer line as a whole number, 999 when it is not one.
int ReadPatientCheckNumber(const QStringList& answer);
PatientCheck ReadPatientCheck(const QStringList& answer);

// The lock piece of the record (line 3 piece 19 of the record answer): "1" "|" holder.
struct RecordLock {
    bool inUse = false;
    QString holder;
};
RecordLock ReadRecordLock(const QString& lockPiece);
// The answer of "TOLV1 LOCK": only "1" means this program now holds the lock; any other answer
// is a lock someone else holds (the server names the holder after "^" when it can).
RecordLock ReadLockAnswer(const QStringList& answer);
// "Chart for <name> not accessible; in use by <holder>."; "another user" when none is named.
QString RecordLockedMessage(const QString& patientName, const QString& holder);

} // namespace tolvane
