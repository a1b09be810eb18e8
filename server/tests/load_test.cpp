// The start-up and record-load procedures against the small fixture store.
#include "inr_goal_cases.h"
#include "procedures/fields.h"
#include "support/store_fixture.h"

#include <gtest/gtest.h>
#include <regex>

using namespace tolvane::server;
using namespace tolvane::server::testing;

namespace {

using Lines = std::vector<std::string>;

class LoadProcedures : public FixtureStoreTest {
protected:
    static std::string x(int year, unsigned month, unsigned day) {
        return std::to_string(daysSinceEpoch(makeDate(year, month, day)));
    }
};

TEST_F(LoadProcedures, PatientAnswersTheCurrentOrTheNamedPatient) {
    EXPECT_EQ(anna.lines("TOLV PATIENT", {""}),
              Lines{"10^ALPHA,ONE^F^03/11/1950^75^666111111^03/10/26^1;Alpha Clinic^600^"
                    "1;20260310.0945;A"});
    // A patient without a clinic is shown with the first clinic that has parameters; the
    // visit time is the time of the call when there is no appointment today.
    const std::regex named(R"(12\^GAMMA,THREE\^\^\^\^666333333\^03/10/26\^1;Alpha Clinic\^900\^)"
                           R"(1;20260310\.\d{4};A)");
    const Lines other = anna.lines("TOLV PATIENT", {"12"});
    ASSERT_EQ(other.size(), 1u);
    EXPECT_TRUE(std::regex_match(other[0], named)) << other[0];
    for (const char* nobody : {"999", "abc", "-1"}) {
        EXPECT_EQ(anna.lines("TOLV PATIENT", {nobody}), Lines{"0"}) << nobody;
    }
    EXPECT_EQ(ben.lines("TOLV PATIENT", {""}), Lines{"0"}); // Ben has no patient selected
}

TEST_F(LoadProcedures, ProviderCheckAndKeys) {
    EXPECT_EQ(anna.lines("TOLV PROVIDER"), Lines{"1^Anna Test^TEST,ANNA"});
    EXPECT_EQ(anna.lines("TOLV1 PTCHECK", {"10"}), Lines{"0"});
    EXPECT_EQ(anna.lines("TOLV1 PTCHECK", {"11"}), Lines{"1"});
    EXPECT_TRUE(anna.call("TOLV1 PTCHECK", {"999"}).serverError());
    EXPECT_EQ(anna.lines("QLWU HASKEY", {"ZRPROGMODE"}), Lines{"1"});
    EXPECT_EQ(anna.lines("QLWU HASKEY", {"PROVIDER"}), Lines{"0"});
    EXPECT_EQ(ben.lines("QLWU HASKEY", {"PROVIDER"}), Lines{"1"});
    anna.db().exec("UPDATE clinics SET has_parameters = 0");
    EXPECT_EQ(anna.lines("TOLV1 PTCHECK", {"11"}), Lines{"99"});
}

TEST_F(LoadProcedures, LockIsTakenInTheSignedOnUsersNameAndNeverTakenOver) {
    EXPECT_EQ(anna.lines("TOLV1 LOCK", {"10^2"}), Lines{"1"});
    EXPECT_EQ(count("SELECT user_id FROM record_locks WHERE patient_id = 10"), kAnna.id);
    EXPECT_EQ(anna.lines("TOLV1 LOCK", {"12^1"}), Lines{"0^TEST,BEN"}); // Ben holds it
    EXPECT_EQ(count("SELECT user_id FROM record_locks WHERE patient_id = 12"), kBen.id);
    EXPECT_TRUE(anna.call("TOLV1 LOCK", {"777^1"}).serverError());

    // Ben sees Anna's lock in the record; Anna does not see her own.
    EXPECT_EQ(anna.lines("TOLV1 ACDATA", {"10"})[3].find("^1|"), std::string::npos);
    EXPECT_NE(ben.lines("TOLV1 ACDATA", {"10"})[3].find("^1|TEST,ANNA^"), std::string::npos);

    EXPECT_EQ(anna.lines("TOLV1 UNLOCK", {"12"}), Lines{"1"}); // the utilities release any lock
    EXPECT_EQ(anna.lines("TOLV1 UNLOCK", {"12"}), Lines{"0"});
    EXPECT_EQ(count("SELECT count(*) FROM record_locks WHERE patient_id = 12"), 0);
    EXPECT_EQ(count("SELECT count(*) FROM audit WHERE action = 'lock' AND patient_id = 10"), 1);
    EXPECT_EQ(count("SELECT count(*) FROM audit WHERE action = 'unlock' AND patient_id = 12 "
                    "AND detail = 'held by user 2'"),
              1);
}

TEST_F(LoadProcedures, ClinicListConfigurationAndIndications) {
    EXPECT_EQ(anna.lines("TOLVSET GETCLINS"),
              (Lines{"1", "Alpha Clinic^1;Alpha Clinic", "Beta Clinic^2;Beta Clinic"}));
    EXPECT_EQ(anna.lines("TOLVSET GET", {"1;Alpha Clinic"}),
              (Lines{"Alpha Clinic^1^^7^8^9^P1^O2^P3^C4^O5^1^1^L6^^A1^A2^A3",
                     "Signer^Coordinator^Alpha Letters^555-1|555-2^HEADING^5^0^800-1",
                     "1|2|3^1|2^^^EV^AC CONSULT^^/reports^^"}));
    // No encounters, appointment times, an automatic indication, a consult service that is
    // not sent because the consult setting is off, an INR item only.
    EXPECT_EQ(anna.lines("TOLVSET GET", {"2;Beta Clinic"}),
              (Lines{"Beta Clinic^2^^^^^^^^^^0^0^^^^^", "^^^|^^2.5^1^",
                     "||^1|^^^^^^^V58.61^Long-term use"}));
    for (const char* key : {"3;Gamma Clinic", "99;None", "x", ""}) {
        EXPECT_EQ(anna.lines("TOLVSET GET", {key}), Lines{"0"}) << key;
    }
    EXPECT_EQ(anna.lines("TOLVSET INDICS"),
              (Lines{"Atrial fibrillation^427.31", "Long-term use^V58.61",
                     "Deep vein thrombosis^453.40"}));
    anna.db().exec("DELETE FROM indications; UPDATE clinics SET has_parameters = 0");
    EXPECT_EQ(anna.lines("TOLVSET INDICS"), Lines{"0"});
    EXPECT_EQ(anna.lines("TOLVSET GETCLINS"), Lines{"0"});
}

TEST_F(LoadProcedures, RecordHasSixLinesInTheirLayout) {
    EXPECT_EQ(anna.lines("TOLV1 ACDATA", {"10"}),
              (Lines{"3^Take with supper^ ^Pill box weekly", "1^Falls", "0",
                     "10^2.0-3.0^Atrial fibrillation=427.31^03/24/2026@2:30 PM^01/05/2025^"
                     "Indefinite^Indefinite^Y^01/04/2025^1^2^1^TEMPSAVE^1^09/01/2026^^06/30/2026^"
                     "03/10/2026^0^^24",
                     "2^Call the dentist^Check bridging", "1^Enoxaparin plan"}));
    EXPECT_EQ(anna.lines("TOLV1 ACDATA", {"12"})[3],
              "12^2.5-3.5^Mechanical heart valve=V43.3^^^^^N^^0^1^0^^0^^^^^1|TEST,BEN^^");
    EXPECT_TRUE(anna.call("TOLV1 ACDATA", {"11"}).serverError()); // not in the file
    EXPECT_TRUE(anna.call("TOLV1 ACDATA", {"1 OR 1=1"}).serverError());
}

TEST_F(LoadProcedures, LaboratoryValuesAndContactData) {
    EXPECT_EQ(anna.lines("TOLV HCT", {"10"}), Lines{"13.2^03/03/2026^HEMOGLOBIN"});
    EXPECT_EQ(anna.lines("TOLV HCT", {"11"}), Lines{});
    EXPECT_EQ(anna.lines("TOLV INR", {"10"}), (Lines{"1.9^2:05 PM^03/03/2026^" + x(2026, 3, 3),
                                                     "2.5^8:15 AM^02/03/2026^" + x(2026, 2, 3)}));
    EXPECT_EQ(anna.lines("TOLV INR", {"11"}), Lines{});
    EXPECT_EQ(anna.lines("TOLV3 PTADR", {"10"}), Lines{"S1^^^Town^OR^97000^0^"});
    EXPECT_EQ(anna.lines("TOLV3 PTADR", {"11"}), Lines{"S1^S2^S3^City^WA^98000^1^.121"});
    EXPECT_EQ(anna.lines("TOLV3 PTFONE", {"10"}), Lines{"555-0001^555-0002"});
}

TEST_F(LoadProcedures, OutsideInrsComeFromTheTextAndTheFileOldestFirst) {
    const std::string recent = "^^2.1^02/20/26^^^3.0^13/45/2026";
    // Before any patient is opened only the client's text counts.
    EXPECT_EQ(anna.lines("TOLV1 OUTINR", {recent}), Lines{"2.1^" + x(2026, 2, 20) + "^02/20/2026"});
    anna.lines("TOLV1 ACDATA", {"10"});
    EXPECT_EQ(
        anna.lines("TOLV1 OUTINR", {recent}),
        (Lines{"2.8^" + x(2026, 1, 20) + "^01/20/2026", "2.1^" + x(2026, 2, 20) + "^02/20/2026"}));
    EXPECT_EQ(anna.lines("TOLV1 OUTINR", {"^"}), Lines{"2.8^" + x(2026, 1, 20) + "^01/20/2026"});
}

TEST(InrInGoal, JudgesAsTheClientsHeaderColours) {
    using tolvane::testing::GoalJudgement;
    for (const auto& c : tolvane::testing::kInrGoalCases) {
        const std::optional<bool> want =
            c.judged == GoalJudgement::notJudged
                ? std::nullopt
                : std::optional<bool>(c.judged == GoalJudgement::inGoal);
        EXPECT_EQ(inrInGoal(c.value, c.goal), want) << c.value << " " << c.goal;
    }
}

TEST_F(LoadProcedures, PercentInGoalAndShowRateAreComputedFromTheEntries) {
    // Entries 1 (2.5, in), 2 (>4.0, complex, record goal), 3 (1.9, out); deleted and
    // temporarily saved entries do not count.
    EXPECT_EQ(anna.lines("TOLV1 PCGOAL", {"10", "1"}), Lines{"50^2"});
    EXPECT_EQ(anna.lines("TOLV1 PCGOAL", {"10", ""}), Lines{"33^3"});
    // No INR at all is no data, not 0 % of nothing.
    EXPECT_EQ(anna.lines("TOLV1 PCGOAL", {"11", "1"}), Lines{"^0"});
    anna.db().exec("UPDATE flowsheet_entries SET inr = '2.0' WHERE id = 3");
    EXPECT_EQ(anna.lines("TOLV1 PCGOAL", {"10", "1"}), Lines{"100^2"}); // a bound is in goal
    // A value beyond what the lab could measure is out of goal, whatever number it names.
    anna.db().exec("UPDATE flowsheet_entries SET inr = '>2.5', complex = 0 WHERE id = 2");
    EXPECT_EQ(anna.lines("TOLV1 PCGOAL", {"10", "1"}), Lines{"67^3"});

    // Kept, missed, kept, cancelled (not counted), scheduled but not kept; today's and later
    // appointments are not counted yet.
    EXPECT_EQ(anna.lines("TOLV2 SHOWRATE", {"10"}), Lines{"50^4"});
    EXPECT_EQ(anna.lines("TOLV2 SHOWRATE", {"11"}), Lines{"^0"});
}

TEST_F(LoadProcedures, AppointmentMatchMakesTheVisitStringForTheClinic) {
    EXPECT_EQ(anna.lines("TOLV APPTMTCH", {"10", "1;Alpha Clinic"}), Lines{"1;20260310.0945;A"});
    const Lines other = anna.lines("TOLV APPTMTCH", {"10", "2;Beta Clinic"});
    ASSERT_EQ(other.size(), 1u);
    EXPECT_TRUE(std::regex_match(other[0], std::regex(R"(2;20260310\.\d{4};A)"))) << other[0];
    EXPECT_TRUE(anna.call("TOLV APPTMTCH", {"10", "9;Nowhere"}).serverError());
}

TEST_F(LoadProcedures, FlowsheetGroupsEntriesWithTheirCommentsAndComplications) {
    EXPECT_EQ(anna.lines("TOLV1 FLOWTT", {"10"}),
              (Lines{
                  "2,0|02/03/2026^1^2.5^NerithMC^5^35^5|5|5|5|5|5|5^In clinic^^TEST,ANNA^"
                  "Atrial fibrillation^2.0-3.0^0",
                  "In goal",
                  "Next draw: 02/17/2026 -TEST,ANNA",
                  "1,1|02/17/2026^2^>4.0^Valley Lab|555-7|555-8^5^---^5|5|2.5|5|5|5|2.5^Phone^^"
                  "TEST,BEN^Atrial fibrillation^^1",
                  "High; hold one dose",
                  "10|02/16/2026^Minor Bleed^",
                  "0,0|03/03/2026^3^1.9^NerithMC^5^35^5|5|5|5|5|5|5^In clinic^^TEST,ANNA^"
                  "Atrial fibrillation^2.0-3.0^0",
                  "1,0|03/05/2026^4^^NerithMC^^^^^^TEST,ANNA^^^0",
                  "Entry deleted by: TEST,ANNA on 03/06/2026",
                  "1,0|03/10/2026^5^2.2^NerithMC^5^35^5|5|5|5|5|5|5^In clinic^^TEST,ANNA^"
                  "Atrial fibrillation^2.0-3.0^0",
                  "ENTRY IN PROGRESS - test,anna",
              }));
    EXPECT_EQ(anna.lines("TOLV1 FLOWTT", {"11"}), Lines{});
}

TEST_F(LoadProcedures, AnswersKeepTheirLayoutForWhatTheLabsAndUsersFiled) {
    // A site with one clinic lists it alone after the status line.
    anna.db().exec("UPDATE clinics SET has_parameters = 0 WHERE id = 2");
    EXPECT_EQ(anna.lines("TOLVSET GETCLINS"), (Lines{"1", "Alpha Clinic^1;Alpha Clinic"}));

    // INRs as the lab reports them go out unchanged, newest first (the client cuts the signs).
    anna.db().exec("INSERT INTO lab_results(patient_id, test, test_name, value, collected) VALUES "
                   "(11, 'INR', 'PT-INR', '>10.0', '2026-03-09T07:40'), "
                   "(11, 'INR', 'PT-INR', 'CANC', '2026-03-09T07:30'), "
                   "(11, 'INR', 'PT-INR', '<0.8', '2026-03-02T16:00')");
    EXPECT_EQ(anna.lines("TOLV INR", {"11"}), (Lines{">10.0^7:40 AM^03/09/2026^" + x(2026, 3, 9),
                                                     "CANC^7:30 AM^03/09/2026^" + x(2026, 3, 9),
                                                     "<0.8^4:00 PM^03/02/2026^" + x(2026, 3, 2)}));

    // Stored line breaks and carets cannot shift the groups of the history: an entry line
    // keeps its pieces, a comment line stays one line.
    anna.db().exec("UPDATE flowsheet_entries SET notice = 'Phone^left' || char(13, 10) || "
                   "'message', lab_location = 'PNerithMC' WHERE id = 3; "
                   "INSERT INTO flowsheet_lines VALUES (3, 'comment', 1, 'two' || char(10) || "
                   "'lines^kept')");
    const Lines history = anna.lines("TOLV1 FLOWTT", {"10"});
    EXPECT_EQ(history.at(6), "1,0|03/03/2026^3^1.9^PNerithMC^5^35^5|5|5|5|5|5|5^Phone left  "
                             "message^^TEST,ANNA^Atrial fibrillation^2.0-3.0^0");
    EXPECT_EQ(history.at(7), "two lines^kept");
    EXPECT_EQ(history.at(8).substr(0, 4), "1,0|");
}

TEST_F(LoadProcedures, TextsLeaveTheServerInTheWiresCodePage) {
    anna.db().exec("UPDATE patients SET street1 = 'Caf' || char(233) || ' Stra' || char(223) ||"
                   "'e 5' WHERE id = 10");
    EXPECT_EQ(anna.call("TOLV3 PTFONE", {"10"}).data, "555-0001^555-0002\r\n");
    EXPECT_EQ(anna.call("TOLV3 PTADR", {"10"}).data.substr(0, 13), "Caf\xe9 Stra\xdf"
                                                                   "e 5");
}

} // namespace
