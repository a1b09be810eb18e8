// Procedures that change the record at once: the reminder and flowsheet corrections.
#include "support/fixture.h"
#include "support/in_process.h"

#include <gtest/gtest.h>

using namespace tolvane::server;
using namespace tolvane::server::testing;

namespace {

using Lines = std::vector<std::string>;

std::string piece(const std::string& line, std::size_t n) {
    std::size_t start = 0;
    for (std::size_t i = 1; i < n; ++i) {
        start = line.find('^', start);
        if (start == std::string::npos) {
            return {};
        }
        ++start;
    }
    return line.substr(start, line.find('^', start) - start);
}

class Filing : public ::testing::Test {
protected:
    Filing() : m_path(makeFixtureStore(m_dir)), anna(m_path, kAnna.id), ben(m_path, kBen.id) {}

    int count(const std::string& sql) {
        auto stmt = anna.db().prepare(sql);
        stmt.step();
        return static_cast<int>(stmt.integer(0));
    }
    std::string text(const std::string& sql) {
        auto stmt = anna.db().prepare(sql);
        return stmt.step() ? stmt.text(0) : std::string("(no row)");
    }
    // The reminder as the next record load reads it: line 5 and header piece 18.
    std::pair<std::string, std::string> reminderOf(InProcessCaller& caller, const char* patient) {
        const Lines record = caller.lines("TOLV1 ACDATA", {patient});
        return {record.at(4), piece(record.at(3), 18)};
    }

    TempDir m_dir;
    std::string m_path;
    InProcessCaller anna;
    InProcessCaller ben;
};

TEST_F(Filing, ReminderIsFiledReplacedAndClearedForTheNextLoad) {
    using Shown = std::pair<std::string, std::string>;
    EXPECT_EQ(reminderOf(anna, "10"), (Shown{"2^Call the dentist^Check bridging", "03/10/2026"}));

    const struct {
        const char* date;
        const char* text;
        Shown shown;
    } cases[] = {
        {"03/24/2026",
         "Ask about the new knee^Bring the pill box",
         {"2^Ask about the new knee^Bring the pill box", "03/24/2026"}},
        {"4/2/26", "One line", {"1^One line", "04/02/2026"}},
        // A blank line inside is kept; trailing empty lines are dropped.
        {"04/03/2026", "First^^Third^^", {"3^First^ ^Third", "04/03/2026"}},
        // A date that has passed is kept: the load shows the reminder as due.
        {"03/01/2026", "Overdue", {"1^Overdue", "03/01/2026"}},
        // Without text the reminder is removed, whatever the date.
        {"03/24/2026", "", {"0", ""}},
        {"", "^", {"0", ""}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(anna.lines("TOLV2 REMIND", {"10", c.date, c.text}), Lines{"1"}) << c.text;
        EXPECT_EQ(reminderOf(anna, "10"), c.shown) << c.date << " " << c.text;
    }
    EXPECT_EQ(count("SELECT count(*) FROM audit WHERE patient_id = 10 AND action = 'reminder set'"),
              4);
    EXPECT_EQ(text("SELECT detail FROM audit WHERE action = 'reminder set' ORDER BY id LIMIT 1"),
              R"(due "03/10/2026" -> "03/24/2026"; text ["Call the dentist", "Check bridging"] -> )"
              R"(["Ask about the new knee", "Bring the pill box"])");
    EXPECT_EQ(count("SELECT count(*) FROM audit WHERE action = 'reminder cleared'"), 2);
}

TEST_F(Filing, ReminderRefusalsChangeNothing) {
    const struct {
        const char* who;
        std::vector<WireParam> params;
    } refused[] = {
        {"a date that cannot be read", {"10", "13/45/2026", "Text"}},
        {"no date with text", {"10", "", "Text"}},
        {"a date with a time", {"10", "03/24/2026@10:00", "Text"}},
        {"a patient not in the file", {"11", "03/24/2026", "Text"}},
        {"no patient", {"", "03/24/2026", "Text"}},
        {"a record another user has open", {"12", "03/24/2026", "Text"}},
    };
    for (const auto& r : refused) {
        EXPECT_TRUE(anna.call("TOLV2 REMIND", r.params).serverError()) << r.who;
    }
    EXPECT_EQ(reminderOf(anna, "10").second, "03/10/2026");
    EXPECT_EQ(count("SELECT count(*) FROM reminders WHERE patient_id IN (11, 12)"), 0);
    EXPECT_EQ(count("SELECT count(*) FROM audit WHERE action LIKE 'reminder%'"), 0);
    // The holder of the lock may file it.
    EXPECT_EQ(ben.lines("TOLV2 REMIND", {"12", "03/24/2026", "Text"}), Lines{"1"});
    EXPECT_EQ(reminderOf(ben, "12"), (std::pair<std::string, std::string>{"1^Text", "03/24/2026"}));
}

} // namespace
