// The Flowsheet tab in the running program against mondrel-sim's demo site: the history the load
// reads, and corrections and deletions that the next start of the program shows.
#include "app/program.h"
#include "broker/qzk_broker.h"
#include "broker/registry_store.h"
#include "common/alert_box.h"
#include "common/date_text.h"
#include "demo_site.h"
#include "flowsheet/main_window.h"
#include "flowsheet_tab_driver.h"
#include "logged_procedures.h"
#include "program_test.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace tolvane;

namespace {

// Drives the Flowsheet tab through its real widgets and then checks the outcome from a second
// start of the program. The demo site belongs to the fixture and outlives the program, so whatever
// a reopened window shows has come back from the site and not from the old grid. The usual path is
// to open a patient, edit a row, answer the boxes by script, close and open again. Scripts must
// exist before the click or start that raises the box, because the box is answered during that
// call.
class FlowsheetProgramTest : public tolvane::testing::ProgramTest {
protected:
    // Starts Tolvane on the patient and shows the Flowsheet tab from the View menu.
    TfrmTolvane& open(const QString& patient) {
        TfrmTolvane& window = start(patient);
        window.findChild<QAction*>("mnuFlowSheet")->trigger();
        EXPECT_EQ(window.findChild<QTabWidget*>("pcMain")->currentWidget()->objectName(), "tsFlow");
        QCoreApplication::processEvents();
        return window;
    }

    // Built afresh for each use from the current main window, since a second open() destroys the
    // window that an older driver would refer to. A program must have been started.
    tolvane::testing::FlowsheetTabDriver ui() const {
        return tolvane::testing::FlowsheetTabDriver(*m_program->mainWindow());
    }
    QStringList calledProcedures() {
        return tolvane::testing::LoggedProcedures(m_program->calls());
    }
    QString comments() const { return ui().memo("memComm"); }
};

TEST_F(FlowsheetProgramTest, CorrectionIsThereAtTheNextStart) {
    open("110");
    ASSERT_EQ(ui().cell(2, 4), " *");
    ui().click(2, 4);
    EXPECT_TRUE(comments().startsWith("Minor Bleed")) << comments().toStdString();
    ui().click(2, 0);
    // The last comment line is kept because the correction has to be inserted above it, not
    // appended after it.
    const QString trailer = comments().section('\n', -1);
    ASSERT_TRUE(trailer.startsWith("Next draw: ")) << trailer.toStdString();
    const QString date = ui().cell(2, 0);

    ui().editRow(2);
    ui().child<QLineEdit>("edtEditINR").setText("2.6");
    ui().child<QPlainTextEdit>("memEDIT").appendPlainText("INR corrected from the lab slip.");
    {
        AlertScript script;
        script.answer(kIdYes);
        ui().child<QPushButton>("btnEditOK").click();
        ASSERT_EQ(script.shown().size(), 1);
        EXPECT_EQ(script.shown()[0].caption, "Apply Changes");
    }
    EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join('\n').toStdString();
    EXPECT_EQ(ui().cell(2, 1), "2.6");
    // This looks at the call log alone; that the correction really reached the site is shown by
    // the second start below.
    EXPECT_FALSE(calledProcedures().contains("TOLV1 LOG")) << "sent past the call log";
    m_program->mainWindow()->close();

    open("110");
    EXPECT_EQ(ui().cell(2, 0), date);
    EXPECT_EQ(ui().cell(2, 1), "2.6");
    EXPECT_EQ(ui().cell(2, 4), " *");
    ui().click(2, 1);
    const QStringList lines = comments().split('\n');
    // Guards the index size() - 3 below. The expected tail is the typed comment, the "Edited by"
    // line and then the old trailer.
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines[lines.size() - 3], "INR corrected from the lab slip.");
    EXPECT_TRUE(lines[lines.size() - 2].startsWith("Edited by: NOVAK,ALICE - " +
                                                   ShortDateText(QDate::currentDate()) + ' '))
        << lines[lines.size() - 2].toStdString();
    EXPECT_EQ(lines.last(), trailer);
}

