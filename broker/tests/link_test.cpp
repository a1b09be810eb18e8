/*
 * Drives a TQZKWinsock link against scripted servers and checks both ends: what the link returns
 * or raises, and which messages the server recorded. The usual path is Connect, one or more calls
 * through CallOn, then CloseLink or Disconnect. Scripts run on the server's threads while the test
 * thread is blocked in the link, so promises and atomics carry most of what the two sides share.
 * Whatever a script captures by reference is declared before its server and so outlives it. Later
 * tests cover the callback protocol, where the server connects back to the client.
 */
#include "broker/broker_error.h"
#include "broker/qzk_winsock.h"
#include "broker/socket_layer.h"
#include "broker/wire_messages.h"
#include "broker/wire_reply.h"
#include "fake_server.h"
#include "resident_memory.h"

#include <QGuiApplication>
#include <algorithm>
#include <chrono>
#include <future>
#include <gtest/gtest.h>
#include <stdexcept>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace tolvane::broker;
using namespace tolvane::broker::testing;
using namespace std::string_literals;

namespace {

// One literal and one list. The list has no value of its own and reaches the server with the value
// ".x", as the callback test's expected answer shows.
std::vector<WireParam> WorkedExampleParams() {
    return {{WireParamType::literal, "42", {}},
            {WireParamType::list, "", {{"1", "A"}, {"2", "BC"}}}};
}

struct Call {
    std::string data, security, error;
};

// CallServer returns the data and fills the other two segments by reference; this gathers all
// three so that a test can compare them in one expression. The limit is in seconds.
Call CallOn(TQZKWinsock& link, int socket, const std::string& name, int limit = 30,
            std::vector<WireParam> params = {}) {
    Call out;
    out.data = link.CallServer(socket, name, limit, params, "0", out.security, out.error);
    return out;
}

// The text an EBrokerError from the link is expected to carry: three parts joined with CR LF, the
// action on the second line and the error name on the third.
std::string LinkMessage(const std::string& action, const std::string& name) {
    return "Error encountered.\r\nFunction was: " + action + "\r\nError was: " + name;
}

} // namespace

TEST(Link, ConnectsCallsAndSaysGoodbye) {
    FakeServer server(ServeCalls([](FakeConnection& c, const Message&) {
        c.send(Frame("line1\r\nline2", "", "")); //
    }));
    TQZKWinsock link;
    const int socket = link.Connect(false, "127.0.0.1", 30, server.port());
    ASSERT_GT(socket, 0);
    EXPECT_TRUE(link.IsConnected());
    // The marker is looked up by socket through a static function, so it has to be gone again
    // after Disconnect.
    EXPECT_EQ(TQZKWinsock::LinkMarker(socket), "[QZK]");

    const Call call = CallOn(link, socket, "DEMO CALL", 30, WorkedExampleParams());
    EXPECT_EQ(call.data, "line1\r\nline2");
    link.Disconnect(socket);
    EXPECT_FALSE(link.IsConnected());
    EXPECT_EQ(TQZKWinsock::LinkMarker(socket), "");

    const auto messages = server.messages();
    ASSERT_EQ(messages.size(), 3u);
    const Message& connect = messages[0];
    // The byte before the name is its length: 0x0a for the ten letters of TCPConnect, and likewise
    // 0x05 before #BYE# below.
    EXPECT_TRUE(connect.bytes.starts_with("[QZK]10304\x0aTCPConnect5"s));
    ASSERT_EQ(connect.params.size(), 3u);
    EXPECT_FALSE(connect.params[0].value.empty()); // the client's address
    EXPECT_EQ(connect.params[1].value, "0");
    auto params = WorkedExampleParams();
    // Message 0 is the connect, so the call is message 1. Its bytes must be just what BuildCall
    // makes, with nothing added by the link.
    EXPECT_EQ(messages[1].bytes, BuildCall("0", "DEMO CALL", params, true));
    EXPECT_EQ(messages[2].bytes, "[QZK]10304\x05#BYE#\x04");
}

