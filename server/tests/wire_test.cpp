// Raw bytes against a running mondrel-sim: both protocols, bad input, sign-on and contexts.
#include "procedures/session.h"
#include "support/fixture.h"
#include "support/process.h"
#include "support/wire_client.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace tolvane::server;
using namespace tolvane::server::testing;

namespace {

using Lines = std::vector<std::string>;

// Runs every test against one server process and one store, built once for the suite and reached
// over fresh connections on port(). What a test changes on the server stays changed for the tests
// after it: a new verify code is one example, a user's count of failed sign-ons another. A test
// that needs other server options starts its own process on s_db.
class Wire : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The order matters: the store is made inside the directory, and the server is started on
        // the store.
        s_dir = new TempDir;
        s_db = new std::string(makeFixtureStore(*s_dir));
        // The suite's wrong codes all come from one address: no delay, no address lock-out.
        s_server = new ServerProcess(*s_db, {"--today", "2026-03-10", "--server-timeout", "60",
                                             "--signon-delay-ms", "0",
                                             "--signon-address-failures", "1000"});
    }
    static void TearDownTestSuite() {
        // Taken down in the reverse order of the set-up, so the server is gone before its store's
        // directory is.
        delete s_server;
        delete s_db;
        delete s_dir;
    }
    static int port() { return s_server->port(); }

    // Pointers, so that nothing is built at program start. They are valid from SetUpTestSuite to
    // TearDownTestSuite.
    static TempDir* s_dir;
    static std::string* s_db;
    static ServerProcess* s_server;
};

TempDir* Wire::s_dir = nullptr;
std::string* Wire::s_db = nullptr;
ServerProcess* Wire::s_server = nullptr;

TEST_F(Wire, ConnectCallAndDisconnect) {
    WireClient c(port());
    EXPECT_EQ(c.exchange(connectMessage()).data, "accept");
    // A keep-alive written out by hand, so the framing is checked without the client's own message
    // builder. Names go out behind a length byte: \x05 counts "1.106" and \x0b counts the 11
    // characters of "QZK IM HERE". The literal is split after \x05 because a hex escape takes in
    // every hex digit that follows, and would swallow the 1.
    const Reply keepAlive = c.exchange(std::string("[QZK]11302\x05"
                                                   "1.106\x0bQZK IM HERE54f\x04"));
    EXPECT_EQ(keepAlive.security, "");
    EXPECT_EQ(keepAlive.data, "1");
    // The answer is the --server-timeout value that SetUpTestSuite passed to the process.
    EXPECT_EQ(c.call("QZK GET BROKER INFO").lines(), Lines{"60"});
    // The goodbye is answered first and the connection closed afterwards, so the client must read
    // the reply before it looks for the close.
    EXPECT_EQ(c.exchange(byeMessage()).data, "#BYE#");
    EXPECT_TRUE(c.closedByServer());
}

TEST_F(Wire, ACallBeforeTCPConnectIsRefusedAndTheConnectionDropped) {
    WireClient c(port());
    // The same keep-alive is answered with "1" once the connect message has been accepted, so it
    // is the missing connect that is refused here.
    EXPECT_TRUE(c.call("QZK IM HERE").serverError());
    EXPECT_TRUE(c.closedByServer());
}

TEST_F(Wire, MalformedAndOversizedMessagesDropOnlyThatConnection) {
    // The second case has the shape of the keep-alive above, with a one-byte name X and a 9 where
    // the keep-alive has a 4.
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"not the protocol", "GET / HTTP/1.0\r\n\r\n"},
        {"bad parameter type", std::string("[QZK]11302\x01"
                                           "0\x01X59f\x04")},
        {"unknown command", std::string("[QZK]10304\x04HALT\x04")},
    };
    for (const auto& [what, bytes] : cases) {
        WireClient c(port());
        // Connecting first matters: without it the server would refuse the bytes for the missing
        // connect, and the parser would not be what is tested. The text looked for in the reply
        // tells the two apart.
        c.exchange(connectMessage());
        const Reply r = c.exchange(bytes);
        EXPECT_TRUE(r.serverError()) << what;
        EXPECT_NE(r.data.find("could not read the request"), std::string::npos) << what;
        EXPECT_TRUE(c.closedByServer()) << what;
    }
    {
        WireClient c(port());
        c.exchange(connectMessage());
        // A list that grows without end: each entry well formed.
        c.send(std::string("[QZK]11302\x01"
                           "0\x01X52"));
        std::string filler;
        // An entry is 001 and the subscript 1, then 999 and that many letters, then t: 1007 bytes.
        // The loop stops at 66 entries, 66462 bytes, and twenty sends make about 1.3 million
        // bytes. No end of the list is ever sent, so the size has to be what stops the server.
        while (filler.size() < 64 * 1024) {
            filler += "0011999" + std::string(999, 'a') + "t";
        }
        Reply r;
        try {
            for (int i = 0; i < 20; ++i) {
                c.send(filler);
            }
        } catch (const std::runtime_error&) {
            // the server stops reading once the limit is passed
        }
        // Read after the loop whether or not a send failed: the reason for the refusal must still
        // reach a client that was cut off while sending.
        r = c.read();
        EXPECT_TRUE(r.serverError());
        EXPECT_NE(r.data.find("exceeds the limit"), std::string::npos) << r.data;
    }
    // The server is still there for everybody else.
    WireClient fine(port());
    EXPECT_TRUE(fine.signOn(kAnna.access, kAnna.verify));
}

