// The call layer against a scripted server on loopback: the session, the calls with their log,
// errors of the server, the context restored before calls, and the call history viewer.
#include "broker/broker_error.h"
#include "broker/qzk_broker.h"
#include "broker/registry_store.h"
#include "common/alert_box.h"
#include "common/call_history_window.h"
#include "common/call_layer.h"
#include "broker/filing_call.h"
#include "fake_site.h"
#include "qt_printers.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>
#include <mutex>
#include <optional>

using namespace tolvane;

using broker::EBrokerError;
using broker::TCCOWQZKBroker;
using namespace broker::testing;

namespace {

// Doubles as the plain text that scripted answers compare with a deciphered context request, so
// changing how openFor opens the session means changing those comparisons too.
const QString kContext = QStringLiteral("TOLV ANTICOAGULATION CONTEXT");

// Answers for the scripted site: lines, a single value, a server error, or no answer at all.
std::string Says(const std::vector<std::string>& lines) {
    return Frame(Lines(lines));
}
std::string Value(const std::string& value) {
    return Frame(value);
}
std::string ServerError(const std::string& text) {
    // The leading \x18 byte marks the frame as an error. It is not part of the message: the box in
    // ServerErrorIsShownAndTheCallReturns shows only the text after it.
    return Frame("\x18" + text);
}
// An answer function returns this inside a filled optional, which is different from std::nullopt:
// nullopt hands the call to the site's default answer, while this makes the server break off
// during the call.
const std::string kHangUp;

// The scripted site on loopback: signs on "ACC;VER", grants the anticoagulation context and
// answers what `answer` does not with the procedure's name and parameters.
class ScriptedServer {
public:
    explicit ScriptedServer(Override answer = {}) : m_server(Site(std::move(answer))) {}

    int port() const { return m_server.port(); }
    int connections() const { return m_server.connections(); }
    // Keeps only remote procedure calls and leaves out protocol commands. The session's own calls,
    // such as QZK CREATE CONTEXT, stay in the list, so tests take a count first and compare with
    // it later, or look at the end of the list.
    std::vector<Message> calls() const {
        std::vector<Message> out;
        for (const Message& m : m_server.messages()) {
            if (!m.command) {
                out.push_back(m);
            }
        }
        return out;
    }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const Message& m : calls()) {
            out.push_back(m.name);
        }
        return out;
    }

private:
    FakeServer m_server;
};

Qt::CursorShape CurrentCursor() {
    // overrideCursor() is null when no override is active, so an arrow here means either no
    // override or an explicit arrow override.
    const QCursor* cursor = QGuiApplication::overrideCursor();
    return cursor ? cursor->shape() : Qt::ArrowCursor;
}

std::string Std(const QString& text) {
    return text.toStdString();
}

class CallLayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so no test goes on with
        // registry folders that were never redirected.
        ASSERT_TRUE(m_registry.isValid());
        broker::RegistryStore::setFolders(m_registry.filePath("lm"), m_registry.filePath("cu"));
    }
    // Runs before m_registry is destroyed, so the store no longer points into the temporary folder
    // when that folder is deleted.
    void TearDown() override { broker::RegistryStore::setFolders(QString(), QString()); }

    // A call layer aimed at the server by the command line.
    std::unique_ptr<CallLayer> layerFor(const ScriptedServer& server, QStringList extra = {}) {
        // The extra arguments come after the server and port, so with repeated names the later one
        // wins, as the SessionArguments test shows.
        auto layer = std::make_unique<CallLayer>(
            QStringList{"S=127.0.0.1", "P=" + QString::number(server.port())} + extra);
        // Counts instead of ending the process, so a test can go on and check m_programEnds. The
        // lambda holds this, so the layer must not outlive the fixture.
        layer->setProgramEnd([this] { ++m_programEnds; });
        // The codes match those the scripted site accepts, so sign-on needs no window. A test that
        // wants other codes calls setBrokerSetup again before it opens the session.
        layer->setBrokerSetup([](TCCOWQZKBroker& broker) { broker.setSilentCodes("ACC;VER"); });
        return layer;
    }
    std::unique_ptr<CallLayer> openFor(const ScriptedServer& server, QStringList extra = {}) {
        auto layer = layerFor(server, std::move(extra));
        // A non-fatal check is needed because the function returns a value, and ASSERT_ macros
        // only work in functions returning void. After a failure the layer is still handed back,
        // with the broker's last error in the test output.
        EXPECT_TRUE(layer->OpenServerSession(kContext))
            << layer->Broker().LastErrorText().toStdString();
        return layer;
    }

    QTemporaryDir m_registry;
    int m_programEnds = 0;
};

} // namespace