// No read holds more than a byte, so segment counts, data and end byte all have to be pieced
// together across reads. The error segment "xy" comes back beside the data and does not raise.
TEST(Link, JoinsAReplyThatArrivesOneByteAtATime) {
    FakeServer server(ServeCalls([](FakeConnection& c, const Message&) {
        c.sendByteByByte(Frame("first\r\nsecond", "", "xy"));
    }));
    TQZKWinsock link;
    const int socket = link.Connect(false, "127.0.0.1", 30, server.port());
    const Call call = CallOn(link, socket, "X");
    EXPECT_EQ(call.data, "first\r\nsecond");
    EXPECT_EQ(call.error, "xy");
    link.CloseLink(socket);
}

TEST(Link, ResendsOnIncompleteReadsAtMostFourTimes) {
    struct Case {
        int u411Replies;
        int expectedSends;
        int expectedCode;
    };
    // With three U411 replies the fourth send gets OK. With four, the fourth send is refused as
    // well and the link raises instead of sending a fifth time.
    for (const Case c : {Case{3, 4, 0}, Case{4, 4, kCodeServerCouldNotRead}}) {
        std::atomic<int> sends{0};
        FakeServer server(ServeCalls([&](FakeConnection& conn, const Message&) {
            conn.send(++sends <= c.u411Replies ? Frame("", "", "U411") : Frame("OK"));
        }));
        TQZKWinsock link;
        const int socket = link.Connect(false, "127.0.0.1", 30, server.port());
        if (c.expectedCode == 0) {
            EXPECT_EQ(CallOn(link, socket, "X").data, "OK");
        } else {
            const EBrokerError e = FailureOf([&] { CallOn(link, socket, "X"); });
            EXPECT_EQ(e.Code(), c.expectedCode);
            EXPECT_EQ(std::string(e.what()),
                      LinkMessage("Repeated Incomplete Reads on the server",
                                  "Server unable to read input data correctly."));
        }
        EXPECT_EQ(sends.load(), c.expectedSends) << c.u411Replies;
        // Every send was the same message.
        const auto messages = server.messages();
        // Starts at 2 because message 0 is the connect and message 1 is the first send, which the
        // resends are compared with.
        for (size_t i = 2; i < messages.size(); ++i) {
            EXPECT_EQ(messages[i].bytes, messages[1].bytes);
        }
        link.CloseLink(socket);
    }
}

// After a timeout the old answer is still owed by the server. It may arrive whole before the next
// call, in one write with the next answer, or with its beginning already read when the time ran
// out.
TEST(Link, LateReplyIsReadAwayAndNeverTakenAsTheNextAnswer) {
    enum class When { beforeNextCall, withNextAnswer, splitAroundTimeout };
    for (const When when : {When::beforeNextCall, When::withNextAnswer, When::splitAroundTimeout}) {
        std::promise<void> clientGaveUp, lateSent;
        auto gaveUp = clientGaveUp.get_future().share();
        const std::string late = Frame("LATE ANSWER", "", "");
        FakeServer server(ServeCalls([&](FakeConnection& c, const Message& m) {
            if (m.name == "SLOW") {
                if (when == When::splitAroundTimeout) {
                    // Four bytes are the counts of the two empty segments and "LA", so the link
                    // times out in the middle of the data.
                    c.send(late.substr(0, 4));
                }
                // Holds the answer back until the client has timed out, so the outcome does not
                // depend on how fast either thread runs.
                gaveUp.wait();
                if (when == When::beforeNextCall) {
                    c.send(late);
                } else if (when == When::splitAroundTimeout) {
                    c.send(late.substr(4));
                }
                // Set in all three cases, even when nothing was sent here, because the test thread
                // waits for it before going on.
                lateSent.set_value();
            } else if (when == When::withNextAnswer && m.name == "NEXT") {
                // Both frames leave in one write, so the link must stop dropping bytes at the end
                // of the first frame and keep the rest as the answer to NEXT.
                c.send(late + Frame("MINE"));
            } else {
                c.send(Frame("MINE"));
            }
        }));
        TQZKWinsock link;
        const int socket = link.Connect(false, "127.0.0.1", 30, server.port());
        const EBrokerError e = FailureOf([&] { CallOn(link, socket, "SLOW", 0); });
        EXPECT_EQ(e.Code(), kWsaEtimedout);
        EXPECT_EQ(std::string(e.what()), LinkMessage("recv", "WSAETIMEDOUT"));
        // The flag stays up from the timeout until the next call has read the late reply away.
        EXPECT_TRUE(link.DrainFlag());
        clientGaveUp.set_value();
        // Makes sure the late frame has been sent before NEXT goes out; otherwise the first case
        // could turn into a different one.
        lateSent.get_future().wait();

        EXPECT_EQ(CallOn(link, socket, "NEXT").data, "MINE") << static_cast<int>(when);
        EXPECT_FALSE(link.DrainFlag());
        // A further call shows that no bytes of either reply were left over.
        EXPECT_EQ(CallOn(link, socket, "AGAIN").data, "MINE");
        link.CloseLink(socket);
    }
}

