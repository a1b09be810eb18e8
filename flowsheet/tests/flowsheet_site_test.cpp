// The Flowsheet tab against mondrel-sim's demo site: the history it answers, and corrections and
// deletions sent with "TOLV1 LOG" through a signed-on broker, read back with "TOLV1 FLOWTT".
#include "broker/qzk_broker.h"
#include "common/alert_box.h"
#include "common/clock.h"
#include "common/date_text.h"
#include "demo_site.h"
#include "flowsheet/flowsheet_tab.h"
#include "flowsheet/log_call.h"
#include "flowsheet/model/patient_context.h"
#include "flowsheet_tab_driver.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

using namespace tolvane;
using tolvane::testing::DemoSite;
using tolvane::testing::kDemoToday;
using tolvane::testing::SiteSession;

namespace {

// Runs the Flowsheet tab over a signed-on session to a demo site. Open() locks the record, loads
// the history and shows it, the tests edit rows through the driver, and the tab sends corrections
// over the same session. Tests that file or get refused load the history again with Flowtt() and
// compare, so a change counts only if the server returns it. Rows count from 1 in the driver and
// from 0 in History: ui.editRow(2) edits m_history.row(1). The patient numbers and entry counts
// rest on the demo data.
constexpr int kLongHistoryPatient = 101;  // 160 entries
constexpr int kShortHistoryPatient = 110; // three entries, the second with a complication
constexpr int kPatientWithoutEntries = 111;
constexpr int kTempSavedPatient = 104; // its last entry is a visit saved unfinished

class FlowsheetSite : public ::testing::Test {
protected:
    void SetUp() override {
        // Taken from the signed-on session because Open() sends this number with the lock.
        m_context.userNumber = m_session.broker().UserInfo().Fields[0];
        m_context.userName = m_session.broker().UserInfo().Name();
        // The tab gets its context, clock, sender and error report from outside, so the tests can
        // fix the time and collect the reports in m_reports.
        m_tab.setServices(
            {&m_context, [this] { return m_clock.now(); },
             [this](const LogCall& call) { return SendLogCall(m_session.broker(), call); },
             [this](const QString& message) { m_reports.append(message); }});
        // A fixed size, because the number of rows that fit decides which one stands on top in the
        // long history.
        m_tab.resize(900, 420);
        m_tab.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_tab));
    }

    // Builds a separate History from a new reply and leaves m_history alone, so the two can be
    // compared.
    History Flowtt(int patient) {
        return History::Load(m_session.call("TOLV1 FLOWTT", {QString::number(patient)}),
                             kDemoToday);
    }

    // As the load does: the record is locked while it is open, so corrections may be filed.
    void Open(int patient) {
        m_context.patientNumber = QString::number(patient);
        // The lock names patient and user, joined by a caret. Without it the server refuses
        // corrections, which one test below brings about on purpose.
        m_session.call("TOLV1 LOCK", {m_context.patientNumber + '^' + m_context.userNumber});
        m_history = Flowtt(patient);
        // The tab keeps working on m_history through this pointer, so a filed correction shows up
        // in the fixture's own copy.
        m_tab.showHistory(&m_history);
        QCoreApplication::processEvents();
    }

    DemoSite m_site;
    SiteSession m_session{m_site.port()};
    // Declared before m_tab, which holds its address, and so destroyed after it; the same goes for
    // m_history.
    PatientContext m_context;
    // The fixed time is what makes "10:15:30 AM" in the edit lines predictable.
    FixedClock m_clock{QDateTime(kDemoToday, QTime(10, 15, 30))};
    History m_history;
    FlowsheetTab m_tab;
    tolvane::testing::FlowsheetTabDriver ui{m_tab};
    QStringList m_reports; // the general error report
};

TEST_F(FlowsheetSite, RowsShowCommentsOrComplications) {
    Open(kShortHistoryPatient);
    ASSERT_EQ(m_history.entryCount(), 3);
    // Clicking the complication column puts the complication in the memo, any click on the INR
    // column the comments of the same row.
    ui.click(2, 4);
    EXPECT_TRUE(ui.memo("memComm").startsWith("Minor Bleed: ")) << ui.memo("memComm").toStdString();
    ui.click(2, 1);
    EXPECT_EQ(ui.memo("memComm"), m_history.TCommArr()[1].join('\n'));
    EXPECT_TRUE(ui.memo("memComm").contains("Next draw: "));
    // Three entries fit into the grid, so it isn't scrolled.
    EXPECT_EQ(ui.grid().verticalScrollBar()->value(), 0);
}

