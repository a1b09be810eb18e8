// The program from its entry to the main window and back, against mondrel-sim serving the
// demo site; every message box answered by script.
#include "app/program.h"
#include "app/splash_window.h"
#include "app/timeout_window.h"
#include "broker/qzk_broker.h"
#include "broker/registry_store.h"
#include "broker/signon/help_file.h"
#include "common/alert_box.h"
#include "demo_site.h"
#include "flowsheet/main_window.h"
#include "logged_procedures.h"
#include "qt_printers.h"

#include <QApplication>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

using namespace tolvane;
using tolvane::testing::DemoSite;
using tolvane::testing::SiteDay;

namespace {

// Starts the whole program with different users and patient arguments, then checks what the user
// sees, which remote procedures were called in what order, and who holds the record lock. A
// program built by program() signs on with given codes, and its hooks count endings and collect
// errors in the fixture. The lock is read through a separate sign-on by another user, so it is the
// site's view that counts. One site serves the whole suite, so a lock left by one test would still
// be there in the next; closing the main window releases it.
const QString kNovak = QStringLiteral("NOVAK1234;ANTICOAG#1");
// Codes are the access code and the verify code joined by a semicolon. This second user signs on
// just to look at locks from outside.
const QString kBrandt = QStringLiteral("BRANDT1234;NURSING#1");
const QString kContext = QStringLiteral("TOLV ANTICOAGULATION CONTEXT");

// The site is shared by the suite, but the registry folder, error list and end counter are new for
// each test.
class ProgramTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_site = new DemoSite({}, {}, SiteDay::clock); }
    static void TearDownTestSuite() {
        delete s_site;
        s_site = nullptr;
    }

    void SetUp() override {
        broker::RegistryStore::setFolders(m_registry.filePath("lm"), m_registry.filePath("cu"));
    }
    void TearDown() override { broker::RegistryStore::setFolders({}, {}); }

    // The program aimed at the demo site, signing on with codes instead of the window.
    std::unique_ptr<TolvaneProgram> program(const QString& codes, QStringList arguments = {}) {
        ProgramHooks hooks;
        // The codes are captured by value because the hook lives on in the returned program after
        // this function has ended. The two hooks below capture the fixture, which outlives a
        // program held in a test body.
        hooks.brokerSetup = [codes](broker::TCCOWQZKBroker& b) { b.setSilentCodes(codes); };
        hooks.endProgram = [this] { ++m_programEnds; };
        hooks.reportError = [this](const QString& text) { m_errors << text; };
        return std::make_unique<TolvaneProgram>(
            QStringList{"S=127.0.0.1", "P=" + QString::number(s_site->port())} + arguments,
            std::move(hooks));
    }

    static QStringList calledProcedures(TolvaneProgram& program) {
        return tolvane::testing::LoggedProcedures(program.calls());
    }

    static QString header(TolvaneProgram& program, const char* label) {
        return program.mainWindow()->findChild<QLabel*>(label)->text();
    }

    // The lock piece of a record as another user sees it.
    static QString lockSeenByAnotherUser(const QString& patient) {
        // A broker of its own has its own connection and session, so the answer does not depend on
        // the program under test. It reads the record without calling TOLV1 LOCK and so leaves the
        // lock as it was.
        broker::TCCOWQZKBroker other;
        other.setServer("127.0.0.1");
        other.setListenerPort(s_site->port());
        other.setSilentCodes(kBrandt);
        other.setConnected(true);
        if (!other.OpenContext(kContext)) {
            // Matches no expected lock value, so a failed sign-on shows up as a readable mismatch
            // in the calling test.
            return "(no context)";
        }
        other.setRemoteProcedure("TOLV1 ACDATA");
        other.Param()[0].ParamType = broker::TParamType::literal;
        other.Param()[0].Value = patient;
        other.Execute();
        // Both indexes count from 0: the fourth result line and its nineteenth piece between '^'
        // signs. The piece is "0" when the record is free and "1|" followed by the holder's name
        // when it is locked.
        return other.Results().value(3).section('^', 18, 18);
    }

    static inline DemoSite* s_site = nullptr;
    QTemporaryDir m_registry;
    int m_programEnds = 0;
    QStringList m_errors;
};

} // namespace