TEST(Link, FarewellAfterATimedOutCallWaitsOnlyAFewSeconds) {
    // A server that stops answering after the connect, the farewell included.
    FakeServer server([](FakeConnection& c) {
        if (c.read()) {
            c.send(Frame("accept"));
        }
        // Reads on without answering, which keeps the connection open and gets SLOW and #BYE#
        // recorded. The 40 s outlast the call limit, so the script does not end first.
        while (c.read(std::chrono::seconds(40))) {
        }
    });
    TQZKWinsock link;
    const int socket = link.Connect(false, "127.0.0.1", 30, server.port());
    constexpr int kCallLimit = 12;
    EXPECT_EQ(FailureOf([&] { CallOn(link, socket, "SLOW", kCallLimit); }).Code(), kWsaEtimedout);
    const auto start = std::chrono::steady_clock::now();
    link.CloseLink(socket); // as the broker closes it
    // Not another call limit: a generous bound, far below the 12 s it used to take.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(kCallLimit / 2));
    EXPECT_FALSE(link.IsConnected());
    EXPECT_EQ(server.names(), (std::vector<std::string>{"TCPConnect", "SLOW", "#BYE#"}));
}

// Silence is a timeout and not a sign of a callback-only port. The link falls back only when its
// connect is closed unanswered, so here the server must see a single connection and a single
// TCPConnect, although the fallback is allowed.
TEST(Link, SilentServerIsNotAskedAgainWithTheCallbackProtocol) {
    FakeServer server([](FakeConnection& c) {
        // The wait is longer than the 30 given to Connect, so the client gives up before the
        // script can end.
        while (c.read(std::chrono::seconds(40))) {
        }
    });
    TQZKWinsock link;
    ASSERT_TRUE(link.IsBackwardsCompatible);
    const EBrokerError e = FailureOf([&] { link.Connect(false, "127.0.0.1", 30, server.port()); });
    EXPECT_EQ(e.Code(), kWsaEtimedout);
    EXPECT_EQ(server.names(), std::vector<std::string>{"TCPConnect"});
    EXPECT_EQ(server.connections(), 1);
}

namespace {

// Records what the thread's waits on the network tell.
struct WaitLog : net::WaitObserver {
    // The length of the wait so far at each report, in the order told; within one wait the values
    // may only grow.
    std::vector<std::chrono::milliseconds> ticks;
    int overs = 0;
    void waiting(std::chrono::milliseconds soFar) override { ticks.push_back(soFar); }
    void waitOver() override { ++overs; }
};

} // namespace

