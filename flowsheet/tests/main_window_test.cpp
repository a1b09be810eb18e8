// The main window's load, activation and close against a scripted site, for the answers and
// moments the real server cannot produce on demand.
#include "broker/qzk_broker.h"
#include "broker/registry_store.h"
#include "common/alert_box.h"
#include "common/call_layer.h"
#include "common/lookup_controls.h"
#include "fake_site.h"
#include "flowsheet/main_window.h"
#include "logged_procedures.h"
#include "qt_printers.h"

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <algorithm>
#include <atomic>
#include <map>

using namespace tolvane;
using namespace tolvane::broker::testing;

namespace {

// Loads and closes the main window against a local FakeServer that answers from a map, and checks
// the order of the calls, the boxes, the lock and what the window asks of its services. A test
// usually takes the good answers of PatientInFile(), changes one, calls start() to build server,
// call layer and window, and then FormCreate() to run the load. The services only count or store
// what they are given, so time passes and the time-out fires when a test says so. The date is
// fixed here because reminders and recent results depend on it.
const QDate kToday(2025, 3, 14);

// Record header pieces 2..21 with piece 18 (reminder date) and 19 (lock) given.
std::string HeaderLineOf(const std::string& reminderDate, const std::string& lock) {
    // The leading caret leaves piece 1 empty. Counting on, "2.0-3.0" is piece 2, the lone "1" is
    // piece 12 and the "0" after it piece 14, so the date given lands in piece 18 and the lock in
    // 19. A caret more or less here would move both.
    return "^2.0-3.0^ATRIAL FIBRILLATION=427.31^^01/02/2020^Indefinite^365^Y^01/02/2020^0^2^1^"
           "^0^^^^" +
           reminderDate + "^" + lock + "^^";
}

// The scripted site's answers for the load, by procedure; anything else is the site's echo.
using Answers = std::map<std::string, std::vector<std::string>>;

// A load that succeeds from end to end: the patient is known, nobody holds the record and the lock
// is granted. The INR is dated the same day as the only flowsheet entry, so no newer result is
// waiting. Each string of a vector is one line of the reply.
Answers PatientInFile() {
    return {
        {"TOLV PATIENT", {"101^ANDERSEN,KARL^M^01/01/1950^75^123456789^03/14/25^1;MAIN^600^1;x"}},
        {"TOLV1 PTCHECK", {"0"}},
        {"QLWU HASKEY", {"0"}},
        {"TOLV PROVIDER", {"42^Jane Pool^POOL,JANE"}},
        {"TOLVSET GETCLINS", {"1", "MAIN^1;MAIN"}},
        {"TOLVSET GET", {"MAIN^^^1^2^3^^^^^^1^1", "^^^^^5^0", "1|2|3^1|2"}},
        {"TOLVSET INDICS", {"ATRIAL FIBRILLATION^427.31"}},
        {"TOLV HCT", {"40^01/02/2025^HEMATOCRIT"}},
        {"TOLV INR", {"2.5^^03/01/2025^20148"}},
        {"TOLV3 PTADR", {"1 Main St^^^Nerith^OR^97301^0^"}},
        {"TOLV3 PTFONE", {"555-0100^"}},
        {"TOLV1 ACDATA", {"^", "^", "^", HeaderLineOf("", "0"), "^", "0"}},
        {"TOLV1 LOCK", {"1"}},
        {"TOLV1 FLOWTT", {"0,0|03/01/2025^1^2.4^NerithMC^5^35^5|5|5|5|5|5|5^Phone^^POOL,JANE"}},
        {"TOLV1 OUTINR", {"0"}},
        {"TOLV1 PCGOAL", {"80^10"}},
        {"TOLV2 SHOWRATE", {"90^10"}},
        {"TOLV1 UNLOCK", {"1"}},
    };
}

class StartUpTest : public ::testing::Test {
protected:
    // The settings are redirected into a temporary folder, so a test does not depend on those of
    // the machine or change them.
    void SetUp() override {
        ASSERT_TRUE(m_registry.isValid());
        broker::RegistryStore::setFolders(m_registry.filePath("lm"), m_registry.filePath("cu"));
    }
    // The order matters: the window uses the call layer, and the layer talks to the server.
    // Resetting here also comes before the members declared after m_window are destroyed, to which
    // its services still write, such as m_errors.
    void TearDown() override {
        m_window.reset();
        m_calls.reset();
        m_server.reset();
        // The folders are static and outlive the fixture; left alone they would point into a
        // folder that is about to be deleted.
        broker::RegistryStore::setFolders(QString(), QString());
    }

