// The inactivity time-out: the input watch on real widgets, the tick's decisions and the
// count-down window, with the timers fired by the test instead of waited for.
#include "app/timeout_timer.h"
#include "app/timeout_window.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <functional>
#include <gtest/gtest.h>
#include <stdexcept>

namespace tolvane {
namespace {

// Runs `step` on the count-down window once it is open (inside its modal loop).
void whenCountDownOpens(std::function<void(TfrmTimeout&)> step) {
    // Queued before the caller enters handleTimeout, the step runs as soon as the count-down
    // window's modal loop starts. It is moved into the lambda because this function has returned
    // by then, and variables the step refers to must last until the loop ends.
    QTimer::singleShot(0, qApp, [step = std::move(step)] {
        auto* window = qobject_cast<TfrmTimeout*>(QApplication::activeModalWidget());
        ASSERT_NE(window, nullptr) << "the count-down window is not open";
        step(*window);
    });
}

// Fires the count-down's ticks by hand until the window closes. The limit of kStartCount ticks
// ends the loop even if the window stays open.
void runOut(TfrmTimeout& window) {
    for (int i = 0; i < TfrmTimeout::kStartCount && window.isVisible(); ++i) {
        window.timCountDownTimer();
    }
}

// Gives each test a real window with an edit field, a timer of its own and two counters: m_actions
// for the closing action, m_emergencyExits for the exit taken when that action fails. Replacing
// the emergency exit matters, since the test program has to survive it.
class InactivityTimer : public ::testing::Test {
protected:
    void SetUp() override {
        auto* layout = new QVBoxLayout(&m_window);
        m_edit = new QLineEdit(&m_window);
        layout->addWidget(m_edit);
        m_window.resize(300, 120);
        m_window.show();
        // A fatal failure here makes the test framework skip the test body, so no test sends input
        // to a window that never appeared.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_window));
        m_timer.setEmergencyExit([this] { ++m_emergencyExits; });
    }

    // closeWithoutAsking is the answer of the condition: true runs the action straight away on a
    // time-out, false opens the count-down window first.
    void start(bool closeWithoutAsking) {
        m_timer.StartTimeoutTimer([this] { ++m_actions; },
                                  [closeWithoutAsking] { return closeWithoutAsking; });
    }

