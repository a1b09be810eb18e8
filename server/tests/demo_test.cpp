// The demo site shows every case of the record load, the Demographics tab and the Flowsheet tab.
#include "store/demo_seed.h"
#include "store/store.h"
#include "support/fixture.h"
#include "support/in_process.h"

#include <gtest/gtest.h>
#include <regex>

using namespace tolvane::server;
using namespace tolvane::server::testing;

namespace {

using Lines = std::vector<std::string>;

// One entry of "TOLV1 FLOWTT" with the lines behind it.
struct Group {
    std::string entry;
    Lines comments;
    Lines complications;
};

std::vector<Group> groups(const Lines& answer) {
    std::vector<Group> out;
    for (std::size_t i = 0; i < answer.size();) {
        const std::string counts = answer[i].substr(0, answer[i].find('|'));
        const auto c = static_cast<std::size_t>(std::stoi(counts.substr(0, counts.find(','))));
        const auto k = static_cast<std::size_t>(std::stoi(counts.substr(counts.find(',') + 1)));
        Group g{answer[i], {}, {}};
        g.comments.assign(answer.begin() + i + 1, answer.begin() + i + 1 + c);
        g.complications.assign(answer.begin() + i + 1 + c, answer.begin() + i + 1 + c + k);
        out.push_back(std::move(g));
        i += 1 + c + k;
    }
    return out;
}

bool startsWith(const std::string& text, const char* prefix) {
    return text.rfind(prefix, 0) == 0;
}

std::string seeded(const TempDir& dir, DemoVariant variant = DemoVariant::Full) {
    const std::string path = dir.file("demo.db");
    auto db = createStore(path, HashCost::minimal());
    seedDemo(*db, DemoOptions{kFixtureToday, "/reports", variant});
    return path;
}

class Demo : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_dir = new TempDir;
        s_path = new std::string(seeded(*s_dir));
    }
    static void TearDownTestSuite() {
        delete s_path;
        delete s_dir;
    }
    Demo() : novak(*s_path, 1) {}

    static TempDir* s_dir;
    static std::string* s_path;
    InProcessCaller novak;
};

TempDir* Demo::s_dir = nullptr;
std::string* Demo::s_path = nullptr;

TEST_F(Demo, LastInrsShowEveryColouringCase) {
    const struct {
        const char* patient;
        const char* inr; // the first line of "TOLV INR"
        const char* goal;
    } cases[] = {
        {"101", "2.4", "2.0-3.0"},   // in goal
        {"102", "2.2", "2.5-3.5"},   // below
        {"104", "3.6", "2.0-3.0"},   // above
        {"108", "2.0", "2.0-3.0"},   // on the lower bound
        {"113", ">10.0", "2.0-3.0"}, // the sign cut off, then above
        {"111", "", "2.0-3.0"},      // no INR at all
    };
    for (const auto& c : cases) {
        const Lines inrs = novak.lines("TOLV INR", {c.patient});
        EXPECT_EQ(inrs.empty() ? "" : piece(inrs[0], 1), c.inr) << c.patient;
        EXPECT_EQ(piece(novak.lines("TOLV1 ACDATA", {c.patient}).at(3), 2), c.goal) << c.patient;
    }
    // LARSEN: the newest outside INR (last line) keeps its sign; one on file is above 7.
    const auto history = groups(novak.lines("TOLV1 FLOWTT", {"112"}));
    const std::string newest = history.back().entry;
    EXPECT_EQ(piece(newest, 3), ">8.0");
    const Lines outside = novak.lines(
        "TOLV1 OUTINR", {"^^" + piece(newest, 3) + "^" + newest.substr(newest.find('|') + 1, 10)});
    ASSERT_EQ(outside.size(), 2u);
    EXPECT_EQ(piece(outside[0], 1), "7.4");
    EXPECT_EQ(piece(outside[1], 1), ">8.0");
    EXPECT_EQ(piece(outside[1], 3), "03/09/2026");
}

TEST_F(Demo, RecordLoadCases) {
    // Reminders due today and tomorrow.
    EXPECT_EQ(piece(novak.lines("TOLV1 ACDATA", {"102"}).at(3), 18), "03/10/2026");
    EXPECT_EQ(piece(novak.lines("TOLV1 ACDATA", {"108"}).at(3), 18), "03/11/2026");
    // Everything filled for BELL: each text line, both telephones, HCT, an outside INR.
    const Lines bell = novak.lines("TOLV1 ACDATA", {"102"});
    for (std::size_t line : {0u, 1u, 2u, 4u, 5u}) {
        EXPECT_NE(bell.at(line).find('^'), std::string::npos) << line;
    }
    EXPECT_EQ(piece(bell.at(5), 1), "1");
    EXPECT_EQ(piece(bell.at(3), 21), "24");
    const Lines phones = novak.lines("TOLV3 PTFONE", {"102"});
    EXPECT_FALSE(piece(phones.at(0), 1).empty() || piece(phones.at(0), 2).empty());
    EXPECT_FALSE(novak.lines("TOLV HCT", {"102"}).empty());
    EXPECT_EQ(novak.lines("TOLV1 OUTINR", {"^"}).size(), 1u);
    // A new patient, a patient in the file without entries, a clinic without parameters.
    EXPECT_EQ(novak.lines("TOLV1 PTCHECK", {"105"}), Lines{"1"});
    EXPECT_EQ(novak.lines("TOLV1 PTCHECK", {"111"}), Lines{"0"});
    EXPECT_EQ(novak.lines("TOLV1 FLOWTT", {"111"}), Lines{});
    const std::string ibrahim = novak.lines("TOLV PATIENT", {"109"}).at(0);
    EXPECT_EQ(novak.lines("TOLVSET GET", {piece(ibrahim, 8)}), Lines{"0"});
}