    // The site answering from `answers` (a missing one hangs up), and the window over it.
    void start(Answers answers, QStringList arguments = {}) {
        // The window of an earlier start goes first: it holds on to its call layer.
        m_window.reset();
        m_calls.reset();
        // The answers are moved into the handler, so changing the test's map after start() has no
        // effect. m_rawReplies is read through the fixture at each call instead.
        m_server = std::make_unique<FakeServer>(
            Site([this, answers = std::move(answers)](const Message& m) -> std::optional<std::string> {
                // Noted before the reply is chosen, so the flag is up by the time the window
                // learns whether it has the lock.
                if (m.name == "TOLV1 LOCK") {
                    m_lockSeen = true;
                }
                if (const auto raw = m_rawReplies.find(m.name); raw != m_rawReplies.end()) {
                    // Sent exactly as given, whereas an ordinary answer is first built from its
                    // lines and framed.
                    return raw->second;
                }
                const auto found = answers.find(m.name);
                if (found == answers.end()) {
                    return std::nullopt;
                }
                return Frame(Lines(found->second));
            }));
        m_calls = std::make_unique<CallLayer>(
            QStringList{"S=127.0.0.1", "P=" + QString::number(m_server->port())} + arguments);
        m_calls->setBrokerSetup(
            [](broker::TCCOWQZKBroker& broker) { broker.setSilentCodes("ACC;VER"); });
        MainWindowServices services;
        // Nothing runs on a clock here. The two callbacks are kept, and a test calls them at the
        // moment it wants to try.
        services.startTimeout = [this](std::function<void()> action,
                                       std::function<bool()> condition) {
            m_timeoutAction = std::move(action);
            m_timeoutCondition = std::move(condition);
        };
        services.setTimeoutInterval = [this](qint64 ms) { m_intervals.push_back(ms); };
        services.stopTimeout = [this] { ++m_timerStops; };
        services.closeSplash = [this] { ++m_splashCloses; };
        services.endProgram = [this] { ++m_programEnds; };
        services.reportError = [this](const QString& text) { m_errors << text; };
        // The function is copied into the services, so a test that wants another date must set
        // m_today before start().
        services.today = m_today ? m_today : [] { return kToday; };
        m_lockSeen = false;
        // Only the lock flag and the intervals begin anew with each start. The counters and
        // m_errors run on, so a test with several starts has to clear them or expect the total.
        m_intervals.clear();
        m_window = std::make_unique<TfrmTolvane>(*m_calls, std::move(services));
    }

    // The procedures the window called, in order (the session's own calls are not logged).
    QStringList calledProcedures() const { return tolvane::testing::LoggedProcedures(*m_calls); }