TEST(Link, WaitsOnTheServerAreToldToTheThreadsObserver) {
    FakeServer server(ServeCalls([](FakeConnection& c, const Message&) {
        // Long enough for at least two reports, the last of them at 500 ms or more.
        std::this_thread::sleep_for(std::chrono::milliseconds(1300));
        c.send(Frame("late"));
    }));
    TQZKWinsock link;
    const int socket = link.Connect(false, "127.0.0.1", 30, server.port());
    WaitLog log;
    // Set after the connect, so only the waits of the call are logged. The call returns the
    // observer it replaces, which is put back below before the log goes out of scope.
    net::WaitObserver* const before = net::SetWaitObserver(&log);
    EXPECT_EQ(CallOn(link, socket, "SLOW").data, "late");
    EXPECT_EQ(net::SetWaitObserver(before), &log);
    ASSERT_GE(log.ticks.size(), 2u);
    EXPECT_TRUE(std::is_sorted(log.ticks.begin(), log.ticks.end()));
    EXPECT_GE(log.ticks.back(), std::chrono::milliseconds(500));
    // However many reports a wait gives, its end is told once.
    EXPECT_EQ(log.overs, 1);
    link.CloseLink(socket);
}

TEST(Link, ReplyNearTheLimitTakesAboutItsOwnSizeInMemory) {
    // One MiB below the largest reply allowed, which leaves room for the bytes around the data.
    constexpr size_t kData = kMaxReplyBytes - (size_t{1} << 20);
    FakeServer server(
        ServeCalls([](FakeConnection& c, const Message&) { SendLargeReply(c, kData); }));
    TQZKWinsock link;
    const int socket = link.Connect(false, "127.0.0.1", 30, server.port());
    // The peak is reset before the baseline is taken, so memory used by earlier tests does not
    // count. The server runs in the same process, which is why it sends the reply in pieces.
    ResetPeakResident();
    const size_t before = ResidentBytes();
    std::vector<WireParam> none;
    std::string security, error;
    const std::string_view data =
        link.CallServerInPlace(socket, "LARGE", 30, none, "0", security, error);
    ASSERT_EQ(data.size(), kData);
    EXPECT_EQ(data.find_first_not_of('x'), std::string_view::npos);
    // A sanity bound with a wide margin; bench_broker measures the peak.
    const double peak = static_cast<double>(PeakResidentBytes() - before) / kData;
    // A second full copy of the reply would bring the peak to about 2.
    EXPECT_LT(peak, 1.5) << "peak " << peak << " times the reply";
    link.CloseLink(socket);
}

TEST(Link, ServerClosingMidReplyIsConnectionLost) {
    const std::string reply = Frame("DATA", "", "ab");
    // The whole frame is a zero count, a count of 2, "ab", "DATA" and the end byte. The cuts fall
    // before the first byte, after the security count, inside the error segment and inside the
    // data.
    for (const size_t cut : {size_t{0}, size_t{1}, size_t{3}, size_t{6}}) {
        FakeServer server(ServeCalls([&](FakeConnection& c, const Message&) {
            c.send(reply.substr(0, cut));
            c.close();
        }));
        TQZKWinsock link;
        const int socket = link.Connect(false, "127.0.0.1", 30, server.port());
        const EBrokerError e = FailureOf([&] { CallOn(link, socket, "X"); });
        EXPECT_EQ(e.Action(), "connection lost") << cut;
        EXPECT_EQ(std::string(e.what()), LinkMessage("connection lost", "0"));
        // The link is useless now; a further call says so at once.
        const EBrokerError again = FailureOf([&] { CallOn(link, socket, "X"); });
        EXPECT_EQ(again.Code(), kWsaEnotconn);
        link.CloseLink(socket);
    }
}

