#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// The seven parameters of "TOLVX HARLOSET", which files the encounter, and the check of the
// one text in them the user types. No widgets.
namespace tolvane {

struct HarloSetRequest {
    QString patientNumber;
    QString userNumber;
    QString encounterValue; // clinic configuration line 3 piece 5, passed through
    QString visitTypeCode;
    QString primaryIcd9; // edtICD9 as it stands; trimmed here
    QString encounterString;
    QString encounterClinic;
    QString visitString;
    QString serviceCategory;
    QString indication; // the indication box's text
    QString autoPrimaryCode;
    QString autoPrimaryText;
};

inline const QString kHarloSetProcedure = QStringLiteral("TOLVX HARLOSET");

// In order: patient; user | value | code | ICD-9 | encounter string; clinic; visit string;
// category; indication; automatic primary diagnosis code ^ text ("^" when there is none).
QStringList HarloSetParameters(const HarloSetRequest& request);

// Why the primary ICD-9 text cannot travel in the encounter's "|" value as typed; nothing when
// it can.
std::optional<QString> PrimaryIcd9Problem(const QString& text);

} // namespace tolvane
