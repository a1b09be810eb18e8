// Crash consistency: mondrel-sim killed with SIGKILL at random moments while a clinician files a
// visit (lock, correction, reminder, complication, order, encounter, note and its signature,
// unlock), started again on the same store and killed again. After every kill the store passes
// its integrity check, every filing is wholly there with its audit row or wholly absent, and
// nothing answered as filed is missing.
#include "figure.h"
#include "store/database.h"
#include "store/demo_seed.h"
#include "store/store.h"
#include "support/filing_scenario.h"
#include "support/fixture.h"
#include "support/process.h"

#include <chrono>
#include <csignal>
#include <gtest/gtest.h>
#include <random>
#include <thread>

using namespace tolvane;
using namespace tolvane::server;
using namespace tolvane::server::testing;

namespace {

const std::vector<std::string> kServe = {
    "--today", "2026-03-10", "--signon-delay-ms", "0", "--signon-max-delay-ms", "0"};

} // namespace

TEST(CrashConsistency, SigkillDuringTheFilingsLeavesEveryFilingWholeOrAbsent) {
    TempDir dir;
    const std::string store = dir.file("site.db");
    StoreBaseline baseline;
    {
        auto db = createStore(store, HashCost::minimal());
        seedDemo(*db, DemoOptions{kFixtureToday, "/reports"});
        baseline = takeBaseline(*db);
    }
    std::vector<FilingRun> runs;
    // How long one whole run takes, so that the kills fall all over it.
    double runSeconds = 0;
    {
        ServerProcess server(store, kServe);
        const auto start = std::chrono::steady_clock::now();
        runs.push_back(runFilings(server.port(), 0));
        runSeconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ASSERT_TRUE(runs.back().finished());
    }
    const int kills = reliability::Scaled(25, 1000);
    std::mt19937 random(20260310);
    std::uniform_real_distribution<double> when(0, runSeconds * 1.1);
    int problemsFound = 0;
    int interrupted = 0;
    for (int k = 1; k <= kills; ++k) {
        {
            ServerProcess server(store, kServe);
            const pid_t pid = server.pid();
            const auto delay = std::chrono::duration<double>(when(random));
            std::thread killer([pid, delay] {
                std::this_thread::sleep_for(delay);
                ::kill(pid, SIGKILL);
            });
            runs.push_back(runFilings(server.port(), k));
            killer.join();
            interrupted += runs.back().finished() ? 0 : 1;
        }
        if (k % 10 == 0 || k == kills) {
            Database db(store, Database::Mode::OpenExisting);
            for (const std::string& p : storeProblems(db, baseline, runs)) {
                ++problemsFound;
                ADD_FAILURE() << "after kill " << k << ": " << p;
            }
        }
        if (problemsFound > 0) {
            break;
        }
    }
    // Most kills must have cut a run short, or they did not test anything.
    EXPECT_GT(interrupted, kills / 2);
    reliability::Report("crash_kill_points", std::to_string(kills), problemsFound == 0);
    reliability::Report("crash_runs_cut_short", std::to_string(interrupted), true);
}
