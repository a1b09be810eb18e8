/*
 * Drives broker objects against a fake server and checks both ends: the state, results and errors
 * the caller sees, and the call names, parameters and bytes the server recorded. A test usually
 * builds a FakeServer from Site(), with a callback that answers chosen calls and returns nullopt
 * to leave the rest to the site, then points a broker at the server's port. The sign-on runs at
 * setConnected(true) or at the first call. The server is declared before its broker, so the broker
 * is destroyed first and its closing #BYE# still finds a listener. The ReplyLines tests check line
 * splitting alone and need neither server nor fixture.
 */
#include "broker/cp1252.h"
#include "broker/encipher.h"
#include "broker/filing_call.h"
#include "broker/hourglass.h"
#include "broker/qzk_broker.h"
#include "broker/registry_store.h"
#include "broker/wire_text.h"
#include "fake_server.h"
#include "fake_site.h"
#include "qt_printers.h"

#include <QCursor>
#include <QFile>
#include <QGuiApplication>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <map>
#include <mutex>
#include <optional>

using namespace tolvane::broker;
using namespace tolvane::broker::testing;
using namespace std::string_literals;

namespace {

// Takes the list by value, so the caller's full list stays intact for the next round of its loop.
// Every entry equal to drop is removed, not just the first.
std::vector<std::string> Without(std::vector<std::string> names, const std::string& drop) {
    std::erase(names, drop);
    return names;
}

// Gives each test two fresh folders in place of the registry. GoogleTest builds a new fixture
// object per test, so defaults that one broker stores cannot change what a broker in another test
// reads.
class BrokerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs on folders
        // that could not be created.
        ASSERT_TRUE(m_lm.isValid() && m_cu.isValid());
        RegistryStore::setFolders(m_lm.path(), m_cu.path());
    }
    // Runs before the fixture's members are destroyed, so the store lets go of the two paths
    // before QTemporaryDir deletes the folders behind them.
    void TearDown() override { RegistryStore::setFolders({}, {}); }

    // Returns a broker that is set up but not yet connected, so a test can still change its login
    // mode, windows or error handling first. The default codes are the pair the fake site accepts;
    // an empty string leaves the broker without silent codes. The template argument picks the
    // broker class, and the same setup serves both.
    template <typename Broker = TQZKBroker>
    std::unique_ptr<Broker> Make(const FakeServer& server, const QString& codes = "ACC;VER") {
        auto broker = std::make_unique<Broker>();
        broker->setServer("127.0.0.1");
        broker->setListenerPort(server.port());
        broker->setSilentCodes(codes);
        return broker;
    }

    QTemporaryDir m_lm, m_cu;
};

// The text of the exception itself. The specific reason is not part of it: that goes to
// LogIn().FailureText and, after a newline, to LastErrorText().
const std::string kSignOnFailed =
    "Error encountered.\r\nFunction was: \r\nError was: Sign-on was not completed.";

} // namespace

TEST_F(BrokerTest, SignsOnWithoutWindowAndOpensTheEmptyContext) {
    // The whole list is compared, so a call that is added, dropped or moved fails the test. ZRS
    // GET USER INFO is expected twice, and #BYE# comes last because the broker closes its link
    // when it is destroyed.
    const std::vector<std::string> base = {
        "TCPConnect",          "ZRS SIGNON SETUP",   "ZRS AV CODE",
        "ZRS DIVISION GET",    "ZRS GET USER INFO",  "ZRS GET USER INFO",
        "QZK GET BROKER INFO", "QZK CREATE CONTEXT", "#BYE#"};
    for (const bool ccow : {false, true}) {
        FakeServer server(Site());
        {
            std::unique_ptr<TQZKBroker> broker =
                ccow ? std::unique_ptr<TQZKBroker>(Make<TCCOWQZKBroker>(server)) : Make(server);
            broker->setConnected(true);
            EXPECT_TRUE(broker->Connected());
            EXPECT_GT(broker->LinkHandle(), 0);
            EXPECT_EQ(broker->LogIn().UserNumber, "42");
            EXPECT_EQ(broker->UserInfo().Name(), "POOL,JANE");
            EXPECT_EQ(broker->UserInfo().PersonId(), "7");
            EXPECT_EQ(broker->KeepAliveInterval(), 135000);
            EXPECT_TRUE(broker->KeepAliveActive());
            EXPECT_EQ(broker->ContextOption(), "");
            ASSERT_EQ(TQZKBroker::Connections().size(), 1u);
            EXPECT_EQ(TQZKBroker::Connections()[0].first, QString::number(broker->LinkHandle()));
            // The sign-on leaves the caller's state as it found it.
            EXPECT_EQ(broker->RemoteProcedure(), "");
            EXPECT_EQ(broker->Param().Count(), 0);
        }
        // Compared after the inner block has destroyed the broker, since the list would otherwise
        // lack its closing #BYE#. The CCOW broker is expected to make the same calls except for
        // the division list.
        EXPECT_EQ(server.names(), ccow ? Without(base, "ZRS DIVISION GET") : base);
        // Index 2 is the ZRS AV CODE call, third in the list above. The codes travel enciphered,
        // so they must be deciphered before they can be compared.
        EXPECT_EQ(Deciphered(server.messages()[2]), "ACC;VER");
        EXPECT_TRUE(TQZKBroker::Connections().empty());
    }
}

TEST_F(BrokerTest, KeepAliveIntervalFollowsTheServersTimeOut) {
    // The accepted answers give the interval as the server's number times 450: 300 gives 135000
    // and 15 gives 6750. An answer of 14, text that is no number and an empty answer all fall back
    // to 81000, the interval a new broker starts with.
    const std::pair<std::string, int> cases[] = {
        {"14", 81000}, {"15", 6750}, {"300", 135000}, {"abc", 81000}, {"", 81000}};
    for (const auto& [answer, interval] : cases) {
        FakeServer server(Site([answer](const Message& m) -> std::optional<std::string> {
            if (m.name == "QZK GET BROKER INFO") {
                return Frame(answer);
            }
            return std::nullopt;
        }));
        auto broker = Make(server);
        broker->setConnected(true);
        EXPECT_EQ(broker->KeepAliveInterval(), interval) << answer;
    }
}