TEST(Link, ServerErrorByteGivesTheServersText) {
    FakeServer server(ServeCalls([](FakeConnection& c, const Message&) {
        // The leading 0x18 marks the data as an error report. It is not part of the text the
        // exception carries, and the single byte E9 arrives there as the UTF-8 pair C3 A9.
        c.send(Frame("\x18M  ERROR=UNDEFINED^caf\xE9"));
    }));
    TQZKWinsock link;
    const int socket = link.Connect(false, "127.0.0.1", 30, server.port());
    const EBrokerError e = FailureOf([&] { CallOn(link, socket, "X"); });
    EXPECT_EQ(e.Code(), kCodeServerError);
    EXPECT_EQ(e.Action(), "M  ERROR=UNDEFINED^caf\xC3\xA9");
    EXPECT_EQ(e.ErrorName(), "M Error - Use ^ZTER");
    EXPECT_TRUE(std::string(e.what()).ends_with("Error was: M Error - Use ^ZTER"));
    // The link stays in step for the next call.
    link.CloseLink(socket);
}

// The text "(connection lost)" makes Connect return normally but leaves the link unconnected, so
// the failure shows only at the next call. Another text such as "busy" raises from Connect itself.
TEST(Link, ConnectAnswersOtherThanAccept) {
    for (const std::string& answer : {"(connection lost)"s, "busy"s}) {
        FakeServer server([&](FakeConnection& c) {
            if (c.read()) {
                c.send(Frame(answer));
            }
            c.read(std::chrono::milliseconds(2000)); // until the client closes
        });
        TQZKWinsock link;
        // Without the fallback to the callback protocol, one connection is all the server may see.
        link.IsBackwardsCompatible = false;
        if (answer == "busy") {
            const EBrokerError e =
                FailureOf([&] { link.Connect(false, "127.0.0.1", 30, server.port()); });
            EXPECT_EQ(e.Code(), kCodeServerError);
            EXPECT_EQ(e.Action(), "NetCall");
        } else {
            const int socket = link.Connect(false, "127.0.0.1", 30, server.port());
            EXPECT_FALSE(link.IsConnected());
            EXPECT_EQ(FailureOf([&] { CallOn(link, socket, "X"); }).Code(), kWsaEnotsock);
        }
        EXPECT_EQ(server.connections(), 1);
    }
}

TEST(Link, ConnectFailures) {
    TQZKWinsock link;
    link.IsBackwardsCompatible = false;
    // Errors carry Winsock names and numbers although the sockets underneath are POSIX ones: a
    // refused connect is 10061.
    const EBrokerError refused =
        FailureOf([&] { link.Connect(false, "127.0.0.1", 30, FakeServer::closedPort()); });
    EXPECT_EQ(std::string(refused.what()), LinkMessage("connect", "WSAECONNREFUSED"));
    EXPECT_EQ(refused.Code(), 10061);

    // Names under .invalid are reserved and never resolve, so this fails at the lookup, before a
    // connect is tried.
    const EBrokerError unknown =
        FailureOf([&] { link.Connect(false, "no-such-host.invalid", 30, 9200); });
    EXPECT_EQ(unknown.Action(), "gethostbyname");
    EXPECT_EQ(unknown.Code(), 11001);
}

TEST(Link, NonBackwardCompatibleLinkNamesTheCallbackOnlyPort) {
    // Closing after the connect, without an answer, is how a callback-only port looks to the
    // client. With the fallback switched off the link explains this instead of trying the other
    // protocol.
    FakeServer server([](FakeConnection& c) {
        c.read();
        c.close();
    });
    TQZKWinsock link;
    link.IsBackwardsCompatible = false;
    const EBrokerError e = FailureOf([&] { link.Connect(false, "127.0.0.1", 30, server.port()); });
    EXPECT_EQ(std::string(e.what()),
              "Broker requires a UCX or single connection protocol and this port uses the "
              "callback protocol.  The application is specified to be non-backwards compatible.  "
              "Installing patch QZK*1.1*35 and activating this port number for UCX connections "
              "will correct the problem.");
}