    QTemporaryDir m_registry;
    std::unique_ptr<FakeServer> m_server;
    std::unique_ptr<CallLayer> m_calls;
    std::unique_ptr<TfrmTolvane> m_window;
    // What the window would do when the idle time is over; an error thrown in it reaches the
    // caller.
    std::function<void()> m_timeoutAction;
    std::function<bool()> m_timeoutCondition;
    // In milliseconds, in the order the window set them.
    std::vector<qint64> m_intervals;
    int m_timerStops = 0;
    int m_splashCloses = 0;
    int m_programEnds = 0;
    QStringList m_errors;
    std::function<QDate()> m_today; // unset: kToday
    // Whole reply frames by procedure, ahead of the answers (a refusal in the security segment).
    std::map<std::string, std::string> m_rawReplies;
    // Atomic, so that the server's handler may set it from a thread other than the one that reads
    // it.
    std::atomic<bool> m_lockSeen{false}; // the site was asked for the lock
};

// The load up to the user, the record load's reads before the record, and the figures after it.
const QStringList kFirstHalf{"TOLV PATIENT", "TOLV1 PTCHECK", "QLWU HASKEY", "TOLV PROVIDER"};
// The clinic's protocol table is read with its configuration.
const QStringList kBeforeRecord{"TOLVSET GETCLINS", "TOLVSET GET", "TOLVSET INDICS",
                                "TOLV2 NOMOGRAM",   "TOLV HCT",    "TOLV INR",
                                "TOLV3 PTADR",      "TOLV3 PTFONE"};
// For a new patient these follow kBeforeRecord directly, because there is no record to read or
// lock.
const QStringList kFigures{"TOLV1 OUTINR", "TOLV1 PCGOAL", "TOLV2 SHOWRATE"};
// Must stay below the lists it is joined from, as they are initialized in the order they are
// written. The lock comes after the read of the record and before the flowsheet: 4 and 8 calls,
// then TOLV1 ACDATA, which puts it at index 13.
const QStringList kFullLoad = kFirstHalf + kBeforeRecord +
                              QStringList{"TOLV1 ACDATA", "TOLV1 LOCK", "TOLV1 FLOWTT"} + kFigures;

} // namespace

TEST_F(StartUpTest, LoadsThePatientLocksTheRecordAndWaitsToBeShown) {
    start(PatientInFile());
    ASSERT_TRUE(m_window->FormCreate());
    EXPECT_EQ(calledProcedures(), kFullLoad);
    // Stage 99 is the finished load. From here on a time-out no longer closes without asking, as
    // the false condition in the next line shows.
    EXPECT_EQ(m_window->LoadStage(), 99);
    EXPECT_FALSE(m_window->TimeoutCondition());
    EXPECT_TRUE(m_window->RecordLocked());
    // Loading and showing are separate steps: FormCreate() leaves the window hidden for the caller
    // to show.
    EXPECT_FALSE(m_window->isVisible());
    EXPECT_TRUE(m_window->StaysOnTop());
    EXPECT_EQ(m_window->findChild<QLabel*>("lblPname")->text(), "ANDERSEN,KARL ");
    EXPECT_EQ(m_window->findChild<QLabel*>("lblSSN")->text(), "123-45-6789");
    EXPECT_EQ(m_window->Patient().userName, "POOL,JANE");
    // The ninth piece of the patient line is the idle time in seconds, so 600 becomes 600000.
    EXPECT_EQ(m_intervals, std::vector<qint64>{600000});
    EXPECT_EQ(m_calls->CallLogLimit(), 50);
    EXPECT_EQ(m_window->findChild<QTabWidget*>("pcMain")->currentWidget()->objectName(), "tsDem");
    QStringList lock;
    m_calls->LoadCallLogEntry(lock, int(kFullLoad.indexOf("TOLV1 LOCK")));
    // The lock is asked for with the patient's number and the user's, 101 and 42.
    EXPECT_EQ(lock.at(3), "literal\t101^42");
}

