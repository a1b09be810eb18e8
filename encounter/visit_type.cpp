/*
 * Derives the code, category and clinic of an encounter from the chosen visit type. For the note,
 * the type itself decides between telephone and in person; the completion has just the code and
 * compares it with the configured ones, so the two clinics can differ when nothing is filed.
 */
#include "encounter/visit_type.h"

namespace tolvane {

namespace {

bool ByTelephone(VisitType type) {
    return type == VisitType::phoneSimple || type == VisitType::phoneComplex ||
           type == VisitType::letter;
}

} // namespace

QString VisitTypeCode(VisitType type, bool doNotFile, const VisitTypeCodes& codes) {
    // Tested first, so the code is "0" even when no type is chosen.
    if (doNotFile) {
        return QStringLiteral("0");
    }
    switch (type) {
    case VisitType::none:
        return {};
    case VisitType::phoneSimple:
        return codes.phoneSimple;
    case VisitType::phoneComplex:
        return codes.phoneComplex;
    case VisitType::initialOffice:
        return codes.initialOffice;
    case VisitType::subsequentOffice:
        return codes.subsequentOffice;
    case VisitType::orientationClass:
        return codes.orientationClass;
    case VisitType::letter:
        return codes.letter;
    }
    return {};
}

QString ServiceCategoryOf(VisitType type) {
    return ByTelephone(type) ? QStringLiteral("T") : QStringLiteral("A");
}

NoteEncounter NoteEncounterFor(VisitType type, bool doNotFile, const EncounterClinics& clinics) {
    NoteEncounter note{ByTelephone(type) ? clinics.telephone : clinics.inPerson,
                       ServiceCategoryOf(type)};
    // Replaces the clinic alone: a letter that is not filed keeps category "T".
    if (doNotFile) {
        note.clinic = clinics.noEncounter;
    }
    return note;
}

QString CompletionEncounterClinic(const QString& visitTypeCode, const VisitTypeCodes& codes,
                                  const EncounterClinics& clinics) {
    // A code configured for both a telephone and an office type counts as telephone here.
    const bool telephone = visitTypeCode == codes.phoneSimple ||
                           visitTypeCode == codes.phoneComplex || visitTypeCode == codes.letter;
    return telephone ? clinics.telephone : clinics.inPerson;
}

} // namespace tolvane