TEST(SessionArguments, ServerPortAndSwitches) {
    // The rules behind the rows: names match in any case, the last of several wins (S=a=b gives
    // "a", the piece between the first two equals signs), and a switch counts only as a bare word,
    // so DEBUG=1 sets nothing. Longer names such as SERVERS, or an S without a value, are ignored.
    const struct {
        QStringList arguments;
        QString server, port;
        bool debug, showCalls;
    } cases[] = {
        {{}, "", "", false, false},
        {{"S=host", "P=9300"}, "host", "9300", false, false},
        {{"server=a", "PORT=1", "s=b", "p=2"}, "b", "2", false, false},
        {{"S=a=b", "P=9=9"}, "a", "9", false, false},
        {{"debug", "ShowRpcs", "D=12"}, "", "", true, true},
        {{"DEBUG=1", "SERVERS=x", "S"}, "", "", false, false},
    };
    for (const auto& c : cases) {
        const SessionArguments session = ReadSessionArguments(c.arguments);
        const std::string what = Std(c.arguments.join(' '));
        EXPECT_EQ(session.server, c.server) << what;
        EXPECT_EQ(session.port, c.port) << what;
        EXPECT_EQ(session.debug, c.debug) << what;
        EXPECT_EQ(session.showCalls, c.showCalls) << what;
    }
    // Text that is not a number, including no text at all, falls back to 9200.
    EXPECT_EQ(ListenerPortNumber("9300"), 9300);
    EXPECT_EQ(ListenerPortNumber("abc"), 9200);
    EXPECT_EQ(ListenerPortNumber(""), 9200);
}

TEST(CallLog, LimitStartsAt10AndIgnoresNonPositiveValues) {
    CallLog log;
    EXPECT_EQ(log.Limit(), 10);
    log.SetLimit(0);
    log.SetLimit(-3);
    EXPECT_EQ(log.Limit(), 10);
    log.SetLimit(2);
    for (const char* name : {"A", "B", "C"}) {
        // Room is made before each append. With a limit of 2, A and B fit; before C goes in, A is
        // dropped, so the count stays 2 and index 0 is B.
        log.MakeRoom();
        log.Append({name});
    }
    EXPECT_EQ(log.Count(), 2);
    QStringList lines{"untouched"};
    // An index outside 0 to Count() - 1 leaves the caller's list as it was instead of clearing it;
    // a valid index replaces the whole content.
    log.LoadEntry(lines, 2);
    log.LoadEntry(lines, -1);
    EXPECT_EQ(lines, QStringList{"untouched"});
    log.LoadEntry(lines, 0);
    EXPECT_EQ(lines, QStringList{"B"});
}

TEST_F(CallLayerTest, SessionSignsOnOpensTheContextAndAllowsLongCalls) {
    ScriptedServer server;
    auto calls = openFor(server);
    EXPECT_EQ(calls->BaseContext(), kContext);
    EXPECT_EQ(calls->CurrentContext(), kContext);
    EXPECT_TRUE(calls->Broker().Connected());
    EXPECT_EQ(calls->Broker().CallTimeLimit(), 300);
    EXPECT_EQ(calls->Broker().ListenerPort(), server.port());
    EXPECT_FALSE(calls->Broker().DebugMode());
    // The context option travels enciphered, never as its name.
    const auto sent = server.calls();
    // Searches from the back, because the request for kContext is the last context request of the
    // session even if sign-on made an earlier one. Being a reverse search, its "not found" value
    // is rend(), not end().
    const auto context = std::find_if(sent.rbegin(), sent.rend(), [](const Message& m) {
        return m.name == "QZK CREATE CONTEXT";
    });
    ASSERT_NE(context, sent.rend());
    ASSERT_EQ(context->params.size(), 1u);
    // The enciphered value is two characters longer than the name. The next check skips the first
    // character and compares as many characters as the name has, so a name merely wrapped in two
    // extra characters would fail.
    EXPECT_EQ(context->params[0].value.size(), Std(kContext).size() + 2);
    EXPECT_NE(context->params[0].value.substr(1, Std(kContext).size()), Std(kContext));
}