namespace {

// A server of the callback protocol that answers each call with its name and parameters.
FakeServer::Script CallbackServer(CallbackWay way = {}) {
    // The worked example comes back as DEMO CALL|42|.x,1=A,2=BC, so one string shows that name,
    // literal, list value and list entries all arrived.
    return ServeCallbackCalls(
        [](FakeConnection& back, const Message& call) {
            std::string answer = call.name;
            for (const auto& param : call.params) {
                answer += "|" + param.value;
                for (const auto& [sub, value] : param.mult) {
                    answer += "," + sub + "=" + value;
                }
            }
            back.send(Frame(answer));
        },
        std::move(way));
}

} // namespace

TEST(Link, CallbackProtocolServerConnectsBack) {
    struct Case {
        const char* what;
        bool oldConnectionOnly;
        bool strangerFirst;
    };
    // With OldConnectionOnly the link starts with the callback protocol. In the fallback case it
    // first sends the single-connection connect, which this server closes unanswered, and then
    // tries the callback one.
    for (const Case k : {Case{"callback only", true, false}, Case{"fallback", false, false},
                         Case{"stranger first", true, true}}) {
        std::atomic<bool> turnedAway{false};
        FakeServer server(CallbackServer({"", k.strangerFirst, &turnedAway}));
        TQZKWinsock link;
        link.OldConnectionOnly = k.oldConnectionOnly;
        const int socket = link.Connect(false, "127.0.0.1", 30, server.port());
        ASSERT_TRUE(link.IsConnected()) << k.what;
        // Braces instead of brackets mark a link of the callback protocol.
        EXPECT_EQ(TQZKWinsock::LinkMarker(socket), "{QZK}");
        EXPECT_EQ(CallOn(link, socket, "DEMO CALL", 30, WorkedExampleParams()).data,
                  "DEMO CALL|42|.x,1=A,2=BC")
            << k.what;
        link.Disconnect(socket);
        if (k.strangerFirst) {
            EXPECT_TRUE(turnedAway.load());
        }
        // What passes over the connection back is not in this list, so the callback connect,
        // spelled with a small c, stays last even after a call.
        const auto names = server.names();
        EXPECT_EQ(names.back(), "TCPconnect") << k.what;
    }
}

TEST(Link, CallbackFromAnotherAddressOnlyWhenTheSettingNamesIt) {
    // A server whose connection back comes from another interface than the one dialled.
    FakeServer server(CallbackServer({"127.0.0.2", false, nullptr}));
    TQZKWinsock link;
    link.OldConnectionOnly = true;
    // The address the server uses stands second, so the whole list has to be searched and not just
    // its first entry.
    link.CallbackPeers = {"127.0.0.9", "127.0.0.2"};
    const int socket = link.Connect(false, "127.0.0.1", 30, server.port());
    ASSERT_TRUE(link.IsConnected());
    EXPECT_EQ(CallOn(link, socket, "DEMO CALL").data, "DEMO CALL");
    link.Disconnect(socket);
}

// The stranger connects before the server does. Turning it away must not end the wait, since the
// real connection back still has to be accepted afterwards.
TEST(Link, RefusedCallbackIsShownInTheDebugWindowWithItsAddress) {
    std::atomic<bool> turnedAway{false};
    FakeServer server(CallbackServer({"", true, &turnedAway}));
    QStringList shown;
    TQZKWinsock::setDebugInfoWindow([&](const QString& text) { shown << text; });
    TQZKWinsock link;
    link.OldConnectionOnly = true;
    const int socket = link.Connect(true, "127.0.0.1", 30, server.port());
    // The window is shared by all links and the lambda refers to a local, so it is taken out
    // before an assertion can leave the test.
    TQZKWinsock::setDebugInfoWindow({});
    ASSERT_TRUE(link.IsConnected());
    EXPECT_TRUE(turnedAway.load());
    ASSERT_EQ(shown.size(), 2); // where the client listens, then the refusal
    EXPECT_EQ(shown[1].toStdString(),
              "Refused a connection back from 127.0.0.2: only the server (127.0.0.1) and the "
              "addresses its server list entry names may connect back.");
    link.Disconnect(socket);
}

