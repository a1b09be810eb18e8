#pragma once

#include "encounter/harlo_data.h"

#include <QString>

// The visit type chosen in the encounter group and what follows from it: the procedure code
// filed with the encounter, the service category and the clinic the encounter or the note is
// filed in. No widgets.
namespace tolvane {

// The radio button checked in the encounter group; none at start.
enum class VisitType {
    none,
    phoneSimple,      // rbPhoneS
    phoneComplex,     // rbPhoneC
    initialOffice,    // rbOVisit
    subsequentOffice, // rbSoffice
    orientationClass, // rbOclass
    letter,           // rbLetter
};

// The clinic's procedure code for each visit type (clinic configuration line 1).
struct VisitTypeCodes {
    QString phoneSimple;      // piece 7
    QString subsequentOffice; // piece 8
    QString phoneComplex;     // piece 9
    QString orientationClass; // piece 10
    QString initialOffice;    // piece 11
    QString letter;           // piece 14
    bool operator==(const VisitTypeCodes&) const = default;
};

// The three clinics of the configuration (line 3 piece 1) an encounter or a note is filed in.
struct EncounterClinics {
    QString inPerson;
    QString telephone;   // telephone visits and letters
    QString noEncounter; // when nothing is filed for the visit
    bool operator==(const EncounterClinics&) const = default;
};

// The visit type code: the chosen type's code, "0" when nothing is to be filed, empty when no
// type is chosen (the callers then refuse to go on).
QString VisitTypeCode(VisitType type, bool doNotFile, const VisitTypeCodes& codes);
// "T" for a telephone visit or a letter, "A" otherwise, whether or not anything is filed.
QString ServiceCategoryOf(VisitType type);

// The clinic and category a progress note is created with.
struct NoteEncounter {
    QString clinic;
    QString serviceCategory;
    bool operator==(const NoteEncounter&) const = default;
};
NoteEncounter NoteEncounterFor(VisitType type, bool doNotFile, const EncounterClinics& clinics);

// The encounter clinic the completion files the encounter in: the telephone clinic when the
// code is one of the clinic's telephone or letter codes, the in-person clinic otherwise.
QString CompletionEncounterClinic(const QString& visitTypeCode, const VisitTypeCodes& codes,
                                  const EncounterClinics& clinics);

inline const QString kIncompleteEncounterCaption =
    QStringLiteral("Incomplete Encounter Information");

// What the Exit tab collects for the encounter. The answers are the run's encounter record;
// the rest follows the encounter group and the clinic's configuration.
struct EncounterChoice {
    VisitType visitType = VisitType::none;
    bool doNotFile = false; // "Do not file data for this visit"
    VisitTypeCodes codes;
    // With encounter filing off, the no-encounter clinic is the in-person clinic.
    EncounterClinics clinics;
    // The clinic the encounter is filed in, chosen by the completion; empty until then.
    QString encounterClinic;
    THarloData answers;

    QString visitTypeCode() const { return VisitTypeCode(visitType, doNotFile, codes); }
    QString serviceCategory() const { return ServiceCategoryOf(visitType); }
    NoteEncounter noteEncounter() const { return NoteEncounterFor(visitType, doNotFile, clinics); }
};

} // namespace tolvane