TEST_F(CallLayerTest, SessionFailures) {
    // The list of shown boxes grows over the whole test. Only the refused connection adds one, so
    // every later count of 1 means that the failure just tested stayed silent.
    AlertScript boxes;

    // Server selection cancelled: nothing is created, nothing is said.
    CallLayer cancelled(QStringList{"P=9200"});
    // A port without a server still leads to the chooser. Its result 2 stands for cancelled here,
    // while 1 in the chooser test below lets the session go on.
    cancelled.setServerChooser([](QString&, QString&) { return 2; });
    EXPECT_FALSE(cancelled.OpenServerSession(kContext));
    EXPECT_FALSE(cancelled.HasBroker());

    // Nobody listening: the link's error is shown with caption "Error".
    CallLayer refused(QStringList{"S=127.0.0.1", "P=" + QString::number(FakeServer::closedPort())});
    // The answer has to be queued before the call that opens the box, because the box is answered
    // while OpenServerSession is still running.
    boxes.answer(kIdOk);
    EXPECT_FALSE(refused.OpenServerSession(kContext));
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].caption, "Error");
    EXPECT_EQ(boxes.shown()[0].icon, QMessageBox::Critical);
    EXPECT_TRUE(boxes.shown()[0].text.contains("WSAECONNREFUSED")) << Std(boxes.shown()[0].text);
    EXPECT_EQ(refused.Broker().LastErrorText(), boxes.shown()[0].text);

    // Sign-on not completed (wrong codes, and no window here to retry in): silent, and the
    // reason is kept.
    ScriptedServer notSignedOn;
    auto unsigned_ = layerFor(notSignedOn);
    // Replaces the setup given by layerFor, which works only because the session has not been
    // opened yet.
    unsigned_->setBrokerSetup([](TCCOWQZKBroker& broker) { broker.setSilentCodes("ACC;NOT"); });
    EXPECT_FALSE(unsigned_->OpenServerSession(kContext));
    EXPECT_EQ(boxes.shown().size(), 1) << "a cancelled sign-on shows nothing";
    EXPECT_TRUE(unsigned_->Broker().LastErrorText().contains("Sign-on was not completed."));
    EXPECT_FALSE(unsigned_->Broker().Connected());

    // The context refused: no session, and the current context is empty.
    ScriptedServer noOption([](const Message& m) -> std::optional<std::string> {
        // A context request whose deciphered name is empty is passed on to the default answer.
        // Only a request for a named option is refused, so sign-on itself succeeds and the failure
        // comes from opening kContext.
        if (m.name == "QZK CREATE CONTEXT" && !Deciphered(m).empty()) {
            return Value("0");
        }
        return std::nullopt;
    });
    auto refusedContext = layerFor(noOption);
    EXPECT_FALSE(refusedContext->OpenServerSession(kContext));
    EXPECT_TRUE(refusedContext->CurrentContext().isEmpty());
    EXPECT_TRUE(refusedContext->BaseContext().isEmpty());
    EXPECT_EQ(boxes.shown().size(), 1);
}

TEST_F(CallLayerTest, ServerChooserIsAskedOnlyWhenServerOrPortIsMissing) {
    ScriptedServer server;
    int asked = 0;
    CallLayer calls(QStringList{"S=elsewhere"});
    calls.setBrokerSetup([](TCCOWQZKBroker& broker) { broker.setSilentCodes("ACC;VER"); });
    calls.setServerChooser([&](QString& host, QString& port) {
        ++asked;
        host = "127.0.0.1";
        port = QString::number(server.port());
        return 1;
    });
    EXPECT_TRUE(calls.OpenServerSession(kContext));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(calls.Broker().Server(), "127.0.0.1");

    auto named = layerFor(server);
    // The comma expression counts the request and then returns 2, for cancelled. If this chooser
    // were asked by mistake, both the session and the count below would fail.
    named->setServerChooser([&](QString&, QString&) { return ++asked, 2; });
    EXPECT_TRUE(named->OpenServerSession(kContext));
    EXPECT_EQ(asked, 1);
}

TEST_F(CallLayerTest, CallsAreLoggedInTheEntryLayout) {
    ScriptedServer server([](const Message& m) -> std::optional<std::string> {
        if (m.name == "TOLV PATIENT") {
            return Says({"12^DOE,JOHN^M", "second"});
        }
        if (m.name == "TOLV PROVIDER") {
            return Says({});
        }
        return std::nullopt;
    });
    auto calls = openFor(server);
    EXPECT_EQ(calls->CallLogCount(), 0) << "the session's own calls are not logged";

    // CallRemoteLine returns the first answer line, and Results() keeps all of them. The list
    // argument travels as one parameter with subscripts counted from 1, as checked at the end of
    // the test.
    EXPECT_EQ(calls->CallRemoteLine("TOLV PATIENT", {"12", QStringList{"a", "b"}}),
              "12^DOE,JOHN^M");
    EXPECT_EQ(calls->Results(), (QStringList{"12^DOE,JOHN^M", "second"}));
    calls->CallRemote("TOLV PROVIDER");
    EXPECT_EQ(calls->CallRemoteLine("TOLV PROVIDER"), "") << "no answer lines";

    ASSERT_EQ(calls->CallLogCount(), 3);
    QStringList entry;
    calls->LoadCallLogEntry(entry, 0);
    // Layout of an entry: procedure name, context line (a single blank when there is nothing to
    // report), parameters under their rule, a blank line, then the answer lines under theirs. List
    // items are indented below their "list" line.
    EXPECT_EQ(entry,
              (QStringList{"TOLV PATIENT", " ", kParamsRule, "literal\t12", "list\t", "\t(1)=a",
                           "\t(2)=b", " ", kResultsRule, "12^DOE,JOHN^M", "second"}));
    calls->LoadCallLogEntry(entry, 1);
    // Without parameters or answer lines both rules are still written, so the entry has a fixed
    // minimum of five lines.
    EXPECT_EQ(entry, (QStringList{"TOLV PROVIDER", " ", kParamsRule, " ", kResultsRule}));

    const auto sent = server.calls();
    ASSERT_EQ(sent.back().name, "TOLV PROVIDER");
    // The test made three calls, PATIENT and then PROVIDER twice, so the patient call is third
    // from the end. The reference points into the local copy in sent, which must stay alive as
    // long as it is used.
    const Message& patient = sent[sent.size() - 3];
    ASSERT_EQ(patient.params.size(), 2u);
    EXPECT_EQ(patient.params[0].value, "12");
    EXPECT_EQ(patient.params[1].mult,
              (std::vector<std::pair<std::string, std::string>>{{"1", "a"}, {"2", "b"}}));
}

