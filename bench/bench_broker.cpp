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
#include <arpa/inet.h>
#include <atomic>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace tolvane::broker;
using tolvane::broker::testing::Frame;
using tolvane::broker::testing::MessageLength;

namespace {

constexpr int kLargeLines = 5000;

std::string LargeData() {
    std::string data;
    for (int i = 0; i < kLargeLines; ++i) {
        data += std::to_string(i) + "^01/02/2024^2.5^" + std::string(180, 'x') + "\r\n";
    }
    return data;
}

// Answers every message from a table by its procedure name; no bookkeeping, so that the
// client side is what the numbers measure.
class BenchServer {
public:
    BenchServer() {
        m_answers["TCPConnect"] = Frame("accept");
        m_answers["#BYE#"] = Frame("");
        m_answers["ZRS SIGNON SETUP"] = Frame("SIM\r\nV\r\nU\r\n9200\r\n5\r\n1\r\n");
        m_answers["ZRS GET USER INFO"] = Frame("1\r\nBENCH,USER\r\n");
        m_answers["QZK GET BROKER INFO"] = Frame("3600");
        m_answers["ZRS DIVISION GET"] = Frame("0");
        m_answers["QZK CREATE CONTEXT"] = Frame("1");
        m_answers["BENCH SMALL"] = Frame("1^OK");
        m_answers["BENCH LARGE"] = Frame(LargeData());
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_listener, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
        socklen_t length = sizeof sa;
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&sa), &length);
        m_port = ntohs(sa.sin_port);
        ::listen(m_listener, 8);
        m_acceptor = std::thread([this] { acceptLoop(); });
    }
    ~BenchServer() {
        m_stopping = true;
        m_acceptor.join();
        ::close(m_listener);
        for (auto& t : m_sessions) {
            t.join();
        }
    }
    int port() const { return m_port; }

private:
    void acceptLoop() {
        while (!m_stopping) {
            pollfd fd{m_listener, POLLIN, 0};
            if (::poll(&fd, 1, 20) <= 0) {
                continue;
            }
            const int s = ::accept(m_listener, nullptr, nullptr);
            if (s >= 0) {
                m_sessions.emplace_back([this, s] { serve(s); });
            }
        }
    }
    void serve(int s) {
        const int one = 1;
        ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        std::string buffer;
        char chunk[65536];
        while (!m_stopping) {
            const size_t n = MessageLength(buffer);
            if (n == std::string::npos) {
                break;
            }
            if (n == 0) {
                pollfd fd{s, POLLIN, 0};
                if (::poll(&fd, 1, 20) <= 0) {
                    continue;
                }
                const ssize_t got = ::recv(s, chunk, sizeof chunk, 0);
                if (got <= 0) {
                    break;
                }
                buffer.append(chunk, static_cast<size_t>(got));
                continue;
            }
            const auto message = tolvane::broker::testing::DecodeMessage(buffer);
            buffer.erase(0, n);
            const auto it = m_answers.find(message ? message->name : "");
            const std::string& answer =
                it == m_answers.end() ? m_answers["BENCH SMALL"] : it->second;
            for (size_t sent = 0; sent < answer.size();) {
                const ssize_t w =
                    ::send(s, answer.data() + sent, answer.size() - sent, MSG_NOSIGNAL);
                if (w <= 0) {
                    break;
                }
                sent += static_cast<size_t>(w);
            }
        }
        ::close(s);
    }

    std::map<std::string, std::string> m_answers;
    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_stopping{false};
    std::thread m_acceptor;
    std::vector<std::thread> m_sessions;
};

BenchServer& Server() {
    static BenchServer server;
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
