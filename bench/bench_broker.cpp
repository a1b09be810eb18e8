// Calls per second through TQZKBroker over loopback against a raw socket exchange of the same
// bytes, and the reading and splitting of a 5,000-line reply against a raw read of it.
#include "broker/encipher.h"
#include "broker/qzk_broker.h"
#include "broker/qzk_winsock.h"
#include "broker/registry_store.h"
#include "broker/wire_messages.h"
#include "broker/wire_reply.h"
#include "broker/wire_text.h"
#include "fake_server.h"
#include "goals.h"
#include "resident_memory.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <set>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace tolvane::broker;
using tolvane::broker::testing::FakeConnection;
using tolvane::broker::testing::FakeServer;
using tolvane::broker::testing::Frame;

namespace {

constexpr int kLargeLines = 5000;

std::string LargeData() {
    std::string data;
    for (int i = 0; i < kLargeLines; ++i) {
        data += std::to_string(i) + "^01/02/2024^2.5^" + std::string(180, 'x') + "\r\n";
    }
    return data;
}

// Answers every message from a table by its procedure name, keeping nothing, so that the
// client side is what the numbers measure.
std::map<std::string, std::string> Answers() {
    return {
        {"TCPConnect", Frame("accept")},
        {"#BYE#", Frame("")},
        {"ZRS SIGNON SETUP", Frame("SIM\r\nV\r\nU\r\n9200\r\n5\r\n1\r\n")},
        {"ZRS GET USER INFO", Frame("1\r\nBENCH,USER\r\n")},
        {"QZK GET BROKER INFO", Frame("3600")},
        {"ZRS DIVISION GET", Frame("0")},
        {"QZK CREATE CONTEXT", Frame("1")},
        {"BENCH SMALL", Frame("1^OK")},
        {"BENCH LARGE", Frame(LargeData())},
    };
}

// The client and the stand-in server (another machine, in real use) each keep to one processor
// of their own: the two least busy ones when the benchmark starts. Left to the scheduler, the
// server's thread for one connection may share the client's processor, or one that another
// program keeps busy, for as long as the connection lasts; the raw and the broker's connections
// would then be measured on different machines, and runs would differ by more than the broker.
struct Processors {
    int client = -1;
    int server = -1;
};

const Processors& ChosenProcessors() {
    static const Processors chosen = [] {
        Processors p;
        const std::vector<int> idlest = tolvane::bench::IdlestProcessors(2);
        if (idlest.size() == 2) {
            p.client = idlest[0];
            p.server = idlest[1];
        }
        return p;
    }();
    return chosen;
}

using tolvane::bench::KeepTo;

FakeServer& Server() {
    static const std::map<std::string, std::string> answers = Answers();
    static FakeServer server(
        [](FakeConnection& c) {
            KeepTo(ChosenProcessors().server);
            while (const auto message = c.read()) {
                const auto it = answers.find(message->name);
                c.send(it == answers.end() ? answers.at("BENCH SMALL") : it->second);
            }
        },
        false);
    return server;
}

int RawConnect() {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(static_cast<uint16_t>(Server().port()));
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::connect(s, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    const int one = 1;
    ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return s;
}

// One request, then reads until the reply's end byte; the reply here has empty segments.
void RawExchange(int s, const std::string& request, std::string& reply) {
    ::send(s, request.data(), request.size(), MSG_NOSIGNAL);
    reply.clear();
    char chunk[32767];
    for (;;) {
        const ssize_t got = ::recv(s, chunk, sizeof chunk, 0);
        if (got <= 0) {
            return;
        }
        reply.append(chunk, static_cast<size_t>(got));
        if (reply.size() > 2 && reply.back() == '\x04') {
            return;
        }
    }
}

std::string RequestFor(const char* name) {
    std::vector<WireParam> params{{WireParamType::literal, "42", {}}};
    return BuildCall("0", name, params, true);
}

// A raw socket that exchanges one request for its reply, as the broker's link does.
class RawLink {
public:
    explicit RawLink(const char* procedure)
        : m_socket(RawConnect()), m_request(RequestFor(procedure)) {
        RawExchange(m_socket, tolvane::broker::BuildConnectCommand("127.0.0.1", "bench"), m_reply);
    }
    ~RawLink() { ::close(m_socket); }
    RawLink(const RawLink&) = delete;
    RawLink& operator=(const RawLink&) = delete;
    void call() {
        RawExchange(m_socket, m_request, m_reply);
        benchmark::DoNotOptimize(m_reply.data());
    }
    const std::string& reply() const { return m_reply; }

private:
    int m_socket;
    std::string m_request;
    std::string m_reply;
};

std::unique_ptr<TQZKBroker> ConnectedBroker() {
    auto broker = std::make_unique<TQZKBroker>();
    broker->setServer("127.0.0.1");
    broker->setListenerPort(Server().port());
    broker->setSilentCodes("BENCH;BENCH");
    broker->setConnected(true);
    return broker;
}

void CallBroker(TQZKBroker& broker, const char* name) {
    broker.setRemoteProcedure(name);
    broker.Param()[0].ParamType = TParamType::literal;
    broker.Param()[0].Value = "42";
    broker.Execute();
}

void BM_RawSmallCall(benchmark::State& state) {
    RawLink raw("BENCH SMALL");
    for (auto _ : state) {
        raw.call();
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_BrokerSmallCall(benchmark::State& state) {
    auto broker = ConnectedBroker();
    for (auto _ : state) {
        CallBroker(*broker, "BENCH SMALL");
        benchmark::DoNotOptimize(broker->Results().size());
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_RawLargeReply(benchmark::State& state) {
    RawLink raw("BENCH LARGE");
    for (auto _ : state) {
        raw.call();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(raw.reply().size()));
}

void BM_BrokerLargeReply(benchmark::State& state) {
    auto broker = ConnectedBroker();
    for (auto _ : state) {
        CallBroker(*broker, "BENCH LARGE");
        if (broker->Results().size() != kLargeLines) {
            state.SkipWithError("wrong number of lines");
        }
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(LargeData().size() + 3));
}

// The two halves of the broker's work on a large reply, without the network: finding the reply
// in the bytes as the link receives them (copied in here where the socket would write them), and
// the split into lines.
void BM_ParseLargeReply(benchmark::State& state) {
    const std::string frame = Frame(LargeData());
    tolvane::broker::ReplyBuffer buffer;
    for (auto _ : state) {
        for (size_t pos = 0; !buffer.complete(); pos += 32767) {
            const std::string_view piece = std::string_view(frame).substr(pos, 32767);
            std::memcpy(buffer.room(piece.size()).data(), piece.data(), piece.size());
            buffer.received(piece.size());
        }
        benchmark::DoNotOptimize(buffer.front().data.data());
        buffer.pop();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(frame.size()));
}

void BM_SplitLargeReply(benchmark::State& state) {
    const std::string data = LargeData();
    for (auto _ : state) {
        const QStringList lines = tolvane::broker::LinesFromWire(data);
        benchmark::DoNotOptimize(lines.size());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(data.size()));
}

// The link's peak resident memory while it reads a reply just under the reply limit, over the
// reply's size (the server sends it a megabyte at a time and holds no copy).
double g_nearLimitPeak = 0;
void BM_LinkNearLimitReply(benchmark::State& state) {
    constexpr size_t kData = kMaxReplyBytes - (size_t{1} << 20);
    FakeServer server(tolvane::broker::testing::ServeCalls(
                          [](FakeConnection& c, const tolvane::broker::testing::Message&) {
                              tolvane::broker::testing::SendLargeReply(c, kData);
                          }),
                      false);
    TQZKWinsock link;
    const int socket = link.Connect(false, "127.0.0.1", 30, server.port());
    for (auto _ : state) {
        tolvane::broker::testing::ResetPeakResident();
        const size_t before = tolvane::broker::testing::ResidentBytes();
        std::vector<WireParam> none;
        std::string security, error;
        const std::string_view data =
            link.CallServerInPlace(socket, "LARGE", 30, none, "0", security, error);
        if (data.size() != kData) {
            state.SkipWithError("short reply");
        }
        g_nearLimitPeak =
            static_cast<double>(tolvane::broker::testing::PeakResidentBytes() - before) / kData;
    }
    state.counters["peak_over_reply"] = g_nearLimitPeak;
    link.CloseLink(socket);
}

// Repeated, and reported by their medians, so that one slow stretch of a busy machine does not
// decide a number.
constexpr int kRepetitions = 9;
BENCHMARK(BM_RawSmallCall)->UseRealTime()->Repetitions(kRepetitions)->ReportAggregatesOnly();
BENCHMARK(BM_BrokerSmallCall)->UseRealTime()->Repetitions(kRepetitions)->ReportAggregatesOnly();
BENCHMARK(BM_RawLargeReply)->UseRealTime()->Repetitions(kRepetitions)->ReportAggregatesOnly();
BENCHMARK(BM_BrokerLargeReply)->UseRealTime()->Repetitions(kRepetitions)->ReportAggregatesOnly();
BENCHMARK(BM_ParseLargeReply)->Repetitions(kRepetitions)->ReportAggregatesOnly();
BENCHMARK(BM_SplitLargeReply)->Repetitions(kRepetitions)->ReportAggregatesOnly();
BENCHMARK(BM_LinkNearLimitReply)->Iterations(1)->UseRealTime();

// Remembers which benchmarks ran, so that a filtered run measures only the goals it covers.
class RanReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (!run.error_occurred) {
                m_ran.insert(run.run_name.function_name);
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    bool ran(const std::string& name) const { return m_ran.count(name) > 0; }

private:
    std::set<std::string> m_ran;
};

// Seconds per call of one step, over calls repeated for at least kBatchSeconds.
constexpr double kBatchSeconds = 0.02;
double SecondsPerCall(const std::function<void()>& call) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    long calls = 0;
    std::chrono::duration<double> spent{};
    do {
        call();
        ++calls;
        spent = Clock::now() - start;
    } while (spent.count() < kBatchSeconds);
    return spent.count() / static_cast<double>(calls);
}

// One side's time for a call of procedure against the other's, in alternating batches summed
// up by the median of the rounds: a machine whose load changes slows both sides of a round
// alike, where two benchmarks run one after the other would each see a different machine.
// brokerOverRaw: the broker's time over the raw exchange's; otherwise the inverse, a speed.
tolvane::bench::Rounds PairedRatio(const char* procedure, bool brokerOverRaw) {
    constexpr int kRounds = 61;
    RawLink raw(procedure);
    const auto broker = ConnectedBroker();
    const std::function<void()> rawCall = [&] { raw.call(); };
    const std::function<void()> brokerCall = [&] { CallBroker(*broker, procedure); };
    SecondsPerCall(rawCall); // warms up both sides: buffers, caches
    SecondsPerCall(brokerCall);
    const std::function<double()> rawSeconds = [&] { return SecondsPerCall(rawCall); };
    const std::function<double()> brokerSeconds = [&] { return SecondsPerCall(brokerCall); };
    return tolvane::bench::SteadiestOf(3, [&] {
        return brokerOverRaw ? tolvane::bench::PairedRounds(kRounds, brokerSeconds, rawSeconds)
                             : tolvane::bench::PairedRounds(kRounds, rawSeconds, brokerSeconds);
    });
}

// The goals: a small call at most 1.2 times the raw exchange's time, a 5,000-line reply read
// and split at least half as fast as it is read raw.
bool ReportGoals(bool call, bool reply) {
    using tolvane::bench::Bound;
    bool met = true;
    if (call) {
        met &= tolvane::bench::ReportGoal("broker_call",
                                          "small call: the broker's time over the raw exchange's",
                                          PairedRatio("BENCH SMALL", true), Bound::atMost, 1.2);
    }
    if (reply) {
        met &= tolvane::bench::ReportGoal(
            "broker_reply", "5,000-line reply: the broker's speed over the raw read's",
            PairedRatio("BENCH LARGE", false), Bound::atLeast, 0.5);
    }
    return met;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir registry; // the broker's settings stay out of the machine's
    RegistryStore::setFolders(registry.filePath("lm"), registry.filePath("cu"));
    const bool goalsOnly = tolvane::bench::GoalsOnly(argc, argv);
    KeepTo(ChosenProcessors().client);
    std::printf("broker on processor %d, the stand-in server on %d\n", ChosenProcessors().client,
                ChosenProcessors().server);
    if (goalsOnly) {
        return ReportGoals(true, true) ? 0 : 1;
    }
    benchmark::Initialize(&argc, argv);
    RanReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    ReportGoals(reporter.ran("BM_RawSmallCall") && reporter.ran("BM_BrokerSmallCall"),
                reporter.ran("BM_RawLargeReply") && reporter.ran("BM_BrokerLargeReply"));
    if (reporter.ran("BM_LinkNearLimitReply")) {
        std::printf("reply just under the 256 MiB limit: the link's peak resident memory is "
                    "%.2fx the reply (goal: at most 1.1x)\n",
                    g_nearLimitPeak);
    }
    benchmark::Shutdown();
    return 0;
}