// Each case stops the sign-on for a different reason, yet all must end alike: the same error code
// and text, no link handle, no keep-alive, no entry among the connections, and a #BYE# sent to the
// server while the broker object still exists.
TEST_F(BrokerTest, SignOnFailuresCloseTheLinkWithTheReason) {
    // One way for the sign-on to fail. The text in what labels a failed check; avAnswer, when
    // filled, replaces the site's reply to ZRS AV CODE, one element per line.
    struct Case {
        const char* what;
        bool ccow;
        QString codes;
        TLoginMode mode;
        bool kernelLogIn;
        std::vector<std::string> avAnswer; // empty: the site's own
        QString failureText;
    };
    // In the reply lines, a third line of 1 yields the fixed text "Expired Verify Code" whatever
    // the fourth line says, while a refusal passes its fourth line on, as "Locked out." shows.
    // Wrong codes end a plain broker's attempt here, but the CCOW broker goes on to the window, so
    // its reason is the absent window and not the codes.
    const Case cases[] = {
        {"no codes, no window", false, "", lmAVCodes, true, {}, "Sign-on window not available"},
        {"wrong codes", false, "ACC;WRONG", lmAVCodes, false, {}, "Invalid Access/Verify Codes"},
        {"expired",
         false,
         "ACC;VER",
         lmAVCodes,
         false,
         {"0", "0", "1", "expired"},
         "Expired Verify Code"},
        {"refused with text",
         false,
         "ACC;VER",
         lmAVCodes,
         false,
         {"", "1", "0", "Locked out."},
         "Locked out."},
        {"operating system token", false, "", lmNTToken, false, {}, ""},
        {"wrong codes, then no window",
         true,
         "ACC;WRONG",
         lmAVCodes,
         false,
         {},
         "Sign-on window not available"},
    };
    for (const Case& c : cases) {
        FakeServer server(Site([&c](const Message& m) -> std::optional<std::string> {
            if (m.name == "ZRS AV CODE" && !c.avAnswer.empty()) {
                return Frame(Lines(c.avAnswer));
            }
            return std::nullopt;
        }));
        std::unique_ptr<TQZKBroker> broker =
            c.ccow ? std::unique_ptr<TQZKBroker>(Make<TCCOWQZKBroker>(server, c.codes))
                   : Make(server, c.codes);
        broker->setKernelLogIn(c.kernelLogIn);
        broker->LogIn().Mode = c.mode;
        const EBrokerError e = FailureOf([&] { broker->setConnected(true); });
        EXPECT_EQ(e.Code(), kCodeSignOnNotCompleted) << c.what;
        EXPECT_EQ(std::string(e.what()), kSignOnFailed) << c.what;
        EXPECT_EQ(broker->LogIn().FailureText, c.failureText) << c.what;
        // The reason follows the general text after a single newline. The operating system token
        // case has no reason, so nothing may be appended, not even the newline.
        const QString expected = QString::fromStdString(kSignOnFailed) +
                                 (c.failureText.isEmpty() ? "" : "\n" + c.failureText);
        EXPECT_EQ(broker->LastErrorText(), expected) << c.what;
        EXPECT_FALSE(broker->Connected());
        EXPECT_EQ(broker->LinkHandle(), 0);
        EXPECT_FALSE(broker->KeepAliveActive());
        EXPECT_EQ(server.names().back(), "#BYE#") << c.what;
        EXPECT_TRUE(TQZKBroker::Connections().empty());
    }
}

// The sign-on window is a callback that gets the connecting broker itself, makes the ZRS AV CODE
// call on it and reports whether the user was accepted. When the server's setup reply says the
// user is signed on already, the callback must not run at all.
TEST_F(BrokerTest, WindowSignOnPlugsIntoTheSeam) {
    for (const bool alreadySignedOn : {false, true}) {
        FakeServer server(Site([&](const Message& m) -> std::optional<std::string> {
            if (m.name == "ZRS SIGNON SETUP" && alreadySignedOn) {
                // Replaces the setup reply with one whose sixth line is 1, which is what makes the
                // broker pass over the window in this round.
                return Frame(Lines({"SIMSERVER", "VOL", "UCI", "9200", "5", "1"}));
            }
            return std::nullopt;
        }));
        auto broker = Make<TCCOWQZKBroker>(server, "");
        QStringList shownWith;
        BrokerWindows windows;
        // The broker is in the middle of connecting here, and Execute must use the link already
        // open. The first result line is the user number, so anything but 42 counts as a refusal.
        windows.signOn = [&](TQZKBroker& b, const QStringList& setup) {
            shownWith = setup;
            b.Param()[0].ParamType = TParamType::literal;
            b.Param()[0].Value = EncipherCode(QString("ACC;VER"));
            b.setRemoteProcedure("ZRS AV CODE");
            b.Execute();
            return b.Results().value(0) == "42";
        };
        broker->setWindows(windows);
        broker->setConnected(true);
        EXPECT_TRUE(broker->Connected());
        // value(0) gives an empty string for an empty list, so the same check proves that the
        // window got the setup lines in one round and was never shown in the other.
        EXPECT_EQ(shownWith.value(0), alreadySignedOn ? "" : "SIMSERVER");
        // After a silent sign-on the CCOW broker skips the division list, as the first test
        // expects. Here the list must be fetched in both rounds, with the window shown or passed
        // over.
        const auto names = server.names();
        // The division step follows the window sign-on.
        EXPECT_NE(std::find(names.begin(), names.end(), "ZRS DIVISION GET"), names.end());
    }
}