TEST_F(ProgramTest, OpensTheUsersPatientLocksTheRecordAndUnlocksItOnClose) {
    // Without a D= argument the patient is the one selected in the user's name at the site.
    auto tolvane = program(kNovak);
    ASSERT_TRUE(tolvane->start()) << m_errors.join('\n').toStdString();
    TfrmTolvane& window = *tolvane->mainWindow();
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(tolvane->splash()->isVisible());
    EXPECT_EQ(window.windowTitle(), "Tolvane");
    EXPECT_EQ(header(*tolvane, "lblPname"), "ANDERSEN,KARL ");
    EXPECT_EQ(header(*tolvane, "lblSSN"), "666-01-2345");
    EXPECT_EQ(window.LoadStage(), 99);
    EXPECT_EQ(broker::CurrentHelpFile(), "Anticoag_help_file.hlp");
    EXPECT_TRUE(tolvane->timeoutTimer().isCreated());
    // The patient data holds seconds and the timer milliseconds, hence the factor of 1000.
    EXPECT_EQ(tolvane->timeoutTimer().interval(), window.Patient().idleTimeoutSeconds * 1000);
    // The complete list is compared, so an added, dropped or reordered call fails. The extra
    // parentheses keep the macro from splitting the list at its commas.
    EXPECT_EQ(calledProcedures(*tolvane),
              (QStringList{"TOLV PATIENT", "TOLV1 PTCHECK", "QLWU HASKEY", "TOLV PROVIDER",
                           "TOLVSET GETCLINS", "TOLVSET GET", "TOLVSET INDICS",
                           "TOLV2 NOMOGRAM", "TOLV HCT", "TOLV INR", "TOLV3 PTADR", "TOLV3 PTFONE",
                           "TOLV1 ACDATA", "TOLV1 LOCK", "TOLV1 FLOWTT", "TOLV1 OUTINR",
                           "TOLV1 PCGOAL", "TOLV2 SHOWRATE"}));
    EXPECT_TRUE(window.findChild<QAction*>("mnuHelpBroker")->isVisible()) << "programmer key";
    EXPECT_EQ(lockSeenByAnotherUser("101"), "1|NOVAK,ALICE");

    window.close();
    EXPECT_EQ(calledProcedures(*tolvane).last(), "TOLV1 UNLOCK");
    EXPECT_EQ(m_programEnds, 1);
    EXPECT_FALSE(tolvane->timeoutTimer().isCreated());
    // A fresh sign-on confirms that the site released the lock, not merely that the unlock call
    // was logged.
    EXPECT_EQ(lockSeenByAnotherUser("101"), "0");
}

TEST_F(ProgramTest, PatientArgumentNamesThePatient) {
    // The argument letter may be small, what follows a second '=' is ignored, and of several D=
    // arguments the last one wins: 110 and then 103 opens 103.
    const struct {
        QStringList arguments;
        QString name;
    } cases[] = {
        {{"d=103"}, "CHAVEZ,ROSA "},
        {{"D=107=3"}, "GARCIA,LUIS "},
        {{"D=110", "SHOWRPCS", "D=103"}, "CHAVEZ,ROSA "},
    };
    for (const auto& c : cases) {
        auto tolvane = program(kNovak, c.arguments);
        ASSERT_TRUE(tolvane->start()) << c.arguments.join(' ').toStdString();
        EXPECT_EQ(header(*tolvane, "lblPname"), c.name);
        // Releases the lock before the next case; 103 is opened by the first case and again by the
        // third.
        tolvane->mainWindow()->close();
        EXPECT_EQ(calledProcedures(*tolvane).last(), "TOLV1 UNLOCK");
    }
}

TEST_F(ProgramTest, PathsThatEndTheProgramBeforeTheWindowShows) {
    const struct {
        const char* what;
        QString codes;
        QStringList arguments;
        QString caption;
        // Left empty where the caption alone is checked.
        QString text;
        // The last logged call shows how far the start got before it gave up.
        QString lastCall;
    } cases[] = {
        {"no patient selected",
         "OKAFOR1234;PROVIDER#1",
         {},
         "No Patient Selected",
         "No patient selected in your name.\r\nPlease sign into Zantrel and then activate this "
         "tool.",
         "TOLV PATIENT"},
        {"no such patient", kNovak, {"D=999"}, "No Patient Selected", "", "TOLV PATIENT"},
        {"locked by another user",
         kNovak,
         {"D=106"},
         "Chart Unavailable",
         "Chart for FISCHER,LENA not accessible; in use by HOLT,SIMON.",
         "TOLV1 ACDATA"},
        {"new patient not added",
         kNovak,
         {"D=105"},
         "New Anticoagulation Patient",
         "Patient is NOT in Anticoagulation database.\r\nAdd patient to file and continue?",
         "TOLV1 PTCHECK"},
    };
    for (const auto& c : cases) {
        auto tolvane = program(c.codes, c.arguments);
        AlertScript boxes;
        // Answering No to the new patient question is what ends that case; the others show a
        // notice that can just be acknowledged.
        boxes.answer(c.caption == "New Anticoagulation Patient" ? kIdNo : kIdOk);
        EXPECT_FALSE(tolvane->start()) << c.what;
        ASSERT_EQ(boxes.shown().size(), 1) << c.what;
        EXPECT_EQ(boxes.shown()[0].caption, c.caption) << c.what;
        if (!c.text.isEmpty()) {
            EXPECT_EQ(boxes.shown()[0].text, c.text) << c.what;
        }
        EXPECT_EQ(calledProcedures(*tolvane).last(), c.lastCall) << c.what;
        EXPECT_FALSE(tolvane->mainWindow()->isVisible()) << c.what;
        EXPECT_FALSE(tolvane->splash()->isVisible()) << c.what;
        EXPECT_FALSE(tolvane->timeoutTimer().isCreated()) << c.what;
    }
    EXPECT_EQ(lockSeenByAnotherUser("106"), "1|HOLT,SIMON") << "another's lock is left alone";
}

