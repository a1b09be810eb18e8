// Split and late replies. However a canned reply's bytes are split on the way (one byte at a
// time, or in random pieces), the broker's result lines are those of the whole reply; and
// replies that come just too late are never handed to a later call.
#include "broker/broker_error.h"
#include "broker/qzk_broker.h"
#include "broker/qzk_winsock.h"
#include "canned_visit.h"
#include "figure.h"

#include <gtest/gtest.h>
#include <mutex>
#include <random>
#include <thread>

using namespace tolvane;
using namespace tolvane::broker;
using namespace tolvane::broker::testing;
using namespace tolvane::testing;

namespace {

using SplitReplies = SweepTest;

} // namespace

TEST_F(SplitReplies, OneByteAndRandomSplitsGiveTheLinesOfTheWholeReply) {
    const CannedVisit& canned = CannedVisitOf102();
    // 0: one byte at a time; then random pieces, each split drawn from its own seed.
    const int splits = reliability::Scaled(3, 40);
    std::atomic<int> split{0};
    FakeServer server(Replay(
        canned.conversation, [&](FakeConnection& c, const Message& m, const std::string& reply) {
            if (m.command || m.name.starts_with("ZRS") || m.name.starts_with("QZK")) {
                return false;
            }
            if (split == 0) {
                c.sendByteByByte(reply);
                return true;
            }
            std::mt19937 random(static_cast<unsigned>(split.load()));
            for (size_t at = 0; at < reply.size();) {
                const size_t n = std::min<size_t>(1 + random() % 64, reply.size() - at);
                c.send(std::string_view(reply).substr(at, n));
                at += n;
                std::this_thread::sleep_for(std::chrono::microseconds(random() % 200));
            }
            return true;
        }));
    TQZKBroker broker;
    broker.setServer("127.0.0.1");
    broker.setListenerPort(server.port());
    broker.setSilentCodes("ACC;VER");
    int trials = 0;
    int different = 0;
    for (int s = 0; s <= splits; ++s) {
        split = s;
        for (const CannedCall& call : canned.calls) {
            SetUpCall(broker, call.request);
            const EBrokerError e = FailureOf([&] { broker.Execute(); });
            ++trials;
            if (e.Code() != -1 || broker.Results() != ReplyLines(call.reply)) {
                ++different;
                ADD_FAILURE() << call.request.name << " split " << s << ": " << e.what();
            }
        }
    }
    reliability::Report("split_replies_identical", std::to_string(trials), different == 0);
}

// The server answers call i after the time limit plus or minus a little; every answer the
// client takes must be the one of its own call, and every call either gets it or times out.
TEST_F(SplitReplies, RepliesJustPastTheTimeLimitNeverGoToTheWrongCall) {
    const int trials = reliability::Scaled(300, 10000);
    const int threads = reliability::Scaled(3, 8);
    std::atomic<int> next{0};
    std::atomic<int> wrong{0};
    std::atomic<int> late{0};
    std::mutex failuresMutex;
    std::vector<std::string> failures;
    auto work = [&](unsigned seed) {
        std::mt19937 random(seed);
        std::mutex delayMutex;
        FakeServer server(ServeCalls([&](FakeConnection& c, const Message& m) {
            const std::string id = m.params.empty() ? std::string() : m.params[0].value;
            int delayUs = 0;
            {
                std::lock_guard lock(delayMutex);
                // The limit is 0.05 s: from a little before it to a little after.
                delayUs = 40000 + static_cast<int>(random() % 25000);
            }
            std::this_thread::sleep_for(std::chrono::microseconds(delayUs));
            c.send(Frame("ANSWER " + id));
        }));
        TQZKWinsock link;
        const int socket = link.Connect(false, "127.0.0.1", 30, server.port());
        for (int i = next++; i < trials; i = next++) {
            std::vector<WireParam> params{{WireParamType::literal, std::to_string(i), {}}};
            std::string security, error, data;
            const EBrokerError e = FailureOf([&] {
                data = link.CallServer(socket, "TOLV LATE", 0, params, "0", security, error);
            });
            if (e.Code() == kWsaEtimedout) {
                ++late;
                continue;
            }
            if (e.Code() != -1 || data != "ANSWER " + std::to_string(i)) {
                ++wrong;
                std::lock_guard lock(failuresMutex);
                failures.push_back("call " + std::to_string(i) + " got \"" + data + "\" " +
                                   e.what());
            }
        }
        link.CloseLink(socket);
    };
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t) {
        pool.emplace_back(work, 1000u + static_cast<unsigned>(t));
    }
    for (std::thread& t : pool) {
        t.join();
    }
    for (const std::string& f : failures) {
        ADD_FAILURE() << f;
    }
    // Both kinds must have happened, or the trials did not straddle the limit.
    EXPECT_GT(late.load(), 0);
    EXPECT_LT(late.load(), trials);
    reliability::Report("late_replies_trials", std::to_string(trials), wrong == 0);
}
