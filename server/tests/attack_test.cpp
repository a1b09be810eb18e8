// Attacks on a running mondrel-sim over loopback, each with small limits so that it ends in
// seconds. The attackers connect from loopback addresses of their own (127.0.0.2 and on), as
// other machines on the network would; during each attack a clinician's real client (the
// broker, from 127.0.0.1) signs on and opens a patient.
#include "demo_site.h"
#include "support/wire_client.h"

#include <atomic>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <chrono>
#include <thread>
#include <unistd.h>

using namespace tolvane::server::testing;
using tolvane::testing::DemoSite;
using tolvane::testing::SiteSession;

namespace {

using namespace std::chrono_literals;

// Many connections need descriptors: the soft limit is raised up to the hard one. False when
// even that is too low.
bool descriptorsFor(rlim_t connections) {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) {
        return false;
    }
    const rlim_t needed = connections + 200;
    if (limit.rlim_cur < needed && limit.rlim_max >= needed) {
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
    return ::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur >= needed;
}

#define REQUIRE_DESCRIPTORS(n)                                                                     \
    if (!descriptorsFor(n)) {                                                                      \
        GTEST_SKIP() << "the hard limit of open files is below " << (n) + 200                      \
                     << "; raise it (ulimit -Hn) to run this attack";                              \
    }

// What a clinician's start-up reads of patient 101 through the real client: the patient,
// the record and the flowsheet.
void opensPatient(SiteSession& clinician) {
    EXPECT_TRUE(clinician.call("TOLV PATIENT", {"101"}).value(0).startsWith("101^"));
    EXPECT_EQ(clinician.call("TOLV1 PTCHECK", {"101"}).value(0), "0");
    EXPECT_GE(clinician.call("TOLV1 ACDATA", {"101"}).size(), 6);
    EXPECT_GT(clinician.call("TOLV1 FLOWTT", {"101"}).size(), 160);
}

// Sign-on (the real client's: the context, too) and the start-up reads. Throws when the
// sign-on fails.
void clinicianOpensPatient(int port) {
    SiteSession clinician(port);
    opensPatient(clinician);
}

// The same where threads of the test are still running: a failure is returned, so they can be
// joined before it is reported, instead of ending the test program.
std::string clinicianCannotOpenPatient(int port) {
    try {
        clinicianOpensPatient(port);
    } catch (const std::exception& e) {
        return e.what();
    }
    return {};
}

std::string from(int third, int fourth) {
    return "127.0." + std::to_string(third) + "." + std::to_string(fourth);
}

// Connections an attacker holds; some have sent "TCPConnect".
using Crowd = std::vector<std::unique_ptr<WireClient>>;

// Opens n connections spread over `addresses` addresses from 127.0.<third>.1 on.
Crowd connect(int port, int n, int third, int addresses, bool tcpConnect = false) {
    Crowd crowd;
    for (int i = 0; i < n; ++i) {
        const std::string address = from(third, 1 + i % addresses);
        auto c = std::make_unique<WireClient>(port, address.c_str());
        if (tcpConnect) {
            c->send(connectMessage());
        }
        crowd.push_back(std::move(c));
    }
    return crowd;
}

// How many of the connections the server has closed by the time given; what it sent them is
// read away.
std::size_t closedBy(Crowd& crowd, std::chrono::steady_clock::time_point until) {
    std::vector<bool> closed(crowd.size(), false);
    std::size_t count = 0;
    while (count < crowd.size() && std::chrono::steady_clock::now() < until) {
        std::vector<pollfd> fds;
        std::vector<std::size_t> which;
        for (std::size_t i = 0; i < crowd.size(); ++i) {
            if (!closed[i]) {
                fds.push_back({crowd[i]->fd(), POLLIN, 0});
                which.push_back(i);
            }
        }
        if (::poll(fds.data(), fds.size(), 100) <= 0) {
            continue;
        }
        for (std::size_t k = 0; k < fds.size(); ++k) {
            char sink[4096];
            if (fds[k].revents != 0 && ::recv(fds[k].fd, sink, sizeof sink, MSG_DONTWAIT) <= 0) {
                closed[which[k]] = true;
                ++count;
            }
        }
    }
    return count;
}

// Sends the message one byte at a time, a byte every `every`, to every connection, until
// stopped; a connection the server closed is left alone.
class Dribbler {
public:
    Dribbler(Crowd& crowd, std::string message, std::chrono::milliseconds every)
        : m_thread([this, &crowd, message = std::move(message), every] {
              for (std::size_t at = 0; !m_stop && at < message.size(); ++at) {
                  for (auto& c : crowd) {
                      [[maybe_unused]] const ssize_t n =
                          ::send(c->fd(), message.data() + at, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
                  }
                  std::this_thread::sleep_for(every);
              }
          }) {}
    ~Dribbler() {
        m_stop = true;
        m_thread.join();
    }

private:
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

std::string longCall() {
    ListParam list;
    for (int i = 0; i < 200; ++i) {
        list.entries.emplace_back(std::to_string(i), std::string(100, '\x04'));
    }
    return callMessage("LOCK", {list});
}

TEST(Attack, IdleConnectionsAndSlowSendersDoNotKeepAClinicianOut) {
    REQUIRE_DESCRIPTORS(2300);
    DemoSite site({}, {}, tolvane::testing::SiteDay::demo,
                  {"--handshake-timeout", "1", "--message-timeout", "2"});
    // 2,000 connections that never send a byte, from forty addresses: more than the pool of
    // handshakes holds, so the oldest keep giving way.
    Crowd idle = connect(site.port(), 2000, 1, 40);
    // 200 that send one byte at a time: half before TCPConnect, half a call after it.
    Crowd early = connect(site.port(), 100, 2, 4);
    Crowd late = connect(site.port(), 100, 3, 4, true);
    const auto started = std::chrono::steady_clock::now();
    {
        const Dribbler beforeConnect(early, connectMessage(), 200ms);
        const Dribbler afterConnect(late, longCall(), 200ms);
        clinicianOpensPatient(site.port());
        // The deadlines do not move for bytes that trickle in: every attacker is closed.
        EXPECT_EQ(closedBy(idle, started + 10s), idle.size());
        EXPECT_EQ(closedBy(early, started + 10s), early.size());
        EXPECT_EQ(closedBy(late, started + 10s), late.size());
    }
    clinicianOpensPatient(site.port());
}

TEST(Attack, OnlyConnectionsPastTCPConnectCountAgainstTheLimits) {
    REQUIRE_DESCRIPTORS(200);
    DemoSite site({}, {}, tolvane::testing::SiteDay::demo,
                  {"--max-connections", "4", "--max-connections-per-address", "2"});
    // Handshakes that never finish take none of the four places.
    Crowd handshakes = connect(site.port(), 100, 4, 10);
    // One address may hold two connections: the third is told the server is busy.
    WireClient first(site.port(), "127.0.5.1");
    WireClient second(site.port(), "127.0.5.1");
    WireClient third(site.port(), "127.0.5.1");
    EXPECT_EQ(first.exchange(connectMessage()).data, "accept");
    EXPECT_EQ(second.exchange(connectMessage()).data, "accept");
    EXPECT_NE(third.exchange(connectMessage()).data.find("The server is busy"), std::string::npos);
    WireClient fourth(site.port(), "127.0.5.2");
    EXPECT_EQ(fourth.exchange(connectMessage()).data, "accept");
    SiteSession clinician(site.port());
    opensPatient(clinician);
    // With the clinician on, all four are taken.
    WireClient fifth(site.port(), "127.0.5.3");
    EXPECT_NE(fifth.exchange(connectMessage()).data.find("The server is busy"), std::string::npos);
}

TEST(Attack, SignOnHasADeadlineThatCallsDoNotMove) {
    DemoSite site({}, {}, tolvane::testing::SiteDay::demo, {"--signon-timeout", "2"});
    WireClient talker(site.port(), "127.0.6.1");
    talker.exchange(connectMessage());
    SiteSession clinician(site.port());
    int answered = 0;
    const auto until = std::chrono::steady_clock::now() + 10s;
    try {
        while (std::chrono::steady_clock::now() < until) {
            talker.call("ZRS SIGNON SETUP");
            ++answered;
            std::this_thread::sleep_for(250ms);
        }
    } catch (const std::runtime_error&) {
        // closed by the server
    }
    EXPECT_GE(answered, 4);
    EXPECT_LT(std::chrono::steady_clock::now(), until) << "never closed";
    // A session that signed on is not held to it.
    EXPECT_EQ(clinician.call("TOLV1 PTCHECK", {"101"}).value(0), "0");
}

TEST(Attack, AClientThatNeverReadsItsRepliesIsClosedAtTheSendDeadline) {
    DemoSite site({}, {}, tolvane::testing::SiteDay::demo, {"--send-timeout", "1"});
    WireClient reader(site.port(), "127.0.7.1");
    const int small = 4096;
    ::setsockopt(reader.fd(), SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    reader.signOnWithContext("NOVAK1234", "ANTICOAG#1");
    // Calls whose answers fill every buffer on the way, and more, none of them read.
    const std::string calls = [] {
        std::string out;
        for (int i = 0; i < 2000; ++i) {
            out += callMessage("TOLV1 FLOWTT", {"101"});
        }
        return out;
    }();
    reader.send(calls);
    clinicianOpensPatient(site.port());
    std::this_thread::sleep_for(3s);
    // Reading now finds the replies sent before the deadline, then the end of the connection.
    EXPECT_TRUE(reader.closedWithin(10s));
}

TEST(Attack, DribbledCallsCostTheirBytesAndAreStillAnswered) {
    DemoSite site;
    Crowd dribblers = connect(site.port(), 8, 8, 8, true);
    const std::string call = longCall();
    std::vector<std::thread> senders;
    std::atomic<int> failedSenders{0};
    for (auto& c : dribblers) {
        senders.emplace_back([&c, &call, &failedSenders] {
            try {
                c->read(); // accept
                for (std::size_t at = 0; at < call.size(); at += 3) {
                    c->send(std::string_view(call).substr(at, 3));
                }
            } catch (const std::exception&) {
                ++failedSenders;
            }
        });
    }
    const std::string clinicianFailure = clinicianCannotOpenPatient(site.port());
    for (std::thread& t : senders) {
        t.join();
    }
    EXPECT_EQ(clinicianFailure, "") << "the clinician could not sign on beside the dribblers";
    ASSERT_EQ(failedSenders.load(), 0) << "a dribbled call was cut off";
    for (auto& c : dribblers) {
        EXPECT_EQ(c->read().security, "Remote procedure 'LOCK' doesn't exist on the server.");
    }
}

TEST(Attack, GuessersOfOneUserDoNotKeepOthersOut) {
    DemoSite site({}, {}, tolvane::testing::SiteDay::demo,
                  {"--signon-delay-ms", "20", "--signon-max-delay-ms", "100"});
    std::atomic<int> checked{0};
    std::atomic<int> cutOff{0};
    std::vector<std::thread> guessers;
    for (int i = 0; i < 64; ++i) {
        guessers.emplace_back([&, i] {
            // A guesser the server closes or leaves without an answer has had its tries; a
            // failure here must not end the test program from inside a thread.
            try {
                WireClient c(site.port(), from(9, 1 + i % 4).c_str());
                c.exchange(connectMessage());
                for (int guess = 0; guess < 5; ++guess) {
                    const auto answer =
                        c.call("ZRS AV CODE",
                               {encipher("BRANDT1234;GUESS#" + std::to_string(i * 5 + guess))})
                            .lines();
                    checked += answer.size() > 3 &&
                                       answer[3] == "Not a valid ACCESS CODE/VERIFY CODE pair."
                                   ? 1
                                   : 0;
                }
            } catch (const std::exception&) {
                ++cutOff;
            }
        });
    }
    const std::string clinicianFailure = clinicianCannotOpenPatient(site.port());
    for (std::thread& t : guessers) {
        t.join();
    }
    EXPECT_EQ(clinicianFailure, "") << "the clinician could not sign on beside the guessers";
    EXPECT_LE(checked.load(), 10) << "the default limit of tries per user (" << cutOff.load()
                                  << " guessers were cut off)";
    // The right codes are turned away too, so a guess that hit them learns nothing.
    WireClient brandt(site.port(), "127.0.10.1");
    brandt.exchange(connectMessage());
    EXPECT_NE(brandt.call("ZRS AV CODE", {encipher("BRANDT1234;NURSING#1")})
                  .lines()
                  .at(3)
                  .find("is locked"),
              std::string::npos);
}

// A guesser's try waits out its delay inside the call; it must not hold a place of the calls
// signed-on clinicians make, or a few guessers would keep a whole clinic waiting.
TEST(Attack, AGuesserWaitingOutItsDelayHoldsNoPlaceOfTheClinic) {
    DemoSite site({}, {}, tolvane::testing::SiteDay::demo,
                  {"--call-places", "1", "--signon-delay-ms", "6000", "--signon-max-delay-ms",
                   "6000"});
    WireClient guesser(site.port(), from(12, 1).c_str());
    guesser.exchange(connectMessage());
    guesser.call("ZRS AV CODE", {encipher("BRANDT1234;GUESS#1")});
    // The next try waits six seconds in the server before it is checked.
    guesser.send(callMessage("ZRS AV CODE", {encipher("BRANDT1234;GUESS#2")}));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));

    WireClient clinician(site.port(), from(12, 2).c_str());
    clinician.setDeadline(std::chrono::milliseconds(3000)); // well inside the guesser's wait
    clinician.signOnWithContext("NOVAK1234", "ANTICOAG#1");
    EXPECT_EQ(clinician.call("TOLV PATIENT", {"101"}).data.substr(0, 4), "101^");

    EXPECT_EQ(guesser.read().lines().at(3), "Not a valid ACCESS CODE/VERIFY CODE pair.");
}

} // namespace