    QWidget m_window;
    QLineEdit* m_edit = nullptr;
    // Declared after the window and therefore destroyed before it.
    TACTimeoutTimer m_timer;
    int m_actions = 0;
    int m_emergencyExits = 0;
};

// Sends one kind of input at a time to real widgets and looks at whether the idle timer runs
// afterwards. Input that is not meant to count, such as moving the mouse, must leave it stopped.
TEST_F(InactivityTimer, KeyReleasesButtonsAndWheelRestartItMovesDoNot) {
    const struct {
        const char* what;
        std::function<void(QWidget&, QLineEdit&)> input;
        bool restarts;
    } cases[] = {
        {"key release", [](QWidget&, QLineEdit& e) { QTest::keyRelease(&e, Qt::Key_A); }, true},
        {"key press alone", [](QWidget&, QLineEdit& e) { QTest::keyPress(&e, Qt::Key_A); }, false},
        {"left press", [](QWidget& w, QLineEdit&) { QTest::mousePress(&w, Qt::LeftButton); }, true},
        {"right release", [](QWidget& w, QLineEdit&) { QTest::mouseRelease(&w, Qt::RightButton); },
         true},
        {"middle double click",
         [](QWidget& w, QLineEdit&) { QTest::mouseDClick(&w, Qt::MiddleButton); }, true},
        {"wheel",
         [](QWidget& w, QLineEdit&) {
             QWheelEvent wheel(QPointF(10, 10), w.mapToGlobal(QPointF(10, 10)), QPoint(),
                               QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                               false);
             QApplication::sendEvent(&w, &wheel);
         },
         true},
        {"mouse move", [](QWidget& w, QLineEdit&) { QTest::mouseMove(&w, QPoint(40, 30)); }, false},
        {"back button", [](QWidget& w, QLineEdit&) { QTest::mousePress(&w, Qt::BackButton); },
         false},
    };
    start(false);
    for (const auto& c : cases) {
        // With the timer stopped first, an active timer can come only from this case's input. It
        // also undoes the restart that the key release at the end of the previous case causes.
        m_timer.idleTimer()->stop();
        c.input(m_window, *m_edit);
        EXPECT_EQ(m_timer.idleTimer()->isActive(), c.restarts) << c.what;
        // Leave no button held for the next case.
        QTest::mouseRelease(&m_window, Qt::LeftButton);
        QTest::keyRelease(m_edit, Qt::Key_A);
    }
}

TEST_F(InactivityTimer, StartsOnceStopsAndStartsAfresh) {
    // Before the first start, setting the interval and resetting have no effect, yet idleTimer()
    // can already be asked about its state.
    EXPECT_FALSE(m_timer.isCreated());
    m_timer.SetTimeoutInterval(300000); // no timer yet: nothing to set
    m_timer.ResetTimeoutTimer();
    EXPECT_FALSE(m_timer.idleTimer()->isActive());

    start(true);
    EXPECT_TRUE(m_timer.idleTimer()->isActive());
    EXPECT_EQ(m_timer.idleTimer()->interval(), TACTimeoutTimer::kInitialInterval);

    m_timer.SetTimeoutInterval(300000);
    EXPECT_EQ(m_timer.idleTimer()->interval(), 300000);
    // A second start keeps the first action, condition and interval.
    int secondActions = 0;
    m_timer.StartTimeoutTimer([&] { ++secondActions; }, [] { return true; });
    EXPECT_EQ(m_timer.idleTimer()->interval(), 300000);
    // The time-out is called directly, so no real time passes. The first start's condition is
    // true, so its action runs without a window; the second start's counter has to stay at 0.
    m_timer.handleTimeout();
    EXPECT_EQ(m_actions, 1);
    EXPECT_EQ(secondActions, 0);

    m_timer.StopTimeoutTimer();
    EXPECT_FALSE(m_timer.idleTimer()->isActive());
    // A key release restarts a watched timer, so a timer still inactive here shows that stopping
    // also ended the input watch.
    QTest::keyRelease(m_edit, Qt::Key_A);
    EXPECT_FALSE(m_timer.idleTimer()->isActive()) << "input is no longer watched";

    // After a stop, a start counts as a first one again: the new action is taken over and the
    // interval of 300000 gives way to kInitialInterval.
    m_timer.StartTimeoutTimer([&] { ++secondActions; }, [] { return true; });
    EXPECT_EQ(m_timer.idleTimer()->interval(), TACTimeoutTimer::kInitialInterval);
    m_timer.handleTimeout();
    EXPECT_EQ(secondActions, 1);
}

TEST_F(InactivityTimer, IntervalsThatAreNoTimeOutAreIgnored) {
    start(false);
    m_timer.SetTimeoutInterval(0);
    m_timer.SetTimeoutInterval(-5000);
    EXPECT_EQ(m_timer.idleTimer()->interval(), TACTimeoutTimer::kInitialInterval);
    // The product is 4,000,000,000 ms, above the 2,147,483,647 that a 32-bit int interval holds;
    // plain narrowing would make it -294,967,296. The qint64 keeps the multiplication itself from
    // overflowing.
    m_timer.SetTimeoutInterval(qint64{4000000} * 1000);
    EXPECT_GT(m_timer.idleTimer()->interval(), 0);
}

TEST_F(InactivityTimer, ItsTimerFiresWhileAMessageOfTheLoadWaits) {
    QDialog waiting(&m_window);
    // Here the timer really fires: its action closes the dialog, so exec() returns Accepted only
    // if the time-out is delivered inside the dialog's modal loop.
    m_timer.StartTimeoutTimer([&] { waiting.done(QDialog::Accepted); }, [] { return true; });
    m_timer.SetTimeoutInterval(1);
    bool gaveUp = false;
    // Ends the dialog after 10 seconds so that a time-out that never comes fails the test instead
    // of hanging it. With the dialog as its context, the call is dropped once the dialog is gone.
    QTimer::singleShot(10000, &waiting, [&] {
        gaveUp = true;
        waiting.reject();
    });
    EXPECT_EQ(waiting.exec(), QDialog::Accepted);
    EXPECT_FALSE(gaveUp) << "the time-out did not fire inside the modal loop";
    EXPECT_TRUE(m_timer.TimedOut());
}

TEST_F(InactivityTimer, DuringTheLoadItClosesWithoutTheCountDown) {
    start(true);
    bool countDownShown = false;
    // Should a window open anyway, close it so the test reports instead of hanging.
    QTimer::singleShot(0, qApp, [&] {
        if (auto* w = qobject_cast<TfrmTimeout*>(QApplication::activeModalWidget())) {
            countDownShown = true;
            w->cmdContinueClick();
        }
    });
    m_timer.handleTimeout();
    EXPECT_FALSE(countDownShown);
    EXPECT_TRUE(m_timer.TimedOut());
    EXPECT_EQ(m_actions, 1);
    EXPECT_FALSE(m_timer.idleTimer()->isActive());
}

TEST_F(InactivityTimer, ContinuingStartsAFullNewPeriod) {
    start(false);
    m_timer.SetTimeoutInterval(300000);
    whenCountDownOpens([](TfrmTimeout& w) {
        QTest::mouseClick(w.findChild<QPushButton*>("cmdContinue"), Qt::LeftButton);
    });
    m_timer.handleTimeout();
    EXPECT_FALSE(m_timer.TimedOut());
    EXPECT_EQ(m_actions, 0);
    EXPECT_TRUE(m_timer.idleTimer()->isActive());
    // Continuing keeps the interval that was set and does not fall back to kInitialInterval.
    EXPECT_EQ(m_timer.idleTimer()->interval(), 300000);
}

TEST_F(InactivityTimer, ACountDownThatRunsOutCloses) {
    start(false);
    whenCountDownOpens(runOut);
    m_timer.handleTimeout();
    EXPECT_TRUE(m_timer.TimedOut());
    EXPECT_EQ(m_actions, 1);
    EXPECT_FALSE(m_timer.idleTimer()->isActive());
}

TEST_F(InactivityTimer, WithoutConditionItAsksAndWithoutActionNothingHappens) {
    // Without a condition the timer takes the careful way and opens the count-down window. Without
    // an action the time-out is still recorded, and calling an empty std::function would throw, so
    // no emergency exit means that it was not called.
    m_timer.StartTimeoutTimer(nullptr, nullptr);
    bool asked = false;
    whenCountDownOpens([&](TfrmTimeout& w) {
        asked = true;
        runOut(w);
    });
    m_timer.handleTimeout();
    EXPECT_TRUE(asked);
    EXPECT_TRUE(m_timer.TimedOut());
    EXPECT_EQ(m_emergencyExits, 0);
}

TEST_F(InactivityTimer, AFailingCloseEndsTheProgramAtOnce) {
    // The exception must not leave handleTimeout: the line after the call is reached, and the
    // emergency exit has been taken once.
    m_timer.StartTimeoutTimer([] { throw std::runtime_error("unlock failed"); },
                              [] { return true; });
    m_timer.handleTimeout();
    EXPECT_EQ(m_emergencyExits, 1);
}

TEST_F(InactivityTimer, ATickDuringTheCountDownOpensNoSecondWindow) {
    start(false);
    int windowsSeen = 0;
    // The step calls handleTimeout again while the first call is still waiting in the count-down's
    // modal loop, as a late tick would.
    whenCountDownOpens([&](TfrmTimeout& w) {
        ++windowsSeen;
        // Returns at once: a second window would block here until it was closed.
        QTimer::singleShot(0, qApp, [&] {
            // Would run inside the loop of a second window, if one opened, and close it. The count
            // then becomes 2 and the test fails instead of hanging.
            if (auto* second = qobject_cast<TfrmTimeout*>(QApplication::activeModalWidget());
                second != nullptr && second != &w) {
                ++windowsSeen;
                second->cmdContinueClick();
            }
        });
        m_timer.handleTimeout();
        w.cmdContinueClick();
    });
    m_timer.handleTimeout();
    EXPECT_EQ(windowsSeen, 1);
    EXPECT_FALSE(m_timer.TimedOut());
    EXPECT_TRUE(m_timer.idleTimer()->isActive());
}

TEST_F(InactivityTimer, StoppedWhileAskingItStaysStopped) {
    start(false);
    whenCountDownOpens([&](TfrmTimeout& w) {
        // Continuing normally starts a new period, but a stop made while the window was open has
        // to win over it.
        m_timer.StopTimeoutTimer();
        w.cmdContinueClick();
    });
    m_timer.handleTimeout();
    EXPECT_FALSE(m_timer.idleTimer()->isActive());
}

TEST(CountDownWindow, ShowsItsTextsAndClosesItselfAfter24Seconds) {
    int beeps = 0;
    // The beep is replaced by a counter. The first one is due when the window is built, before it
    // is shown.
    TfrmTimeout window(nullptr, [&] { ++beeps; });
    EXPECT_EQ(window.windowTitle(), "Tolvane Timeout");
    EXPECT_FALSE(window.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(window.windowFlags() & Qt::WindowSystemMenuHint);
    auto* lblCount = window.findChild<QLabel*>("lblCount");
    auto* cmdContinue = window.findChild<QPushButton*>("cmdContinue");
    auto* timCountDown = window.findChild<QTimer*>("timCountDown");
    ASSERT_TRUE(lblCount && cmdContinue && timCountDown);
    EXPECT_TRUE(lblCount->alignment() & Qt::AlignRight);
    EXPECT_EQ(cmdContinue->text(), "Don't Close Tolvane");
    EXPECT_TRUE(cmdContinue->isDefault());
    bool idleText = false, pressText = false;
    // The two messages are found by their text. The first must also be in bold, and |= keeps a
    // match when later labels differ.
    for (auto* label : window.findChildren<QLabel*>()) {
        if (label->text() == "Mondrel Tolvane has been idle and will close!") {
            idleText = label->font().bold();
        }
        pressText |= label->text() == "Press the button to continue working with Tolvane.";
    }
    EXPECT_TRUE(idleText) << "the idle message in bold";
    EXPECT_TRUE(pressText);

    EXPECT_EQ(lblCount->text(), "20");
    EXPECT_EQ(beeps, 1);
    window.show();
    EXPECT_TRUE(timCountDown->isActive());

    int elapsed = 0;
    int ticks = 0;
    // Fires the ticks by hand and adds up the time they would have taken. The limit of 100 ends
    // the loop if the window never closes.
    while (window.isVisible() && ticks < 100) {
        // Read before the tick, because the tick may change the interval that follows.
        elapsed += timCountDown->interval();
        window.timCountDownTimer();
        ++ticks;
        if (ticks == 1) {
            EXPECT_EQ(beeps, 2) << "a second beep after the first 5 seconds";
            EXPECT_EQ(lblCount->text(), "19");
        }
    }
    // The first tick comes after 5 seconds and takes the count from 20 to 19; one second for each
    // of the remaining 19 brings it to 0: 5000 + 19 * 1000 = 24000.
    EXPECT_EQ(elapsed, 24000);
    EXPECT_EQ(lblCount->text(), "0");
    EXPECT_EQ(beeps, 2);
    EXPECT_FALSE(timCountDown->isActive());
    // This is what tells a count-down that ran out from a window the user closed; both end with
    // the window hidden.
    EXPECT_FALSE(window.userContinued());
}

TEST(CountDownWindow, TheButtonEscapeAndEnterKeepWorking) {
    // Escape would usually mean cancelling, but here it has to count as continuing, like the
    // button. Enter reaches the button because it is the default one.
    const struct {
        const char* what;
        std::function<void(TfrmTimeout&)> press;
    } cases[] = {
        {"button",
         [](TfrmTimeout& w) {
             QTest::mouseClick(w.findChild<QPushButton*>("cmdContinue"), Qt::LeftButton);
         }},
        {"Escape", [](TfrmTimeout& w) { QTest::keyClick(&w, Qt::Key_Escape); }},
        {"Enter", [](TfrmTimeout& w) { QTest::keyClick(&w, Qt::Key_Return); }},
    };
    for (const auto& c : cases) {
        TfrmTimeout window(nullptr, [] {});
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // One tick first, so that the input arrives while the count-down is under way and has to
        // stop its timer.
        window.timCountDownTimer();
        c.press(window);
        EXPECT_TRUE(window.userContinued()) << c.what;
        EXPECT_FALSE(window.isVisible()) << c.what;
        EXPECT_FALSE(window.findChild<QTimer*>("timCountDown")->isActive()) << c.what;
    }
}

} // namespace
} // namespace tolvane
