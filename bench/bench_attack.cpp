// How long a clinician waits to sign on and open a patient while the server is attacked: 2,000
// idle connections and 200 slow senders (one byte every 5 s, half of them past TCPConnect),
// held open by attackers that reconnect whatever the server closes, at the server's default
// limits. The goal is under 2 s; the same start-up on a quiet server is the baseline.
#include "demo_site.h"
#include "support/wire_client.h"

#include <QCoreApplication>
#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <memory>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <thread>
#include <vector>

using namespace tolvane::server::testing;
using tolvane::testing::DemoSite;
using tolvane::testing::SiteSession;

namespace {

using namespace std::chrono_literals;

// Holds connections open from addresses of its own, reconnecting each one the server closes;
// the slow ones get one byte of a message every five seconds.
class Attackers {
public:
    Attackers(int port) : m_port(port), m_thread([this] { run(); }) {}
    ~Attackers() {
        m_stop = true;
        m_thread.join();
    }
    int open() const { return m_open.load(); }

private:
    enum class Kind { idle, slowBeforeConnect, slowAfterConnect };
    struct Held {
        Kind kind;
        std::string from;
        std::unique_ptr<WireClient> client;
        std::size_t sent = 0;
    };

    void dial(Held& h) {
        try {
            h.client = std::make_unique<WireClient>(m_port, h.from.c_str());
            h.sent = 0;
            if (h.kind == Kind::slowAfterConnect) {
                h.client->send(connectMessage());
            }
        } catch (const std::exception&) {
            h.client.reset();
        }
    }

    void run() {
        std::vector<Held> held;
        for (int i = 0; i < 2000; ++i) {
            held.push_back({Kind::idle, "127.0.1." + std::to_string(1 + i % 40), nullptr});
        }
        for (int i = 0; i < 200; ++i) {
            held.push_back({i % 2 ? Kind::slowAfterConnect : Kind::slowBeforeConnect,
                            "127.0.2." + std::to_string(1 + i % 4), nullptr});
        }
        const std::string message = callMessage("TOLV1 FLOWTT", {"101"});
        auto nextByte = std::chrono::steady_clock::now();
        while (!m_stop) {
            int open = 0;
            for (Held& h : held) {
                if (h.client) {
                    pollfd p{h.client->fd(), POLLIN, 0};
                    char sink[512];
                    if (::poll(&p, 1, 0) == 1 &&
                        ::recv(h.client->fd(), sink, sizeof sink, MSG_DONTWAIT) == 0) {
                        h.client.reset();
                    }
                }
                if (!h.client) {
                    dial(h);
                }
                open += h.client ? 1 : 0;
            }
            m_open = open;
            if (std::chrono::steady_clock::now() >= nextByte) {
                for (Held& h : held) {
                    if (h.client && h.kind != Kind::idle) {
                        const std::string& bytes =
                            h.kind == Kind::slowBeforeConnect ? connectMessage() : message;
                        [[maybe_unused]] const ssize_t n = ::send(
                            h.client->fd(), bytes.data() + h.sent % bytes.size(), 1,
                            MSG_NOSIGNAL | MSG_DONTWAIT);
                        ++h.sent;
                    }
                }
                nextByte += 5s;
            }
            std::this_thread::sleep_for(50ms);
        }
    }

    int m_port;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_open{0};
    std::thread m_thread;
};

void openPatient(int port) {
    SiteSession clinician(port);
    for (const char* procedure : {"TOLV PATIENT", "TOLV1 PTCHECK", "TOLV1 ACDATA", "TOLV1 FLOWTT",
                                  "TOLV1 OUTINR", "TOLV2 SHOWRATE"}) {
        benchmark::DoNotOptimize(clinician.call(procedure, {"101"}));
    }
}

void BM_ClinicianOpensAPatient(benchmark::State& state) {
    DemoSite site;
    std::unique_ptr<Attackers> attack;
    if (state.range(0) != 0) {
        attack = std::make_unique<Attackers>(site.port());
        std::this_thread::sleep_for(3s); // let the crowd gather
    }
    for (auto _ : state) {
        openPatient(site.port());
    }
    if (attack) {
        state.counters["attackers_open"] = attack->open();
    }
}
// 0: a quiet server; 1: under attack.
BENCHMARK(BM_ClinicianOpensAPatient)->Arg(0)->Arg(1)->Iterations(5)->UseRealTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0) {
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