TEST_F(FlowsheetSite, CorrectionComesBackWithTheEditLineBeforeTheTrailer) {
    Open(kShortHistoryPatient);
    const HistoryRow before = m_history.row(1);
    const QStringList comments = m_history.TCommArr()[1];
    // One line typed by a clinician and the trailer; only the first is offered for editing.
    ASSERT_EQ(comments.size(), 2);
    ui.editRow(2);
    EXPECT_EQ(ui.memo("memEDIT"), comments[0]);
    ui.child<QLineEdit>("edtEditINR").setText("2.6");
    ui.child<QLineEdit>("edtPN").setText("Phone: spoke with spouse");
    ui.child<QPlainTextEdit>("memEDIT").appendPlainText("INR corrected from the lab slip.");
    {
        AlertScript script;
        script.answer(kIdYes);
        ui.child<QPushButton>("btnEditOK").click();
        ASSERT_EQ(script.shown().size(), 1);
    }
    EXPECT_TRUE(m_reports.isEmpty()) << m_reports.join('\n').toStdString();
    EXPECT_FALSE(m_tab.editingRow());

    const History again = Flowtt(kShortHistoryPatient);
    ASSERT_EQ(again.entryCount(), 3);
    // Date and weekly dose weren't edited and must come back as they were.
    EXPECT_EQ(again.row(1), (HistoryRow{before.date, "2.6", "Phone: spoke with spouse",
                                        before.weeklyDose, " *"}));
    // Two lines have become four: the old comment, the added one, the edit line, and the trailer
    // still at the end.
    EXPECT_EQ(again.TCommArr()[1],
              QStringList({comments[0], "INR corrected from the lab slip.",
                           "Edited by: NOVAK,ALICE - " + ShortDateText(kDemoToday) + " 10:15:30 AM",
                           comments[1]}));
    // What the tab shows is what the server now holds.
    EXPECT_EQ(m_history.row(1), again.row(1));
    EXPECT_EQ(m_history.TCommArr()[1], again.TCommArr()[1]);
}

TEST_F(FlowsheetSite, CorrectionOfAnEntryInProgressKeepsItsTrailer) {
    Open(kTempSavedPatient);
    const int last = m_history.lastEntry();
    const QStringList comments = m_history.TCommArr()[last];
    ASSERT_TRUE(comments.last().startsWith("ENTRY IN PROGRESS - "))
        << comments.last().toStdString();
    ui.editRow(last + 1);
    // Only the clinician's comments are there to edit.
    EXPECT_EQ(ui.memo("memEDIT"), comments.mid(0, comments.size() - 1).join('\n'));
    AlertScript script;
    script.answer(kIdYes);
    // Nothing was changed, yet confirming the edit still files it and adds an edit line.
    ui.child<QPushButton>("btnEditOK").click();
    ASSERT_TRUE(m_reports.isEmpty()) << m_reports.join('\n').toStdString();

    const QStringList filed = Flowtt(kTempSavedPatient).TCommArr()[last];
    const QString edited = "Edited by: NOVAK,ALICE - " + ShortDateText(kDemoToday) + " 10:15:30 AM";
    // The trailer has to stay last: the same check on the last line, made before the edit, would
    // fail if the edit line came after it.
    EXPECT_EQ(filed, comments.mid(0, comments.size() - 1) + QStringList({edited, comments.last()}));
}