// A hospital server without the protocol table refuses its name as it refuses any unknown name:
// the load goes on as before, without an error, a box or the panel, and a clinic chosen later
// does not ask again. The same load with a table shows the panel.
TEST_F(StartUpTest, AServerWithoutTheProtocolTableShowsNoSuggestionAndNoError) {
    // Counted at the server, because a refused call never reaches the window's call log.
    const auto asked = [this] {
        const std::vector<std::string> names = m_server->names();
        return std::count(names.begin(), names.end(), "TOLV2 NOMOGRAM");
    };
    for (const bool offered : {false, true}) {
        SCOPED_TRACE(offered);
        Answers answers = PatientInFile();
        // Drawn after the last entry: a table would suggest for it.
        answers["TOLV INR"] = {"3.6^^03/14/2025^20161"};
        m_rawReplies.clear();
        if (offered) {
            answers["TOLV2 NOMOGRAM"] = {"^L^5^10^0^0^Raise.", "L^H^0^0^0^0^Keep.",
                                         "H^^-10^-5^0^0^Lower."};
        } else {
            m_rawReplies["TOLV2 NOMOGRAM"] =
                Frame("", "Remote procedure 'TOLV2 NOMOGRAM' doesn't exist on the server.");
        }
        m_errors.clear();
        // No answer is prepared, since no box is expected; the checks below look at what was
        // shown.
        AlertScript none;
        start(answers);
        ASSERT_TRUE(m_window->FormCreate());
        EXPECT_TRUE(none.shown().isEmpty());
        EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join('\n').toStdString();
        EXPECT_EQ(m_window->LoadStage(), 99);
        QStringList logged = kFullLoad;
        if (!offered) {
            // The order of all other calls stays the same, so only this one name is taken out of
            // the expected list.
            logged.removeOne("TOLV2 NOMOGRAM"); // refused before it had an answer to log
        }
        EXPECT_EQ(calledProcedures(), logged);
        auto* panel = m_window->findChild<QWidget*>("gbxProtocolSuggestion");
        // The window has not been shown, so isVisible() would be false in both rounds. isHidden()
        // tells whether the panel itself was switched off.
        EXPECT_EQ(panel->isHidden(), !offered);
        EXPECT_EQ(asked(), 1);

        auto* clinics = m_window->findChild<LookupComboBox*>("cbxSite");
        // Emitted by hand to stand for the user's choice, which setting the index from code would
        // not signal.
        Q_EMIT clinics->activated(0);
        // With a table the load and the new choice ask once each, which makes 2. After a refusal
        // the count stays at the 1 of the load.
        EXPECT_EQ(asked(), offered ? 2 : 1);
        EXPECT_EQ(panel->isHidden(), !offered);
        EXPECT_TRUE(none.shown().isEmpty());
        EXPECT_TRUE(m_errors.isEmpty());
    }
}

TEST_F(StartUpTest, AnswersThatEndOrShapeTheLoad) {
    // Each row replaces one answer of the good load. The last call tells where the load stopped:
    // TOLV2 SHOWRATE ends a full load, and an earlier name means nothing was asked after it. In
    // the header a lock of "0" or an empty one is free, while "1|" and a name is taken.
    const struct {
        const char* what;
        std::string procedure;
        std::vector<std::string> answer;
        QString caption; // the box shown, if any
        bool goesOn;
        QString lastCall;
    } cases[] = {
        {"no answer lines", "TOLV PATIENT", {}, "No Patient Selected", false, "TOLV PATIENT"},
        {"an empty line", "TOLV PATIENT", {""}, "No Patient Selected", false, "TOLV PATIENT"},
        {"patient 0", "TOLV PATIENT", {"0^"}, "No Patient Selected", false, "TOLV PATIENT"},
        {"parameters missing",
         "TOLV1 PTCHECK",
         {"99"},
         "Configuration Required",
         false,
         "TOLV1 PTCHECK"},
        {"check answers nothing", "TOLV1 PTCHECK", {}, "", true, "TOLV2 SHOWRATE"},
        {"check answers a word", "TOLV1 PTCHECK", {"YES"}, "", true, "TOLV2 SHOWRATE"},
        {"lock of 0",
         "TOLV1 ACDATA",
         {"^", "^", "^", HeaderLineOf("", "0")},
         "",
         true,
         "TOLV2 SHOWRATE"},
        {"empty lock",
         "TOLV1 ACDATA",
         {"^", "^", "^", HeaderLineOf("", "")},
         "",
         true,
         "TOLV2 SHOWRATE"},
        {"locked",
         "TOLV1 ACDATA",
         {"^", "^", "^", HeaderLineOf("", "1|O'HARA, PAT (x)")},
         "Chart Unavailable",
         false,
         "TOLV1 ACDATA"},
        // Another user took the lock after the record was read: only "1" makes it ours.
        {"lock lost", "TOLV1 LOCK", {"0^HOLT,SIMON"}, "Chart Unavailable", false, "TOLV1 LOCK"},
        {"lock refused unnamed", "TOLV1 LOCK", {"0"}, "Chart Unavailable", false, "TOLV1 LOCK"},
        {"lock answers nothing", "TOLV1 LOCK", {}, "Chart Unavailable", false, "TOLV1 LOCK"},
    };
    for (const auto& c : cases) {
        Answers answers = PatientInFile();
        answers[c.procedure] = c.answer;
        start(answers);
        AlertScript boxes;
        // An answer is prepared only for the rows that expect a box.
        if (!c.caption.isEmpty()) {
            boxes.answer(kIdOk);
        }
        EXPECT_EQ(m_window->FormCreate(), c.goesOn) << c.what;
        EXPECT_EQ(m_window->ProgramEnded(), !c.goesOn) << c.what;
        EXPECT_EQ(calledProcedures().last(), c.lastCall) << c.what;
        ASSERT_EQ(boxes.shown().size(), c.caption.isEmpty() ? 0 : 1) << c.what;
        if (!c.caption.isEmpty()) {
            EXPECT_EQ(boxes.shown()[0].caption, c.caption) << c.what;
            EXPECT_EQ(boxes.shown()[0].icon, QMessageBox::Critical) << c.what;
        }
        // The window believes it holds the lock in exactly the rows where the load went on, even
        // where the refusal came from the lock call itself.
        EXPECT_EQ(m_window->RecordLocked(), c.goesOn) << c.what;
        if (!c.goesOn) {
            m_window->close();
            // The record may be in use by someone else, and an unlock sent from here would take
            // that user's lock away.
            EXPECT_FALSE(calledProcedures().contains("TOLV1 UNLOCK")) << c.what;
        }
    }
}

