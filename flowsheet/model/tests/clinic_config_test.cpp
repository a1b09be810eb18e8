/*
 * Checks the readers that turn answer lines about a clinic into values: the list of clinics, the
 * configuration of one clinic and the list of indications. Each test hands a reader literal lines,
 * cut into pieces at "^" and some pieces again at "|", and compares what comes out. No object is
 * shared, so the tests can run in any order. An answer of "0", or one with no line, means missing
 * parameters: the clinic list reports that by a flag, the other two readers by returning nothing.
 */
#include "flowsheet/model/clinic_config.h"

#include <gtest/gtest.h>

using namespace tolvane;

TEST(ClinicList, StatusLineAndClinics) {
    EXPECT_TRUE(ReadClinicList({"0"}).noParameters);
    EXPECT_TRUE(ReadClinicList({}).noParameters);

    // The first line is a status and not a clinic, so indexes count from the line after it and the
    // second clinic is at 1. The blank last line makes no entry.
    const ClinicList several = ReadClinicList({"1", "WEST CLINIC^12;W", "EAST CLINIC^14;E", ""});
    EXPECT_FALSE(several.noParameters);
    EXPECT_EQ(several.clinics, QStringList({"WEST CLINIC^12;W", "EAST CLINIC^14;E"}));
    EXPECT_FALSE(several.singleClinicKey());
    EXPECT_EQ(several.indexOfName("EAST CLINIC"), 1);
    // A name has to match the whole first piece; its beginning is not enough.
    EXPECT_EQ(several.indexOfName("EAST"), -1);

    // With exactly one clinic its second piece is offered as the key. Two clinics, as above, give
    // no such key.
    const ClinicList one = ReadClinicList({"1", "ONLY CLINIC^5;X"});
    ASSERT_TRUE(one.singleClinicKey());
    EXPECT_EQ(*one.singleClinicKey(), "5;X");
}

TEST(ClinicConfig, EveryPiece) {
    // Values such as V7, V14, VAL5 and IND9 carry the number of their piece, so a shifted index
    // shows in the failure which piece was read. An "x" fills a piece that is not checked here.
    const auto c = ReadClinicConfig({
        "ACC^x^x^101^102^103^V7^V8^V9^V10^V11^1^1^V14^x^ADDR1^ADDR2^ADDR3",
        "SIGNER^TITLE^LETTER CLINIC^555-1000|555-1001^HEADING^2.5^1^800-555-0000",
        "IN|PHONE|NOENC^INR1|CBC1^x^x^VAL5^CONSULT^x^/reports/^IND9^Atrial fibrillation",
    });
    ASSERT_TRUE(c);
    EXPECT_EQ(c->clinicName, "ACC");
    EXPECT_EQ(c->startNoteTitle, "101");
    EXPECT_EQ(c->interimNoteTitle, "102");
    EXPECT_EQ(c->dischargeNoteTitle, "103");
    EXPECT_EQ(c->visitTypeSimplePhone, "V7");
    EXPECT_EQ(c->visitTypeSubsequentOffice, "V8");
    EXPECT_EQ(c->visitTypeComplexPhone, "V9");
    EXPECT_EQ(c->visitTypeOrientation, "V10");
    EXPECT_EQ(c->visitTypeInitialOffice, "V11");
    EXPECT_EQ(c->consultSetting, 1);
    EXPECT_TRUE(c->encounterFilingAllowed());
    EXPECT_EQ(c->visitTypeLetter, "V14");
    EXPECT_EQ(c->clinicAddress, QStringList({"ADDR1", "ADDR2", "ADDR3"}));
    EXPECT_EQ(c->signerName, "SIGNER");
    EXPECT_EQ(c->signerTitle, "TITLE");
    EXPECT_EQ(c->letterClinicName, "LETTER CLINIC");
    EXPECT_EQ(c->clinicPhone, "555-1000");
    EXPECT_EQ(c->clinicFax, "555-1001");
    EXPECT_EQ(c->letterHeading, "HEADING");
    EXPECT_DOUBLE_EQ(c->defaultPillStrength, 2.5);
    EXPECT_TRUE(c->appointmentTimesShown());
    EXPECT_EQ(c->tollFreePhone, "800-555-0000");
    EXPECT_EQ(c->inPersonClinic, "IN");
    EXPECT_EQ(c->telephoneClinic, "PHONE");
    EXPECT_EQ(c->noEncounterClinic, "NOENC");
    ASSERT_TRUE(c->orderableItems);
    EXPECT_EQ(c->orderableItems->inrTest, "INR1");
    EXPECT_EQ(c->orderableItems->cbcTest, "CBC1");
    EXPECT_EQ(c->encounterValue, "VAL5");
    EXPECT_EQ(c->consultService, "CONSULT");
    EXPECT_EQ(c->reportFolder, "/reports/");
    EXPECT_TRUE(c->hasAutoPrimaryIndication());
    EXPECT_EQ(c->autoPrimaryIndicationCode, "IND9");
    EXPECT_EQ(c->autoPrimaryIndicationText, "Atrial fibrillation");
}

