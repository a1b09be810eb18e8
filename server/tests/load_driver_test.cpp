// Load: simulated clinicians, each on a workstation of its own and a patient of its own, sign
// on, load the record as the program does, complete a visit with every filing and keep the
// connection alive, over and over, against one mondrel-sim; meanwhile other machines hold
// connections open without a word or feed a message one byte a second. Every call is answered
// as the protocol says, every filing is in the store, the server's memory and open files stay
// flat after the warm-up, and the idle and slow connections, cut off by the server's named
// limits, starve nobody. The long form: 50 clinicians for 10 minutes.
#include "figure.h"
#include "store/database.h"
#include "store/demo_seed.h"
#include "store/store.h"
#include "store/users.h"
#include "support/filing_scenario.h"
#include "support/fixture.h"
#include "support/process.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <dirent.h>
#include <fstream>
#include <gtest/gtest.h>
#include <mutex>
#include <sstream>
#include <sys/resource.h>
#include <thread>

using namespace tolvane;
using namespace tolvane::server;
using namespace tolvane::server::testing;
using SteadyClock = std::chrono::steady_clock;

namespace {

constexpr int kFirstPatient = 1001;

// Patient `to` becomes a copy of patient `from`: the record, its history and lab results.
void copyPatient(Database& db, int from, int to, int entryOffset) {
    const std::string f = std::to_string(from), t = std::to_string(to);
    const std::string offset = std::to_string(entryOffset);
    db.exec("CREATE TEMP TABLE copy AS SELECT * FROM patients WHERE id = " + f +
            "; UPDATE copy SET id = " + t + ", name = name || ' " + t +
            "'; INSERT INTO patients SELECT * FROM copy; DROP TABLE copy;"
            "CREATE TEMP TABLE copy AS SELECT * FROM ac_records WHERE patient_id = " +
            f + "; UPDATE copy SET patient_id = " + t +
            "; INSERT INTO ac_records SELECT * FROM copy; DROP TABLE copy;"
            "CREATE TEMP TABLE copy AS SELECT * FROM record_lines WHERE patient_id = " +
            f + "; UPDATE copy SET patient_id = " + t +
            "; INSERT INTO record_lines SELECT * FROM copy; DROP TABLE copy;"
            "CREATE TEMP TABLE copy AS SELECT * FROM flowsheet_lines WHERE entry_id IN (SELECT id "
            "FROM flowsheet_entries WHERE patient_id = " +
            f +
            "); UPDATE copy SET entry_id = "
            "entry_id + " +
            offset +
            ";"
            "CREATE TEMP TABLE entries AS SELECT * FROM flowsheet_entries WHERE patient_id = " +
            f + "; UPDATE entries SET id = id + " + offset + ", patient_id = " + t +
            "; INSERT INTO flowsheet_entries SELECT * FROM entries; DROP TABLE entries;"
            "INSERT INTO flowsheet_lines SELECT * FROM copy; DROP TABLE copy;"
            "CREATE TEMP TABLE copy AS SELECT * FROM lab_results WHERE patient_id = " +
            f + "; UPDATE copy SET id = NULL, patient_id = " + t +
            "; INSERT INTO lab_results SELECT * FROM copy; DROP TABLE copy;");
}

// The store: the demo site with a clinician and a patient of its own per simulated clinician.
std::vector<Clinician> makeSite(Database& db, int clinicians) {
    std::vector<Clinician> out;
    Transaction tx(db);
    for (int i = 0; i < clinicians; ++i) {
        Clinician c;
        c.access = reliability::Canary("ACCESS", "LOADCLIN") + std::to_string(i);
        c.verify = reliability::Canary("VERIFY", "LOADVERIFY#") + std::to_string(i);
        c.signature = reliability::Canary("SIGNATURE", "LOADSIGN") + std::to_string(i);
        c.patient = std::to_string(kFirstPatient + i);
        c.address = "127.0.2." + std::to_string(1 + i);
        const std::int64_t id = addUser(db, {"LOAD,CLINICIAN " + std::to_string(i),
                                             "Clinician " + std::to_string(i), "Pharmacist", ""});
        c.user = std::to_string(id);
        setAccessCode(db, id, c.access);
        setVerifyCode(db, id, c.verify, kFixtureToday, false);
        setSignatureCode(db, id, c.signature);
        setUserKeys(db, id, {"PROVIDER"});
        setUserOptions(db, id, {"TOLV ANTICOAGULATION CONTEXT"});
        copyPatient(db, 101, kFirstPatient + i, 1000000 * (i + 1));
        out.push_back(c);
    }
    tx.commit();
    return out;
}

// What /proc tells of a process: resident memory in kB and open files.
struct Usage {
    long rssKb = 0;
    long files = 0;
};

Usage usageOf(pid_t pid) {
    Usage u;
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) {
            u.rssKb = std::stol(line.substr(6));
        }
    }
    if (DIR* d = ::opendir(("/proc/" + std::to_string(pid) + "/fd").c_str())) {
        while (const dirent* e = ::readdir(d)) {
            u.files += e->d_name[0] != '.';
        }
        ::closedir(d);
    }
    return u;
}