TEST_F(CallLayerTest, LogDropsTheOldestCallsBeyondItsLimit) {
    ScriptedServer server([](const Message& m) -> std::optional<std::string> {
        if (m.name == "ECHO") {
            return Says({m.params.at(0).value});
        }
        return std::nullopt;
    });
    auto calls = openFor(server);
    EXPECT_EQ(calls->CallLogLimit(), 10);
    calls->SetCallLogLimit(50);
    for (int i = 1; i <= 51; ++i) {
        // ECHO answers with its own parameter, so the last line of an entry tells which call it
        // came from. Calls 1 to 51 against a limit of 50 leave 2 to 51.
        calls->CallRemote("ECHO", {i});
    }
    ASSERT_EQ(calls->CallLogCount(), 50);
    QStringList entry;
    calls->LoadCallLogEntry(entry, 0);
    EXPECT_EQ(entry.last(), "2") << "the first call was dropped";
    calls->LoadCallLogEntry(entry, 49);
    EXPECT_EQ(entry.last(), "51");

    // The lower limit has to take hold by the next call at the latest: of entries 2 to 51 only 48
    // to 51 survive, and 52 becomes the fifth.
    calls->SetCallLogLimit(5);
    calls->CallRemote("ECHO", {52});
    ASSERT_EQ(calls->CallLogCount(), 5);
    calls->LoadCallLogEntry(entry, 0);
    EXPECT_EQ(entry.last(), "48");
    calls->LoadCallLogEntry(entry, 4);
    EXPECT_EQ(entry.last(), "52");
}

TEST_F(CallLayerTest, SignatureCodeIsSentAsTypedButLoggedAsAsterisks) {
    ScriptedServer server([](const Message& m) -> std::optional<std::string> {
        // The explicit std::optional gives both branches of the conditional a common type; a plain
        // string and std::nullopt have none.
        return m.name == Std(kSignatureCheckProcedure) ? std::optional(Says({"1"})) : std::nullopt;
    });
    auto calls = openFor(server);
    calls->CallRemoteLine(kSignatureCheckProcedure, {"MYSIG123"});
    // Masking touches only the log: the server must get the code unchanged or it could not check
    // it. The last check searches the joined entry, so the code may not turn up in the answer
    // lines either.
    EXPECT_EQ(server.calls().back().params.at(0).value, "MYSIG123");
    QStringList entry;
    calls->LoadCallLogEntry(entry, 0);
    EXPECT_TRUE(entry.contains("literal\t" + kMaskedValue));
    EXPECT_FALSE(entry.join('\n').contains("MYSIG123"));
}

TEST_F(CallLayerTest, CallsWhileDisconnectedAnswerNothingAndAreNotLogged) {
    ScriptedServer server;
    auto calls = openFor(server);
    calls->CallRemote("FIRST");
    calls->Broker().setConnected(false);
    // The scripted server is still running, so an unchanged number of calls shows that the layer
    // held them back and not that nobody was there to receive them.
    const size_t sent = server.calls().size();
    EXPECT_EQ(calls->CallRemoteLine("TOLV PATIENT", {"1"}), "");
    EXPECT_TRUE(calls->Results().isEmpty());
    EXPECT_EQ(calls->CallLogCount(), 1);
    EXPECT_EQ(server.calls().size(), sent);
    // Without an answer the key counts as not held, so a lost connection never grants one.
    EXPECT_FALSE(calls->UserHasKey("ZRPROGMODE"));
}

TEST_F(CallLayerTest, ServerErrorIsShownAndTheCallReturns) {
    ScriptedServer server([](const Message& m) -> std::optional<std::string> {
        if (m.name == "TOLV1 ACDATA") {
            return ServerError("M  ERROR=ACDATA+3^TOLV1");
        }
        return std::nullopt;
    });
    auto calls = openFor(server);
    AlertScript boxes;
    boxes.answer(kIdOk);
    calls->CallRemote("TOLV1 ACDATA", {"12"});
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].caption, "Server Error");
    EXPECT_EQ(boxes.shown()[0].text,
              "An error occurred on the server.\r\n\r\nM  ERROR=ACDATA+3^TOLV1");
    EXPECT_EQ(boxes.shown()[0].buttons, QList<int>{kIdOk});
    EXPECT_TRUE(calls->Results().isEmpty());
    EXPECT_EQ(calls->CallLogCount(), 1) << "the failed call is logged with its empty answer";
    EXPECT_EQ(m_programEnds, 0) << "still connected: the program goes on";
    // The session is still usable after the error: the site's default answer to a call without
    // parameters is the procedure's name.
    EXPECT_EQ(calls->CallRemoteLine("NEXT"), "NEXT");
}

