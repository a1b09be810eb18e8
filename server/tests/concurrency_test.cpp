// Many clients signing on and loading a patient at the same moment.
#include "net/call_gate.h"
#include "support/fixture.h"
#include "support/in_process.h"
#include "support/process.h"
#include "support/wire_client.h"

#include <algorithm>
#include <atomic>
#include <gtest/gtest.h>
#include <latch>
#include <mutex>
#include <thread>

using namespace tolvane::server;
using namespace tolvane::server::testing;

namespace {

// Also the count of the start latch, so exactly this many threads must arrive there. It has to
// stay within the 64 connections per address that the server is started with.
constexpr int kClients = 50;

using Transcript = std::vector<std::vector<std::string>>;

// Everything a clinician's start-up reads for patient 10.
Transcript loadPatient(WireClient& c) {
    Transcript out;
    // The calls run in this order, and each answer's place in the transcript is its place in the
    // list. The test reads the history as expected[10], so a call added before TOLV1 FLOWTT moves
    // that index.
    for (const auto& [rpc, params] : std::vector<std::pair<const char*, std::vector<WireParam>>>{
             {"TOLV1 PTCHECK", {"10"}},
             {"TOLV PROVIDER", {}},
             {"TOLVSET GETCLINS", {}},
             {"TOLVSET GET", {"1;Alpha Clinic"}},
             {"TOLVSET INDICS", {}},
             {"TOLV HCT", {"10"}},
             {"TOLV INR", {"10"}},
             {"TOLV3 PTADR", {"10"}},
             {"TOLV3 PTFONE", {"10"}},
             {"TOLV1 ACDATA", {"10"}},
             {"TOLV1 FLOWTT", {"10"}},
             {"TOLV1 OUTINR", {"^^2.1^02/20/2026"}},
             {"TOLV1 PCGOAL", {"10", "1"}},
             {"TOLV2 SHOWRATE", {"10"}},
         }) {
        const Reply r = c.call(rpc, params);
        // Throwing keeps a refused or failed call apart from a wrong answer: the client thread
        // records it with the call's name, and no transcript gets compared.
        if (!r.security.empty() || r.serverError()) {
            throw std::runtime_error(std::string(rpc) + " failed: " + r.security + r.data);
        }
        out.push_back(r.lines());
    }
    return out;
}

TEST(Concurrency, FiftyClientsSignOnAndLoadAPatientAtOnce) {
    TempDir dir;
    const std::string db = makeFixtureStore(dir);
    // Fifty clinics' workstations; on loopback they share one address.
    ServerProcess server(db, {"--today", "2026-03-10", "--max-handshakes-per-address", "64",
                              "--max-connections-per-address", "64"});

    Transcript expected;
    {
        // One client alone, before the crowd starts, sets the answers that the others must equal.
        WireClient c(server.port());
        c.signOnWithContext(kFred.access, kFred.verify);
        expected = loadPatient(c);
    }
    ASSERT_GT(expected[10].size(), 5u); // the history came back

    std::latch start(kClients);
    std::mutex mutex;
    std::vector<std::string> failures;
    int matching = 0;
    std::vector<std::thread> clients;
    for (int i = 0; i < kClients; ++i) {
        clients.emplace_back([&] {
            try {
                WireClient c(server.port());
                // The connection is already made, so what the latch releases all at once is the
                // sign-ons and loads.
                start.arrive_and_wait();
                c.signOnWithContext(kFred.access, kFred.verify);
                const Transcript got = loadPatient(c);
                c.exchange(byeMessage());
                // Locked after the last exchange with the server; taken any earlier, the mutex
                // would make the clients load one after another.
                const std::lock_guard lock(mutex);
                matching += got == expected ? 1 : 0;
            } catch (const std::exception& e) {
                // An exception that left the thread's function would end the whole test program,
                // so it is kept as text.
                const std::lock_guard lock(mutex);
                failures.push_back(e.what());
            }
        });
    }
    for (std::thread& t : clients) {
        t.join();
    }
    // The message is built just when the check fails, so front() is not reached on an empty list.
    EXPECT_TRUE(failures.empty()) << failures.size() << " failed, first: " << failures.front();
    EXPECT_EQ(matching, kClients);
}

} // namespace