TEST_F(StartUpTest, FailureTextsAreExact) {
    Answers answers = PatientInFile();
    answers["TOLV PATIENT"] = {"0"};
    start(answers);
    // One script serves all four loads and keeps its list, so the boxes are found at 0 to 3 and
    // every load adds an answer of its own.
    AlertScript boxes;
    boxes.answer(kIdOk);
    m_window->FormCreate();
    EXPECT_EQ(boxes.shown().at(0).text, "No patient selected in your name.\r\nPlease sign into "
                                        "Zantrel and then activate this tool.");

    answers = PatientInFile();
    answers["TOLV1 PTCHECK"] = {"99"};
    start(answers);
    boxes.answer(kIdOk);
    m_window->FormCreate();
    EXPECT_EQ(boxes.shown().at(1).text,
              "Tolvane parameters must be set\r\nbefore patient data can be added");

    answers = PatientInFile();
    // Here the holder's name follows the bar in the header's lock piece and is shown unchanged,
    // with its apostrophe and parentheses.
    answers["TOLV1 ACDATA"] = {"^", "^", "^", HeaderLineOf("", "1|O'HARA, PAT (x)")};
    start(answers);
    boxes.answer(kIdOk);
    m_window->FormCreate();
    EXPECT_EQ(boxes.shown().at(2).text,
              "Chart for ANDERSEN,KARL not accessible; in use by O'HARA, PAT (x).");

    answers = PatientInFile();
    // The record read as free and the lock was then refused. The name now comes from the second
    // piece of the lock's reply, and the wording is the same.
    answers["TOLV1 LOCK"] = {"0^HOLT,SIMON"};
    start(answers);
    boxes.answer(kIdOk);
    m_window->FormCreate();
    EXPECT_EQ(boxes.shown().at(3).text,
              "Chart for ANDERSEN,KARL not accessible; in use by HOLT,SIMON.");
}

TEST_F(StartUpTest, LoadThatFailsAfterTheLockReleasesIt) {
    // Any failure after the lock, here one of the load's own while the link is still up.
    m_today = [this]() -> QDate {
        // Throws at the first look at the date after the site was asked for the lock. Earlier
        // reads still get kToday, so the load is sure to come that far.
        if (m_lockSeen) {
            throw std::runtime_error("the history cannot be read");
        }
        return kToday;
    };
    start(PatientInFile());
    // The error is passed on to the caller and not swallowed by the clean-up.
    EXPECT_THROW(m_window->FormCreate(), std::runtime_error);
    // Wherever after the lock the load failed, its last call gives the record free.
    const QStringList called = calledProcedures();
    // Without this the test would also pass if the load had failed too early to have anything to
    // release.
    ASSERT_TRUE(called.contains("TOLV1 LOCK"));
    EXPECT_EQ(called.last(), "TOLV1 UNLOCK");
    EXPECT_EQ(called.count("TOLV1 UNLOCK"), 1);
    EXPECT_FALSE(m_window->RecordLocked());
    // Nothing is left to unlock when the window closes after all.
    m_window->close();
    EXPECT_EQ(calledProcedures().count("TOLV1 UNLOCK"), 1);
}