namespace {

// The application's cursor shape whenever a message box appears.
class CursorAtEveryBox : public QObject {
public:
    CursorAtEveryBox() { qApp->installEventFilter(this); }
    ~CursorAtEveryBox() override { qApp->removeEventFilter(this); }
    std::vector<Qt::CursorShape> shapes;

protected:
    // Installed on the application object, the filter sees the events of every object in the GUI
    // thread, so it catches boxes opened deep inside a call. It returns false so that the events
    // go on and the boxes still work.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && qobject_cast<QMessageBox*>(watched) != nullptr) {
            shapes.push_back(CurrentCursor());
        }
        return false;
    }
};

} // namespace

TEST_F(CallLayerTest, ServerErrorIsShownUnderTheNormalCursorAndTheHourglassComesBack) {
    ScriptedServer server([](const Message& m) -> std::optional<std::string> {
        if (m.name == "TOLV1 ACDATA") {
            return ServerError("M  ERROR=ACDATA+3^TOLV1");
        }
        return std::nullopt;
    });
    // SHOWRPCS is switched on only to get probes inside the call: the status text is set once
    // before the call goes out and once when it is done, and each time the cursor is noted.
    auto calls = openFor(server, {"SHOWRPCS"});
    std::vector<Qt::CursorShape> atStatus;
    calls->setStatusText([&](const QString&) { atStatus.push_back(CurrentCursor()); });
    const CursorAtEveryBox boxes;
    AlertScript script;
    script.answer(kIdOk);
    calls->CallRemote("TOLV1 ACDATA", {"12"});
    ASSERT_EQ(script.shown().size(), 1);
    // One shape means one box, and it was shown while the hourglass was suspended. The two status
    // samples around it show that the hourglass was set before the box and was put back after it.
    EXPECT_EQ(boxes.shapes, std::vector<Qt::CursorShape>{Qt::ArrowCursor});
    // Before the call and after the box, still inside the call.
    EXPECT_EQ(atStatus, (std::vector<Qt::CursorShape>{Qt::WaitCursor, Qt::WaitCursor}));
    EXPECT_EQ(CurrentCursor(), Qt::ArrowCursor);
}

namespace {

// A broker that loses its connection together with a server error, which the real link only
// does when the network goes down at that moment.
class DroppingBroker : public TCCOWQZKBroker {
public:
    // The flag is cleared before the exception goes on, so the call layer already finds the broker
    // disconnected when it handles the error. The bare throw passes on the same exception object,
    // with its code and text intact.
    void Execute() override {
        try {
            TCCOWQZKBroker::Execute();
        } catch (const EBrokerError&) {
            setConnected(false);
            throw;
        }
    }
};

} // namespace

TEST_F(CallLayerTest, ServerErrorThatTookTheConnectionEndsTheProgram) {
    ScriptedServer server([](const Message& m) -> std::optional<std::string> {
        if (m.name == "TOLV1 LOCK") {
            return ServerError("M  ERROR=LOCK");
        }
        return std::nullopt;
    });
    auto calls = layerFor(server);
    // The factory must be set before the session is opened, since that is when the broker is
    // created.
    calls->setBrokerFactory([] { return std::make_unique<DroppingBroker>(); });
    ASSERT_TRUE(calls->OpenServerSession(kContext));
    AlertScript boxes;
    boxes.answer(kIdOk);
    calls->CallRemote("TOLV1 LOCK", {"12^7"});
    EXPECT_EQ(boxes.shown().size(), 1);
    // The error is still shown first-hand to the user, but a session that lost its connection is
    // not continued. Here the program end only counts, which is why CallRemote returns to the
    // test.
    EXPECT_EQ(m_programEnds, 1);
}

TEST_F(CallLayerTest, OtherBrokerErrorsPropagateUnlogged) {
    ScriptedServer server([](const Message& m) -> std::optional<std::string> {
        if (m.name == "TOLV INR") {
            return kHangUp;
        }
        return std::nullopt;
    });
    auto calls = openFor(server);
    AlertScript boxes; // no box may open
    // A broken link is not a server error: it goes to the caller as an exception, without a box
    // and without a log entry.
    EXPECT_THROW(calls->CallRemote("TOLV INR", {"12"}), EBrokerError);
    EXPECT_EQ(calls->CallLogCount(), 0);
    EXPECT_TRUE(boxes.shown().isEmpty());
}

