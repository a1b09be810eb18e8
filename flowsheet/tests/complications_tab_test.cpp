// The Complications sub-tab in the main window loaded from the demo site: the code, text and
// comment rules, and filing complications alone with "TOLV3 COMPENT".
#include "common/alert_box.h"
#include "common/date_text.h"
#include "flowsheet/complications_tab.h"
#include "record_window.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

using namespace tolvane;
using namespace tolvane::testing;

namespace {

// Drives the real record window against a demo site and checks what entering, cancelling and
// filing a complication does to the window and to the server. open() loads the patient and brings
// up the sub-tab, the tests then click controls by object name and compare the pending entry of
// the visit, the message boxes and the remote calls. The server's side is read through separate
// sessions, so the window's own call log stays undisturbed. gtest builds the fixture, site
// included, anew for each test. open() must come before the helpers that look into the window,
// since w is null until then.
class ComplicationsTest : public ::testing::Test {
protected:
    // Opens the patient on the Complications sub-tab, the window shown.
    void open(const char* patient) {
        // The patient is loaded here, so a test that expects a message during the load must queue
        // its answer before it calls open(), as the one for patient 105 does.
        w = std::make_unique<RecordWindow>(site, patient);
        // A failed ASSERT leaves only open(), not the test that called it.
        ASSERT_EQ(w->ended, RecordWindow::Ended::no);
        // isVisible() holds for a child only when its window and every page around it are shown,
        // so the checks on the comment box depend on this.
        w->window->show();
        QApplication::setActiveWindow(w->window.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(w->window.get()));
        w->find<QTabWidget>("pcMain")->setCurrentWidget(w->find<QWidget>("tsInfo"));
        showSubTab();
    }
    // Kept apart from open() because cancelling leaves the page, and a test that goes on entering
    // has to bring it back.
    void showSubTab() {
        w->find<QTabWidget>("pcInfo")->setCurrentWidget(w->find<QWidget>("tsComplications"));
        QCoreApplication::processEvents();
    }
    QCheckBox* box(const char* name) const { return w->find<QCheckBox>(name); }
    QPushButton* button(const char* name) const { return w->find<QPushButton>(name); }
    QPlainTextEdit* comment() const { return w->find<QPlainTextEdit>("memMCother"); }
    // Reads the visit held by the window at each call, so it reflects the clicks made so far
    // without a reload.
    const PendingComplication& pending() const { return w->window->CurrentVisit().complication; }
    bool commentsShown() const { return w->find<QGroupBox>("gbxComments")->isVisible(); }
    QString infoPage() const {
        return w->find<QTabWidget>("pcInfo")->currentWidget()->objectName();
    }
    // What the server now holds of the patient's history, read beside the window.
    QStringList history(const char* patient) {
        // A session of its own: the refusal test reads the history after noting the window's call
        // count and still expects only the filing call in the window's log.
        SiteSession beside(site.port());
        return beside.call("TOLV1 FLOWTT", {patient});
    }

    DemoSite site;
    std::unique_ptr<RecordWindow> w;
};

} // namespace

// The expected codes add up from the boxes: 100 for ckbTT, 10 for ckbMinorC and 1 for each of
// ckbMCother, ckbMCDeath and ckbMCH, while a comment adds nothing. So Death alone gives 1, Death
// with hospitalization 2, and the thrombotic event with a minor bleed 110.
TEST_F(ComplicationsTest, BoxesMakeTheCodeTextAndComment) {
    open("101");
    EXPECT_EQ(w->find<QDateEdit>("dtpComp")->date(), kDemoToday);
    EXPECT_EQ(pending().date, kDemoToday);
    EXPECT_FALSE(commentsShown());

    // "Other" alone opens the comment, which may stay empty.
    box("ckbMCother")->click();
    EXPECT_EQ(pending().code(), 1);
    EXPECT_TRUE(box("ckbCC")->isChecked());
    EXPECT_TRUE(commentsShown());
    EXPECT_EQ(w->window->focusWidget(), comment());
    // "Other" counts in the code but brings no text of its own; only what is typed into the
    // comment would appear.
    EXPECT_EQ(pending().text(), "");

    // A comment typed stays when "Other" is unchecked again.
    QTest::keyClicks(comment(), "found at home");
    box("ckbMCother")->click();
    box("ckbMCDeath")->click();
    EXPECT_TRUE(box("ckbCC")->isChecked());
    EXPECT_EQ(pending().code(), 1);
    // Each part ends with a caret instead of being divided by one, so the text closes with a caret
    // as well. The comment is still included because ckbCC stayed checked.
    EXPECT_EQ(pending().text(), "MB:Death^C:found at home^");

    // Death and hospitalization, without the comment.
    box("ckbMCH")->click();
    // Unchecking the comment box both hides the comment and takes its "C:" part out of the text.
    box("ckbCC")->click();
    EXPECT_FALSE(commentsShown());
    EXPECT_EQ(pending().code(), 2);
    EXPECT_EQ(pending().text(), "MB:Death^MB:Resulting in hospitalization^");

    // A thrombotic event opens the comment by itself; the comment has two lines now.
    button("btnXComp")->click();
    EXPECT_EQ(pending().code(), 0);
    EXPECT_TRUE(comment()->toPlainText().isEmpty());
    // Cancelling switched to another page, so without this the visibility check below would fail
    // even with the comment open.
    showSubTab();
    box("ckbTT")->click();
    EXPECT_TRUE(commentsShown());
    QTest::keyClicks(comment(), "first line");
    QTest::keyClick(comment(), Qt::Key_Return);
    QTest::keyClicks(comment(), "second line");
    EXPECT_EQ(pending().code(), 100);
    // Every line of the comment becomes a "C:" part of its own, so a line break never gets into
    // the text.
    EXPECT_EQ(pending().text(), "Thrombotic event^C:first line^C:second line^");
    box("ckbMinorC")->click();
    EXPECT_EQ(pending().code(), 110);
    // A date other than today shows that the line takes its date from the control and not from the
    // clock.
    w->find<QDateEdit>("dtpComp")->setDate(kDemoToday.addDays(-2));
    // The line is the code, a bar, the date, a caret and then the text. Minor Bleed was clicked
    // last yet stands first, so the parts follow a fixed order and not the order of the clicks.
    EXPECT_EQ(ComplicationLine(pending()),
              "110|" + ShortDateText(kDemoToday.addDays(-2)) +
                  "^Minor Bleed^Thrombotic event^C:first line^C:second line^");
}