// Checks that windowSession encloses every step of a window sign-on, that it is unwound when one
// of them fails, and that the procedure, parameters, login mode and ClearParameters the caller had
// set are back afterwards, on success and on failure alike.
TEST_F(BrokerTest, WindowSessionSpansTheWindowSignOnAndTheCallersStateComesBack) {
    for (const bool divisionFails : {false, true}) {
        FakeServer server(Site([&](const Message& m) -> std::optional<std::string> {
            if (m.name == "ZRS DIVISION GET" && divisionFails) {
                return Frame("", "The division file is not available.");
            }
            return std::nullopt;
        }));
        // Wrong silent codes fall back to the window.
        auto broker = Make<TCCOWQZKBroker>(server, "ACC;WRONG");
        // Values the sign-on's own calls would disturb: the window callback overwrites parameter 0
        // and the procedure name. They are set before connecting and compared at the end of the
        // test.
        broker->LogIn().Mode = lmAppHandle;
        broker->setClearParameters(false);
        broker->setRemoteProcedure("MINE");
        broker->Param()[0].Value = "kept";
        BrokerWindows windows;
        windows.signOn = [](TQZKBroker& b, const QStringList&) {
            b.Param()[0].ParamType = TParamType::literal;
            b.Param()[0].Value = EncipherCode(QString("ACC;VER"));
            b.setRemoteProcedure("ZRS AV CODE");
            b.Execute();
            return true;
        };
        std::vector<std::string> inside;
        bool ended = false;
        // The number of messages seen before the steps run marks where the session starts, so the
        // earlier attempt with the wrong silent codes stays out of the recorded slice.
        windows.windowSession = [&](TQZKBroker&, const std::function<bool()>& steps) {
            const auto before = server.names().size();
            // A scope guard, not a plain assignment after steps(), so that ended is set even when
            // a failing step leaves by an exception.
            const auto end = qScopeGuard([&] { ended = true; });
            const bool ok = steps();
            const auto names = server.names();
            inside.assign(names.begin() + static_cast<std::ptrdiff_t>(before), names.end());
            return ok;
        };
        broker->setWindows(windows);
        // In the round that succeeds nothing is raised and e goes unread; only the failing round
        // looks at its text.
        const EBrokerError e = FailureOf([&] { broker->setConnected(true); });
        EXPECT_TRUE(ended);
        if (divisionFails) {
            EXPECT_EQ(std::string(e.what()), "The division file is not available.");
            EXPECT_EQ(broker->LinkHandle(), 0);
        } else {
            EXPECT_TRUE(broker->Connected());
            // The session starts with a setup call of its own and ends with the division list. The
            // empty context is opened only after the session has returned, so it does not appear
            // here.
            EXPECT_EQ(inside, (std::vector<std::string>{"ZRS SIGNON SETUP", "ZRS AV CODE",
                                                        "ZRS GET USER INFO", "QZK GET BROKER INFO",
                                                        "ZRS DIVISION GET"}));
        }
        EXPECT_EQ(broker->RemoteProcedure(), "MINE") << divisionFails;
        EXPECT_EQ(QString(broker->Param()[0].Value), "kept") << divisionFails;
        EXPECT_FALSE(broker->ClearParameters());
        EXPECT_EQ(broker->LogIn().Mode, lmAppHandle);
        // The sign-on must not leave the verify code behind in the login data.
        EXPECT_EQ(broker->LogIn().VerifyCode, "");
    }
}

// The login succeeds only when the first reply line is a positive number: 42 is accepted, while 0
// and x9 are refused. The token is compared with the raw parameter, without deciphering, unlike
// access and verify codes.
TEST_F(BrokerTest, TokenSignOnSendsTheTokenUnchanged) {
    const std::pair<std::string, bool> answers[] = {{"42", true}, {"0", false}, {"x9", false}};
    for (const auto& [answer, ok] : answers) {
        FakeServer server(Site([answer](const Message& m) -> std::optional<std::string> {
            if (m.name == "ZRS AV CODE") {
                return Frame(Lines({answer, "0", "0", ""}));
            }
            return std::nullopt;
        }));
        auto broker = Make(server, "");
        broker->setKernelLogIn(false);
        broker->LogIn().Mode = lmAppHandle;
        broker->LogIn().HandleToken = "TOKEN^123";
        // With failures kept quiet, a refused sign-on returns normally, so one check of
        // Connected() covers accepted and refused answers.
        broker->setShowErrorMsgs(semQuiet);
        broker->setConnected(true);
        EXPECT_EQ(broker->Connected(), ok) << answer;
        for (const auto& m : server.messages()) {
            if (m.name == "ZRS AV CODE") {
                EXPECT_EQ(m.params.at(0).value, "TOKEN^123");
            }
        }
    }
}

// After a silent sign-on with several divisions, one must be settled before the broker counts as
// connected: either the caller has named it or the chooser returns it. If neither gives one, no
// ZRS DIVISION SET may be sent and the connect fails.
TEST_F(BrokerTest, DivisionIsSetOrChosenAfterASignOnWithoutWindow) {
    struct Case {
        const char* what;
        QString division;
        bool prompt;
        QString chosen;
        bool ok;
        std::string sent;
        QString failureText;
    };
    // A given 612 is sent as it stands, and a chosen "(612) ANNEX" is reduced to the 612 in its
    // parentheses. The two failures differ in their text: no division and no prompt gives "No
    // Division Selected", a cancelled choice gives "Invalid Division".
    const Case cases[] = {
        {"given", "612", false, "", true, "612", ""},
        {"none given", "", false, "", false, "", "No Division Selected"},
        {"chosen", "", true, "(612) ANNEX", true, "612", ""},
        {"choice cancelled", "", true, "", false, "", "Invalid Division"},
    };
    for (const Case& c : cases) {
        FakeServer server(Site([](const Message& m) -> std::optional<std::string> {
            if (m.name == "ZRS DIVISION GET") {
                // The first line is the count, and each later line holds pieces split by ^. The
                // chooser is offered the third and second piece, so 1^MAIN^500^1 becomes "(500)
                // MAIN"; that entry, whose last piece is 1, must be the one preselected.
                return Frame(Lines({"2", "1^MAIN^500^1", "2^ANNEX^612^0"}));
            }
            if (m.name == "ZRS DIVISION SET") {
                return Frame(m.params.at(0).value == "612" ? "1" : "0");
            }
            return std::nullopt;
        }));
        auto broker = Make(server);
        broker->LogIn().Division = c.division;
        broker->LogIn().PromptDivision = c.prompt;
        QStringList offered;
        // Starts at a value that is no list position, so a chooser that never ran cannot pass for
        // one told to preselect entry 0.
        int preselected = -2;
        BrokerWindows windows;
        windows.chooseDivision = [&](const QStringList& items, int first) {
            offered = items;
            preselected = first;
            return c.chosen;
        };
        broker->setWindows(windows);
        broker->setShowErrorMsgs(semQuiet);
        broker->setConnected(true);
        EXPECT_EQ(broker->Connected(), c.ok) << c.what;
        EXPECT_EQ(broker->LogIn().MultipleDivisions, true);
        // Three and not two, because the count line is kept in front of the two divisions.
        EXPECT_EQ(broker->LogIn().Divisions.size(), 3);
        if (c.ok) {
            EXPECT_EQ(broker->LogIn().FailureText, "") << c.what;
        } else {
            EXPECT_TRUE(broker->LastErrorText().endsWith("\n" + c.failureText)) << c.what;
        }
        if (c.prompt) {
            EXPECT_EQ(offered, (QStringList{"(500) MAIN", "(612) ANNEX"}));
            EXPECT_EQ(preselected, 0);
        }
        std::string sent;
        int fetched = 0;
        for (const auto& m : server.messages()) {
            if (m.name == "ZRS DIVISION SET") {
                sent = m.params.at(0).value;
            }
            // The comparison adds 1 for each fetch and 0 for other calls.
            fetched += m.name == "ZRS DIVISION GET";
        }
        EXPECT_EQ(sent, c.sent) << c.what;
        EXPECT_EQ(fetched, 1) << c.what << ": the list is fetched once";
    }
}

