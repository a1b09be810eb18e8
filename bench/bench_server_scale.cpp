// How mondrel-sim scales: "TOLV1 FLOWTT" of the standard patient with a 1,000-entry history,
// called as fast as answers come by 1, 10 and 50 signed-on clients at once, the server kept to
// P processors and the clients to others. The goal: throughput at N clients at least
// 0.5 x min(N, P) x one client's, for N = 10 and 50; the 99th percentile at 50 clients at most
// 3 x (50 / min(50, P)) x one client's median; no errors.
#include "demo_site.h"
#include "goals.h"
#include "support/wire_client.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <vector>

using namespace tolvane::bench;
using tolvane::server::testing::callMessage;
using tolvane::server::testing::WireClient;
using tolvane::testing::DemoSite;

namespace {

constexpr int kHistoryEntries = 1000;
constexpr int kServerProcessors = 4;
constexpr int kClientProcessors = 4;
constexpr int kMostClients = 50;
constexpr double kRoundSeconds = 1.5;
constexpr int kRounds = 5;

// One signed-on connection; each call sends the request and reads up to the reply's end byte.
class Client {
public:
    Client(int port, int index)
        : m_from("127.0.3." + std::to_string(2 + index)), m_wire(port, m_from.c_str()),
          m_request(callMessage("TOLV1 FLOWTT", {"101"})) {
        m_wire.signOnWithContext("NOVAK1234", "ANTICOAG#1");
    }

    // False when the reply is a server error or the link fails.
    bool call() {
        const int fd = m_wire.fd();
        if (::send(fd, m_request.data(), m_request.size(), MSG_NOSIGNAL) !=
            ssize_t(m_request.size())) {
            return false;
        }
        m_reply.clear();
        char chunk[65536];
        for (;;) {
            const ssize_t got = ::recv(fd, chunk, sizeof chunk, 0);
            if (got <= 0) {
                return false;
            }
            m_reply.append(chunk, static_cast<std::size_t>(got));
            if (m_reply.size() > 2 && m_reply.back() == '\x04') {
                break;
            }
        }
        // Both segments empty, and data that is neither an error text nor empty.
        return m_reply[0] == 0 && m_reply[1] == 0 && m_reply[2] != '\x18' && m_reply.size() > 100;
    }

private:
    std::string m_from;
    WireClient m_wire;
    std::string m_request;
    std::string m_reply;
};

struct Run {
    double callsPerSecond = 0;
    double p50 = 0;
    double p99 = 0;
    long errors = 0;
};

// The first n clients call at once for kRoundSeconds.
Run RunClients(std::vector<std::unique_ptr<Client>>& clients, int n, const std::vector<int>& cpus) {
    std::atomic<bool> go{false};
    std::atomic<bool> stop{false};
    std::vector<std::vector<double>> latencies(static_cast<std::size_t>(n));
    std::vector<long> errors(static_cast<std::size_t>(n), 0);
    std::vector<std::thread> threads;
    for (int i = 0; i < n; ++i) {
        threads.emplace_back([&, i] {
            KeepTo(cpus);
            while (!go) {
                std::this_thread::yield();
            }
            auto& mine = latencies[static_cast<std::size_t>(i)];
            while (!stop) {
                const double start = Now();
                if (clients[static_cast<std::size_t>(i)]->call()) {
                    mine.push_back(Now() - start);
                } else {
                    ++errors[static_cast<std::size_t>(i)];
                    return;
                }
            }
        });
    }
    const double start = Now();
    go = true;
    std::this_thread::sleep_for(std::chrono::duration<double>(kRoundSeconds));
    stop = true;
    for (std::thread& t : threads) {
        t.join();
    }
    const double seconds = Now() - start;
    Run run;
    Rounds all;
    for (int i = 0; i < n; ++i) {
        const auto& mine = latencies[static_cast<std::size_t>(i)];
        all.values.insert(all.values.end(), mine.begin(), mine.end());
        run.errors += errors[static_cast<std::size_t>(i)];
    }
    run.callsPerSecond = double(all.values.size()) / seconds;
    run.p50 = all.median();
    std::sort(all.values.begin(), all.values.end());
    if (!all.values.empty()) {
        run.p99 = all.values[std::min(all.values.size() - 1,
                                      static_cast<std::size_t>(double(all.values.size()) * 0.99))];
    }
    return run;
}

} // namespace

