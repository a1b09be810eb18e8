// The clinic-wide figures of the Utilities tab and the list of locked records.
#include "support/fixture.h"
#include "support/in_process.h"

#include <gtest/gtest.h>

using namespace tolvane::server;
using namespace tolvane::server::testing;

namespace {

using Lines = std::vector<std::string>;

// The fixture's clinic 1 ("Alpha Clinic") follows patient 10; these patients join it, each
// showing one case. The fixture's today is 03/10/2026.
constexpr const char* kClinicPatients = R"sql(
INSERT INTO patients(id, name, ssn, clinic_id) VALUES
    (20, 'IN,GOAL', '666000020', 1), (21, 'SIGNED,HIGH', '666000021', 1),
    (22, 'LONG,AGO', '666000022', 1), (23, 'DISCHARGED,PAT', '666000023', 1),
    (24, 'NO,INR', '666000024', 1), (25, 'NEVER,SEEN', '666000025', 1),
    (26, 'OTHER,CLINIC', '666000026', 2);
INSERT INTO ac_records(patient_id, goal, next_appointment, complexity, entered_at, updated_at)
  VALUES (20, '2.0-3.0', '2026-03-12', 0, '2025-01-01', '2025-01-01'),
         (21, '2.0-3.0', '2026-03-12T09:00', 0, '2025-01-01', '2025-01-01'),
         (22, '2.0-3.0', '2026-02-01', 0, '2025-01-01', '2025-01-01'),
         (23, '2.0-3.0', '2026-03-12', 2, '2025-01-01', '2025-01-01'),
         (24, '2.0-3.0', '2026-04-30', 0, '2025-01-01', '2025-01-01'),
         (25, '2.0-3.0', '2026-03-09', 0, '2025-01-01', '2025-01-01'),
         (26, '2.0-3.0', '2026-03-12', 0, '2025-01-01', '2025-01-01');
INSERT INTO flowsheet_entries(patient_id, inr_date, inr, goal, status, filed_at) VALUES
    (20, '2026-01-05', '5.5', '2.0-3.0', 'complete', '2026-01-05'),
    (20, '2026-03-08', '2.5', '', 'complete', '2026-03-08'),
    (21, '2026-03-01', '>3.0', '2.0-3.0', 'complete', '2026-03-01'),
    (22, '2026-01-10', '2.5', '2.0-3.0', 'complete', '2026-01-10'),
    (23, '2026-03-01', '9.0', '2.0-3.0', 'complete', '2026-03-01'),
    (24, '2026-03-02', '', '2.0-3.0', 'complete', '2026-03-02'),
    (26, '2026-03-02', '9.0', '2.0-3.0', 'complete', '2026-03-02');
)sql";

class Utilities : public ::testing::Test {
protected:
    Utilities() : m_path(makeFixtureStore(m_dir)), anna(m_path, kAnna.id) {
        anna.db().exec(kClinicPatients);
    }

    TempDir m_dir;
    std::string m_path;
    InProcessCaller anna;
};

TEST_F(Utilities, PercentInGoalCountsEachPatientsLastVisitWithinTheDays) {
    // Seen within 30 days: ALPHA (1.9, the temporary save does not count), IN,GOAL (2.5
    // against the record's goal), SIGNED,HIGH (">3.0" is out of goal), NO,INR: one in four.
    EXPECT_EQ(anna.lines("TOLV2 ALLGOAL", {"30", "1"}),
              (Lines{"25", "ALPHA,ONE (1111): INR 1.9 on 03/03/2026, goal 2.0-3.0",
                     "NO,INR (0024): no INR at the last visit on 03/02/2026",
                     "SIGNED,HIGH (0021): INR >3.0 on 03/01/2026, goal 2.0-3.0"}));
    // Five days back only IN,GOAL was seen.
    EXPECT_EQ(anna.lines("TOLV2 ALLGOAL", {"5", "1"}), Lines{"100"});
    // A clinic whose patients were not seen answers an empty percentage.
    EXPECT_EQ(anna.lines("TOLV2 ALLGOAL", {"0", "1;Alpha Clinic"}), Lines{""});
    EXPECT_EQ(anna.lines("TOLV2 ALLGOAL", {"30", "3"}), Lines{""});
}

TEST_F(Utilities, ClinicLoadCountsNextDrawsPerDayForFortyFiveDays) {
    // Patient 10 is due 03/24 at 14:30; 20 and 21 on 03/12; LONG,AGO and NEVER,SEEN lie in the
    // past, NO,INR past the 45 days, the discharged patient and the other clinic do not count.
    EXPECT_EQ(anna.lines("TOLV2 PTAPPT", {"1"}),
              (Lines{"03/12/2026 Thu   2", "03/24/2026 Tue   1"}));
    EXPECT_EQ(anna.lines("TOLV2 PTAPPT", {"3"}), Lines{});
}

TEST_F(Utilities, LostToFollowUpAndOverdueLists) {
    EXPECT_EQ(anna.lines("TOLV2 NOACT", {"30", "1"}),
              (Lines{"NEVER,SEEN (0025): no entries", "LONG,AGO (0022): last entry 01/10/2026"}));
    EXPECT_EQ(anna.lines("TOLV2 NOACT", {"90", "1"}), Lines{"NEVER,SEEN (0025): no entries"});
    // Due 02/01 with nothing since, and due yesterday: oldest first, with the days over.
    EXPECT_EQ(anna.lines("TOLV2 OVERDUE", {"1"}),
              (Lines{"22^LONG,AGO^0022^02/01/2026^37", "25^NEVER,SEEN^0025^03/09/2026^1"}));
    EXPECT_EQ(anna.lines("TOLV2 OVERDUE", {"2"}), Lines{});
}

TEST_F(Utilities, DayCountsAndClinicsTheServerCannotReadAreRefused) {
    for (const char* days : {"", "abc", "-1", "1000", "3.5"}) {
        EXPECT_TRUE(anna.call("TOLV2 ALLGOAL", {days, "1"}).serverError()) << days;
        EXPECT_TRUE(anna.call("TOLV2 NOACT", {days, "1"}).serverError()) << days;
    }
    EXPECT_TRUE(anna.call("TOLV2 PTAPPT", {"99"}).serverError());
    EXPECT_TRUE(anna.call("TOLV2 OVERDUE", {""}).serverError());
}

TEST_F(Utilities, LockedRecordsNameWhoHoldsThem) {
    EXPECT_EQ(anna.lines("TOLV1 GETPT"), Lines{"12^GAMMA,THREE^3333^TEST,BEN^03/10/2026@8:00 AM"});
    // Releasing another user's lock is audited with who released it.
    EXPECT_EQ(anna.lines("TOLV1 UNLOCK", {"12"}), Lines{"1"});
    EXPECT_EQ(anna.lines("TOLV1 GETPT"), Lines{});
    auto audit = anna.db().query("SELECT user_id, detail FROM audit WHERE action = 'unlock'");
    ASSERT_TRUE(audit.step());
    EXPECT_EQ(audit.integer(0), kAnna.id);
    EXPECT_EQ(audit.text(1), "held by user 2");
}

} // namespace