// Handing out a visit string writes it down: that write must wait for another clinician's
// filing like any other, never fail at once because the same call still held a read open.
TEST(Concurrency, PatientAndAppointmentAnswersNeverFailWhileOthersFile) {
    TempDir dir;
    const std::string db = makeFixtureStore(dir);
    InProcessCaller anna(db, kAnna.id);
    InProcessCaller ben(db, kBen.id); // holds the lock on patient 12
    std::atomic<int> failures{0};
    std::string firstFailure;
    std::mutex mutex;
    // Both threads report here. failures++ yields the old count, so the text is kept when that is
    // 0 and later failures merely add to the count.
    auto noteFailure = [&](const Reply& r) {
        if (r.serverError() || !r.security.empty()) {
            std::lock_guard lock(mutex);
            if (failures++ == 0) {
                firstFailure = r.data + r.security;
            }
        }
    };
    std::thread filer([&] {
        for (int i = 0; i < 300; ++i) {
            noteFailure(ben.call("TOLV2 REMIND", {"12", "03/20/2026", "Call " + std::to_string(i)}));
        }
    });
    for (int i = 0; i < 300; ++i) {
        noteFailure(anna.call("TOLV PATIENT", {"10"}));
        noteFailure(anna.call("TOLV APPTMTCH", {"10", "1;Alpha Clinic"}));
    }
    // firstFailure is read below without the mutex, which is sound once the other thread has
    // ended.
    filer.join();
    EXPECT_EQ(failures.load(), 0) << firstFailure;
}

TEST(CallGate, WaitingCallsGoInTheOrderTheyCame) {
    CallGate gate(1);
    // The test takes the one place itself, so the calls started below have to queue.
    gate.enter();
    std::mutex mutex;
    std::vector<int> order;
    std::vector<std::thread> calls;
    for (int i = 0; i < 5; ++i) {
        calls.emplace_back([&, i] {
            // The turn is declared before the lock and so ends after it: a call's number is in the
            // list before the next call is let in.
            const CallGate::Turn turn(gate);
            const std::lock_guard lock(mutex);
            order.push_back(i);
        });
        // The next thread starts once this one is seen waiting. That fixes the order of arrival as
        // 0 to 4, which starting the threads alone would not.
        while (gate.waiting() < std::size_t(i + 1)) {
            std::this_thread::yield();
        }
    }
    gate.leave();
    for (std::thread& t : calls) {
        t.join();
    }
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST(CallGate, NoMoreCallsAtOnceThanItsPlaces) {
    CallGate gate(3);
    std::atomic<int> inside{0};
    std::atomic<int> most{0};
    std::vector<std::thread> calls;
    for (int i = 0; i < 12; ++i) {
        calls.emplace_back([&] {
            for (int k = 0; k < 200; ++k) {
                const CallGate::Turn turn(gate);
                const int now = ++inside;
                int seen = most.load();
                // Raises most to now unless it is already as high. If now is 3, seen is 2 and
                // another thread stores 3 first, the exchange fails, seen becomes 3 and the loop
                // ends.
                while (now > seen && !most.compare_exchange_weak(seen, now)) {
                }
                std::this_thread::yield();
                // Counted out while the place is still held; otherwise the next call could count
                // itself in first and inside would show 4.
                --inside;
            }
        });
    }
    for (std::thread& t : calls) {
        t.join();
    }
    // An upper bound alone, since the scheduler may never bring three calls together. That all
    // three places can be used is checked next.
    EXPECT_LE(most.load(), 3);
    EXPECT_EQ(gate.waiting(), 0U);

    // Its three places are taken at once; a fourth call waits for one of them.
    for (int i = 0; i < 3; ++i) {
        gate.enter();
    }
    EXPECT_EQ(gate.waiting(), 0U);
    std::thread fourth([&] { const CallGate::Turn turn(gate); });
    while (gate.waiting() < 1) {
        std::this_thread::yield();
    }
    // Frees a place for the fourth call, which gives it back when its turn ends. The two leaves
    // after the join match the other two enters.
    gate.leave();
    fourth.join();
    gate.leave();
    gate.leave();
}