TEST_F(ProgramTest, NewPatientOpensWithoutRecordOrLock) {
    auto tolvane = program(kNovak, {"D=105"});
    AlertScript boxes;
    boxes.answer(kIdYes);
    ASSERT_TRUE(tolvane->start());
    EXPECT_EQ(header(*tolvane, "lblPname"), "EVANS,TOM ");
    EXPECT_TRUE(tolvane->mainWindow()->Patient().newPatient);
    EXPECT_FALSE(tolvane->mainWindow()->RecordLocked());
    tolvane->mainWindow()->close();
    // No lock was taken for a patient without a record, so closing must not send an unlock, and
    // neither the record nor its flowsheet is asked for.
    EXPECT_FALSE(calledProcedures(*tolvane).contains("TOLV1 UNLOCK"));
    EXPECT_FALSE(calledProcedures(*tolvane).contains("TOLV1 ACDATA"));
    EXPECT_FALSE(calledProcedures(*tolvane).contains("TOLV1 FLOWTT"));
}

TEST_F(ProgramTest, RefusedContextAndUnreachableServerEndWithTheBrokersError) {
    auto refused = program("PARK123456;NOCONTEXT#1");
    AlertScript boxes;
    boxes.answer(kIdOk);
    EXPECT_FALSE(refused->start());
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].caption, "Error");
    EXPECT_TRUE(boxes.shown()[0].text.contains("does not have access to option"))
        << boxes.shown()[0].text.toStdString();
    // The start ended at the context, before a remote procedure was logged.
    EXPECT_EQ(refused->calls().CallLogCount(), 0);

    // Nobody listening: the link's message, then the broker's, both with caption "Error".
    ProgramHooks hooks;
    hooks.endProgram = [this] { ++m_programEnds; };
    TolvaneProgram unreachable({"S=127.0.0.1", "P=1"}, hooks);
    boxes.answer(kIdOk).answer(kIdOk);
    EXPECT_FALSE(unreachable.start());
    // The script spans both attempts and keeps counting: box 0 is from the refused context, boxes
    // 1 and 2 are from the unreachable server.
    ASSERT_EQ(boxes.shown().size(), 3);
    EXPECT_EQ(boxes.shown()[1].caption, "Error");
    EXPECT_TRUE(boxes.shown()[2].text.contains("WSAECONNREFUSED"))
        << boxes.shown()[2].text.toStdString();
    EXPECT_FALSE(unreachable.mainWindow()->isVisible());
}

TEST_F(ProgramTest, IdleTimeOutAfterTheLoadCountsDownAndClosesUnlessTheUserStays) {
    auto tolvane = program(kNovak, {"D=110"});
    ASSERT_TRUE(tolvane->start());
    TACTimeoutTimer& timer = tolvane->timeoutTimer();
    // Runs `step` on the count-down window once the tick has opened it.
    auto whenCountDownOpens = [](std::function<void(TfrmTimeout&)> step) {
        // Must be queued before handleTimeout(), which opens the modal window; the step then runs
        // from that window's own event loop.
        QTimer::singleShot(0, qApp, [step = std::move(step)] {
            auto* window = qobject_cast<TfrmTimeout*>(QApplication::activeModalWidget());
            ASSERT_NE(window, nullptr) << "the count-down window is not open";
            step(*window);
        });
    };

    whenCountDownOpens([](TfrmTimeout& window) { window.cmdContinueClick(); });
    timer.handleTimeout();
    EXPECT_TRUE(tolvane->mainWindow()->isVisible());
    EXPECT_TRUE(timer.idleTimer()->isActive()) << "a full new period";
    EXPECT_EQ(lockSeenByAnotherUser("110"), "1|NOVAK,ALICE");

    whenCountDownOpens([](TfrmTimeout& window) {
        // Ticks the count-down by hand until it closes its window, so the test does not wait in
        // real time.
        while (window.isVisible()) {
            window.timCountDownTimer();
        }
    });
    timer.handleTimeout();
    EXPECT_TRUE(timer.TimedOut());
    EXPECT_FALSE(tolvane->mainWindow()->isVisible());
    // A time-out closes the program by the same path as the user does: the unlock is the last call
    // and the end is counted once.
    EXPECT_EQ(calledProcedures(*tolvane).last(), "TOLV1 UNLOCK");
    EXPECT_EQ(m_programEnds, 1);
    EXPECT_EQ(lockSeenByAnotherUser("110"), "0");
}
