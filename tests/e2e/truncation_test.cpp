// The truncation sweep: a scripted server cuts each canned reply of the load and the filings
// after byte k, for every k (the quick form: the segment boundaries and a few more). Closed
// after the cut, the broker raises "connection lost" at once and drops the connection (a
// filing says it may have been filed); left hanging, the link times out within its limit plus
// one second, keeps the connection and hands the late rest of the reply to nobody.
#include "broker/broker_error.h"
#include "broker/filing_call.h"
#include "broker/qzk_broker.h"
#include "broker/qzk_winsock.h"
#include "canned_visit.h"
#include "fake_site.h"
#include "figure.h"

#include <algorithm>
#include <chrono>
#include <future>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

using namespace tolvane;
using namespace tolvane::broker;
using namespace tolvane::broker::testing;
using namespace tolvane::testing;
using Clock = std::chrono::steady_clock;

namespace {

// Every offset in the long form; in the quick form the ends of both segments and a few in the
// data.
std::vector<size_t> CutsOf(const std::string& reply) {
    std::vector<size_t> cuts;
    if (reliability::LongForm()) {
        for (size_t k = 0; k < reply.size(); ++k) {
            cuts.push_back(k);
        }
        return cuts;
    }
    // Each segment is preceded by its own length byte, so the data starts after two length bytes
    // and both segments. The casts keep a length above 127 from turning negative. With both
    // lengths zero, security is 0 and data is 2.
    const size_t security = static_cast<unsigned char>(reply[0]);
    const size_t data = security + 2 + static_cast<unsigned char>(reply[security + 1]);
    for (const size_t k : {size_t{0}, size_t{1}, security + 1, data, data + 1, reply.size() / 2,
                           reply.size() - 2, reply.size() - 1}) {
        // Candidates can coincide or fall outside a short reply, where size() - 2 may even wrap
        // round; both are dropped here. A ten-byte reply with two empty segments gives 0, 1, 2, 3,
        // 5, 8 and 9. A cut below size() always leaves at least one byte unsent.
        if (k < reply.size() && std::find(cuts.begin(), cuts.end(), k) == cuts.end()) {
            cuts.push_back(k);
        }
    }
    return cuts;
}

double Seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

using Truncation = SweepTest;

} // namespace

// One server and one broker serve all the cuts of a call, so each cut after the first runs on a
// link reopened after a loss. A cut that merely timed out would fail on the action text, whatever
// its time.
TEST_F(Truncation, AReplyCutAndClosedIsAConnectionLostAndTheBrokerLetsTheLinkGo) {
    const CannedVisit& canned = CannedVisitOf102();
    // Keeps a short or empty recording from passing the sweep with hardly a cut made.
    ASSERT_GE(canned.calls.size(), 20u);
    int cuts = 0;
    int wrong = 0;
    double slowest = 0;
    for (const CannedCall& call : canned.calls) {
        std::atomic<size_t> cut{0};
        FakeServer server(Replay(canned.conversation, [&](FakeConnection& c, const Message& m,
                                                          const std::string& reply) {
            // Only the call under test is cut, so the sign-on made again after each loss gets
            // through. A cut equal to the reply's size also declines, which is how the whole reply
            // is asked for after the sweep.
            if (m.name != call.request.name || cut.load() >= reply.size()) {
                return false;
            }
            c.send(reply.substr(0, cut.load()));
            c.close();
            return true;
        }));
        TQZKBroker broker;
        broker.setServer("127.0.0.1");
        broker.setListenerPort(server.port());
        broker.setSilentCodes("ACC;VER");
        broker.setCallTimeLimit(TQZKBroker::kMinCallTimeLimit);
        broker.setConnected(true);
        for (const size_t k : CutsOf(call.reply)) {
            cut = k;
            SetUpCall(broker, call.request);
            const auto start = Clock::now();
            const EBrokerError e = FailureOf([&] {
                if (call.filing) {
                    ExecuteFiling(broker);
                } else {
                    broker.Execute();
                }
            });
            const double took = Seconds(Clock::now() - start);
            slowest = std::max(slowest, took);
            // The dropped link counts as much as the error, and a filing must carry the exact
            // maybe-filed text, since its request had reached the server before the reply broke
            // off.
            const bool right =
                e.Action() == "connection lost" && !broker.Connected() &&
                (!call.filing || QString::fromStdString(e.what()) == kConnectionLostMaybeFiled);
            ++cuts;
            if (!right) {
                ++wrong;
                ADD_FAILURE() << call.request.name << " cut after " << k << " of "
                              << call.reply.size() << ": " << e.what();
            }
            // A filing never reconnects by itself; the program's next ordinary call does.
            broker.setConnected(true);
        }
        // Whole, the same reply gives its lines.
        cut = call.reply.size();
        SetUpCall(broker, call.request);
        broker.Execute();
        EXPECT_EQ(broker.Results(), ReplyLines(call.reply)) << call.request.name;
    }
    reliability::Report("truncation_closed_cuts", std::to_string(cuts), wrong == 0);
    reliability::Report("truncation_closed_slowest_s", std::to_string(slowest),
                        slowest < TQZKBroker::kMinCallTimeLimit + 1);
}

