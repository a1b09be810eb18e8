// The visit type code, the service category and the clinic an encounter or a note is filed in.
#include "encounter/visit_type.h"

#include <gtest/gtest.h>

using namespace tolvane;

namespace {

// Filled by position in the member order of VisitTypeCodes, which is not the order of VisitType:
// the second code, 99212, is the subsequent office visit and the third, 99442, the complex
// telephone visit.
const VisitTypeCodes kCodes{QStringLiteral("99441"), QStringLiteral("99212"),
                            QStringLiteral("99442"), QStringLiteral("99078"),
                            QStringLiteral("99203"), QStringLiteral("99499")};
// In-person, telephone and no-encounter clinic, in that order; three different values show which
// one was picked.
const EncounterClinics kClinics{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")};

// The two clinics are derived by different routes. For a letter with doNotFile set, the note goes
// to clinic 3, while the completion sees just the code "0", which matches no telephone or letter
// code, and gives clinic 1.
TEST(VisitType, CodeCategoryAndClinicsForEachChoice) {
    const struct {
        VisitType type;
        bool doNotFile;
        const char* code;
        const char* category;
        const char* noteClinic;
        const char* completionClinic; // from the code; nullptr when the code is empty
    } cases[] = {
        {VisitType::none, false, "", "A", "1", nullptr},
        {VisitType::phoneSimple, false, "99441", "T", "2", "2"},
        {VisitType::phoneComplex, false, "99442", "T", "2", "2"},
        {VisitType::initialOffice, false, "99203", "A", "1", "1"},
        {VisitType::subsequentOffice, false, "99212", "A", "1", "1"},
        {VisitType::orientationClass, false, "99078", "A", "1", "1"},
        {VisitType::letter, false, "99499", "T", "2", "2"},
        // Nothing filed: code "0", the category still from the buttons, the note's clinic the
        // no-encounter clinic.
        {VisitType::none, true, "0", "A", "3", "1"},
        {VisitType::letter, true, "0", "T", "3", "1"},
        {VisitType::subsequentOffice, true, "0", "A", "3", "1"},
    };
    for (const auto& c : cases) {
        EncounterChoice choice;
        choice.visitType = c.type;
        choice.doNotFile = c.doNotFile;
        choice.codes = kCodes;
        choice.clinics = kClinics;
        // Labels a failing case with the enumerator's number and the filing choice: a letter with
        // doNotFile set reads "6 none".
        const QString where = QString::number(int(c.type)) + (c.doNotFile ? " none" : "");
        EXPECT_EQ(choice.visitTypeCode(), c.code) << where.toStdString();
        EXPECT_EQ(choice.serviceCategory(), c.category) << where.toStdString();
        EXPECT_EQ(choice.noteEncounter(),
                  (NoteEncounter{QString::fromLatin1(c.noteClinic), QString::fromLatin1(c.category)}))
            << where.toStdString();
        if (c.completionClinic) {
            EXPECT_EQ(CompletionEncounterClinic(choice.visitTypeCode(), kCodes, kClinics),
                      c.completionClinic)
                << where.toStdString();
        }
    }
}

// EncounterChoice stores the type and derives the rest on each call, so after the change nothing
// remains of the earlier clinic 2 and category T.
TEST(VisitType, ATelephoneVisitChangedToAnOfficeVisitIsInPersonAgain) {
    EncounterChoice choice;
    choice.codes = kCodes;
    choice.clinics = kClinics;
    choice.visitType = VisitType::phoneSimple;
    EXPECT_EQ(choice.noteEncounter(), (NoteEncounter{"2", "T"}));
    choice.visitType = VisitType::subsequentOffice;
    EXPECT_EQ(choice.noteEncounter(), (NoteEncounter{"1", "A"}));
    EXPECT_EQ(CompletionEncounterClinic(choice.visitTypeCode(), kCodes, kClinics), "1");
}

} // namespace