TEST_F(Wire, EveryProcedureButSignOnIsRefusedBeforeSignOnAndOutsideItsContext) {
    WireClient c(port());
    c.exchange(connectMessage());
    // A refusal of this kind comes back in the security part with the data left empty, and the
    // connection stays open: the whole loop and the steps after it use the same client.
    for (const char* rpc : {"TOLV PATIENT", "TOLV1 FLOWTT", "QLWU HASKEY", "ZRS GET USER INFO",
                            "QZK CREATE CONTEXT", "ZRS DIVISION GET"}) {
        const Reply r = c.call(rpc, {""});
        EXPECT_NE(r.security.find("sign on"), std::string::npos) << rpc << ": " << r.security;
        EXPECT_EQ(r.data, "") << rpc;
    }
    EXPECT_EQ(c.call("ZRS SIGNON SETUP").lines()[0], "MONDREL-SIM");

    // Signing on opens no context by itself, which the next call shows. The two codes travel as
    // one enciphered parameter, joined by a semicolon.
    ASSERT_TRUE(c.call("ZRS AV CODE", {encipher(std::string(kAnna.access) + ";" + kAnna.verify)})
                    .lines()[0] == "1");
    EXPECT_EQ(c.call("TOLV PATIENT", {""}).security, "Application context has not been created!");
    EXPECT_EQ(c.call("QZK CREATE CONTEXT", {encipher("")}).data, "1");
    EXPECT_NE(c.call("TOLV PATIENT", {""}).security, "");
    EXPECT_EQ(c.call("QZK CREATE CONTEXT", {encipher("TOLV ANTICOAGULATION CONTEXT")}).data, "1");
    EXPECT_EQ(c.call("TOLV PROVIDER").lines(), Lines{"1^Anna Test^TEST,ANNA"});
    // A refused context closes the one that was open.
    const Reply refused = c.call("QZK CREATE CONTEXT", {encipher("ZR SOMETHING ELSE")});
    EXPECT_NE(refused.security.find("does not have access to option"), std::string::npos);
    EXPECT_EQ(c.call("TOLV PROVIDER").security, "Application context has not been created!");
    // No context is open at this point, yet the answer names the unknown procedure and not the
    // missing context.
    EXPECT_NE(c.call("NO SUCH RPC").security.find("doesn't exist"), std::string::npos);
}

TEST_F(Wire, TheContextNeedsTheOption) {
    WireClient c(port());
    // Dora's sign-on succeeds, so the refusal that follows comes from her options and not from her
    // codes.
    ASSERT_TRUE(c.signOn(kDora.access, kDora.verify));
    const Reply r = c.call("QZK CREATE CONTEXT", {encipher("TOLV ANTICOAGULATION CONTEXT")});
    EXPECT_NE(r.security.find("does not have access to option"), std::string::npos) << r.security;
    // Text that was never enciphered gets the same refusal as an option the user lacks.
    EXPECT_NE(c.call("QZK CREATE CONTEXT", {"not enciphered"})
                  .security.find("does not have access to option"),
              std::string::npos);
}

