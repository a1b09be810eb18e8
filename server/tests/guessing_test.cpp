// Guessing sign-on codes against a running mondrel-sim: failures counted per account and per
// client address across connections, the growing delay, the lock-out, the administrator's
// command that lifts it, and codes that leave no trace in the server's memory.
#include "store/database.h"
#include "support/fixture.h"
#include "support/process.h"
#include "support/wire_client.h"

#include <atomic>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <thread>
#include <unistd.h>

using namespace tolvane::server;
using namespace tolvane::server::testing;

namespace {

using Lines = std::vector<std::string>;

const std::string kBadCodes = "Not a valid ACCESS CODE/VERIFY CODE pair.";

Lines av(WireClient& c, const std::string& codes) {
    return c.call("ZRS AV CODE", {encipher(codes)}).lines();
}

std::string codesOf(const FixtureUser& u, const char* verify = nullptr) {
    return std::string(u.access) + ";" + (verify ? verify : u.verify);
}

class Guessing : public ::testing::Test {
protected:
    // Small delays keep the tests short; the lock-out outlasts every test.
    void serve(std::vector<std::string> limits) {
        std::vector<std::string> args = {"--today", "2026-03-10", "--signon-delay-ms", "20",
                                         "--signon-max-delay-ms", "40"};
        args.insert(args.end(), limits.begin(), limits.end());
        m_server = std::make_unique<ServerProcess>(m_db, args);
    }
    int port() const { return m_server->port(); }

    int count(const std::string& sql) {
        Database db(m_db, Database::Mode::OpenExisting);
        auto stmt = db.prepare(sql);
        stmt.step();
        return static_cast<int>(stmt.integer(0));
    }
    // A sign-on on a fresh connection from the address.
    Lines signOn(const std::string& codes, const char* from = nullptr) {
        WireClient c(port(), from);
        c.exchange(connectMessage());
        return av(c, codes);
    }

