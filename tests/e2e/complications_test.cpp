// A complication filed alone in the running program against mondrel-sim's demo site: the
// program ends at once, the record is free again, and the next start shows the complication.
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
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace tolvane;
using tolvane::testing::SiteSession;

namespace {

// Files a complication with its own button, without completing the visit, and follows it from the
// calls sent, through the lock as a second user sees it, to the grid of the next start. The
// fixture adds just the lock reader to its base. The patient is started twice, because the second
// run has to load what the first one filed.
const QString kBrandt = QStringLiteral("BRANDT1234;NURSING#1");

class ComplicationsProgramTest : public tolvane::testing::ProgramTest {
protected:
    // Who holds the record, as another user's load reads it.
    QString lockPiece(const char* patient) {
        SiteSession brandt(m_site.port(), kBrandt);
        // Reads "1|" and the holder's name while the record is held, "0" once it is free. value()
        // gives an empty text for a reply that is too short, so the comparison fails without an
        // index out of range.
        return brandt.call("TOLV1 ACDATA", {patient}).value(3).section('^', 18, 18);
    }
};

TEST_F(ComplicationsProgramTest, MinorBleedFiledAloneIsInTheHistoryAtTheNextStart) {
    TfrmTolvane& window = start("101");
    EXPECT_EQ(lockPiece("101"), "1|NOVAK,ALICE");
    window.findChild<QTabWidget*>("pcMain")->setCurrentWidget(window.findChild<QWidget*>("tsInfo"));
    window.findChild<QTabWidget*>("pcInfo")->setCurrentWidget(
        window.findChild<QWidget*>("tsComplications"));
    window.findChild<QCheckBox*>("ckbMinorC")->click();
    const int from = m_program->calls().CallLogCount();
    {
        AlertScript script;
        script.answer(kIdOk);
        window.findChild<QPushButton*>("btnFileC")->click();
        ASSERT_EQ(script.shown().size(), 1);
        EXPECT_EQ(script.shown()[0].caption, "File Complications Only");
    }
    EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join('\n').toStdString();
    EXPECT_EQ(tolvane::testing::LoggedProcedures(m_program->calls(), from),
              (QStringList{"TOLV3 COMPENT", "TOLV1 UNLOCK"}));
    EXPECT_EQ(m_ends, 1);
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(lockPiece("101"), "0");

    // The program ended without its close steps: closing what is left sends nothing more.
    const int calls = m_program->calls().CallLogCount();
    // The window is hidden but still exists. If closing it ran the usual close steps, a further
    // call would show in the log.
    window.close();
    EXPECT_EQ(m_program->calls().CallLogCount(), calls);

    TfrmTolvane& again = start("101");
    again.findChild<QAction*>("mnuFlowSheet")->trigger();
    const tolvane::testing::FlowsheetTabDriver ui(again);
    const int last = ui.grid().rowCount();
    ASSERT_GT(last, 160);
    int row = last;
    // Rows at the bottom may have an empty date cell, so the search climbs to the last dated one
    // and stops at 0 if there is none.
    while (row > 0 && ui.cell(row, 0).isEmpty()) {
        --row;
    }
    EXPECT_EQ(ui.cell(row, 4), " *");
    EXPECT_EQ(ui.cell(row, 0), ShortDateText(QDate::currentDate()));
    // Clicking the cell with the star turns the memo from comments to complications.
    ui.click(row, 4);
    EXPECT_EQ(ui.child<QLabel>("lblFS").text(), "Complications Noted:");
    const QString today = ShortDateText(QDate::currentDate());
    EXPECT_EQ(ui.memo("memComm"),
              "10|" + today + "^Minor Bleed^^         entered: " + today + " -NOVAK,ALICE");
}

} // namespace
