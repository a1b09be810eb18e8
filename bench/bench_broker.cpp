// Calls per second through TQZKBroker over loopback against a raw socket exchange of the same
// bytes, and the reading and splitting of a 5,000-line reply against a raw read of it.
#include "broker/encipher.h"
#include "broker/qzk_broker.h"
#include "broker/registry_store.h"
#include "broker/wire_messages.h"
#include "broker/wire_reply.h"
#include "broker/wire_text.h"
#include "fake_server.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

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

FakeServer& Server() {
    static const std::map<std::string, std::string> answers = Answers();
    static FakeServer server(
        [](FakeConnection& c) {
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
    const int s = RawConnect();
    std::string reply;
    RawExchange(s, tolvane::broker::BuildConnectCommand("127.0.0.1", "bench"), reply);
    const std::string request = RequestFor("BENCH SMALL");
    for (auto _ : state) {
        RawExchange(s, request, reply);
        benchmark::DoNotOptimize(reply.data());
    }
    ::close(s);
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
    const int s = RawConnect();
    std::string reply;
    RawExchange(s, tolvane::broker::BuildConnectCommand("127.0.0.1", "bench"), reply);
    const std::string request = RequestFor("BENCH LARGE");
    for (auto _ : state) {
        RawExchange(s, request, reply);
        benchmark::DoNotOptimize(reply.data());
    }
    ::close(s);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(reply.size()));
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

// The two halves of the broker's work on a large reply, without the network.
void BM_ParseLargeReply(benchmark::State& state) {
    const std::string frame = Frame(LargeData());
    for (auto _ : state) {
        tolvane::broker::ReplyParser parser;
        for (size_t pos = 0; pos < frame.size(); pos += 32767) {
            parser.feed(std::string_view(frame).substr(pos, 32767));
        }
        const Reply reply = parser.take();
        benchmark::DoNotOptimize(reply.data.data());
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

BENCHMARK(BM_RawSmallCall)->UseRealTime();
BENCHMARK(BM_BrokerSmallCall)->UseRealTime();
BENCHMARK(BM_RawLargeReply)->UseRealTime();
BENCHMARK(BM_BrokerLargeReply)->UseRealTime();
BENCHMARK(BM_ParseLargeReply);
BENCHMARK(BM_SplitLargeReply);

// Keeps each benchmark's time per iteration (the median when repeated) for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if ((run.run_type == Run::RT_Iteration || median) && !run.error_occurred) {
                m_seconds[run.run_name.function_name] = run.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    double time(const std::string& name) const {
        const auto it = m_seconds.find(name);
        return it == m_seconds.end() ? 0 : it->second;
    }

private:
    std::map<std::string, double> m_seconds;
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir registry; // the broker's settings stay out of the machine's
    RegistryStore::setFolders(registry.filePath("lm"), registry.filePath("cu"));
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double raw = reporter.time("BM_RawSmallCall");
    const double broker = reporter.time("BM_BrokerSmallCall");
    const double rawLarge = reporter.time("BM_RawLargeReply");
    const double brokerLarge = reporter.time("BM_BrokerLargeReply");
    if (raw > 0 && broker > 0) {
        std::printf("small call: broker takes %.2fx the raw exchange (goal: at most 1.2x)\n",
                    broker / raw);
    }
    if (rawLarge > 0 && brokerLarge > 0) {
        std::printf("5,000-line reply: broker reads and splits at %.2f of the raw read's speed "
                    "(goal: at least 0.5)\n",
                    rawLarge / brokerLarge);
    }
    benchmark::Shutdown();
    return 0;
}
