// Each SQLite call of the server failed in turn, in a fault-injection build (this test links the
// fault counter): every call is answered or its connection closed, the server keeps serving
// the next clinician, and the store passes its integrity check with every filing wholly there
// with its audit row or wholly absent.
#include "fault_counter.h"
#include "figure.h"
#include "net/server.h"
#include "store/database.h"
#include "store/demo_seed.h"
#include "store/store.h"
#include "support/filing_scenario.h"
#include "support/fixture.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <thread>

using namespace tolvane;
using namespace tolvane::server;
using namespace tolvane::server::testing;

namespace {

class ServerFaults : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_dir = new TempDir;
        auto db = createStore(s_dir->file("pristine.db"), HashCost::minimal());
        seedDemo(*db, DemoOptions{kFixtureToday, "/reports"});
    }
    static void TearDownTestSuite() {
        delete s_dir;
        s_dir = nullptr;
    }

    struct Trial {
        long calls = 0;
        bool fired = false;
        bool serving = false;
        FilingRun run;
        std::vector<std::string> problems;
    };

    // One run of the filings with the n-th SQLite call failing (0: none) on a fresh store.
    static Trial run(long failAt) {
        const std::string path = s_dir->file("trial.db");
        for (const char* suffix : {"", "-wal", "-shm"}) {
            std::filesystem::remove(path + suffix);
        }
        std::filesystem::copy_file(s_dir->file("pristine.db"), path);
        StoreBaseline baseline;
        {
            Database db(path, Database::Mode::OpenExisting);
            baseline = takeBaseline(db);
        }
        ServeOptions options;
        options.dbPath = path;
        options.port = 0;
        options.settings.today = kFixtureToday;
        options.settings.limits.signOnDelayMs = 0;
        options.settings.limits.signOnMaxDelayMs = 0;
        Server server(options);
        server.listen();
        std::thread serving([&] { server.serve(); });

        Trial t;
        fault::Arm(fault::Point::sqlite, failAt);
        t.run = runFilings(server.port(), 1);
        t.calls = fault::Count(fault::Point::sqlite);
        t.fired = fault::Fired(fault::Point::sqlite);
        fault::Arm(fault::Point::sqlite, 0);
        // The next clinician signs on and reads a record as if nothing had happened.
        try {
            WireClient next(server.port());
            next.signOnWithContext("BRANDT1234", "NURSING#1");
            t.serving = next.call("TOLV1 ACDATA", {"102"}).lines().size() >= 6;
        } catch (const std::exception&) {
            t.serving = false;
        }
        server.stop();
        serving.join();
        Database db(path, Database::Mode::OpenExisting);
        t.problems = storeProblems(db, baseline, {t.run});
        return t;
    }

    static inline TempDir* s_dir = nullptr;
};

} // namespace

TEST_F(ServerFaults, EverySqliteCallFailedInTurnLeavesTheServerUpAndTheStoreWhole) {
    const Trial clean = run(0);
    ASSERT_TRUE(clean.run.finished());
    ASSERT_TRUE(clean.problems.empty()) << clean.problems.front();
    for (const Answered a : clean.run.answers) {
        ASSERT_EQ(a, Answered::filed);
    }
    ASSERT_GT(clean.calls, 100);
    // Every call in the long form; in the quick one the first ones and an even spread.
    const long step = reliability::Scaled(clean.calls / 40, 1L);
    int trials = 0, bad = 0;
    for (long n = 1; n <= clean.calls; n += (n < 20 ? 1 : step)) {
        const Trial t = run(n);
        ++trials;
        // The last calls belong to the session's end, which runs after the last answer, while
        // the counts are read: they may not have come yet.
        const bool reached = t.fired || n > clean.calls - 20;
        const bool ok = reached && t.serving && t.problems.empty();
        if (!ok) {
            ++bad;
            ADD_FAILURE() << "SQLite call " << n << " failed: fired " << t.fired << ", serving "
                          << t.serving << (t.problems.empty() ? "" : ", " + t.problems.front());
        }
    }
    reliability::Report("fault_server_sqlite_calls", std::to_string(trials), bad == 0);
}