// Each worker keeps one link for all its trials, so a rest left unread by one call would turn up
// in the next. After each timeout a NEXT call checks this: it must get MINE and not the tail of
// the cut reply.
TEST_F(Truncation, AReplyCutAndLeftHangingTimesOutInTimeAndItsRestGoesToNobody) {
    const CannedVisit& canned = CannedVisitOf102();
    // (call, k) pairs shared out among threads, each with its own link and server.
    std::vector<std::pair<const CannedCall*, size_t>> trials;
    for (const CannedCall& call : canned.calls) {
        for (const size_t k : CutsOf(call.reply)) {
            trials.emplace_back(&call, k);
        }
    }
    const int threads = reliability::Scaled(2, 6);
    // Shared by the workers: each next++ hands out one index, so no trial runs twice, and a worker
    // stops once its index reaches trials.size().
    std::atomic<size_t> next{0};
    std::atomic<int> wrong{0};
    std::mutex slowestMutex;
    double slowestOver = 0;
    std::vector<std::string> failures;
    auto work = [&] {
        std::atomic<size_t> cut{0};
        // Points at the current trial's promise, which lives in the worker's loop body. The mutex
        // guards the pointer, as the server's callback reads it while the worker replaces it.
        std::promise<void>* gaveUp = nullptr;
        std::mutex gaveUpMutex;
        FakeServer server(ServeCalls([&](FakeConnection& c, const Message& m) {
            if (m.name == "NEXT") {
                c.send(Frame("MINE"));
                return;
            }
            const CannedCall* call = nullptr;
            for (const CannedCall& candidate : canned.calls) {
                if (candidate.request.name == m.name) {
                    call = &candidate;
                }
            }
            const std::string reply = call ? call->reply : Frame("");
            c.send(reply.substr(0, cut.load()));
            std::future<void> waiting;
            {
                // The lock covers only fetching the future; waiting under it would hold up whoever
                // sets the pointer next. A promise gives its future once, so every trial brings a
                // new one.
                std::lock_guard lock(gaveUpMutex);
                waiting = gaveUp->get_future();
            }
            waiting.wait();
            // Sent only after the client has given up, so these bytes lie ahead of the NEXT reply
            // in the stream. With k = 0 the entire reply arrives late.
            c.send(reply.substr(cut.load()));
        }));
        TQZKWinsock link;
        const int socket = link.Connect(false, "127.0.0.1", 30, server.port());
        // The body declares its own next further down, but that name ends with the body; the
        // next++ here is always the shared counter.
        for (size_t i = next++; i < trials.size(); i = next++) {
            const auto& [call, k] = trials[i];
            std::promise<void> promise;
            {
                // Both the promise and the cut must be in place before the call goes out, because
                // the server's callback reads them as soon as the request arrives.
                std::lock_guard lock(gaveUpMutex);
                gaveUp = &promise;
            }
            cut = k;
            // The canned calls are const and shared by all workers, so each trial passes its own
            // copy of the parameters.
            std::vector<WireParam> params = call->request.params;
            std::string security, error;
            const auto start = Clock::now();
            const EBrokerError e = FailureOf([&] {
                link.CallServer(socket, call->request.name, 0, params, "0", security, error);
            });
            // Counts the time beyond 0.05 s: a call that gives up after 0.30 s is 0.25 over,
            // within the 1.0 allowed.
            const double over = Seconds(Clock::now() - start) - 0.05;
            // Releases the callback whatever the call's outcome; without it the rest would never
            // be sent.
            promise.set_value();
            std::vector<WireParam> none;
            std::string data;
            const EBrokerError next = FailureOf(
                [&] { data = link.CallServer(socket, "NEXT", 30, none, "0", security, error); });
            const bool right = e.Code() == kWsaEtimedout && next.Code() == -1 && data == "MINE" &&
                               link.IsConnected() && over < 1.0;
            // Guards the slowest time and the failure list together, as all workers write both.
            std::lock_guard lock(slowestMutex);
            slowestOver = std::max(slowestOver, over);
            if (!right) {
                ++wrong;
                failures.push_back(call->request.name + " cut after " + std::to_string(k) + ": " +
                                   e.what() + " / next: " + data);
            }
        }
        link.CloseLink(socket);
    };
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t) {
        pool.emplace_back(work);
    }
    // The workers use this function's locals by reference, so they must end before the results are
    // read, which then needs no lock.
    for (std::thread& t : pool) {
        t.join();
    }
    for (const std::string& f : failures) {
        ADD_FAILURE() << f;
    }
    reliability::Report("truncation_hanging_cuts", std::to_string(trials.size()), wrong == 0);
    reliability::Report("truncation_hanging_slowest_over_limit_s", std::to_string(slowestOver),
                        slowestOver < 1.0);
}