TEST_F(BrokerTest, ServerListEntryNamesWhereACallbackServerMayConnectBackFrom) {
    FakeServer server(ServeCallbackCalls(SiteCalls(), {"127.0.0.2"}));
    // The entry is found under the server and port joined by a comma, so it needs the fake
    // server's actual port and must be written before connecting. Its value is a list split at
    // semicolons; the wanted address stands second, after a space, so stopping at the first entry
    // or keeping the space would fail.
    WriteRegText(RegistryRoot::currentUser, kServersKey,
                 "127.0.0.1," + QString::number(server.port()), "10.9.9.9; 127.0.0.2");
    auto broker = Make(server);
    broker->setOldConnectionOnly(true);
    broker->setConnected(true);
    ASSERT_TRUE(broker->Connected()) << broker->LastErrorText().toStdString();
    broker->setRemoteProcedure("ECHO");
    broker->Execute();
    EXPECT_EQ(broker->Results().value(0), "ECHO");
}

TEST_F(BrokerTest, MessagesAndWindowsOfAConnectShowTheNormalCursor) {
    FakeServer server(Site([](const Message& m) -> std::optional<std::string> {
        // An M error in reply to this call is expected to bring up a message without ending the
        // connect, which gives the test a message to look at while the hourglass is on.
        if (m.name == "QZK GET BROKER INFO") {
            return Frame("\x18"
                         "M  ERROR=INFO");
        }
        if (m.name == "ZRS DIVISION GET") {
            return Frame(Lines({"1", "1^MAIN^500^1"}));
        }
        return std::nullopt;
    }));
    // Without an override cursor Qt returns null, which counts as the normal arrow here.
    auto shape = [] {
        const QCursor* cursor = QGuiApplication::overrideCursor();
        return cursor ? cursor->shape() : Qt::ArrowCursor;
    };
    std::vector<Qt::CursorShape> shown;
    BrokerWindows windows;
    windows.showMessage = [&](const QString&) { shown.push_back(shape()); };
    windows.chooseDivision = [&](const QStringList& items, int) {
        shown.push_back(shape());
        return items.value(0);
    };
    auto broker = Make(server);
    broker->LogIn().PromptDivision = true;
    broker->setWindows(windows);
    {
        // A call that connects first, as the call layer makes it.
        const HourglassCursor busy;
        broker->setConnected(true);
        EXPECT_EQ(shape(), Qt::WaitCursor);
    }
    ASSERT_TRUE(broker->Connected());
    EXPECT_EQ(shown, (std::vector<Qt::CursorShape>{Qt::ArrowCursor, Qt::ArrowCursor}));
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

// With clearing off, the second call's lines are appended to the first's. Switching clearing on
// empties the results at once, without waiting for a call.
TEST_F(BrokerTest, ResultsAccumulateUnlessCleared) {
    FakeServer server(Site());
    auto broker = Make(server);
    broker->setConnected(true);
    broker->setClearResults(false);
    broker->setRemoteProcedure("ONE");
    broker->Execute();
    broker->setRemoteProcedure("TWO");
    broker->Execute();
    EXPECT_EQ(broker->Results(), (QStringList{"ONE", "second line", "TWO", "second line"}));
    broker->setClearResults(true);
    EXPECT_TRUE(broker->Results().isEmpty());
    broker->setRemoteProcedure("THREE");
    // ExecuteLines replaces what the caller's list held and leaves Results() untouched, so the old
    // entry must be gone from the one and nothing may turn up in the other.
    QStringList lines{"kept apart"};
    broker->ExecuteLines(lines);
    EXPECT_EQ(lines, (QStringList{"THREE", "second line"}));
    EXPECT_TRUE(broker->Results().isEmpty());
    broker->setRemoteProcedure("FOUR");
    EXPECT_EQ(broker->ExecuteText(), "FOUR\r\nsecond line");
}

TEST_F(BrokerTest, CallTimeLimitIsNeverBelowThirtySeconds) {
    TQZKBroker broker;
    // 10 and 29 are both raised to 30, while 31 and 300 are stored unchanged. No server is needed
    // because the limit is checked when it is set.
    for (const auto& [set, stored] : {std::pair{10, 30}, {300, 300}, {29, 30}, {31, 31}}) {
        broker.setCallTimeLimit(set);
        EXPECT_EQ(broker.CallTimeLimit(), stored) << set;
    }
}

// Only a different server text ends the link: setting the same address again keeps it, while
// "localhost" closes it even though it reaches the same machine.
TEST_F(BrokerTest, ChangingTheServerWhileConnectedDisconnects) {
    FakeServer server(Site());
    auto broker = Make(server);
    broker->setConnected(true);
    broker->setServer("127.0.0.1");
    EXPECT_TRUE(broker->Connected());
    broker->setServer("localhost");
    EXPECT_FALSE(broker->Connected());
    EXPECT_EQ(broker->LinkHandle(), 0);
    EXPECT_EQ(server.names().back(), "#BYE#");
    EXPECT_EQ(broker->Server(), "localhost");
}

TEST_F(BrokerTest, UnusedParameterSlotsSendNothing) {
    FakeServer server(Site());
    auto broker = Make(server);
    broker->setConnected(true);
    broker->setRemoteProcedure("X");
    // Merely indexing slot 3 makes the count 4. At() is the way to look without creating anything:
    // it returns null for the slots skipped over and an undefined parameter for slot 3.
    broker->Param()[3];
    EXPECT_EQ(broker->Param().Count(), 4);
    EXPECT_EQ(broker->Param().At(0), nullptr);
    ASSERT_NE(broker->Param().At(3), nullptr);
    EXPECT_EQ(broker->Param().At(3)->ParamType, TParamType::undefined);
    broker->Execute();
    // The name is sent behind a byte holding its length, 1 for X, and what follows is the same
    // ending the keep-alive call has, which carries no parameters. The four slots therefore leave
    // no trace in the message.
    EXPECT_TRUE(server.messages().back().bytes.ends_with("\x01X54f\x04"));
    EXPECT_EQ(broker->Param().Count(), 0); // ClearParameters
}

TEST_F(BrokerTest, EmptyListValueGoesOutAsByteOneAndStaysInTheParameter) {
    FakeServer server(Site());
    auto broker = Make(server);
    // The parameters would otherwise be emptied after the call, and the test needs to see the
    // value that was changed in place.
    broker->setClearParameters(false);
    broker->setRemoteProcedure("X");
    broker->Param()[0].ParamType = TParamType::list;
    broker->Param()[0].Mult["1"] = "";
    broker->Param()[0].Mult["2"] = "B";
    broker->Execute();
    EXPECT_EQ(QString(broker->Param()[0].Mult["1"]), QString(QChar(1)));
    EXPECT_EQ(server.messages().back().params.at(0).mult,
              (std::vector<std::pair<std::string, std::string>>{{"1", "\x01"}, {"2", "B"}}));
}

// Writing to "B" changes the entry made as "b" without moving or renaming it. The order is that of
// first use, not alphabetical, so b stays ahead of a.
TEST_F(BrokerTest, MultSubscriptsIgnoreCaseAndKeepTheirPlace) {
    TQZKBroker broker;
    TMult& mult = broker.Param()[0].Mult;
    mult["b"] = "1";
    mult["a"] = "2";
    mult["B"] = "3";
    EXPECT_EQ(mult.Count(), 2);
    EXPECT_EQ(mult.FirstSubscript(), "b");
    EXPECT_EQ(QString(mult["b"]), "3");
    EXPECT_EQ(mult.SubscriptAt(1), "a");
    EXPECT_EQ(mult.SubscriptAt(2), "");

    // A positive direction goes forward and a negative one back, and going past either end gives
    // an empty string, as do an unknown subscript and direction 0. Starting from an empty
    // subscript gives the first entry for a positive direction and the last one otherwise.
    const std::tuple<QString, int, QString> next[] = {{"b", 1, "a"}, {"a", 1, ""}, {"a", -1, "b"},
                                                      {"b", -1, ""}, {"b", 0, ""}, {"zz", 1, ""},
                                                      {"", 1, "b"},  {"", 0, "a"}, {"", -1, "a"}};
    for (const auto& [from, direction, want] : next) {
        EXPECT_EQ(mult.NextSubscript(from, direction), want) << from.toStdString() << direction;
    }

    // Assigning a list replaces the old entries and numbers the new ones from 0, so "y" is found
    // under "1".
    mult.Assign(QStringList{"x", "y"});
    EXPECT_EQ(mult.SubscriptAt(0), "0");
    EXPECT_EQ(mult.Value("1"), "y");
}

TEST_F(BrokerTest, MultReadingAMissingSubscriptNamesIt) {
    // Returns a fixed text when nothing is thrown, so a lookup that wrongly succeeds shows up as a
    // readable mismatch.
    auto message = [](const std::function<void()>& f) {
        try {
            f();
        } catch (const std::out_of_range& e) {
            return std::string(e.what());
        }
        return std::string("(nothing thrown)");
    };
    TQZKBroker unnamed;
    // Indexing alone does not throw, since assignments use the same form to create an entry; the
    // conversion to QString is the read that fails. The broker has no object name, so its class
    // name with _instance stands in for it.
    EXPECT_EQ(message([&] { (void)QString(unnamed.Param()[0].Mult["X"]); }),
              "TQZKBroker_instance.Param[0].Mult[X]\r\nis undefined");
    TQZKBroker named;
    named.setObjectName("QZKBroker1");
    EXPECT_EQ(message([&] { (void)named.Param()[2].Mult.Value("Y"); }),
              "QZKBroker1.Param[2].Mult[Y]\r\nis undefined");
    TMult alone;
    EXPECT_EQ(message([&] { (void)alone.Value("Z"); }), "TMult_instance[Z]\r\nis undefined");
}

// A refusal and an unexpected answer both return false, while an M error is raised. In every
// failing case the context option ends up empty, the one link stays open and the caller's
// procedure name survives.
TEST_F(BrokerTest, OpenContextAnswers) {
    FakeServer server(Site([](const Message& m) -> std::optional<std::string> {
        // The context name goes out enciphered, so the server side has to decipher it to tell the
        // cases apart.
        if (m.name == "QZK CREATE CONTEXT" && Deciphered(m) == "BROKEN") {
            return Frame("\x18"
                         "M  ERROR");
        }
        if (m.name == "QZK CREATE CONTEXT" && Deciphered(m) == "ODD") {
            return Frame("0");
        }
        return std::nullopt;
    }));
    auto broker = Make(server);
    broker->setRemoteProcedure("MINE");
    EXPECT_TRUE(broker->OpenContext("TOLV ANTICOAGULATION CONTEXT"));
    EXPECT_EQ(broker->ContextOption(), "TOLV ANTICOAGULATION CONTEXT");
    EXPECT_FALSE(broker->OpenContext("TOLVX SECRET"));
    EXPECT_EQ(broker->ContextOption(), "");
    EXPECT_FALSE(broker->OpenContext("ODD"));
    EXPECT_EQ(FailureOf([&] { broker->OpenContext("BROKEN"); }).Code(), kCodeServerError);
    EXPECT_EQ(broker->ContextOption(), "");
    EXPECT_TRUE(broker->Connected());
    EXPECT_EQ(broker->RemoteProcedure(), "MINE");
    // The temporary brokers shared this broker's link and are gone.
    EXPECT_EQ(TQZKBroker::Connections().size(), 1u);
    EXPECT_EQ(server.connections(), 1);
}

TEST_F(BrokerTest, KeepAliveIsPausedDuringCallsAndLeavesTheCallStateAlone) {
    std::vector<bool> activeDuringCall;
    // The callback needs the broker, which can be made only once the server has a port. The
    // pointer stays null through the connect and is set before the call that is watched.
    TQZKBroker* watched = nullptr;
    FakeServer server(Site([&](const Message& m) -> std::optional<std::string> {
        if (watched && m.name == "WATCH") {
            activeDuringCall.push_back(watched->KeepAliveActive());
        }
        return std::nullopt;
    }));
    auto broker = Make(server);
    broker->setConnected(true);
    watched = broker.get();
    broker->setRemoteProcedure("WATCH");
    broker->Execute();
    EXPECT_EQ(activeDuringCall, std::vector<bool>{false});
    EXPECT_TRUE(broker->KeepAliveActive());

    broker->setClearParameters(false);
    broker->setRemoteProcedure("MINE");
    broker->setRpcVersion("2");
    broker->Param()[0].ParamType = TParamType::literal;
    broker->Param()[0].Value = "v";
    broker->KeepAlive();
    // The bytes 5 and 11 are the lengths of "1.106" and "QZK IM HERE". The literal is split after
    // \x05 because the digit that follows would otherwise be read as part of the hex escape. The
    // caller's version 2 and its parameter must not appear in this message.
    EXPECT_EQ(server.messages().back().bytes, "[QZK]11302\x05"
                                              "1.106\x0b"
                                              "QZK IM HERE54f\x04");
    EXPECT_EQ(broker->RemoteProcedure(), "MINE");
    EXPECT_EQ(broker->RpcVersion(), "2");
    EXPECT_FALSE(broker->ClearParameters());
    EXPECT_EQ(broker->Param()[0].Value, "v");
    EXPECT_TRUE(broker->KeepAliveActive());
}

TEST_F(BrokerTest, FailedKeepAliveGoesToItsHandler) {
    FakeServer server(Site([](const Message& m) -> std::optional<std::string> {
        if (m.name == "QZK IM HERE") {
            return ""s; // the server goes away
        }
        return std::nullopt;
    }));
    auto broker = Make(server);
    broker->setConnected(true);
    QString reported;
    // KeepAlive reports a failure here and does not raise it. The lost link also leaves the broker
    // disconnected with the keep-alive stopped.
    broker->setOnKeepAliveError([&](TQZKBroker*, const QString& text) { reported = text; });
    broker->KeepAlive();
    EXPECT_TRUE(reported.contains("connection lost"));
    EXPECT_FALSE(broker->Connected());
    EXPECT_FALSE(broker->KeepAliveActive());
}

TEST_F(BrokerTest, LostConnectionIsReopenedByTheNextCall) {
    std::atomic<int> calls{0};
    FakeServer server(Site([&](const Message& m) -> std::optional<std::string> {
        // The name is tested first, so only DROP calls are counted: the first one loses the
        // connection and the second gets the site's normal answer.
        if (m.name == "DROP" && ++calls == 1) {
            return ""s;
        }
        return std::nullopt;
    }));
    auto broker = Make(server);
    broker->setRemoteProcedure("DROP");
    const EBrokerError e = FailureOf([&] { broker->Execute(); });
    EXPECT_EQ(e.Action(), "connection lost");
    EXPECT_FALSE(broker->Connected());
    EXPECT_EQ(broker->LastErrorText(), QString::fromUtf8(e.what()));
    broker->setRemoteProcedure("DROP");
    broker->Execute();
    EXPECT_EQ(broker->Results().value(0), "DROP");
    // One connection for the call that was cut off and one for the call that reopened the link;
    // nothing is repeated behind the caller's back.
    EXPECT_EQ(server.connections(), 2);
}

// A filing raises its failures even though the broker is set to be quiet and has a failure
// handler. Both settings must be back in place afterwards, and the handler must never have been
// called.
TEST_F(BrokerTest, FilingRaisesALostConnectionHoweverTheBrokerHandlesFailures) {
    FakeServer server(Site([](const Message& m) -> std::optional<std::string> {
        if (m.name == "DROP") {
            return ""s;
        }
        if (m.name == "BROKEN") {
            return Frame("\x18"
                         "M  ERROR=UNDEFINED");
        }
        return std::nullopt;
    }));
    const std::string lost = "The connection to the server was lost; nothing was filed";
    int handled = 0;
    auto broker = Make(server);
    broker->setShowErrorMsgs(semQuiet);
    broker->setOnCallFailure([&](TQZKBroker*) { ++handled; });
    broker->setConnected(true);
    broker->setRemoteProcedure("FILE");
    EXPECT_TRUE(ExecuteFilingText(*broker).startsWith("FILE"));

    broker->setRemoteProcedure("BROKEN");
    EXPECT_EQ(FailureOf([&] { ExecuteFiling(*broker); }).Code(), kCodeServerError);
    broker->setRemoteProcedure("DROP");
    // The link breaks after the request went out, so the server may have filed it and the text
    // must say so. The next filing finds the link already gone before sending and can state that
    // nothing was filed.
    const EBrokerError during = FailureOf([&] { ExecuteFiling(*broker); });
    EXPECT_EQ(QString::fromStdString(during.what()), kConnectionLostMaybeFiled);
    EXPECT_FALSE(broker->Connected());

    broker->setRemoteProcedure("FILE");
    broker->Param()[0].ParamType = TParamType::literal;
    broker->Param()[0].Value = "1";
    // An ordinary call would reconnect here, but a filing must not. Its parameters are cleared all
    // the same, so they cannot slip into a later call.
    EXPECT_EQ(std::string(FailureOf([&] { ExecuteFilingText(*broker); }).what()), lost);
    EXPECT_EQ(broker->Param().Count(), 0);
    EXPECT_EQ(server.connections(), 1) << "a filing never reconnects";
    EXPECT_EQ(handled, 0);
    EXPECT_EQ(broker->ShowErrorMsgs(), semQuiet);
    EXPECT_TRUE(broker->OnCallFailure());
}

// Covers a refusal that comes with data and an M error, each under the broker's ways of handling
// failures. Neither kind closes the link.
TEST_F(BrokerTest, FailuresAreRaisedKeptQuietOrHandedToTheHandler) {
    FakeServer server(Site([](const Message& m) -> std::optional<std::string> {
        if (m.name == "REFUSED") {
            return Frame("partial", "You may not.");
        }
        if (m.name == "BROKEN") {
            return Frame("\x18"
                         "M  ERROR=UNDEFINED");
        }
        return std::nullopt;
    }));
    auto broker = Make(server);
    broker->setRemoteProcedure("REFUSED");
    const EBrokerError refused = FailureOf([&] { broker->Execute(); });
    // A refusal by the server is raised with its own text and code 0, which tells it apart from an
    // M error with kCodeServerError.
    EXPECT_STREQ(refused.what(), "You may not.");
    EXPECT_EQ(refused.Action(), "Error Returned");
    EXPECT_EQ(refused.Code(), 0);
    EXPECT_EQ(broker->LastErrorText(), "You may not.");

    broker->setShowErrorMsgs(semQuiet);
    broker->setRemoteProcedure("REFUSED");
    EXPECT_EQ(broker->ExecuteText(), "partial"); // the reply stays available
    broker->setRemoteProcedure("BROKEN");
    EXPECT_EQ(broker->ExecuteText(), "");
    EXPECT_TRUE(broker->LastErrorText().endsWith("M Error - Use ^ZTER"));

    int handled = 0;
    broker->setShowErrorMsgs(semRaise);
    // A handler takes precedence over raising: the call returns an empty text and the handler runs
    // once.
    broker->setOnCallFailure([&](TQZKBroker*) { ++handled; });
    broker->setRemoteProcedure("BROKEN");
    EXPECT_EQ(broker->ExecuteText(), "");
    EXPECT_EQ(handled, 1);
    EXPECT_TRUE(broker->Connected());
}

TEST_F(BrokerTest, FailedConnectLeavesNothingOpen) {
    {
        TQZKBroker broker;
        broker.setServer("127.0.0.1");
        broker.setListenerPort(FakeServer::closedPort());
        broker.setIsBackwardCompatibleConnection(false);
        int handled = 0;
        // With a handler set, the failed connect returns instead of raising, so the state it
        // leaves can be checked directly.
        broker.setOnCallFailure([&](TQZKBroker*) { ++handled; });
        broker.setConnected(true);
        EXPECT_EQ(handled, 1);
        EXPECT_TRUE(broker.LastErrorText().contains("WSAECONNREFUSED"));
        EXPECT_EQ(broker.LinkHandle(), 0);
    }
    // A failure after the link opened (here the empty context) closes the link too.
    FakeServer server(Site([](const Message& m) -> std::optional<std::string> {
        // Opening the empty context is the last call of a connect, so everything before it has
        // succeeded and the link must be taken down again, with a #BYE#.
        if (m.name == "QZK CREATE CONTEXT") {
            return Frame("\x18"
                         "M  ERROR");
        }
        return std::nullopt;
    }));
    auto broker = Make(server);
    EXPECT_EQ(FailureOf([&] { broker->setConnected(true); }).Code(), kCodeServerError);
    EXPECT_FALSE(broker->Connected());
    EXPECT_FALSE(broker->KeepAliveActive());
    EXPECT_EQ(broker->LinkHandle(), 0);
    EXPECT_TRUE(TQZKBroker::Connections().empty());
    EXPECT_EQ(server.names().back(), "#BYE#");
}

TEST_F(BrokerTest, TextsCrossTheWireAsWindows1252) {
    FakeServer server(Site([](const Message& m) -> std::optional<std::string> {
        if (m.name == "NOTE") {
            // Sends the parameter back, followed by a line holding byte 0x92, so one call checks
            // both directions of the conversion.
            return Frame(m.params.at(0).value + "\r\n\x92");
        }
        return std::nullopt;
    }));
    auto broker = Make(server);
    broker->setRemoteProcedure("NOTE");
    broker->Param()[0].ParamType = TParamType::literal;
    broker->Param()[0].Value = QString::fromUtf8("½ tablet, café");
    broker->Execute();
    // In Windows-1252 the ½ and the é are one byte each, where UTF-8 would take two. Byte 0x92
    // must come back as U+2019, which a plain Latin-1 conversion would not give.
    EXPECT_EQ(server.messages().back().params.at(0).value, "\xBD tablet, caf\xE9");
    EXPECT_EQ(broker->Results(),
              (QStringList{QString::fromUtf8("½ tablet, café"), QString::fromUtf8("\u2019")}));
}

TEST_F(BrokerTest, CreationTakesItsDefaultsFromTheRegistry) {
    {
        // With nothing stored yet the broker starts from its built-in values and also writes them
        // to the registry, which the loop after this block checks.
        TQZKBroker broker;
        EXPECT_EQ(broker.Server(), "BROKERSERVER");
        EXPECT_EQ(broker.ListenerPort(), 9200);
        EXPECT_TRUE(broker.ClearParameters());
        EXPECT_EQ(broker.ClientVersion(), "QZK*1.1*40");
        EXPECT_EQ(broker.RpcVersion(), "0");
        EXPECT_EQ(broker.CallTimeLimit(), 30);
        EXPECT_EQ(broker.KeepAliveInterval(), 81000);
        EXPECT_FALSE(broker.KeepAliveActive());
    }
    for (const char* name : {"ClearParameters", "ClearResults", "Server", "ListenerPort"}) {
        EXPECT_FALSE(ReadRegText(RegistryRoot::localMachine, kBrokerKey, name).isEmpty()) << name;
    }
    WriteRegText(RegistryRoot::localMachine, kBrokerKey, "Server", "clinic-host");
    WriteRegText(RegistryRoot::localMachine, kBrokerKey, "ListenerPort", "9300");
    WriteRegText(RegistryRoot::localMachine, kBrokerKey, "ClearResults", "0");
    {
        TQZKBroker broker;
        EXPECT_EQ(broker.Server(), "clinic-host");
        EXPECT_EQ(broker.ListenerPort(), 9300);
        EXPECT_FALSE(broker.ClearResults());
    }
    // Text that is no number falls back to 9200 for this broker, but the stored value is left as
    // it was found and not overwritten by the default.
    WriteRegText(RegistryRoot::localMachine, kBrokerKey, "ListenerPort", "nine");
    TQZKBroker broker;
    EXPECT_EQ(broker.ListenerPort(), 9200);
    EXPECT_EQ(ReadRegText(RegistryRoot::localMachine, kBrokerKey, "ListenerPort"), "nine");
}

TEST(ReplyLines, SplitAtEveryKindOfLineBreak) {
    // A break at the end adds no extra line, so "\r\n" is one empty line and empty text has none.
    // \r\n counts as one break, so "a\r\r\nb" holds two breaks with one empty line between them.
    const std::pair<QString, QStringList> cases[] = {
        {"", {}},       {"one", {"one"}},           {"a\r\nb\rc\nd\r\n", {"a", "b", "c", "d"}},
        {"\r\n", {""}}, {"a\n\nb", {"a", "", "b"}}, {"a\r\r\nb", {"a", "", "b"}},
    };
    for (const auto& [text, lines] : cases) {
        EXPECT_EQ(SplitReplyLines(text), lines) << text.toStdString();
        EXPECT_EQ(LinesFromWire(text.toStdString()), lines) << text.toStdString();
    }
    EXPECT_EQ(LinesFromWire("caf\xE9\r\n\x92\rx"),
              (QStringList{QString::fromUtf8("café"), QString::fromUtf8("\u2019"), "x"}));
}

// The split decodes sixty-four bytes at a time, sixteen to a step: breaks and bytes above 127 at
// every place around a block's edges, against the plain split of the text decoded byte by byte.
TEST(ReplyLines, AgreeWithThePlainSplitAtEveryPlace) {
    const std::string breaks[] = {"\r\n", "\r", "\n", "\r\r", "\r\r\n", "\n\r"};
    const std::string fillers[] = {"x", "\x92", "\xE9", "\x81"};
    // Running to 80 carries the first break past the 64-byte edge and one further step of sixteen.
    // With first at 62 and the odd byte put in before it, \r falls on the last byte of the first
    // block and \n on the first byte of the next.
    for (size_t first = 0; first <= 80; ++first) {
        for (const std::string& brk : breaks) {
            for (const std::string& odd : fillers) {
                // Places the odd byte at the very start, in the middle of the leading run and
                // directly before the first break.
                for (const size_t at : {size_t{0}, first / 2, first}) {
                    // The 17 bytes between the breaks are one more than a step of sixteen, so the
                    // two breaks fall at different places within a step. Odd lengths end with a
                    // break and even ones without, which covers both kinds of ending.
                    std::string bytes = std::string(first, 'a') + brk + std::string(17, 'b') + brk +
                                        "tail" + (first % 2 ? brk : "");
                    bytes.insert(std::min(at, bytes.size()), odd);
                    const QString text = QString::fromUtf8(Cp1252ToUtf8(bytes));
                    ASSERT_EQ(LinesFromWire(bytes), SplitReplyLines(text)) << bytes;
                    ASSERT_EQ(FromWire(bytes), text) << bytes;
                }
            }
        }
    }
}

// Changing, growing or shortening one line must not touch its neighbours, and a line must outlive
// the list it came from. This guards the lines against sharing text in a way that shows.
TEST(ReplyLines, EachLineIsAStringOfItsOwn) {
    std::string bytes;
    for (int i = 0; i < 40; ++i) {
        // Each line is a different length, line i ending in i dashes, so text that spills over or
        // is cut at the wrong place cannot match by chance.
        bytes += "line " + std::to_string(i) + std::string(static_cast<size_t>(i), '-') + "\r\n";
    }
    bytes += "last";
    QStringList lines = LinesFromWire(bytes);
    ASSERT_EQ(lines.size(), 41);
    for (const QString& line : lines) {
        // Every line ends in a 0, as a string's text must for utf16().
        EXPECT_EQ(line.utf16()[line.size()], 0) << line.toStdString();
    }
    // Built by the other split before anything is changed, so the expected lines do not depend on
    // the ones being edited.
    const QStringList before = SplitReplyLines(QString::fromStdString(bytes));
    lines[3] += "changed";
    lines[4].prepend("new ");
    lines[5].resize(2);
    lines[6].clear();
    EXPECT_EQ(lines[3], before[3] + "changed");
    EXPECT_EQ(lines[4], "new " + before[4]);
    EXPECT_EQ(lines[5], before[5].left(2));
    EXPECT_TRUE(lines[6].isEmpty());
    for (int i = 7; i < 41; ++i) {
        EXPECT_EQ(lines[i], before[i]);
    }
    // A line kept after all the others are gone stays whole and can grow in place.
    QString kept = lines[20];
    lines.clear();
    EXPECT_EQ(kept, before[20]);
    kept += QString(5000, 'z');
    EXPECT_EQ(kept, before[20] + QString(5000, 'z'));
}

TEST_F(BrokerTest, DebugModeShowsWhereDebuggingIsControlled) {
    for (const bool ccow : {false, true}) {
        FakeServer server(Site());
        std::unique_ptr<TQZKBroker> broker =
            ccow ? std::unique_ptr<TQZKBroker>(Make<TCCOWQZKBroker>(server)) : Make(server);
        QStringList shown;
        BrokerWindows windows;
        windows.showMessage = [&](const QString& text) { shown << text; };
        broker->setWindows(windows);
        broker->setDebugMode(true);
        broker->setConnected(true);
        // Stops the test unless exactly one message came, because the checks below read the first
        // entry.
        ASSERT_EQ(shown.size(), 1);
        EXPECT_TRUE(shown[0].startsWith(
            ccow ? "Control of debugging FOR UCX OR NON-CALLBACK CONNECTIONS has been moved "
                   "from the client to the server. To start a Debug session"
                 : "Control of debugging has been moved from the client to the server. To "
                   "start a Debug session"))
            << shown[0].toStdString();
        EXPECT_TRUE(shown[0].endsWith("using the port number entered in Step #3."));
    }
}

TEST_F(BrokerTest, AgentProgramStartsOnlyWhenTheSettingNamesOne) {
    QTemporaryDir agentFolder;
    const QString marker = agentFolder.filePath("started");
    {
        QFile agent(agentFolder.filePath("Pordix.Exe"));
        ASSERT_TRUE(agent.open(QIODevice::WriteOnly));
        agent.write(("#!/bin/sh\ntouch '" + marker + "'\n").toUtf8());
        agent.close();
        // The file is a shell script despite its name, and it cannot be started without the
        // execute permission. It leaves the marker file as proof that it ran.
        agent.setPermissions(agent.permissions() | QFileDevice::ExeOwner);
    }
    // The missing folder comes first: the connect must succeed although no program can be started
    // from there. The marker can come only from the second round.
    for (const QString& folder : {QString("/no/such/folder"), agentFolder.path()}) {
        WriteRegText(RegistryRoot::localMachine, kBrokerKey, "BrokerDr", folder);
        FakeServer server(Site());
        auto broker = Make(server);
        broker->setConnected(true);
        EXPECT_TRUE(broker->Connected()) << folder.toStdString();
    }
    // The connect does not wait for the program to finish, so the marker may appear later. The
    // loop looks for it for up to 200 times 10 ms, about two seconds, and stops as soon as it is
    // there.
    for (int i = 0; i < 200 && !QFile::exists(marker); ++i) {
        QThread::msleep(10);
    }
    EXPECT_TRUE(QFile::exists(marker));
}