// Answers that are not what a working server gives: refusals, errors, broken connections.
bool cleanReply(const Reply& r) {
    return r.security.empty() && !r.serverError();
}

} // namespace

TEST(Load, CliniciansAreServedWholeWhileIdleAndSlowConnectionsAreCutOff) {
    const int clinicians = reliability::Scaled(6, 50);
    const auto duration = std::chrono::seconds(reliability::Scaled(8, 600));
    TempDir dir;
    const std::string store = dir.file("site.db");
    std::vector<Clinician> team;
    StoreBaseline baseline;
    {
        auto db = createStore(store, HashCost::minimal());
        seedDemo(*db, DemoOptions{kFixtureToday, "/reports"});
        team = makeSite(*db, clinicians);
        baseline = takeBaseline(*db);
    }
    // The server's log is kept with the suite's run, where the secret scan reads it.
    const std::string serverLog =
        (reliability::RunFolder().empty() ? dir.path() : reliability::RunFolder()) +
        "/load-mondrel-sim.log";
    // Idle connections are dropped after 3 s of silence, a message must arrive within 2 s.
    ServerProcess server(store,
                         {"--today", "2026-03-10", "--server-timeout", "3", "--message-timeout",
                          "2", "--handshake-timeout", "2", "--signon-delay-ms", "0",
                          "--signon-max-delay-ms", "0"},
                         serverLog);
    const int port = server.port();
    const auto end = SteadyClock::now() + duration;

    std::atomic<long> protocolErrors{0}, calls{0}, visits{0};
    std::atomic<double> slowestCall{0};
    std::mutex runsMutex;
    std::vector<FilingRun> runs;
    std::vector<std::string> errors;
    auto note = [&](const std::string& what) {
        ++protocolErrors;
        std::lock_guard lock(runsMutex);
        if (errors.size() < 20) {
            errors.push_back(what);
        }
    };
    auto clinician = [&](int index) {
        const Clinician& who = team[static_cast<size_t>(index)];
        for (int cycle = 0; SteadyClock::now() < end; ++cycle) {
            // The load, as the program reads it, on a connection of its own.
            try {
                WireClient c(port, who.address.c_str());
                c.signOnWithContext(who.access, who.verify);
                for (const auto& [name, params] : loadCalls()) {
                    std::vector<WireParam> wire;
                    for (const std::string& p : params) {
                        wire.emplace_back(p == "P" ? who.patient : p);
                    }
                    const auto start = SteadyClock::now();
                    const Reply r = c.call(name, wire);
                    const double took =
                        std::chrono::duration<double>(SteadyClock::now() - start).count();
                    for (double seen = slowestCall;
                         took > seen && !slowestCall.compare_exchange_weak(seen, took);) {
                    }
                    ++calls;
                    if (!cleanReply(r)) {
                        note(name + " for " + who.patient + ": " + r.data.substr(0, 80));
                    }
                }
                // Keep-alive while the clinician reads the record.
                for (int i = 0; i < 2; ++i) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(200));
                    if (!cleanReply(c.call("QZK IM HERE"))) {
                        note("keep-alive");
                    }
                }
                c.send(byeMessage());
            } catch (const std::exception& e) {
                note(std::string("load of ") + who.patient + ": " + e.what());
                continue;
            }
            // The visit's filings.
            const FilingRun run = runFilings(port, index * 100000 + cycle, who);
            calls += static_cast<long>(run.answers.size());
            ++visits;
            for (size_t i = 0; i < run.answers.size(); ++i) {
                if (run.answers[i] != Answered::filed) {
                    note(scenarioFilings()[i] + " of patient " + who.patient +
                         " not filed: " + run.replies[i]);
                }
            }
            std::lock_guard lock(runsMutex);
            runs.push_back(run);
        }
    };
    // Other machines: connections that say nothing after connecting, and ones that feed a
    // message one byte a second. Each is cut off by the server and comes back.
    std::atomic<long> idleCut{0}, slowCut{0};
    auto idler = [&](int index) {
        const std::string address = "127.0.3." + std::to_string(1 + index);
        while (SteadyClock::now() < end) {
            try {
                WireClient c(port, address.c_str());
                c.send(connectMessage());
                idleCut += c.closedWithin(std::chrono::seconds(8)) ? 1 : 0;
            } catch (const std::exception&) {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        }
    };
    auto dribbler = [&](int index) {
        const std::string address = "127.0.4." + std::to_string(1 + index);
        const std::string message = connectMessage();
        while (SteadyClock::now() < end) {
            try {
                WireClient c(port, address.c_str());
                for (size_t i = 0; i < message.size() && SteadyClock::now() < end; ++i) {
                    c.send(message.substr(i, 1));
                    if (c.closedWithin(std::chrono::seconds(1))) {
                        ++slowCut;
                        break;
                    }
                }
            } catch (const std::exception&) {
                ++slowCut;
            }
        }
    };
    // The server's use of memory and files, once a second.
    std::vector<Usage> samples;
    std::thread sampler([&] {
        while (SteadyClock::now() < end) {
            samples.push_back(usageOf(server.pid()));
            std::this_thread::sleep_for(std::chrono::seconds(1));
        }
    });
    std::vector<std::thread> threads;
    for (int i = 0; i < clinicians; ++i) {
        threads.emplace_back(clinician, i);
    }
    for (int i = 0; i < reliability::Scaled(4, 40); ++i) {
        threads.emplace_back(idler, i);
    }
    for (int i = 0; i < reliability::Scaled(2, 10); ++i) {
        threads.emplace_back(dribbler, i);
    }
    for (std::thread& t : threads) {
        t.join();
    }
    sampler.join();
    for (const std::string& e : errors) {
        ADD_FAILURE() << e;
    }
    if (protocolErrors > 0) {
        std::ifstream log(serverLog);
        std::stringstream text;
        text << log.rdbuf();
        ADD_FAILURE() << "the server's log:\n" << text.str().substr(0, 4000);
    }

    // Every filing answered as filed is in the store, with its audit row.
    Database db(store, Database::Mode::OpenExisting);
    const std::vector<std::string> problems = storeProblems(db, baseline, runs);
    for (const std::string& p : problems) {
        ADD_FAILURE() << p;
    }
    // Flat after the warm-up: the last quarter's median against the second quarter's. A leak
    // lifts the median; the peaks jump by tens of megabytes with whatever a moment's calls hold.
    // The bound leaves room for the records' own growth: each clinician files a visit on one
    // patient every few seconds and each load reads it all (without filings the median stays
    // within kilobytes over a hundred thousand calls).
    ASSERT_GE(samples.size(), 4u);
    auto median = [&](size_t from, size_t to, long Usage::*field) {
        std::vector<long> values;
        for (size_t i = from; i < to; ++i) {
            values.push_back(samples[i].*field);
        }
        std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
        return values[values.size() / 2];
    };
    const size_t q = samples.size() / 4;
    const long rssGrowth =
        median(3 * q, samples.size(), &Usage::rssKb) - median(q, 2 * q, &Usage::rssKb);
    const long fileGrowth =
        median(3 * q, samples.size(), &Usage::files) - median(q, 2 * q, &Usage::files);

    reliability::Report("load_clinicians", std::to_string(clinicians), true);
    reliability::Report("load_visits", std::to_string(visits.load()), visits.load() >= clinicians);
    reliability::Report("load_calls", std::to_string(calls.load()), true);
    reliability::Report("load_protocol_errors", std::to_string(protocolErrors.load()),
                        protocolErrors.load() == 0);
    reliability::Report("load_filing_problems", std::to_string(problems.size()), problems.empty());
    reliability::Report("load_rss_growth_kb", std::to_string(rssGrowth),
                        rssGrowth < reliability::Scaled(64 * 1024L, 32 * 1024L));
    reliability::Report("load_open_files_growth", std::to_string(fileGrowth), fileGrowth < 20);
    reliability::Report("load_slowest_call_s", std::to_string(slowestCall.load()),
                        slowestCall.load() < 5);
    reliability::Report("load_idle_connections_cut", std::to_string(idleCut.load()),
                        idleCut.load() > 0);
    reliability::Report("load_slow_connections_cut", std::to_string(slowCut.load()),
                        slowCut.load() > 0);
}