TEST_F(CallLayerTest, ServerErrorDuringAFilingFailsIt) {
    ScriptedServer server([](const Message& m) -> std::optional<std::string> {
        if (m.name == "TOLVX HARLOSET") {
            return ServerError("M  ERROR=HARLOSET+7^TOLVX");
        }
        return std::nullopt;
    });
    auto calls = openFor(server);
    AlertScript boxes; // no box: the caller reports the failed filing
    // Unlike CallRemote, CallFiling throws a server error instead of showing it, so a failed
    // filing cannot pass for one with an empty answer. The call is still logged, as the count of 1
    // below shows.
    const EBrokerError failure = FailureOf([&] { calls->CallFiling("TOLVX HARLOSET", {"12"}); });
    EXPECT_EQ(failure.Code(), broker::kCodeServerError);
    EXPECT_NE(std::string(failure.what()).find("HARLOSET+7"), std::string::npos);
    EXPECT_TRUE(boxes.shown().isEmpty());
    EXPECT_EQ(calls->CallLogCount(), 1);
    EXPECT_EQ(m_programEnds, 0);
    EXPECT_TRUE(calls->Broker().Connected());
    EXPECT_EQ(calls->CallFilingLine("NEXT"), "NEXT");
}

TEST_F(CallLayerTest, FilingWithoutItsConnectionSaysWhetherItMayHaveBeenFiled) {
    // Promises that nothing was filed, so it may only be used when the call never went out. A
    // break during the call gets the other text, kConnectionLostMaybeFiled.
    const std::string lost = "The connection to the server was lost; nothing was filed";
    ScriptedServer server([](const Message& m) -> std::optional<std::string> {
        if (m.name == "TOLV1 HANGUP") {
            return kHangUp;
        }
        return std::nullopt;
    });
    auto calls = openFor(server);
    EXPECT_EQ(calls->CallFilingLine("TOLV1 PTENTER", {"12"}), "TOLV1 PTENTER|12");
    // Taken after the one successful filing. Neither the filing broken off nor the one refused
    // beforehand may raise it.
    const int logged = calls->CallLogCount();

    // Broken during the call, after the server had read it: it may have filed it.
    AlertScript boxes; // no box may open
    const EBrokerError during = FailureOf([&] { calls->CallFiling("TOLV1 HANGUP", {"12"}); });
    EXPECT_EQ(std::string(during.what()), Std(broker::kConnectionLostMaybeFiled));
    EXPECT_EQ(during.Action(), "connection lost");
    EXPECT_FALSE(calls->Broker().Connected());

    // Down before the call: nothing goes out, not even a reconnect.
    const size_t sent = server.calls().size();
    // Counting connections as well as calls catches a silent reconnect that sends no procedure
    // call.
    const int connections = server.connections();
    const EBrokerError before = FailureOf([&] { calls->CallFilingLine("TOLV1 PTENTER", {"12"}); });
    EXPECT_EQ(std::string(before.what()), lost);
    EXPECT_EQ(before.Code(), broker::kWsaEnotconn);
    EXPECT_EQ(server.calls().size(), sent);
    EXPECT_EQ(server.connections(), connections);
    EXPECT_EQ(calls->CallLogCount(), logged);
    EXPECT_TRUE(boxes.shown().isEmpty());
    EXPECT_FALSE(calls->Broker().Connected());

    // An ordinary call goes on as before: no answer and no error.
    EXPECT_EQ(calls->CallRemoteLine("TOLV PATIENT", {"1"}), "");
}

TEST_F(CallLayerTest, ProgrammingErrorsSendNothing) {
    ScriptedServer server;
    auto calls = openFor(server);
    const size_t sent = server.calls().size();
    const int value = 1;
    // Arguments are checked before anything is sent or logged. In the second row "a" is valid, but
    // the non-null pointer after it rejects the whole call; in the third a date is a type that
    // cannot be passed.
    const struct {
        QString procedure;
        CallArgs arguments;
        QString message;
    } cases[] = {
        {"", {}, kNoRpcName},
        {"X", {"a", &value}, kPointerMustBeNil},
        {"X", {CallArg(QVariant(QDate(2024, 1, 1)))}, kUnsupportedArgument},
    };
    for (const auto& c : cases) {
        try {
            calls->CallRemote(c.procedure, c.arguments);
            // Non-fatal, so the remaining rows are still tried when one of them throws nothing.
            ADD_FAILURE() << Std(c.message) << ": nothing thrown";
        } catch (const ECallArgumentError& e) {
            EXPECT_EQ(QString::fromStdString(e.what()), c.message);
        }
    }
    EXPECT_EQ(server.calls().size(), sent);
    EXPECT_EQ(calls->CallLogCount(), 0);
}