TEST_F(StartUpTest, IdleTimeOutThatIsNoNumberIs300Seconds) {
    // A word, nothing at all and a negative number: each falls back to 300 seconds, that is 300000
    // ms.
    for (const std::string idle : {"abc", "", "-5"}) {
        Answers answers = PatientInFile();
        answers["TOLV PATIENT"] = {"101^ANDERSEN,KARL^M^^^123456789^03/14/25^1;MAIN^" + idle};
        start(answers);
        ASSERT_TRUE(m_window->FormCreate());
        EXPECT_EQ(m_intervals, std::vector<qint64>{300000}) << idle;
    }
}

TEST_F(StartUpTest, ManyRecentOutsideInrsStillLoadWithTheNewestSent) {
    // An outside INR every other day for half a year is more than one parameter can carry.
    Answers answers = PatientInFile();
    std::vector<std::string> history;
    for (int i = 0; i < 90; ++i) {
        // Day 0 of the loop is 178 days back and the last, i = 89, is kToday itself. That entry's
        // INR is "2." and 89 % 10, so 2.9, the value looked for at the end of the parameter.
        const QDate day = kToday.addDays(-178 + 2 * i);
        history.push_back("0,0|" + day.toString("MM/dd/yyyy").toStdString() + "^" +
                          std::to_string(i + 1) + "^2." + std::to_string(i % 10) +
                          "^Quest|555-0101|555-0102^5^35^5|5|5|5|5|5|5^Phone^^POOL,JANE");
    }
    answers["TOLV1 FLOWTT"] = history;
    start(answers);
    ASSERT_TRUE(m_window->FormCreate()) << m_errors.join('\n').toStdString();
    const int at = int(calledProcedures().indexOf("TOLV1 OUTINR"));
    ASSERT_GE(at, 0);
    QStringList entry;
    m_calls->LoadCallLogEntry(entry, at);
    // The log puts the kind of the parameter and a tab before its value; only the value counts
    // toward the length.
    const QString sent = entry.at(3).section('\t', 1);
    EXPECT_LE(sent.size(), 999);
    // The newest entries go, the oldest give way.
    EXPECT_TRUE(sent.endsWith("^2.9^" + kToday.addDays(0).toString("MM/dd/yyyy")))
        << sent.right(40).toStdString();
    EXPECT_TRUE(sent.startsWith("^^")) << sent.left(40).toStdString();
}

TEST_F(StartUpTest, ProgrammerKeyShowsTheLastBrokerCall) {
    for (const bool programmer : {true, false}) {
        Answers answers = PatientInFile();
        // The answer to the key check alone decides whether the menu item is both visible and
        // enabled.
        answers["QLWU HASKEY"] = {programmer ? "1" : "0"};
        start(answers);
        ASSERT_TRUE(m_window->FormCreate());
        const QAction* item = m_window->findChild<QAction*>("mnuHelpBroker");
        EXPECT_EQ(item->isVisible(), programmer);
        EXPECT_EQ(item->isEnabled(), programmer);
    }
}

TEST_F(StartUpTest, TimeOutWhileTheNewPatientQuestionWaitsClosesWithoutCountDown) {
    Answers answers = PatientInFile();
    // An answer of 1 means the patient is not in the database yet, which brings up the question
    // the load then waits in.
    answers["TOLV1 PTCHECK"] = {"1"};
    start(answers);
    std::optional<bool> closeWithoutAsking;
    std::optional<int> stage;
    AlertScript boxes;
    boxes.answer(kIdYes);
    // The first event loop of the load is the question's own: the time-out fires inside it.
    QTimer::singleShot(0, qApp, [&] {
        stage = m_window->LoadStage();
        // At stage 40 the condition is true, so the program may be closed without asking, in
        // contrast to the finished load.
        closeWithoutAsking = m_timeoutCondition();
        m_timeoutAction();
    });
    // The load has to give up although the question gets a Yes: by the time it returns, the
    // program has already been ended.
    EXPECT_FALSE(m_window->FormCreate());
    EXPECT_EQ(stage, 40);
    EXPECT_EQ(closeWithoutAsking, true);
    EXPECT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].caption, "New Anticoagulation Patient");
    EXPECT_EQ(m_programEnds, 1);
    EXPECT_EQ(calledProcedures().last(), "TOLV1 PTCHECK") << "no call after the time-out";
    EXPECT_FALSE(m_window->isVisible());
}