TEST(ClinicConfig, MissingParameters) {
    EXPECT_FALSE(ReadClinicConfig({"0"}));
    EXPECT_FALSE(ReadClinicConfig({}));
}

TEST(ClinicConfig, DefaultsForMissingOrUnreadablePieces) {
    const auto c =
        ReadClinicConfig({"ACC^x^x^1^2^3^4^5^6^7^8^abc^0", "", "IN|PHONE|NOENC^^^^^CONSULT"});
    ASSERT_TRUE(c);
    // Piece 12 is "abc", which is no whole number, so the setting becomes 999 and not 0.
    EXPECT_EQ(c->consultSetting, 999);
    EXPECT_EQ(c->consultService, ""); // only read with consult setting 1
    EXPECT_DOUBLE_EQ(c->defaultPillStrength, 5);
    EXPECT_EQ(c->appointmentTimeMode, "0");
    EXPECT_FALSE(c->appointmentTimesShown());
    EXPECT_FALSE(c->orderableItems);
    EXPECT_FALSE(c->hasAutoPrimaryIndication());
    // Without encounter filing the no-encounter clinic is the in-person clinic.
    EXPECT_FALSE(c->encounterFilingAllowed());
    EXPECT_EQ(c->noEncounterClinic, "IN");
}

TEST(ClinicConfig, PillStrength) {
    struct Case {
        // The strength divides milligrams into tablets, so 0, negative values and "nan" give the
        // default 5 just as unreadable text does.
        const char* piece;
        double want;
    } cases[] = {{"", 5}, {"abc", 5}, {"2.5", 2.5}, {"10", 10}, {"0", 5}, {"-1", 5}, {"nan", 5}};
    for (const auto& c : cases) {
        // Five carets put the tested text in piece 6 of the second line. The third line is absent,
        // and the configuration must still be read.
        const auto config = ReadClinicConfig({"ACC", QStringLiteral("^^^^^") + c.piece});
        ASSERT_TRUE(config);
        EXPECT_DOUBLE_EQ(config->defaultPillStrength, c.want) << c.piece;
    }
}

TEST(ClinicConfig, OrderableItems) {
    // An empty piece means no orderable items at all, while "0" means they are given but name
    // neither test. Either side of the "|" may be "0" or empty without affecting the other.
    struct Case {
        const char* piece;
        bool given;
        bool inr;
        bool cbc;
    } cases[] = {
        {"", false, false, false},       {"0", true, false, false},
        {"INR1|0", true, true, false},   {"0|CBC1", true, false, true},
        {"INR1|CBC1", true, true, true}, {"INR1", true, true, false},
        {"|CBC1", true, false, true},
    };
    for (const auto& c : cases) {
        const auto config = ReadClinicConfig({"ACC", "", QStringLiteral("IN^") + c.piece});
        ASSERT_TRUE(config);
        ASSERT_EQ(config->orderableItems.has_value(), c.given) << c.piece;
        if (c.given) {
            EXPECT_EQ(config->orderableItems->hasInrTest(), c.inr) << c.piece;
            EXPECT_EQ(config->orderableItems->hasCbcTest(), c.cbc) << c.piece;
        }
    }
}

TEST(IndicationList, BrokenParameter) {
    EXPECT_FALSE(ReadIndicationList({"0"}, ""));
    EXPECT_FALSE(ReadIndicationList({}, ""));
}

TEST(IndicationList, AutomaticPrimaryIndicationLeftOutAndOtherLast) {
    // The entry is left out by its code: "453.40" removes the DVT line. The blank line is dropped
    // and "Other" is added at the end.
    const QStringList answer{"Atrial fibrillation^427.31", "DVT^453.40", "Valve^V43.3", ""};
    EXPECT_EQ(*ReadIndicationList(answer, "453.40"),
              QStringList({"Atrial fibrillation^427.31", "Valve^V43.3", "Other"}));
    EXPECT_EQ(*ReadIndicationList(answer, ""),
              QStringList({"Atrial fibrillation^427.31", "DVT^453.40", "Valve^V43.3", "Other"}));
    // Without an automatic code, a line without a code stays.
    EXPECT_EQ(*ReadIndicationList({"Unknown cause"}, ""), QStringList({"Unknown cause", "Other"}));
}

TEST(IndicationList, FindByBeginning) {
    // The search ignores case and takes the first entry that begins with the text, so "atrial"
    // gives 0 although entry 1 fits too. An empty text finds nothing rather than the first entry.
    const QStringList entries{"Atrial fibrillation^427.31", "Atrial flutter^427.32", "DVT^453.40",
                              "Other"};
    EXPECT_EQ(FindIndication(entries, "atrial"), 0);
    EXPECT_EQ(FindIndication(entries, "Atrial fl"), 1);
    EXPECT_EQ(FindIndication(entries, "dvt"), 2);
    EXPECT_EQ(FindIndication(entries, "Other"), 3);
    EXPECT_EQ(FindIndication(entries, "Stroke"), -1);
    EXPECT_EQ(FindIndication(entries, ""), -1);
    EXPECT_EQ(FindIndication(entries, "427"), -1); // the code is not searched
}