TEST_F(ComplicationsTest, MessagesWhenThereIsNothingToFileOrComment) {
    open("101");
    const struct {
        const char* control;
        QString caption;
        QString text;
        QMessageBox::Icon icon;
    } cases[] = {
        {"ckbCC", "Select Complication", "Please select a complication to comment on.",
         QMessageBox::Warning},
        {"btnCCom", "No Changes", "Nothing to file.", QMessageBox::Warning},
        {"btnFileC", "No Changes Made", "Nothing to file.", QMessageBox::Information},
    };
    // Counted after the load, so the comparison further down covers just the three clicks.
    const int calls = w->callCount();
    for (const auto& c : cases) {
        // A new script for each control, so that shown()[0] is the message of this click.
        AlertScript boxes;
        boxes.answer(kIdOk);
        // The table mixes a check box with push buttons, hence the common base class.
        w->find<QAbstractButton>(c.control)->click();
        ASSERT_EQ(boxes.shown().size(), 1) << c.control;
        EXPECT_EQ(boxes.shown()[0].caption, c.caption);
        EXPECT_EQ(boxes.shown()[0].text, c.text);
        EXPECT_EQ(boxes.shown()[0].icon, c.icon);
    }
    // The click had checked the box; the warning must leave it unchecked again with the comment
    // still closed.
    EXPECT_FALSE(box("ckbCC")->isChecked());
    EXPECT_FALSE(commentsShown());
    EXPECT_EQ(w->callCount(), calls);

    // Checked and then cancelled, there is nothing to file either.
    box("ckbMinorC")->click();
    button("btnXComp")->click();
    EXPECT_EQ(infoPage(), "tsHidden");
    EXPECT_FALSE(box("ckbMinorC")->isChecked());
    AlertScript boxes;
    boxes.answer(kIdOk);
    button("btnCCom")->click();
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].text, "Nothing to file.");
}

TEST_F(ComplicationsTest, FileOnCompletionKeepsThemForTheVisit) {
    open("101");
    box("ckbMinorC")->click();
    // This button files nothing by itself: it marks the entry to go with the visit, leaves the
    // page and keeps the program running.
    button("btnCCom")->click();
    EXPECT_EQ(infoPage(), "tsHidden");
    EXPECT_TRUE(pending().fileOnCompletion);
    EXPECT_EQ(pending().code(), 10);
    EXPECT_EQ(w->programEnds, 0);
}