TEST_F(StartUpTest, NewPatientIsNeitherReadNorLockedNorUnlocked) {
    Answers answers = PatientInFile();
    answers["TOLV1 PTCHECK"] = {"1"};
    for (const int answer : {kIdNo, kIdYes}) {
        start(answers);
        AlertScript boxes;
        boxes.answer(answer);
        EXPECT_EQ(m_window->FormCreate(), answer == kIdYes);
        EXPECT_EQ(boxes.shown().at(0).text,
                  "Patient is NOT in Anticoagulation database.\r\nAdd patient to file and "
                  "continue?");
        EXPECT_EQ(boxes.shown().at(0).buttons, (QList<int>{kIdYes, kIdNo}));
        EXPECT_EQ(boxes.shown().at(0).icon, QMessageBox::Question);
        if (answer == kIdNo) {
            EXPECT_EQ(calledProcedures().last(), "TOLV1 PTCHECK");
            // After a No the load stops at the check, and there is nothing more to look at in this
            // round.
            continue;
        }
        EXPECT_TRUE(m_window->Patient().newPatient);
        // The reads before the record and the figures are there, but the record, its lock and its
        // flowsheet are not asked for.
        EXPECT_EQ(calledProcedures(), kFirstHalf + kBeforeRecord + kFigures);
        m_window->close();
        // No lock was taken for the new patient, so closing has none to give back.
        EXPECT_FALSE(calledProcedures().contains("TOLV1 UNLOCK"));
        // start() does not reset this counter, so 1 is the total of both rounds.
        EXPECT_EQ(m_programEnds, 1);
    }
}

TEST_F(StartUpTest, ClosingUnlocksTheRecordOnce) {
    start(PatientInFile());
    ASSERT_TRUE(m_window->FormCreate());
    m_window->show();
    // Goes through the menu's Exit command, so the command and the close behind it are tried
    // together.
    m_window->findChild<QAction*>("mnuExit")->trigger();
    EXPECT_FALSE(m_window->isVisible());
    EXPECT_EQ(calledProcedures().last(), "TOLV1 UNLOCK");
    EXPECT_EQ(calledProcedures().count("TOLV1 UNLOCK"), 1);
    QStringList unlock;
    m_calls->LoadCallLogEntry(unlock, m_calls->CallLogCount() - 1);
    // Unlike the lock, the unlock carries the patient's number alone.
    EXPECT_EQ(unlock.at(3), "literal\t101");
    EXPECT_FALSE(m_window->RecordLocked());
    EXPECT_EQ(m_programEnds, 1);
    EXPECT_EQ(m_timerStops, 1);
}

TEST_F(StartUpTest, UnlockThatFailsOnCloseIsReportedAndTheWindowStillCloses) {
    start(PatientInFile());
    ASSERT_TRUE(m_window->FormCreate());
    m_window->show();
    // The unlock can no longer be sent, though the window still counts the record as locked.
    m_server.reset(); // the server goes away while the window is open
    m_window->close();
    EXPECT_FALSE(m_window->isVisible());
    // On an ordinary close the failure goes to reportError once and does not stop the window from
    // closing.
    ASSERT_EQ(m_errors.size(), 1);
    EXPECT_TRUE(m_errors[0].contains("Error encountered.")) << m_errors[0].toStdString();
    EXPECT_EQ(m_programEnds, 1);
}