TEST_F(FlowsheetSite, DeletionKeepsTheEntryWithItsDeletionLine) {
    Open(kShortHistoryPatient);
    const HistoryRow before = m_history.row(1);
    const HistoryRow next = m_history.row(2);
    ui.editRow(2);
    ui.child<QCheckBox>("ckbEditCompR").setChecked(true);
    AlertScript script;
    // Two confirmations, since the complication is to be removed along with the entry.
    script.answer(kIdYes).answer(kIdYes);
    // The check box itself starts the deletion; btnEditOK isn't pressed.
    ui.child<QCheckBox>("ckbEditDel").click();
    ASSERT_EQ(script.shown().size(), 2);

    const History again = Flowtt(kShortHistoryPatient);
    ASSERT_EQ(again.entryCount(), 3);
    // The entry keeps its place and date while its values are emptied, so the count stays at three
    // and later rows keep their index.
    EXPECT_EQ(again.row(1), (HistoryRow{before.date, "", "", "", ""}));
    const QString today = ShortDateText(kDemoToday);
    // The complication's deletion line comes before that of the entry.
    EXPECT_EQ(again.TCommArr()[1],
              QStringList({"Complication entry deleted by: NOVAK,ALICE on " + today,
                           "Entry deleted by: NOVAK,ALICE on " + today}));
    EXPECT_TRUE(again.TCompArr()[1].isEmpty());
    EXPECT_EQ(again.row(2), next);
    EXPECT_EQ(m_history.row(1), again.row(1));
}

TEST_F(FlowsheetSite, LongTypedParagraphIsFiledAsTheLinesItWrapsTo) {
    // One paragraph typed without a line break, longer than a list value can carry.
    QStringList words;
    // The words make 1540 characters and the 149 spaces between them bring the paragraph to 1689,
    // well over the 999 asserted below.
    for (int i = 0; i < 150; ++i) {
        words << "bridging" + QString::number(i);
    }
    const QString paragraph = words.join(' ');
    ASSERT_GT(paragraph.size(), 999);
    Open(kShortHistoryPatient);
    ui.editRow(3);
    ui.child<QPlainTextEdit>("memEDIT").setPlainText(paragraph);
    {
        AlertScript script;
        script.answer(kIdYes);
        ui.child<QPushButton>("btnEditOK").click();
    }
    EXPECT_TRUE(m_reports.isEmpty()) << m_reports.join('\n').toStdString();
    EXPECT_FALSE(m_tab.editingRow());
    const QStringList filed = Flowtt(kShortHistoryPatient).TCommArr()[2];
    ASSERT_GT(filed.size(), 2);
    // indexOf() wants the pattern to match a whole line, hence the ".*" at its end. The lines
    // before the edit line are the typed ones.
    const QStringList typed = filed.mid(0, filed.indexOf(QRegularExpression("^Edited by: .*")));
    for (const QString& line : typed) {
        EXPECT_LE(line.size(), 245);
    }
    // Joining with single spaces gives the paragraph back, so it was broken only at spaces and no
    // word was lost or cut.
    EXPECT_EQ(typed.join(' '), paragraph);
}

TEST_F(FlowsheetSite, RefusedEditLeavesRowAndEditOpen) {
    Open(kShortHistoryPatient);
    const QString inr = ui.cell(3, 1);
    ui.editRow(3);
    // Two decimal points make it no number. The confirmation is still asked and answered before
    // the refusal arrives in the error report.
    ui.child<QLineEdit>("edtEditINR").setText("2..8");
    AlertScript script;
    script.answer(kIdYes);
    ui.child<QPushButton>("btnEditOK").click();
    ASSERT_EQ(m_reports.size(), 1);
    EXPECT_TRUE(m_reports[0].contains("is not a number")) << m_reports[0].toStdString();
    EXPECT_TRUE(m_tab.editingRow());
    EXPECT_TRUE(ui.child<QGroupBox>("gbxEdit").isVisible());
    EXPECT_EQ(ui.cell(3, 1), inr);
    // Asks the server too, since an unchanged grid alone wouldn't show that nothing was filed.
    EXPECT_EQ(Flowtt(kShortHistoryPatient).row(2).inr, inr);
}

TEST_F(FlowsheetSite, CorrectionTheServerRefusesIsNotShownAsFiled) {
    Open(kShortHistoryPatient);
    // The record was released from the Utilities tab meanwhile, so the server refuses.
    m_session.call("TOLV1 UNLOCK", {m_context.patientNumber});
    const QString inr = ui.cell(3, 1);
    ui.editRow(3);
    ui.child<QLineEdit>("edtEditINR").setText("2.8");
    AlertScript script;
    // Yes confirms the correction and OK closes the refusal, which comes as a message box and not
    // through the error report.
    script.answer(kIdYes).answer(kIdOk);
    ui.child<QPushButton>("btnEditOK").click();
    ASSERT_EQ(script.shown().size(), 2);
    EXPECT_EQ(script.shown()[1].caption, kFilingRefusedCaption);
    EXPECT_TRUE(script.shown()[1].text.startsWith("The correction was not filed."))
        << script.shown()[1].text.toStdString();
    EXPECT_TRUE(m_tab.editingRow());
    EXPECT_EQ(ui.child<QLineEdit>("edtEditINR").text(), "2.8");
    EXPECT_EQ(ui.cell(3, 1), inr);
    EXPECT_EQ(Flowtt(kShortHistoryPatient).row(2).inr, inr);
}

