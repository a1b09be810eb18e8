/*
 * Checks message boxes without a user: a script object supplies the button for each box and
 * records how the box was set up. Answers are queued before a box is opened and used in order, and
 * the records are then compared with the flags passed. The later tests cover nested boxes, nested
 * scripts and the failures when no fitting answer is available.
 */
#include "common/alert_box.h"

#include <QApplication>
#include <QTimer>
#include <gtest/gtest.h>

using namespace tolvane;

TEST(AlertBox, FlagsGiveIconAndButtons) {
    struct Case {
        int flags;
        QMessageBox::Icon icon;
        QList<int> buttons;
    } cases[] = {
        {0, QMessageBox::NoIcon, {kIdOk}},
        {16, QMessageBox::Critical, {kIdOk}},
        {36, QMessageBox::Question, {kIdYes, kIdNo}},
        {48, QMessageBox::Warning, {kIdOk}},
        {64, QMessageBox::Information, {kIdOk}},
        {kMbOkCancel | kMbIconWarning, QMessageBox::Warning, {kIdOk, kIdCancel}},
        {kMbYesNoCancel, QMessageBox::NoIcon, {kIdYes, kIdNo, kIdCancel}},
    };
    // A new script for each case keeps its record at exactly one box. The first button serves both
    // as the answer and as the expected default, since no case passes a default-button flag.
    for (const auto& c : cases) {
        AlertScript script;
        script.answer(c.buttons.front());
        EXPECT_EQ(AlertBox("text", "caption", c.flags), c.buttons.front());
        ASSERT_EQ(script.shown().size(), 1);
        const AlertShown& shown = script.shown().front();
        EXPECT_EQ(shown.icon, c.icon) << c.flags;
        EXPECT_EQ(shown.buttons, c.buttons) << c.flags;
        EXPECT_EQ(shown.defaultButton, c.buttons.front()) << c.flags;
        EXPECT_TRUE(shown.topMost) << c.flags;
        EXPECT_EQ(shown.modality, Qt::ApplicationModal) << c.flags;
        EXPECT_EQ(shown.flags, c.flags | kMbTopMost);
    }
}

TEST(AlertBox, TextIsNeverReadAsMarkup) {
    // Server texts reach boxes unchanged; one that looks like markup must show as it is.
    AlertScript script;
    script.answer(kIdOk);
    AlertBox("<img src=\"/etc/passwd\"><b>Chart</b>", "Server Error", kMbOk);
    ASSERT_EQ(script.shown().size(), 1);
    EXPECT_EQ(script.shown()[0].textFormat, Qt::PlainText);
}

TEST(AlertBox, ScriptAnswersInOrderAndRecordsEveryBox) {
    AlertScript script;
    script.answer(kIdNo).answer(kIdYes).answer(kIdOk);
    EXPECT_EQ(AlertBox("Do you want to EXIT the program at this time?", "Exit Now?", 36), kIdNo);
    // With the second-button flag the default moves from Yes to No, as checked below, while the
    // scripted answer is still Yes: the default does not pick the answer.
    EXPECT_EQ(AlertBox("Again?", "Exit Now?", 36 | kMbDefButton2), kIdYes);
    EXPECT_EQ(AlertBox("Reminder Set", "Reminder Complete", 64), kIdOk);
    EXPECT_EQ(script.pending(), 0);
    ASSERT_EQ(script.shown().size(), 3);
    EXPECT_EQ(script.shown()[0].caption, "Exit Now?");
    EXPECT_EQ(script.shown()[0].text, "Do you want to EXIT the program at this time?");
    EXPECT_EQ(script.shown()[0].answer, kIdNo);
    EXPECT_EQ(script.shown()[1].defaultButton, kIdNo);
    EXPECT_EQ(script.shown()[2].caption, "Reminder Complete");
}

TEST(AlertBox, BoxOpenedWhileAnotherIsOpenIsAnsweredAndRecordedInOrder) {
    // A timer that fires while the first box waits opens a second one, as the inactivity
    // time-out can; each gets its own answer and the outer box still returns its own.
    AlertScript script;
    script.answer(kIdYes).answer(kIdOk);
    int inner = 0;
    QTimer::singleShot(0, qApp, [&inner] { inner = AlertBox("inner", "Inner", 48); });
    EXPECT_EQ(AlertBox("outer", "Outer", 36), kIdYes);
    // Runs the zero-delay timer if it is still waiting when the outer box returns; without this,
    // inner could stay 0.
    QCoreApplication::processEvents();
    EXPECT_EQ(inner, kIdOk);
    ASSERT_EQ(script.shown().size(), 2);
    EXPECT_EQ(script.shown()[0].caption, "Outer");
    EXPECT_EQ(script.shown()[1].caption, "Inner");
}

TEST(AlertBox, InnerScriptAnswersThenOuterResumes) {
    AlertScript outer;
    outer.answer(kIdOk);
    {
        // The block ends the inner script before the next box, so box b takes the answer still
        // queued in the outer one, whose record holds only that box.
        AlertScript inner;
        inner.answer(kIdNo);
        EXPECT_EQ(AlertBox("a", "A", 36), kIdNo);
        EXPECT_EQ(inner.shown().size(), 1);
    }
    EXPECT_EQ(AlertBox("b", "B", 0), kIdOk);
    EXPECT_EQ(outer.shown().size(), 1);
}

using AlertBoxDeathTest = ::testing::Test;

TEST_F(AlertBoxDeathTest, UnansweredBoxFailsLoudlyInsteadOfWaiting) {
    // The threadsafe style starts the test program anew for each death check instead of continuing
    // in a plain fork, which matters when other threads may be running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(AlertBox("Nobody expected me", "Surprise", 64), "Surprise.*Nobody expected me");
    EXPECT_DEATH(
        {
            AlertScript script;
            AlertBox("No answer left", "Empty", 0);
        },
        "no scripted answer.*Empty");
    // Flags 48 give a box with OK alone, so a queued Yes must end the process rather than be
    // returned.
    EXPECT_DEATH(
        {
            AlertScript script;
            script.answer(kIdYes);
            AlertBox("OK only", "Wrong", 48);
        },
        "not one of this box's buttons.*Wrong");
}