TEST_F(ComplicationsTest, MinorBleedFiledAloneUnlocksAndEnds) {
    open("101");
    {
        // Another user sees the record in use while the window holds it.
        SiteSession brandt(site.port(), "BRANDT1234;NURSING#1");
        // section() counts from 0, so this is the nineteenth caret piece of the fourth reply line.
        // It holds "1|" and the user's name while the record is locked and "0" once it is free.
        // value() gives an empty string if the reply is short, which fails the comparison instead
        // of crashing.
        EXPECT_EQ(brandt.call("TOLV1 ACDATA", {"101"}).value(3).section('^', 18, 18),
                  "1|NOVAK,ALICE");
    }
    // Marks the end of the load's calls, so that procedures(from) lists only what the filing
    // sends.
    const int from = w->callCount();
    box("ckbMinorC")->click();
    AlertScript boxes;
    boxes.answer(kIdOk);
    button("btnFileC")->click();
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].caption, "File Complications Only");
    EXPECT_EQ(boxes.shown()[0].text, "This will file JUST the complications report and "
                                     "exit.\r\nNo other information will be saved.");
    EXPECT_EQ(boxes.shown()[0].buttons, (QList<int>{kIdOk, kIdCancel}));
    EXPECT_EQ(boxes.shown()[0].icon, QMessageBox::Information);
    // The order matters: the entry is filed while the record is still locked, and the unlock
    // follows.
    EXPECT_EQ(w->procedures(from), (QStringList{"TOLV3 COMPENT", "TOLV1 UNLOCK"}));
    EXPECT_EQ(w->programEnds, 1);
    EXPECT_TRUE(w->window->ProgramEnded());
    EXPECT_FALSE(w->window->RecordLocked());
    EXPECT_FALSE(w->window->isVisible());

    // The next load finds it behind the entry of today, or behind one of its own.
    const QStringList lines = history("101");
    // The two carets after "Minor Bleed" are the one that closes the complication text and the one
    // that sets off the "entered" stamp.
    const QString filed = "10|" + ShortDateText(kDemoToday) +
                          "^Minor Bleed^^         entered: " + ShortDateText(kDemoToday) +
                          " -NOVAK,ALICE";
    EXPECT_EQ(lines.last(), filed);
    SiteSession brandt(site.port(), "BRANDT1234;NURSING#1");
    EXPECT_EQ(brandt.call("TOLV1 ACDATA", {"101"}).value(3).section('^', 18, 18), "0");
}

TEST_F(ComplicationsTest, FilingAloneAskedAgainOrRefusedKeepsEverything) {
    open("104"); // a visit saved unfinished: the server refuses to file the complication alone
    box("ckbMCDeath")->click();
    box("ckbCC")->click();
    // The caret divides the parts of a filed complication, so one typed into the comment has to be
    // stopped before filing.
    comment()->setPlainText("BP 90^60");
    const int from = w->callCount();
    {
        AlertScript boxes;
        // One answer is enough here: the character check comes before the confirmation, so the
        // confirmation isn't reached.
        boxes.answer(kIdOk);
        button("btnFileC")->click();
        ASSERT_EQ(boxes.shown().size(), 1);
        EXPECT_EQ(boxes.shown()[0].caption, "Invalid Character");
        EXPECT_TRUE(boxes.shown()[0].text.contains("\"Comments\""));
    }
    EXPECT_EQ(w->window->focusWidget(), comment());
    comment()->setPlainText("BP 90/60");
    {
        AlertScript boxes;
        boxes.answer(kIdCancel);
        button("btnFileC")->click();
        EXPECT_EQ(boxes.shown().size(), 1);
    }
    // Covers both attempts above: neither the invalid character nor the cancelled confirmation
    // reached the server.
    EXPECT_EQ(w->callCount(), from);

    const QStringList before = history("104");
    AlertScript boxes;
    // The first answer confirms the filing, the second dismisses the refusal.
    boxes.answer(kIdOk).answer(kIdOk);
    button("btnFileC")->click();
    ASSERT_EQ(boxes.shown().size(), 2);
    EXPECT_EQ(boxes.shown()[1].caption, "Filing Refused");
    EXPECT_TRUE(boxes.shown()[1].text.startsWith("The complication was not filed.\r\n\r\nThe "
                                                 "server answered: A visit of this patient is "
                                                 "saved unfinished"))
        << boxes.shown()[1].text.toStdString();
    EXPECT_TRUE(boxes.shown()[1].text.contains("Nothing was filed."));
    // No unlock follows a refused filing, so the user still holds the record and can go on with
    // the visit.
    EXPECT_EQ(w->procedures(from), QStringList{"TOLV3 COMPENT"});
    EXPECT_EQ(w->programEnds, 0);
    EXPECT_TRUE(w->window->RecordLocked());
    EXPECT_EQ(pending().text(), "MB:Death^C:BP 90/60^");
    EXPECT_EQ(history("104"), before);
}

TEST_F(ComplicationsTest, NewPatientCannotFileAlone) {
    AlertScript boxes;
    // Answers the question raised while a new patient loads; it has to be queued before open().
    boxes.answer(kIdYes);
    open("105");
    EXPECT_FALSE(button("btnFileC")->isEnabled());
    // Only filing alone is closed to a new patient; keeping the complication for completion stays
    // possible.
    EXPECT_TRUE(button("btnCCom")->isEnabled());
}

TEST_F(ComplicationsTest, ServerGoneSaysNothingWasFiledAndKeepsTheEntries) {
    open("101");
    box("ckbMinorC")->click();
    // Stopped only after the load and the entry, so the filing call is the first to meet the lost
    // connection.
    site.stop();
    AlertScript boxes;
    boxes.answer(kIdOk);
    button("btnFileC")->click();
    // The lost connection is reported through the window's error handler, while the one queued
    // answer serves the confirmation.
    ASSERT_EQ(w->errors.size(), 1);
    EXPECT_TRUE(w->errors[0].contains("The connection to the server was lost; nothing was filed"))
        << w->errors[0].toStdString();
    EXPECT_EQ(w->programEnds, 0);
    EXPECT_TRUE(box("ckbMinorC")->isChecked());
    EXPECT_EQ(pending().code(), 10);
}