TEST_F(FlowsheetProgramTest, DeletedEntryStaysWithItsDeletionLines) {
    open("110");
    const QString date = ui().cell(2, 0);
    ui().editRow(2);
    // With the complication ticked before the deletion, the entry gets two deletion lines, one for
    // the complication and one for the entry itself.
    ui().child<QCheckBox>("ckbEditCompR").setChecked(true);
    {
        AlertScript script;
        // One click on the delete box raises both questions in this order, so btnEditOK is not
        // pressed here.
        script.answer(kIdYes).answer(kIdYes);
        ui().child<QCheckBox>("ckbEditDel").click();
        ASSERT_EQ(script.shown().size(), 2);
        EXPECT_EQ(script.shown()[0].caption, "Delete Flowsheet Entry");
        EXPECT_EQ(script.shown()[1].caption, "Apply Changes");
    }
    m_program->mainWindow()->close();

    open("110");
    // Deleting does not take the row away: row 2 keeps its date while its other cells are blank,
    // so the rows below keep their positions.
    ASSERT_GE(ui().grid().rowCount(), 3);
    EXPECT_EQ(ui().cell(2, 0), date);
    EXPECT_EQ(ui().cell(2, 1), "");
    EXPECT_EQ(ui().cell(2, 2), "");
    EXPECT_EQ(ui().cell(2, 3), "");
    EXPECT_EQ(ui().cell(2, 4), "");
    ui().click(2, 0);
    const QString today = ShortDateText(QDate::currentDate());
    EXPECT_EQ(comments(), "Complication entry deleted by: NOVAK,ALICE on " + today +
                              "\nEntry deleted by: NOVAK,ALICE on " + today);
    EXPECT_FALSE(ui().cell(3, 1).isEmpty()) << "the next entry is untouched";
}

TEST_F(FlowsheetProgramTest, CancelAndRefusalChangeNothing) {
    open("110");
    const QString inr = ui().cell(3, 1);
    ui().editRow(3);
    ui().child<QLineEdit>("edtEditINR").setText("9.9");
    ui().child<QCheckBox>("ckbEditCompR").setChecked(true);
    ui().child<QPushButton>("btnEditCan").click();
    // Cancel has to clear the ticks as well as drop the INR, or the next edit would begin with
    // them set.
    EXPECT_FALSE(ui().child<QCheckBox>("ckbEditCompR").isChecked());
    EXPECT_FALSE(ui().child<QCheckBox>("ckbEditDel").isChecked());
    EXPECT_EQ(ui().cell(3, 1), inr);

    ui().editRow(3);
    ui().child<QLineEdit>("edtEditINR").setText("high");
    AlertScript script;
    script.answer(kIdYes);
    ui().child<QPushButton>("btnEditOK").click();
    // m_errors is kept for the whole test, so a size of 1 also shows that the cancelled edit
    // before this reported nothing.
    ASSERT_EQ(m_errors.size(), 1);
    EXPECT_TRUE(m_errors[0].contains("is not a number")) << m_errors[0].toStdString();
    EXPECT_TRUE(ui().child<QLineEdit>("edtEditINR").isVisible()) << "the edit stays open";
    ui().child<QPushButton>("btnEditCan").click();
    m_program->mainWindow()->close();

    open("110");
    EXPECT_EQ(ui().cell(3, 1), inr);
}

TEST_F(FlowsheetProgramTest, LongHistoryOpensOnItsLastEightEntries) {
    open("101");
    QTableWidget& history = ui().grid();
    // Rows count from 0, so 160 - 7 - 1 = 152 is the top row, and 152 to 159 are the last eight
    // entries.
    EXPECT_EQ(history.rowAt(0), 160 - 7 - 1); // top data row 153 of 160
    EXPECT_TRUE(history.viewport()->rect().contains(
        history.visualRect(history.model()->index(159, 0)).center()));
}

TEST_F(FlowsheetProgramTest, PatientWithoutEntries) {
    // The box comes up while the program loads the patient, so the script is set up before open().
    AlertScript script;
    script.answer(kIdOk);
    open("111");
    ASSERT_EQ(script.shown().size(), 1);
    EXPECT_EQ(script.shown()[0].caption, "No Flowsheet Entries");
    EXPECT_FALSE(ui().child<QPushButton>("btnEdit").isEnabled());
    EXPECT_EQ(ui().grid().rowCount(), 0);
}

TEST_F(FlowsheetProgramTest, LeavingWhileTheDailyDosingIsOpenStaysOnTheTab) {
    TfrmTolvane& window = open("110");
    // A change of the new entry's daily dosing is opened and left open.
    auto* dosing = window.findChild<QPushButton*>(QStringLiteral("btnDD"));
    ASSERT_NE(dosing, nullptr);
    dosing->click();
    // The button's caption tells its state: "&OK" while the dosing is open for change, the longer
    // caption once it is accepted.
    ASSERT_EQ(dosing->text(), "&OK");
    auto& tabs = ui().child<QTabWidget>("pcMain");
    {
        AlertScript script;
        script.answer(kIdOk);
        // The tab change is refused within this call: the box is shown and the tab is back on
        // tsFlow when it returns.
        tabs.setCurrentWidget(window.findChild<QWidget*>("tsDem"));
        ASSERT_EQ(script.shown().size(), 1);
        EXPECT_EQ(script.shown()[0].caption, "Accept Changes");
        EXPECT_EQ(tabs.currentWidget()->objectName(), "tsFlow");
    }
    dosing->click();
    ASSERT_EQ(dosing->text(), "Change &daily dosing");
    tabs.setCurrentWidget(window.findChild<QWidget*>("tsDem"));
    EXPECT_EQ(tabs.currentWidget()->objectName(), "tsDem");
}

} // namespace