TEST_F(CallLayerTest, BaseContextIsRestoredBeforeEachCall) {
    int baseRequests = 0;
    bool refuseBase = false;
    std::mutex mutex;
    ScriptedServer server([&](const Message& m) -> std::optional<std::string> {
        if (m.name == "QZK CREATE CONTEXT" && Deciphered(m) == Std(kContext)) {
            const std::lock_guard lock(mutex);
            ++baseRequests;
            // The first request comes from opening the session and is always granted. With
            // refuseBase set, only later requests, the attempts to restore the context, are
            // refused.
            return Value(refuseBase && baseRequests > 1 ? "0" : "1");
        }
        if (m.name == "QZK CREATE CONTEXT" && Deciphered(m) == "OTHER OPTION") {
            return Value("1");
        }
        return std::nullopt;
    });
    auto calls = openFor(server);
    EXPECT_EQ(baseRequests, 1);
    calls->CallRemote("SAME CONTEXT");
    EXPECT_EQ(baseRequests, 1) << "already current: nothing is sent";

    // SetContext changes the current context and leaves the base context alone; that difference is
    // what makes the next call restore it.
    ASSERT_TRUE(calls->SetContext("OTHER OPTION"));
    EXPECT_EQ(calls->CurrentContext(), "OTHER OPTION");
    EXPECT_EQ(calls->BaseContext(), kContext);
    calls->CallRemote("AFTER OTHER");
    EXPECT_EQ(baseRequests, 2);
    EXPECT_EQ(calls->CurrentContext(), kContext);
    const auto names = server.names();
    // The restoring request goes out directly before the call that needed it, so it is second from
    // the end and AFTER OTHER is last.
    EXPECT_EQ(names[names.size() - 2], "QZK CREATE CONTEXT");
    QStringList entry;
    calls->LoadCallLogEntry(entry, 1);
    EXPECT_EQ(entry.at(1), " ") << "restored before the entry was made";

    // When the base context cannot be had back, the call still goes ahead and says so.
    {
        const std::lock_guard lock(mutex);
        refuseBase = true;
    }
    ASSERT_TRUE(calls->SetContext("OTHER OPTION"));
    calls->CallRemote("WITHOUT BASE");
    EXPECT_EQ(server.names().back(), "WITHOUT BASE");
    EXPECT_TRUE(calls->CurrentContext().isEmpty());
    // Entry 2 is WITHOUT BASE, after SAME CONTEXT and AFTER OTHER. The refused restore left no
    // current context, so the context line carries its label with nothing behind it, instead of
    // the single blank.
    calls->LoadCallLogEntry(entry, 2);
    EXPECT_EQ(entry.at(1), "Context: ");
}

TEST_F(CallLayerTest, UserHasKeyOnlyWhenTheServerAnswersOne) {
    ScriptedServer server([](const Message& m) -> std::optional<std::string> {
        if (m.name == "QLWU HASKEY") {
            const std::string key = m.params.at(0).value;
            // Covers the three kinds of answer: "1" for held, "0" for not held, and an empty line
            // for any other key. Only "1" may count as held.
            return Says({key == "ZRPROGMODE" ? "1" : key == "QLES" ? "0" : ""});
        }
        return std::nullopt;
    });
    auto calls = openFor(server);
    EXPECT_TRUE(calls->UserHasKey("ZRPROGMODE"));
    EXPECT_FALSE(calls->UserHasKey("QLES"));
    EXPECT_FALSE(calls->UserHasKey("PROVIDER"));
}

TEST_F(CallLayerTest, ShowCallsSendsTheProcedureNameAsStatusText) {
    ScriptedServer server;
    auto calls = openFor(server, {"SHOWRPCS"});
    QStringList status;
    calls->setStatusText([&](const QString& text) { status << text; });
    calls->CallRemote("TOLV PROVIDER");
    // The name appears when the call starts, and the empty text clears it afterwards.
    EXPECT_EQ(status, (QStringList{"TOLV PROVIDER", ""}));

    auto quiet = openFor(server);
    quiet->setStatusText([&](const QString& text) { status << text; });
    quiet->CallRemote("TOLV PROVIDER");
    // The second layer writes to the same list but lacks the switch, so the size stays at the 2
    // entries of the first layer.
    EXPECT_EQ(status.size(), 2);
}

namespace {

struct Viewer {
    // The window is shown first and its parts are then looked up by object name. A renamed widget
    // would leave a null pointer here, so the names have to match those set in the window.
    explicit Viewer(CallLayer& calls) : window(calls) {
        window.show();
        memData = window.findChild<QPlainTextEdit*>("memData");
        lblCallID = window.findChild<QLabel*>("lblCallID");
        txtMaxCalls = window.findChild<QLineEdit*>("txtMaxCalls");
    }
    void click(const char* name) {
        QTest::mouseClick(window.findChild<QPushButton*>(name), Qt::LeftButton);
    }
    // The first line of a log entry is the procedure name, so this tells which call is on display.
    QString firstLine() const { return memData->toPlainText().section('\n', 0, 0); }

    TfrmBroker window;
    QPlainTextEdit* memData = nullptr;
    QLabel* lblCallID = nullptr;
    QLineEdit* txtMaxCalls = nullptr;
};

} // namespace