TEST_F(Wire, SignOnAnswers) {
    auto av = [](WireClient& c, const std::string& codes) {
        return c.call("ZRS AV CODE", {encipher(codes)}).lines();
    };
    WireClient c(port());
    c.exchange(connectMessage());
    const Lines bad = {"0", "0", "0", "Not a valid ACCESS CODE/VERIFY CODE pair.", "0", "0"};
    // Wrong verify, unknown access, no semicolon, not enciphered: the same answer.
    EXPECT_EQ(av(c, std::string(kAnna.access) + ";WRONG#123"), bad);
    EXPECT_EQ(av(c, std::string("NOBODY;") + kAnna.verify), bad);
    EXPECT_EQ(av(c, kAnna.access), bad);
    EXPECT_EQ(c.call("ZRS AV CODE", {"x"}).lines(), bad);

    // Codes are read in capitals, as the sign-on window types them.
    const Lines ok = av(c, "anna1;anna#1234");
    ASSERT_GE(ok.size(), 6u);
    EXPECT_EQ(ok[0], "1");
    EXPECT_EQ(ok[1], "0");
    EXPECT_EQ(ok[2], "0");
    // The failures since the last sign-on are told in the message lines.
    EXPECT_EQ(ok[5], std::to_string(ok.size() - 6));
    EXPECT_NE(ok.back().find("unsuccessful"), std::string::npos);
    EXPECT_EQ(c.call("ZRS SIGNON SETUP").lines()[5], "1");
    // A user with one division has nothing to choose, and gets 0 instead of a list of one.
    EXPECT_EQ(c.call("ZRS DIVISION GET").lines(), Lines{"0"});
    const Lines info = c.call("ZRS GET USER INFO").lines();
    ASSERT_EQ(info.size(), 9u);
    EXPECT_EQ(info[0], "1");
    EXPECT_EQ(info[1], "TEST,ANNA");
    EXPECT_EQ(info[2], "Anna Test");

    WireClient disabled(port());
    disabled.exchange(connectMessage());
    const Lines off = av(disabled, std::string(kEve.access) + ";" + kEve.verify);
    EXPECT_EQ(off[0], "0");
    EXPECT_EQ(off[1], "1");
}

TEST_F(Wire, TooManyFailuresCloseSignOnOnThatConnection) {
    WireClient c(port());
    c.exchange(connectMessage());
    for (int i = 0; i < kMaxSignOnAttempts; ++i) {
        EXPECT_EQ(c.call("ZRS AV CODE", {encipher("X;Y")}).lines()[1], "0");
    }
    const Lines refused =
        c.call("ZRS AV CODE", {encipher(std::string(kFred.access) + ";" + kFred.verify)}).lines();
    EXPECT_EQ(refused[0], "0");
    EXPECT_EQ(refused[1], "1");
}

TEST_F(Wire, DivisionsOfAUserWithSeveral) {
    WireClient c(port());
    ASSERT_TRUE(c.signOn(kBen.access, kBen.verify));
    // The first line is the count, then each division as number, name, station and a closing 1 on
    // the default. The default, SOUTH, is already in force in the user's information before any
    // choice is made.
    EXPECT_EQ(c.call("ZRS DIVISION GET").lines(), (Lines{"2", "1^NORTH^500^", "2^SOUTH^501^1"}));
    EXPECT_EQ(c.call("ZRS GET USER INFO").lines()[3], "2^SOUTH^501");
    // The division is chosen by its station, 500, and not by its number in the list, 1. An unknown
    // station is answered with 0.
    EXPECT_EQ(c.call("ZRS DIVISION SET", {"999"}).lines(), Lines{"0"});
    EXPECT_EQ(c.call("ZRS DIVISION SET", {"500"}).lines(), Lines{"1"});
    EXPECT_EQ(c.call("ZRS GET USER INFO").lines()[3], "1^NORTH^500");

    WireClient one(port());
    ASSERT_TRUE(one.signOn(kFred.access, kFred.verify));
    EXPECT_EQ(one.call("ZRS DIVISION GET").lines(), Lines{"0"});
    EXPECT_EQ(one.call("ZRS GET USER INFO").lines()[3], "1^NORTH^500");
}

