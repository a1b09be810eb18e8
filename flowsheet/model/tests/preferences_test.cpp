#include "flowsheet/model/header_texts.h"
#include "flowsheet/model/preferences.h"

#include <gtest/gtest.h>

using namespace tolvane;
using Complex = AppliedPreferences::ComplexLabel;

TEST(ApplyPreferences, FlagsAndHeaderTexts) {
    struct Case {
        PreferenceChoices choices;
        QString am, msg, msgText, agreement, agreementText;
        int complexity;
        Complex label;
    } cases[] = {
        {{},
         "0",
         "1",
         "Pt has not given permission to leave anticoag messages on answering machine. ",
         "N",
         "NO signed agreement",
         0,
         Complex::hide},
        {{true, true, true, false, true, false, false, {}},
         "1",
         "2",
         "OK to leave anticoag information on answering machine. ",
         "Y",
         "Pt has a signed agreement.",
         1,
         Complex::show},
        // Discharged gives 2 whatever the buttons say, and leaves the label as it is.
        {{false, false, false, true, false, true, false, {}},
         "0",
         "1",
         "Pt has not given permission to leave anticoag messages on answering machine. ",
         "N",
         "NO signed agreement",
         2,
         Complex::keep},
    };
    for (const auto& c : cases) {
        const AppliedPreferences a = ApplyPreferences(c.choices);
        EXPECT_EQ(a.morningMedsFlag, c.am);
        EXPECT_EQ(a.morningMedsShown, c.am == "1");
        EXPECT_EQ(a.messagePermission, c.msg);
        EXPECT_EQ(a.messageText, c.msgText);
        EXPECT_EQ(a.signedAgreementFlag, c.agreement);
        EXPECT_EQ(a.agreementText, c.agreementText);
        EXPECT_EQ(a.complexity, c.complexity);
        EXPECT_EQ(a.complexLabel, c.label);
        EXPECT_FALSE(a.personsApplied);
    }
}

TEST(ApplyPreferences, PersonsWhoMayTakeAMessage) {
    struct Case {
        QStringList persons;
        QString label;
        bool uncheck = false;
        bool ask = false;
    } cases[] = {
        {{"wife Mary", "son Bob"}, "OK to leave anticoag message with wife Mary,  && son Bob."},
        {{"neighbour"}, "OK to leave anticoag message with neighbour."},
        {{"Tom & Ann Lee,", "& Sue."}, "OK to leave anticoag message with Tom && Ann Lee, && Sue."},
        {{"a", "b", "c"}, "OK to leave anticoag message with a, b,  && c."},
        {{}, "", true},
        {{""}, "", true},
        {{"", "son Bob"}, "", false, true},
    };
    for (const auto& c : cases) {
        PreferenceChoices choices;
        choices.personsAllowed = true;
        choices.persons = c.persons;
        const AppliedPreferences a = ApplyPreferences(choices);
        EXPECT_TRUE(a.personsApplied);
        EXPECT_EQ(a.personsLabel, c.label) << c.persons.join('|').toStdString();
        EXPECT_EQ(a.uncheckPersons, c.uncheck);
        EXPECT_EQ(a.askForPersons, c.ask);
    }
    EXPECT_EQ(ShownLabelText("wife Mary,  && son Bob."), "wife Mary,  & son Bob.");
    EXPECT_EQ(ShownLabelText("Tom &&&& Ann &"), "Tom && Ann &");
}

TEST(HeaderCaptions, IndicationLabelsByClinicAndNewPatient) {
    ClinicConfig automatic;
    automatic.autoPrimaryIndicationCode = "V58.61";
    automatic.autoPrimaryIndicationText = "Long-term anticoagulant use";
    const ClinicConfig plain;

    const IndicationCaptions a = IndicationCaptionsFor(&automatic, false);
    EXPECT_TRUE(a.autoPrimaryShown);
    EXPECT_EQ(a.autoPrimaryText, "Long-term anticoagulant use");
    EXPECT_EQ(a.indicationLabel, "Add'l Indication:");
    EXPECT_EQ(a.icdPrimLabel, "Add'l Indication:");

    for (const ClinicConfig* config : {&plain, static_cast<const ClinicConfig*>(nullptr)}) {
        const IndicationCaptions p = IndicationCaptionsFor(config, false);
        EXPECT_FALSE(p.autoPrimaryShown);
        EXPECT_EQ(p.indicationLabel, "Primary Indication:");
        EXPECT_EQ(p.icdPrimLabel, "Primary ICD-9:");
    }
    EXPECT_EQ(IndicationCaptionsFor(&automatic, true).indicationLabel, "* Add'l Indication:");
    EXPECT_EQ(RequiredCaption(RequiredCaption("INR Goal:")), "* INR Goal:");
}