int main(int argc, char** argv) {
    GoalsOnly(argc, argv); // this benchmark has only its goal
    const std::vector<int> cpus = IdlestProcessors(kServerProcessors + kClientProcessors);
    const std::vector<int> serverCpus(
        cpus.begin(), cpus.begin() + std::min<std::size_t>(cpus.size(), kServerProcessors));
    const std::vector<int> clientCpus(cpus.begin() + long(serverCpus.size()), cpus.end());
    const int p = std::max<int>(1, int(serverCpus.size()));

    // The server and everything it starts inherit the processors of the thread that starts it.
    KeepTo(serverCpus);
    DemoSite site({"--history", std::to_string(kHistoryEntries)});
    KeepTo(clientCpus);
    std::printf("mondrel-sim on processors %s, clients on %s; \"TOLV1 FLOWTT\" of a %d-entry "
                "history\n",
                ProcessorList(serverCpus).c_str(), ProcessorList(clientCpus).c_str(),
                kHistoryEntries);

    std::vector<std::unique_ptr<Client>> clients;
    for (int i = 0; i < kMostClients; ++i) {
        clients.push_back(std::make_unique<Client>(site.port(), i));
    }
    // Warms the server's page cache and statements.
    RunClients(clients, 1, clientCpus);

    Rounds scale10, scale50, tail50;
    long errors = 0;
    Run one, ten, fifty;
    for (int round = 0; round < kRounds; ++round) {
        one = RunClients(clients, 1, clientCpus);
        ten = RunClients(clients, 10, clientCpus);
        fifty = RunClients(clients, 50, clientCpus);
        errors += one.errors + ten.errors + fifty.errors;
        std::printf("round %d: 1 client %.0f calls/s (p50 %.1f ms); 10: %.0f calls/s; 50: %.0f "
                    "calls/s (p99 %.1f ms)\n",
                    round + 1, one.callsPerSecond, one.p50 * 1e3, ten.callsPerSecond,
                    fifty.callsPerSecond, fifty.p99 * 1e3);
        std::fflush(stdout);
        if (one.callsPerSecond <= 0 || one.p50 <= 0) {
            continue;
        }
        scale10.values.push_back(ten.callsPerSecond / one.callsPerSecond);
        scale50.values.push_back(fifty.callsPerSecond / one.callsPerSecond);
        tail50.values.push_back(fifty.p99 / one.p50);
    }

    const double want10 = 0.5 * std::min(10, p);
    const double want50 = 0.5 * std::min(50, p);
    const double tailLimit = 3.0 * 50.0 / std::min(50, p);
    std::printf("server_scale with P = %d: 10 clients give %.2fx one client's calls/s (at least "
                "%.1f), 50 give %.2fx (at least %.1f); p99 at 50 clients %.1fx one client's p50 "
                "(at most %.1f); %ld errors\n",
                p, scale10.median(), want10, scale50.median(), want50, tail50.median(), tailLimit,
                errors);
    // One goal line: the least of the three margins, each the figure against its bound.
    Rounds margin;
    for (std::size_t i = 0; i < scale10.values.size(); ++i) {
        margin.values.push_back(std::min({scale10.values[i] / want10, scale50.values[i] / want50,
                                          tailLimit / tail50.values[i]}));
    }
    if (errors > 0) {
        margin.values.assign(1, 0.0);
    }
    const bool met = ReportGoal("server_scale", "server_scale: the least margin over its bounds",
                                margin, Bound::atLeast, 1.0);
    return met ? 0 : 1;
}