TEST_F(Wire, AnExpiredVerifyCodeMustBeChangedToSignOn) {
    WireClient c(port());
    c.exchange(connectMessage());
    const std::string codes = std::string(kCarl.access) + ";" + kCarl.verify;
    const Lines expired = c.call("ZRS AV CODE", {encipher(codes)}).lines();
    EXPECT_EQ(expired[0], "0");
    EXPECT_EQ(expired[2], "1");
    EXPECT_NE(c.call("TOLV PROVIDER").security, ""); // not signed on yet
    EXPECT_FALSE(c.call("ZRS AV HELP").lines().empty());

    // Each code is enciphered on its own and the three are then joined with ^.
    auto cvc = [&](const std::string& old, const std::string& fresh, const std::string& confirm) {
        return c.call("ZRS CVC", {encipher(old) + "^" + encipher(fresh) + "^" + encipher(confirm)})
            .lines();
    };
    // Each row starts from the same unchanged verify code, so a refusal must leave it in force.
    // SHORT#1 has 7 characters, one below the minimum, and LETTERSONLY is long enough but has
    // neither digit nor punctuation.
    const std::vector<std::tuple<std::string, std::string, std::string, const char*>> refusals = {
        {"WRONG#123", "NEWCODE#1", "NEWCODE#1", "current verify code"},
        {kCarl.verify, "NEWCODE#1", "NEWCODE#2", "do not match"},
        {kCarl.verify, kCarl.verify, kCarl.verify, "differ"},
        {kCarl.verify, "SHORT#1", "SHORT#1", "8 to 20"},
        {kCarl.verify, "LETTERSONLY", "LETTERSONLY", "number or punctuation"},
        {kCarl.verify, kAnna.access + std::string("X#"), kAnna.access + std::string("X#"), ""},
    };
    for (const auto& [old, fresh, confirm, why] : refusals) {
        const Lines r = cvc(old, fresh, confirm);
        ASSERT_EQ(r.size(), 2u) << fresh;
        // Here 1 means refused and 0 means changed, the reverse of the sign-on and division calls.
        EXPECT_EQ(r[0], "1");
        EXPECT_NE(r[1].find(why), std::string::npos) << r[1];
    }
    // The two spellings of the new code differ in case and still match, since codes are read in
    // capitals. Success also signs the session on, with no second ZRS AV CODE.
    EXPECT_EQ(cvc(kCarl.verify, "FRESHCODE#9", "freshcode#9"), Lines{"0"});
    EXPECT_EQ(c.call("ZRS GET USER INFO").lines()[0], "3"); // signed on now

    // Shows that the change outlives the session. Carl keeps the new code on the shared server, so
    // a later test in this suite can't sign him on with kCarl.verify.
    WireClient again(port());
    again.exchange(connectMessage());
    EXPECT_EQ(again.call("ZRS AV CODE", {encipher(std::string(kCarl.access) + ";FRESHCODE#9")})
                  .lines()[0],
              "3");
}

TEST_F(Wire, TheCallbackProtocolConnectsBackToTheAddressThatConnected) {
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    // The port is left at zero, so the system picks a free one, and getsockname reads back which.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    // The listener must be ready before the connect message goes out, because the server connects
    // back in answer to it.
    ASSERT_EQ(::listen(listener, 1), 0);
    socklen_t len = sizeof addr;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len);
    const int callbackPort = ntohs(addr.sin_port);
    {
        // This connection just carries the request and is closed at the end of the block. All
        // later calls go over the link the server opens.
        WireClient first(port());
        EXPECT_EQ(first.exchange(callbackConnectMessage(callbackPort)).data, "accept");
    }
    pollfd p{listener, POLLIN, 0};
    // Waits at most 20 seconds, so a server that never connects back fails the test instead of
    // leaving accept blocked.
    ASSERT_EQ(::poll(&p, 1, 20000), 1);
    WireClient link(::accept(listener, nullptr, nullptr), true);
    ::close(listener);

    // The usual sequence of sign-on, context and call, framed for the callback protocol.
    EXPECT_EQ(link.exchange(callbackCall("ZRS SIGNON SETUP")).lines()[0], "MONDREL-SIM");
    EXPECT_EQ(link.exchange(callbackCall("ZRS AV CODE", {encipher("ANNA1;ANNA#1234")})).lines()[0],
              "1");
    EXPECT_EQ(link.exchange(callbackCall("QZK CREATE CONTEXT",
                                         {encipher("TOLV ANTICOAGULATION CONTEXT")}))
                  .data,
              "1");
    EXPECT_EQ(link.exchange(callbackCall("TOLV1 PTCHECK", {"11"})).lines(), Lines{"1"});
    EXPECT_EQ(link.exchange(callbackBye()).data, "#BYE#");
}

TEST_F(Wire, ASilentConnectionIsClosedAfterTheServerTimeOut) {
    // A second process beside the suite's own, on the same store, because the suite's 60 seconds
    // would be too long to wait for.
    ServerProcess quick(*s_db, {"--server-timeout", "1"});
    WireClient c(quick.port());
    EXPECT_EQ(c.exchange(connectMessage()).data, "accept");
    EXPECT_TRUE(c.closedByServer());
}

} // namespace