    TempDir m_dir;
    std::string m_db = makeFixtureStore(m_dir);
    std::unique_ptr<ServerProcess> m_server;
};

TEST_F(Guessing, SixtyFourConnectionsGetNoMoreThanTheLimitOfTriesPerUser) {
    serve({"--signon-user-failures", "10", "--signon-address-failures", "100000"});
    constexpr int kConnections = 64;
    std::atomic<int> checked{0};
    std::atomic<int> locked{0};
    std::vector<std::thread> guessers;
    for (int i = 0; i < kConnections; ++i) {
        guessers.emplace_back([&, i] {
            // From eight workstations, five guesses each (a connection allows no more).
            const std::string from = "127.0.0." + std::to_string(10 + i % 8);
            WireClient c(port(), from.c_str());
            c.exchange(connectMessage());
            for (int guess = 0; guess < 5; ++guess) {
                const Lines answer = av(c, codesOf(kFred, ("WRONG#" + std::to_string(i * 10 + guess)).c_str()));
                checked += answer.at(3) == kBadCodes ? 1 : 0;
                locked += answer.at(3).find("is locked") != std::string::npos ? 1 : 0;
            }
        });
    }
    for (std::thread& t : guessers) {
        t.join();
    }
    EXPECT_LE(checked.load(), 10);
    EXPECT_EQ(checked + locked, kConnections * 5);
    EXPECT_LE(count("SELECT count(*) FROM audit WHERE action = 'sign-on refused' AND "
                    "detail LIKE 'user 6 %'"),
              10);
    EXPECT_EQ(count("SELECT count(*) FROM audit WHERE action = 'sign-on locked' AND "
                    "detail LIKE 'user 6 %'"),
              1);

    // The right codes do not get through the lock either: a guess that hit them would
    // otherwise be told so.
    const Lines right = signOn(codesOf(kFred), "127.0.0.30");
    EXPECT_EQ(right.at(0), "0");
    EXPECT_EQ(right.at(1), "1");
    EXPECT_NE(right.at(3).find("Sign-on with these codes is locked"), std::string::npos)
        << right.at(3);
    // Other users sign on as ever, from the guessers' workstations too.
    EXPECT_EQ(signOn(codesOf(kAnna), "127.0.0.10").at(0), "1");

    // The administrator lifts the lock while the server runs.
    const CliResult lifted = runSim({"unlock-signon", "--db", m_db, "--user", "6"});
    EXPECT_EQ(lifted.status, 0) << lifted.err;
    EXPECT_NE(lifted.out.find("unlocked"), std::string::npos);
    const Lines after = signOn(codesOf(kFred));
    EXPECT_EQ(after.at(0), "6");
    EXPECT_NE(std::find(after.begin(), after.end(), "There were " + std::to_string(checked) +
                                                        " unsuccessful sign-on attempts since "
                                                        "you last signed on."),
              after.end());
    EXPECT_EQ(count("SELECT count(*) FROM audit WHERE action = 'sign-on lock lifted' AND "
                    "detail = 'user 6'"),
              1);
}

TEST_F(Guessing, AnAccessCodeOfNobodyLocksLikeAUsersAndAnAddressLocksForAll) {
    serve({"--signon-user-failures", "3", "--signon-address-failures", "10"});
    // Three wrong tries lock a user's codes and a made-up access code alike, so the answers
    // never tell which access codes exist.
    for (const std::string& codes : {codesOf(kBen, "WRONG#123"), std::string("NOBODY1;WRONG#123")}) {
        Lines answers;
        for (int i = 0; i < 4; ++i) {
            answers.push_back(signOn(codes, "127.0.0.40").at(3));
        }
        EXPECT_EQ(answers[2], kBadCodes) << codes;
        EXPECT_NE(answers[3].find("Sign-on with these codes is locked"), std::string::npos)
            << codes << ": " << answers[3];
    }
    // Every refused try counted for the address, those turned away by a lock too: two more
    // make ten, which lock it for every account.
    EXPECT_EQ(signOn("NOBODY2;WRONG#123", "127.0.0.40").at(3), kBadCodes);
    EXPECT_EQ(signOn("NOBODY3;WRONG#123", "127.0.0.40").at(3), kBadCodes);
    const Lines fromThere = signOn(codesOf(kAnna), "127.0.0.40");
    EXPECT_EQ(fromThere.at(0), "0");
    EXPECT_NE(fromThere.at(3).find("Sign-on from this workstation is locked"), std::string::npos)
        << fromThere.at(3);
    EXPECT_EQ(signOn(codesOf(kAnna), "127.0.0.41").at(0), "1");
    EXPECT_EQ(count("SELECT count(*) FROM audit WHERE action = 'sign-on locked' AND "
                    "detail = 'address 127.0.0.40 from 127.0.0.40'"),
              1);

    ASSERT_EQ(runSim({"unlock-signon", "--db", m_db, "--address", "127.0.0.40"}).status, 0);
    EXPECT_EQ(signOn(codesOf(kAnna), "127.0.0.40").at(0), "1");
}

TEST_F(Guessing, EachFailureDelaysOnlyTheNextTryOfThatAccount) {
    serve({"--signon-delay-ms", "4000", "--signon-max-delay-ms", "4000"});
    EXPECT_EQ(signOn(codesOf(kBen, "WRONG#123"), "127.0.0.50").at(3), kBadCodes);
    // Ben's next try waits out the delay; Anna's, sent after it from the same workstation,
    // is answered first.
    std::atomic<bool> benAnswered{false};
    std::thread ben([&] {
        signOn(codesOf(kBen), "127.0.0.51");
        benAnswered = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(signOn(codesOf(kAnna), "127.0.0.52").at(0), "1");
    EXPECT_FALSE(benAnswered.load());
    ben.join();
    EXPECT_TRUE(benAnswered.load());
}

// Every readable mapping of the process, to look for a text in it.
bool memoryHolds(pid_t pid, const std::string& text) {
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    const int mem = ::open(("/proc/" + std::to_string(pid) + "/mem").c_str(), O_RDONLY);
    if (mem < 0) {
        throw std::runtime_error("cannot read the server's memory");
    }
    bool found = false;
    std::string line;
    while (!found && std::getline(maps, line)) {
        std::istringstream in(line);
        std::string range;
        std::string perms;
        in >> range >> perms;
        if (perms.size() < 2 || perms[0] != 'r' || perms[1] != 'w') {
            continue;
        }
        const std::size_t dash = range.find('-');
        const auto from = std::stoull(range.substr(0, dash), nullptr, 16);
        const auto to = std::stoull(range.substr(dash + 1), nullptr, 16);
        std::string bytes(to - from, '\0');
        const ssize_t n = ::pread(mem, bytes.data(), bytes.size(), static_cast<off_t>(from));
        if (n > 0) {
            bytes.resize(static_cast<std::size_t>(n));
            found = bytes.find(text) != std::string::npos;
        }
    }
    ::close(mem);
    return found;
}

TEST_F(Guessing, CodesLeaveNoTraceInTheServersMemory) {
    serve({});
    const std::string fresh = "FRESH#CODE42";
    {
        // Carl's verify code has expired: he changes it at sign-on, then signs on with it.
        WireClient c(port());
        c.exchange(connectMessage());
        ASSERT_EQ(av(c, codesOf(kCarl)).at(2), "1");
        const Reply changed = c.call(
            "ZRS CVC", {encipher(kCarl.verify) + "^" + encipher(fresh) + "^" + encipher(fresh)});
        ASSERT_EQ(changed.lines().at(0), "0") << changed.data;
        EXPECT_EQ(signOn(std::string(kCarl.access) + ";" + fresh).at(0), "3");
        EXPECT_EQ(signOn(codesOf(kAnna)).at(0), "1");
    }
    ASSERT_TRUE(memoryHolds(m_server->pid(), "TEST,CARL")) << "the search finds what is there";
    for (const std::string& code : {fresh, std::string(kCarl.verify), std::string(kCarl.access),
                                    std::string(kAnna.verify)}) {
        EXPECT_FALSE(memoryHolds(m_server->pid(), code)) << code;
    }
}

} // namespace