// The overflow must be noticed while the message is being packed, before a byte is written. Half a
// message on the wire would make the server read SMALL as the rest of BIG.
TEST(Link, PackingOverflowSendsNothingAndLeavesTheLinkInStep) {
    FakeServer server(ServeCalls(
        [](FakeConnection& c, const Message& m) { c.send(Frame("answer to " + m.name)); }));
    TQZKWinsock link;
    const int socket = link.Connect(false, "127.0.0.1", 30, server.port());
    std::vector<WireParam> tooLong{{WireParamType::literal, std::string(1000, 'x'), {}}};
    std::string security, error;
    EXPECT_THROW(link.CallServer(socket, "BIG", 30, tooLong, "0", security, error),
                 std::length_error);
    EXPECT_EQ(CallOn(link, socket, "SMALL").data, "answer to SMALL");
    // BIG is missing from the list, so the server never had a complete message of that name.
    EXPECT_EQ(server.names(), (std::vector<std::string>{"TCPConnect", "SMALL"}));
    link.CloseLink(socket);
}

TEST(Link, ReadsOneCountedSegment) {
    FakeServer server([](FakeConnection& c) {
        if (c.read()) {
            // The literal is split because a, b and c are hex digits and would otherwise be read
            // as part of the escape. The segment leaves in one write with the accept, so Connect
            // must keep the bytes after its own reply.
            c.send(Frame("accept") + "\x03"
                                     "abc");
        }
        c.read();
    });
    TQZKWinsock link;
    const int socket = link.Connect(false, "127.0.0.1", 30, server.port());
    EXPECT_EQ(link.ReadSegment(socket), "abc");
    link.CloseLink(socket);
}

TEST(Link, HourglassShowsDuringCallsButNotDuringKeepAlive) {
    // The override cursor belongs to the GUI application, so the test means nothing without one.
    ASSERT_NE(qobject_cast<QGuiApplication*>(QCoreApplication::instance()), nullptr);
    std::vector<bool> busy;
    FakeServer server(ServeCalls([&](FakeConnection& c, const Message&) {
        // The client thread is blocked in the call while this runs.
        busy.push_back(QGuiApplication::overrideCursor() != nullptr);
        c.send(Frame("ok"));
    }));
    TQZKWinsock link;
    const int socket = link.Connect(false, "127.0.0.1", 30, server.port());
    CallOn(link, socket, "X");
    CallOn(link, socket, "QZK IM HERE");
    // Each entry is added before that call's answer is sent, so both are there by now: true for X,
    // false for the keep-alive QZK IM HERE.
    EXPECT_EQ(busy, (std::vector<bool>{true, false}));
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    link.CloseLink(socket);
}

TEST(Link, CallbackDebugModeTellsWhereTheClientListens) {
    FakeServer server(CallbackServer());
    QString shown;
    TQZKWinsock::setDebugInfoWindow([&](const QString& text) { shown = text; });
    TQZKWinsock link;
    link.OldConnectionOnly = true;
    const int socket = link.Connect(true, "127.0.0.1", 30, server.port());
    TQZKWinsock::setDebugInfoWindow({});
    ASSERT_TRUE(link.IsConnected());
    const auto connect = server.messages().at(0).params.at(0).value; // TCPconnect^addr^port^
    // In TCPconnect^host^4000^ the positions are a = 11, b = 15 and p = 20, so the address is the
    // 4 characters from 11 and the port the 4 from 16.
    const size_t a = connect.find('^') + 1, b = connect.find('^', a), p = connect.find('^', b + 1);
    // The window must name the same address and port that the connect told the server, or a job
    // started by hand would call back to the wrong place.
    EXPECT_EQ(shown.toStdString(), "Start M job D EN^QZKTCP\r\nAddr = " + connect.substr(a, b - a) +
                                       "\r\nPort = " + connect.substr(b + 1, p - b - 1));
    link.Disconnect(socket);
}