TEST_F(StartUpTest, UnlockThatFailsAfterTheTimeOutReachesTheTimer) {
    start(PatientInFile());
    ASSERT_TRUE(m_window->FormCreate());
    m_window->show();
    m_server.reset();
    // The timer ends the program at once on this error.
    EXPECT_THROW(m_timeoutAction(), std::exception);
}

TEST_F(StartUpTest, ActivationEndsTheStayOnTopClosesTheSplashAndShowsADueReminderOnce) {
    Answers answers = PatientInFile();
    // The reminder date equals kToday and is therefore due. Its text comes in the line after the
    // header, behind a caret.
    answers["TOLV1 ACDATA"] = {
        "^", "^", "^", HeaderLineOf("03/14/2025", "0"), "^Check the INR after the dental visit.",
        "0"};
    start(answers);
    ASSERT_TRUE(m_window->FormCreate());
    EXPECT_TRUE(m_window->StaysOnTop());

    // Set up before the window is shown, because the box opens during the activation.
    AlertScript boxes;
    boxes.answer(kIdOk);
    m_window->show();
    m_window->activateWindow();
    // The reminder box takes the activation over as soon as it opens.
    ASSERT_TRUE(QTest::qWaitFor([&] { return boxes.shown().size() == 1; }));
    EXPECT_EQ(boxes.shown()[0].caption, "Reminder");
    EXPECT_EQ(boxes.shown()[0].icon, QMessageBox::Information);
    EXPECT_EQ(boxes.shown()[0].text, "Anticoagulation Reminder message for ANDERSEN,KARL: \r\n "
                                     "Check the INR after the dental visit.");
    EXPECT_FALSE(m_window->StaysOnTop());
    EXPECT_TRUE(m_window->isVisible());
    // At least once and not exactly once, as the window can be activated again when the box
    // closes.
    EXPECT_GE(m_splashCloses, 1);
    auto* pcInfo = m_window->findChild<QTabWidget*>("pcInfo");
    EXPECT_EQ(pcInfo->currentWidget()->objectName(), "tsNewFSEntry");

    // Another activation repeats the page choice but not the reminder.
    pcInfo->setCurrentIndex(0);
    m_window->FormActivate();
    EXPECT_EQ(pcInfo->currentWidget()->objectName(), "tsNewFSEntry");
    EXPECT_EQ(boxes.shown().size(), 1);
}

TEST_F(StartUpTest, WindowCarriesTheSixTabsAndTheMenu) {
    // FormCreate() is not called: the tabs and the menu have to be there from the constructor on.
    start(PatientInFile());
    EXPECT_EQ(m_window->windowTitle(), "Tolvane");
    auto* pcMain = m_window->findChild<QTabWidget*>("pcMain");
    ASSERT_NE(pcMain, nullptr);
    const QStringList names{"tsDem", "tsUp", "tsFlow", "tsInfo", "tsExit", "tsSTAT"};
    const QStringList captions{"Demographics",      "Pt Preferences", "Flowsheet",
                               "Enter Information", "Exit",           "Utilities"};
    ASSERT_EQ(pcMain->count(), 6);
    for (int i = 0; i < 6; ++i) {
        // Names and captions are compared by index, so the order of the tabs is checked as well.
        EXPECT_EQ(pcMain->widget(i)->objectName(), names[i]);
        EXPECT_EQ(pcMain->tabText(i), captions[i]);
    }
    auto* pcInfo = m_window->findChild<QTabWidget*>("pcInfo");
    // The page stays part of the tab widget and can be found by name, but the user gets no tab for
    // it.
    EXPECT_FALSE(pcInfo->isTabVisible(pcInfo->indexOf(m_window->findChild<QWidget*>("tsHidden"))));

    // Both menus in one list: the first item is the File menu's and the rest are Help's. The empty
    // text is the separator.
    const QStringList items{"E&xit", "&Contents", "", "&Last Broker Call", "&About Tolvane"};
    QStringList shown;
    for (const char* menu : {"mnuFile", "mnuHelp"}) {
        for (const QAction* action : m_window->findChild<QMenu*>(menu)->actions()) {
            shown << action->text();
        }
    }
    EXPECT_EQ(shown, items);
    EXPECT_NE(m_window->findChild<QAction*>("N1"), nullptr);
}