TEST_F(CallLayerTest, ViewerWalksTheLogFromTheLastCall) {
    ScriptedServer server;
    auto calls = openFor(server);
    for (const char* name : {"FIRST", "SECOND", "THIRD"}) {
        calls->CallRemote(name);
    }
    Viewer viewer(*calls);
    EXPECT_EQ(viewer.window.windowTitle(), "Broker Calls");
    EXPECT_EQ(viewer.txtMaxCalls->text(), "10");
    EXPECT_EQ(viewer.firstLine(), "THIRD");
    // The label counts back from the newest call. With three entries, "minus 0" is THIRD at index
    // 2 and "minus 2" is FIRST at index 0; a click past either end changes nothing.
    EXPECT_EQ(viewer.lblCallID->text(), "Last Call Minus: 0");
    viewer.click("cmdNext");
    EXPECT_EQ(viewer.lblCallID->text(), "Last Call Minus: 0");
    viewer.click("cmdPrev");
    viewer.click("cmdPrev");
    EXPECT_EQ(viewer.firstLine(), "FIRST");
    EXPECT_EQ(viewer.lblCallID->text(), "Last Call Minus: 2");
    viewer.click("cmdPrev");
    EXPECT_EQ(viewer.firstLine(), "FIRST");
    viewer.click("cmdNext");
    EXPECT_EQ(viewer.firstLine(), "SECOND");
    EXPECT_EQ(viewer.lblCallID->text(), "Last Call Minus: 1");
    EXPECT_EQ(viewer.lblCallID->focusPolicy(), Qt::NoFocus);
}

TEST_F(CallLayerTest, ViewerOnOneEntryStaysOnIt) {
    ScriptedServer server;
    auto calls = openFor(server);
    calls->CallRemote("ONLY");
    Viewer viewer(*calls);
    // With a single entry both ends coincide, so neither direction may move, in whatever order the
    // buttons are pressed.
    for (const char* button : {"cmdPrev", "cmdNext", "cmdPrev"}) {
        viewer.click(button);
        EXPECT_EQ(viewer.firstLine(), "ONLY");
        EXPECT_EQ(viewer.lblCallID->text(), "Last Call Minus: 0");
    }
}

TEST_F(CallLayerTest, ViewerWritesTheLimitBackWhenItCloses) {
    ScriptedServer server;
    auto calls = openFor(server);
    const struct {
        QString typed;
        int limit;
    } cases[] = {{"7", 7}, {"abc", 5}, {"0", 5}, {"", 5}, {"25", 25}};
    // Each row opens its own viewer, and closing it writes the limit. Text that is no positive
    // number gives 5, a fixed fallback and not the previous limit: "abc" follows 7 and still
    // yields 5.
    for (const auto& c : cases) {
        Viewer viewer(*calls);
        viewer.txtMaxCalls->setText(c.typed);
        viewer.window.close();
        EXPECT_EQ(calls->CallLogLimit(), c.limit) << Std(c.typed);
    }

    // The arrows and the cursor keys step the number, never below 1.
    Viewer viewer(*calls);
    viewer.txtMaxCalls->setText("2");
    QTest::keyClick(viewer.txtMaxCalls, Qt::Key_Down);
    // The first key press goes from 2 to 1, and the second has to stay at 1.
    QTest::keyClick(viewer.txtMaxCalls, Qt::Key_Down);
    EXPECT_EQ(viewer.txtMaxCalls->text(), "1");
    QTest::mouseClick(viewer.window.findChild<QToolButton*>("btnUp"), Qt::LeftButton);
    EXPECT_EQ(viewer.txtMaxCalls->text(), "2");
    // Escape closes it when it is let go.
    QTest::keyPress(&viewer.window, Qt::Key_Escape);
    EXPECT_TRUE(viewer.window.isVisible());
    QTest::keyRelease(&viewer.window, Qt::Key_Escape);
    EXPECT_FALSE(viewer.window.isVisible());
    EXPECT_EQ(calls->CallLogLimit(), 2);
}

TEST_F(CallLayerTest, RelativeLapsedTime) {
    for (const bool holdsKey : {true, false}) {
        ScriptedServer server([holdsKey](const Message& m) -> std::optional<std::string> {
            if (m.name == "QLWU HASKEY") {
                return Says({holdsKey ? "1" : "0"});
            }
            return std::nullopt;
        });
        auto calls = openFor(server);
        Viewer viewer(*calls);
        AlertScript boxes;
        // With the key there is one box, the lapsed time. Without it a remark comes first, so a
        // second answer is queued; the time is shown in both cases and is always the last box.
        boxes.answer(kIdOk);
        if (!holdsKey) {
            boxes.answer(kIdOk);
        }
        viewer.click("btnRLT");
        ASSERT_EQ(boxes.shown().size(), holdsKey ? 1 : 2);
        if (!holdsKey) {
            EXPECT_EQ(boxes.shown()[0].caption, "It's a Miracle!");
            EXPECT_EQ(boxes.shown()[0].text, "How'd you get in here, anyway?!");
        }
        const AlertShown& lapse = boxes.shown().last();
        EXPECT_EQ(lapse.caption, "NOTE: Strictly relative indicator:");
        EXPECT_TRUE(lapse.text.startsWith("Lapsed time (milliseconds) = "));
        EXPECT_TRUE(lapse.text.endsWith("."));
        EXPECT_EQ(lapse.icon, QMessageBox::NoIcon);
        // The key check is the last call the button causes, so nothing else is sent for the
        // measurement after it.
        EXPECT_EQ(server.names().back(), "QLWU HASKEY");
    }
}