TEST_F(FlowsheetSite, CorrectionWithTheServerGoneSaysSoAndKeepsTheEdit) {
    Open(kShortHistoryPatient);
    const QString inr = ui.cell(2, 1);
    ui.editRow(2);
    ui.child<QLineEdit>("edtEditINR").setText("2.7");
    ui.child<QPlainTextEdit>("memEDIT").appendPlainText("Corrected from the lab slip.");
    // Read after the typing, so the loop can tell that a failed try leaves the memo untouched.
    const QString typedMemo = ui.memo("memEDIT");
    m_site.stop();
    // The first try finds the connection broken, the second finds the link already down.
    for (int attempt = 1; attempt <= 2; ++attempt) {
        AlertScript script;
        script.answer(kIdYes);
        ui.child<QPushButton>("btnEditOK").click();
        // The reports pile up over the loop, so exactly one more is expected from each try.
        ASSERT_EQ(m_reports.size(), attempt);
        EXPECT_EQ(m_reports.back().toStdString(),
                  "The connection to the server was lost; nothing was filed")
            << "attempt " << attempt;
        EXPECT_TRUE(m_tab.editingRow());
        EXPECT_EQ(ui.child<QLineEdit>("edtEditINR").text(), "2.7");
        EXPECT_EQ(ui.memo("memEDIT"), typedMemo);
        EXPECT_EQ(ui.cell(2, 1), inr);
        // The history in memory changes only after the server has taken the correction, so it must
        // still hold the old value.
        EXPECT_EQ(m_history.row(1).inr, inr);
    }
    EXPECT_FALSE(m_session.broker().Connected());
}

TEST_F(FlowsheetSite, CancelSendsNothing) {
    Open(kShortHistoryPatient);
    // The raw reply is compared, so a change in any field or line would show.
    const QStringList before = m_session.call("TOLV1 FLOWTT", {"110"});
    ui.editRow(2);
    ui.child<QLineEdit>("edtEditINR").setText("3.3");
    ui.child<QCheckBox>("ckbEditCompR").setChecked(true);
    ui.child<QPushButton>("btnEditCan").click();
    // Cancelling also clears the complication box, so a later edit doesn't start with a removal
    // already chosen.
    EXPECT_FALSE(ui.child<QCheckBox>("ckbEditCompR").isChecked());
    EXPECT_FALSE(ui.child<QCheckBox>("ckbEditDel").isChecked());
    EXPECT_EQ(m_session.call("TOLV1 FLOWTT", {"110"}), before);
}

TEST_F(FlowsheetSite, PatientWithoutEntries) {
    Open(kPatientWithoutEntries);
    EXPECT_TRUE(m_history.isEmpty());
    AlertScript script;
    script.answer(kIdOk);
    // Called directly because the tab stands here without a main window; the message belongs to
    // showing the tab, not to loading the history.
    m_tab.tsFlowShow();
    ASSERT_EQ(script.shown().size(), 1);
    EXPECT_EQ(script.shown()[0].caption, "No Flowsheet Entries");
    EXPECT_FALSE(ui.child<QPushButton>("btnEdit").isEnabled());
}

TEST_F(FlowsheetSite, LongHistoryOpensOnItsLastEntries) {
    Open(kLongHistoryPatient);
    ASSERT_EQ(m_history.entryCount(), 160);
    QTableWidget& grid = ui.grid();
    // The grid counts from 0, so index 152 is data row 153, and the rows from there to 160 are the
    // last eight.
    EXPECT_EQ(grid.rowAt(0), 160 - 7 - 1); // top data row 153
    // The middle of the last row must lie inside the viewport, so a row cut off below its upper
    // half doesn't pass.
    EXPECT_TRUE(
        grid.viewport()->rect().contains(grid.visualRect(grid.model()->index(159, 0)).center()));
}

} // namespace