TEST_F(Demo, HistoriesHoldCorrectedDeletedAndComplicatedEntries) {
    const std::regex complication(R"(\d+\|\d\d/\d\d/\d{4}\^.*\^)");
    for (const char* patient : {"101", "113"}) {
        const auto history = groups(novak.lines("TOLV1 FLOWTT", {patient}));
        int edited = 0;
        int deleted = 0;
        int complicated = 0;
        for (const Group& g : history) {
            const Lines& c = g.comments;
            for (std::size_t i = 0; i + 1 < c.size(); ++i) {
                edited += startsWith(c[i], "Edited by: ") && startsWith(c[i + 1], "Next draw: ");
            }
            if (c.size() == 1 && startsWith(c[0], "Entry deleted by: ")) {
                ++deleted;
                EXPECT_EQ(piece(g.entry, 3) + piece(g.entry, 6) + piece(g.entry, 8), "");
            }
            for (const std::string& line : g.complications) {
                ++complicated;
                EXPECT_TRUE(std::regex_match(line, complication)) << line;
            }
        }
        EXPECT_EQ(edited, 1) << patient;
        EXPECT_EQ(deleted, 1) << patient;
        EXPECT_EQ(complicated, 1) << patient;
        // The last entry is a filed visit, which the dosing defaults come from.
        EXPECT_FALSE(piece(history.back().entry, 6).empty()) << patient;
    }
    // The deleted entry is not counted in percent in goal.
    EXPECT_EQ(piece(novak.lines("TOLV1 PCGOAL", {"113", ""}).at(0), 2), "13");
}

// The lines of one entry as the store holds them, read entry by entry: what the history's
// single read of all lines must give back.
Group storedLines(Database& db, const std::string& entry) {
    Group g{entry, {}, {}};
    auto lines = db.query("SELECT kind, text FROM flowsheet_lines WHERE entry_id = ? "
                          "ORDER BY kind, seq",
                          std::int64_t{std::stoll(piece(entry, 2))});
    while (lines.step()) {
        (lines.text(0) == "comment" ? g.comments : g.complications).push_back(lines.text(1));
    }
    return g;
}

TEST(DemoHistory, ABenchmarkSiteHasTheLongHistoryAskedForWithRealisticDates) {
    TempDir dir;
    const std::string path = dir.file("long.db");
    {
        auto db = createStore(path, HashCost::minimal());
        DemoOptions options{kFixtureToday, "/reports", DemoVariant::Full};
        options.historyEntries = 1000;
        seedDemo(*db, options);
    }
    InProcessCaller novak(path, 1);
    const auto history = groups(novak.lines("TOLV1 FLOWTT", {"101"}));
    ASSERT_EQ(history.size(), 1000u);
    auto date = [](const std::string& entry) {
        const std::string text = entry.substr(entry.find('|') + 1, 10); // MM/dd/yyyy
        return text.substr(6, 4) + text.substr(0, 2) + text.substr(3, 2);
    };
    // One draw a day at most, within about the last 30 years, none after today; the record
    // starts before its first entry.
    for (std::size_t i = 1; i < history.size(); ++i) {
        ASSERT_LT(date(history[i - 1].entry), date(history[i].entry)) << i;
    }
    EXPECT_GE(date(history.front().entry), "19960101");
    EXPECT_LE(date(history.back().entry), "20260310");
    const std::string start = piece(novak.lines("TOLV1 ACDATA", {"101"}).at(3), 5);
    EXPECT_LT(start.substr(6, 4) + start.substr(0, 2) + start.substr(3, 2),
              date(history.front().entry));

    // Every entry carries its own comments and complications, whatever the others hold.
    int complications = 0;
    for (const Group& g : history) {
        const Group stored = storedLines(novak.db(), g.entry);
        ASSERT_EQ(g.comments, stored.comments) << g.entry;
        ASSERT_EQ(g.complications, stored.complications) << g.entry;
        complications += int(g.complications.size());
    }
    EXPECT_EQ(complications, 1);
}

TEST(DemoVariants, SingleClinicAndBrokenIndications) {
    TempDir single;
    InProcessCaller one(seeded(single, DemoVariant::SingleClinic), 1);
    EXPECT_EQ(one.lines("TOLVSET GETCLINS"),
              (Lines{"1", "Main Anticoagulation Clinic^1;Main Anticoagulation Clinic"}));
    EXPECT_EQ(piece(one.lines("TOLV PATIENT", {"108"}).at(0), 8), "1;Main Anticoagulation Clinic");

    TempDir broken;
    InProcessCaller none(seeded(broken, DemoVariant::BrokenIndications), 1);
    EXPECT_EQ(none.lines("TOLVSET INDICS"), Lines{"0"});
}

} // namespace
