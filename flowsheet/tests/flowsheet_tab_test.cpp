// The Flowsheet tab on its own, fed with history answers; "TOLV1 LOG" goes to a recorder.
#include "broker/broker_error.h"
#include "common/alert_box.h"
#include "common/clock.h"
#include "flowsheet/flowsheet_tab.h"
#include "flowsheet/model/patient_context.h"
#include "flowsheet_tab_driver.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

using namespace tolvane;

namespace {

// Histories are loaded against this day and the fixed clock stands on it, so stamps in the
// expected texts read 03/04/2025 whatever day the tests run.
const QDate kToday(2025, 3, 4);

// Counts 0,0; 2,1 with "Edited by:" before the trailer; a trailer followed by "Edited by:".
const QStringList kAnswer{
    "0,0|01/02/2025^5^2.5^NerithMC^5^35^5|5|5|5|5|5|5^Phone^^NURSE,ANN^^^0",
    "3,1|01/16/2025^6^3.4^NerithMC^5^32.5^5|5|5|5|5|5|2.5^Letter^^NURSE,BEN^^^1",
    "Dose lowered",
    "Edited by: NURSE,ANN - 01/17/2025 9:00:00 AM",
    "Next draw: 01/30/2025 -nurse",
    "Minor bleeding (gums)",
    "2,0|01/30/2025^7^2.1^NerithMC^5^35^5|5|5|5|5|5|5^In clinic^^NURSE,CAL^^^1",
    "Next draw: 02/13/2025",
    "Edited by: NURSE,ANN - 02/01/2025 9:00:00 AM",
};

// Builds a history of two lines for each entry: the entry line, then its single comment. Entry i
// therefore sits at answer[2 * i], dated January i + 1 with INR 2.i; i = 3 gives 01/04/2025,
// number 4 and INR 2.3. The day comes straight from the counter, so more than 31 entries would
// make dates that do not exist.
QStringList EntriesAnswer(int entries) {
    QStringList answer;
    for (int i = 0; i < entries; ++i) {
        // The leading "1,0" says that one comment line and no complication line follow, which must
        // match what is appended next.
        answer.append(QStringLiteral("1,0|01/%1/2025^%2^2.%3^NerithMC^5^35^^Phone")
                          .arg(i + 1, 2, 10, QLatin1Char('0'))
                          .arg(i + 1)
                          .arg(i));
        answer.append(QStringLiteral("Next draw: soon"));
    }
    return answer;
}

// Each test gets a fresh tab in a shown window, with its outside services replaced by members of
// the fixture: a fixed clock, a recorder for filing calls and a list for error reports. A test
// loads a history, acts through the driver, then compares the widgets, the history and what was
// recorded.
class FlowsheetTabTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_context.patientNumber = "7";
        m_context.userNumber = "42";
        m_context.userName = "NURSE,PAT";
        m_tab.setServices({&m_context, [this] { return m_clock.now(); },
                           [this](const LogCall& call) {
                               // Recorded before the failure is raised, so a refused call is in
                               // m_sent too. The flag is cleared before the throw, so one call
                               // fails and a further one would be answered.
                               m_sent.append(call);
                               if (m_failNext) {
                                   m_failNext = false;
                                   throw broker::EBrokerError("Error encountered.\r\nFunction "
                                                              "was: TOLV1 LOG\r\nError was: "
                                                              "entry is locked",
                                                              "entry is locked",
                                                              broker::kCodeServerError, "");
                               }
                               return FilingAnswer{};
                           },
                           [this](const QString& message) { m_reports.append(message); }});
        m_tab.resize(900, 420);
        m_tab.show();
        // Visibility, focus and click positions need a window on screen; if it does not appear,
        // the fatal failure in SetUp keeps the test body from running.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_tab));
    }

    // The tab works on this same object: a filed edit shows up in m_history, where tests read it
    // back. Loading again replaces its content in place and hands over the same address.
    void Load(const QStringList& answer) {
        m_history = History::Load(answer, kToday);
        m_tab.showHistory(&m_history);
        QCoreApplication::processEvents();
    }

    PatientContext m_context;
    FixedClock m_clock{QDateTime(kToday, QTime(14, 5, 9))};
    // Declared before the tab, which is given its address, so it is destroyed after the tab.
    History m_history;
    FlowsheetTab m_tab;
    tolvane::testing::FlowsheetTabDriver ui{m_tab};
    QList<LogCall> m_sent;
    bool m_failNext = false;
    QStringList m_reports; // the general error report
};

// Reads the three entries of kAnswer back from the grid. An entry line starts with two counts:
// "3,1" means that three comment lines and then one complication line belong to it. So the second
// entry, on line two, takes lines three to six, and line seven starts the third.
TEST_F(FlowsheetTabTest, GridShowsTheHistory) {
    Load(kAnswer);
    QTableWidget& grid = ui.grid();
    EXPECT_EQ(grid.toolTip(), "Select ROW to see comments.");
    ASSERT_EQ(grid.columnCount(), 5);
    const char* captions[] = {"INR date", "INR", "Pt Notice", "TWD", "Comp"};
    for (int c = 0; c < 5; ++c) {
        EXPECT_EQ(grid.horizontalHeaderItem(c)->text(), captions[c]);
    }
    EXPECT_FALSE(grid.verticalHeader()->isVisible());
    EXPECT_EQ(grid.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    // Nine answer lines: eight rows besides the header; the last five stay blank.
    EXPECT_EQ(grid.rowCount(), 8);
    EXPECT_EQ(ui.cell(1, 0), "01/02/2025");
    EXPECT_EQ(ui.cell(2, 1), "3.4");
    EXPECT_EQ(ui.cell(2, 2), "Letter");
    EXPECT_EQ(ui.cell(2, 3), "32.5");
    // The mark, with its leading space, stands for a complication count above zero; the first
    // entry has 0,0 and stays blank.
    EXPECT_EQ(ui.cell(2, 4), " *");
    EXPECT_EQ(ui.cell(1, 4), "");
    EXPECT_EQ(ui.cell(4, 0), "");
    EXPECT_EQ(grid.verticalScrollBar()->value(), 0);
}

TEST_F(FlowsheetTabTest, NoticesShowInFullAsTipsAndColumnsFitTheirTexts) {
    const QString longNotice = QStringLiteral("Phone: <b>spoke</b> with the daughter & the "
                                              "home nurse about the new dose");
    QStringList answer = EntriesAnswer(12);
    // With two lines to an entry, answer[2], answer[4] and answer[6] are the second, third and
    // fourth entries. They are grid rows 1, 2 and 3 here, because this test asks the table
    // directly and counts from 0.
    answer[2].replace(QStringLiteral("^Phone"), "^" + longNotice);
    answer[4].replace(QStringLiteral("^Phone"), QStringLiteral("^"));
    answer[6].replace(QStringLiteral("^2.3^"), QStringLiteral("^>10.0^"));
    Load(answer);
    QTableWidget& grid = ui.grid();
    for (int row = 0; row < 12; ++row) {
        const QString notice = grid.item(row, FlowsheetTab::colNotice)->text();
        // The tip is the notice turned into escaped rich text, so markup typed in a notice appears
        // as plain characters and long text can wrap. An empty notice, as on row 2, must give no
        // tip at all.
        EXPECT_EQ(grid.item(row, FlowsheetTab::colNotice)->toolTip(),
                  notice.isEmpty() ? QString()
                                   : Qt::convertFromPlainText(notice, Qt::WhiteSpaceNormal))
            << row;
        for (const int column : {FlowsheetTab::colDate, FlowsheetTab::colINR, FlowsheetTab::colTWD,
                                 FlowsheetTab::colComp}) {
            EXPECT_EQ(grid.item(row, column)->toolTip(), QString()) << row << " " << column;
        }
    }
    EXPECT_EQ(grid.item(1, FlowsheetTab::colNotice)->text(), longNotice);
    EXPECT_TRUE(grid.item(1, FlowsheetTab::colNotice)->toolTip().contains("&lt;b&gt;spoke"));
    // Every date and value fits its column; the long notice is cut.
    const QFontMetrics metrics(grid.font());
    for (int row = 0; row < 12; ++row) {
        for (const int column : {FlowsheetTab::colDate, FlowsheetTab::colINR}) {
            EXPECT_GE(grid.columnWidth(column),
                      metrics.horizontalAdvance(grid.item(row, column)->text()) + 12)
                << row << " " << column;
        }
    }
    EXPECT_LT(grid.columnWidth(FlowsheetTab::colNotice), metrics.horizontalAdvance(longNotice));
}

// What the memo shows depends on the column as well as the row: column 4 gives the complications
// if the entry has any, while columns 0 and 1 give the comments, or "none" for counts of 0,0.
TEST_F(FlowsheetTabTest, SelectingRowsShowsCommentsOrComplications) {
    Load(kAnswer);
    QLabel& caption = ui.child<QLabel>("lblFS");
    ui.click(1, 1);
    EXPECT_EQ(caption.text(), "Comments:");
    EXPECT_EQ(ui.memo("memComm"), "none");
    ui.click(2, 4);
    EXPECT_EQ(caption.text(), "Complications Noted:");
    EXPECT_EQ(ui.memo("memComm"), "Minor bleeding (gums)");
    ui.click(2, 0);
    EXPECT_EQ(caption.text(), "Comments:");
    EXPECT_EQ(ui.memo("memComm"), "Dose lowered\nEdited by: NURSE,ANN - 01/17/2025 9:00:00 AM\n"
                                  "Next draw: 01/30/2025 -nurse");
    // The "Comp" column of an entry without complications shows its comments.
    ui.click(3, 4);
    EXPECT_EQ(caption.text(), "Comments:");
    EXPECT_TRUE(ui.memo("memComm").startsWith("Next draw: 02/13/2025"));
    EXPECT_FALSE(ui.child<QGroupBox>("gbxEdit").isVisible()); // not in edit mode

    AlertScript script;
    // The reply is queued before the click, because the click itself raises the box. Row 5 is
    // inside the eight grid rows but past the three entries.
    script.answer(kIdOk);
    ui.click(5, 0);
    ASSERT_EQ(script.shown().size(), 1);
    EXPECT_EQ(script.shown()[0].caption, "No Results");
    EXPECT_EQ(script.shown()[0].text, "No results for this entry");
    EXPECT_EQ(script.shown()[0].flags & 0xF0, kMbIconWarning);
}

// The scroll position counts rows: ten entries less the eight to show gives 2, so the top row has
// index 2 and the tenth entry, index 9, is in view. The target follows the entries and not the 19
// grid rows, nine of which are blank.
TEST_F(FlowsheetTabTest, TenEntriesScrollToTheLastEight) {
    m_tab.resize(900, 300); // fewer rows fit than the grid has
    Load(EntriesAnswer(10));
    QTableWidget& grid = ui.grid();
    EXPECT_EQ(grid.rowCount(), 19); // the answer's 20 lines, the header row among them
    EXPECT_EQ(grid.verticalScrollBar()->value(), 2);
    EXPECT_EQ(grid.rowAt(0), 2); // row 3 is the top data row
    EXPECT_LT(grid.rowAt(0) + 8, grid.rowCount());
    EXPECT_TRUE(grid.viewport()->rect().contains(grid.visualRect(grid.model()->index(9, 0))));

    // Nine entries make 18 lines and 17 rows, yet the grid stays at the top: scrolling sets in
    // with the tenth entry, not with the ninth.
    Load(EntriesAnswer(9));
    EXPECT_EQ(grid.verticalScrollBar()->value(), 0);
}

// A history given before show() must still end up scrolled. The position is polled, since it may
// be set only after further events. The driver is tied to m_tab, so the grid of this second tab is
// looked up directly.
TEST_F(FlowsheetTabTest, ScrollWaitsUntilTheTabIsShown) {
    FlowsheetTab hidden;
    hidden.resize(900, 300);
    History ten = History::Load(EntriesAnswer(10), kToday);
    hidden.showHistory(&ten);
    hidden.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&hidden));
    QTableWidget* grid = hidden.findChild<QTableWidget*>("stgAC");
    EXPECT_TRUE(QTest::qWaitFor([&] { return grid->verticalScrollBar()->value() == 2; }));
}

TEST_F(FlowsheetTabTest, EditModeLooks) {
    Load(kAnswer);
    QPushButton& edit = ui.child<QPushButton>("btnEdit");
    QLabel& heading = ui.child<QLabel>("lblACAct");
    // Taken before edit mode, so the last check can prove that the grid gets back the colour it
    // had, whatever the style uses.
    const QColor window = ui.grid().palette().color(QPalette::Base);
    EXPECT_EQ(edit.text(), "&Edit");
    EXPECT_EQ(heading.text(), "Anticoagulation Activity (in order of INR entry)");

    AlertScript script;
    script.answer(kIdOk);
    edit.click();
    ASSERT_EQ(script.shown().size(), 1);
    EXPECT_EQ(script.shown()[0].text,
              "Select row to edit any or all contents (including COMMENTS).");
    EXPECT_EQ(script.shown()[0].flags & 0xF0, kMbIconWarning);
    EXPECT_TRUE(m_tab.inEditMode());
    EXPECT_EQ(edit.text(), "Edit &Complete");
    EXPECT_EQ(edit.toolTip(), "Edit Complete");
    EXPECT_EQ(heading.text(), "EDIT MODE");
    EXPECT_EQ(heading.palette().color(QPalette::WindowText), QColor(Qt::yellow));
    EXPECT_EQ(heading.palette().color(QPalette::Window), QColor(Qt::black));
    // A child label paints its own Window colour only with this set; without it the black
    // background would not appear.
    EXPECT_TRUE(heading.autoFillBackground());
    EXPECT_EQ(ui.grid().palette().color(QPalette::Base), QColor(Qt::yellow));

    edit.click();
    EXPECT_FALSE(m_tab.inEditMode());
    EXPECT_EQ(edit.text(), "&Edit");
    EXPECT_EQ(heading.text(), "Anticoagulation Activity (in order of INR entry)");
    EXPECT_EQ(heading.palette().color(QPalette::WindowText),
              m_tab.palette().color(QPalette::WindowText));
    EXPECT_EQ(ui.grid().palette().color(QPalette::Base), window);
}

TEST_F(FlowsheetTabTest, SelectingInEditModeLoadsTheRow) {
    Load(kAnswer);
    ui.click(2, 0); // read first: the same row must still load once edit mode is on
    ui.enterEditMode();
    ui.click(2, 0);
    ASSERT_TRUE(m_tab.editingRow());
    QGroupBox& group = ui.child<QGroupBox>("gbxEdit");
    EXPECT_TRUE(group.isVisible());
    EXPECT_EQ(group.title(), "EDIT MODE - 01/16/2025");
    // The grid is disabled while a row is loaded, so no other row can be chosen until the edit
    // ends.
    EXPECT_FALSE(ui.grid().isEnabled());
    EXPECT_EQ(ui.child<QDateEdit>("dtpEdit").date(), QDate(2025, 1, 16));
    EXPECT_EQ(m_tab.focusWidget(), &ui.child<QDateEdit>("dtpEdit"));
    EXPECT_EQ(ui.child<QLineEdit>("edtEditINR").text(), "3.4");
    EXPECT_EQ(ui.child<QLineEdit>("edtPN").text(), "Letter");
    QLineEdit& twd = ui.child<QLineEdit>("edtTWD");
    EXPECT_EQ(twd.text(), "32.5");
    EXPECT_TRUE(twd.isReadOnly());
    EXPECT_EQ(twd.toolTip(),
              "Total Weekly Dosage. Cannot edit this field as it relates to the daily dosing.");
    // Offered because this entry's complication count is 1; the first entry, with 0, hides the box
    // below.
    EXPECT_TRUE(ui.child<QCheckBox>("ckbEditCompR").isVisible());
    EXPECT_EQ(ui.child<QCheckBox>("ckbEditCompR").text(), "&Remove Complication(s)");
    EXPECT_EQ(ui.child<QCheckBox>("ckbEditDel").text(), "&Delete Entire Entry");
    // The trailer is kept out of the memo; the "Edited by:" line stays.
    EXPECT_EQ(ui.memo("memEDIT"), "Dose lowered\nEdited by: NURSE,ANN - 01/17/2025 9:00:00 AM");
    EXPECT_EQ(ui.child<QLabel>("lblEditDuz").text(), "Entered by: NURSE,BEN");

    // Counts 0,0: an empty memo and no complication box.
    ui.child<QPushButton>("btnEditCan").click();
    ui.enterEditMode();
    ui.click(1, 2);
    EXPECT_EQ(ui.memo("memEDIT"), "");
    EXPECT_FALSE(ui.child<QCheckBox>("ckbEditCompR").isVisible());
}

// The edit is confirmed, then sent, and only then written to the row and the history. The first
// pass declines and must leave the edit open with nothing sent; the second accepts.
TEST_F(FlowsheetTabTest, ApplyingSendsTheEditAndUpdatesTheRow) {
    Load(kAnswer);
    ui.enterEditMode();
    ui.click(2, 0);
    ui.child<QDateEdit>("dtpEdit").setDate(QDate(2025, 1, 17));
    ui.child<QLineEdit>("edtEditINR").setText("3.2");
    // The trailing line break must not become a blank comment line: two lines are sent from this
    // text. Replacing the memo also drops the older "Edited by:" line.
    ui.child<QPlainTextEdit>("memEDIT").setPlainText("Dose lowered\nRechecked\n");

    {
        AlertScript declined;
        declined.answer(kIdNo);
        ui.child<QPushButton>("btnEditOK").click();
        ASSERT_EQ(declined.shown().size(), 1);
        EXPECT_EQ(declined.shown()[0].caption, "Apply Changes");
        EXPECT_EQ(declined.shown()[0].text, "This will change the file NOW.  OK?");
        EXPECT_EQ(declined.shown()[0].flags & 0xFF, kMbYesNo | kMbIconQuestion);
    }
    EXPECT_TRUE(m_sent.isEmpty());
    EXPECT_TRUE(m_tab.editingRow());

    AlertScript script;
    script.answer(kIdYes);
    ui.child<QPushButton>("btnEditOK").click();
    ASSERT_EQ(m_sent.size(), 1);
    using Items = QList<std::pair<QString, QString>>;
    // Items 0 to 6 are the patient number, the second piece of the entry line, date, INR, notice,
    // weekly dose and user number. Item 7 counts the comment lines that follow: two typed, the new
    // stamp and the trailer make 4, in items 8 to 11. The trailer was kept out of the memo, so it
    // is added again and stays last, after the stamp. The clock's 14:05:09 is written as 2:05:09
    // PM.
    EXPECT_EQ(m_sent[0].listParameter(),
              (Items{{"0", "7"},
                     {"1", "6"},
                     {"2", "01/17/2025"},
                     {"3", "3.2"},
                     {"4", "Letter"},
                     {"5", "32.5"},
                     {"6", "42"},
                     {"7", "4"},
                     {"8", "Dose lowered"},
                     {"9", "Rechecked"},
                     {"10", "Edited by: NURSE,PAT - 03/04/2025 2:05:09 PM"},
                     {"11", "Next draw: 01/30/2025 -nurse"}}));
    EXPECT_EQ(m_sent[0].literalParameter(), "");

    EXPECT_EQ(ui.cell(2, 0), "01/17/2025");
    EXPECT_EQ(ui.cell(2, 1), "3.2");
    EXPECT_EQ(ui.cell(2, 4), " *");
    EXPECT_EQ(m_history.TCommArr()[1].size(), 4);
    EXPECT_TRUE(ui.memo("memComm").endsWith("Next draw: 01/30/2025 -nurse"));
    // The edit is closed and edit mode is over.
    EXPECT_FALSE(m_tab.editingRow());
    EXPECT_FALSE(m_tab.inEditMode());
    EXPECT_TRUE(ui.grid().isEnabled());
    EXPECT_FALSE(ui.child<QGroupBox>("gbxEdit").isVisible());
    EXPECT_EQ(ui.child<QGroupBox>("gbxEdit").title(), "EDIT MODE");
    EXPECT_EQ(ui.child<QLineEdit>("edtEditINR").text(), "");
    EXPECT_EQ(ui.memo("memEDIT"), "");
}

TEST_F(FlowsheetTabTest, RemovingComplicationsClearsTheMark) {
    Load(kAnswer);
    ui.enterEditMode();
    ui.click(2, 1);
    ui.child<QCheckBox>("ckbEditCompR").click(); // runs the deletion handler, which does nothing
    AlertScript script;
    script.answer(kIdYes);
    ui.child<QPushButton>("btnEditOK").click();
    ASSERT_EQ(m_sent.size(), 1);
    // The "0" goes with the ticked box; an edit that keeps the complications sends an empty value.
    // The removal note has index 2 because the two memo lines come before it.
    EXPECT_EQ(m_sent[0].literalParameter(), "0");
    EXPECT_EQ(m_sent[0].commentLines[2], "Complication entry deleted by: NURSE,PAT on 03/04/2025");
    EXPECT_EQ(ui.cell(2, 4), "");
    EXPECT_FALSE(ui.child<QCheckBox>("ckbEditCompR").isChecked());
}

// A failed filing must lose nothing: the error goes to the report callback once, the grid and the
// history keep the old values, and the edit group stays open with the typed INR so that the user
// can try again or cancel.
TEST_F(FlowsheetTabTest, ServerErrorLeavesRowAndEditAsTheyWere) {
    Load(kAnswer);
    ui.enterEditMode();
    ui.click(3, 0);
    ui.child<QLineEdit>("edtEditINR").setText("9.9");
    m_failNext = true;
    AlertScript script;
    script.answer(kIdYes);
    ui.child<QPushButton>("btnEditOK").click();
    ASSERT_EQ(m_reports.size(), 1);
    EXPECT_TRUE(m_reports[0].contains("entry is locked"));
    EXPECT_EQ(ui.cell(3, 1), "2.1");
    EXPECT_EQ(m_history.TCommArr()[2].size(), 2);
    EXPECT_TRUE(m_tab.editingRow());
    EXPECT_TRUE(ui.child<QGroupBox>("gbxEdit").isVisible());
    EXPECT_EQ(ui.child<QLineEdit>("edtEditINR").text(), "9.9");
    EXPECT_FALSE(ui.grid().isEnabled());
}

TEST_F(FlowsheetTabTest, TextThatCannotBeFiledIsRefusedNamingItsBox) {
    const struct {
        const char* box;
        QString typed;
        QString named;
    } cases[] = {
        // The notice comes back as a piece of the entry line: a caret would shift the others.
        {"edtPN", "Phone^left message", "\"Pt Notice\" contains \"^\""},
        {"memEDIT", "Dose lowered \u4E2D", "\"Comments\" contains the character"},
    };
    // Both cases run the same steps: one bad text in one box, a single refusal that names the box,
    // and the focus back in it. The text check comes before the confirmation, so only one answer
    // is queued.
    for (const auto& c : cases) {
        Load(kAnswer);
        ui.enterEditMode();
        ui.click(2, 0);
        if (QString(c.box) == "edtPN") {
            ui.child<QLineEdit>(c.box).setText(c.typed);
        } else {
            ui.child<QPlainTextEdit>(c.box).setPlainText(c.typed);
        }
        AlertScript script;
        script.answer(kIdOk);
        ui.child<QPushButton>("btnEditOK").click();
        ASSERT_EQ(script.shown().size(), 1) << c.box;
        EXPECT_EQ(script.shown()[0].caption, "Invalid Character");
        EXPECT_TRUE(script.shown()[0].text.contains(c.named))
            << script.shown()[0].text.toStdString();
        // Nothing was asked or sent; the edit stays open with what was typed.
        EXPECT_TRUE(m_sent.isEmpty());
        EXPECT_TRUE(m_tab.editingRow());
        EXPECT_EQ(m_tab.focusWidget(), &ui.child<QWidget>(c.box)) << c.box;
        const QString kept = QString(c.box) == "edtPN"
                                 ? ui.child<QLineEdit>(c.box).text()
                                 : ui.child<QPlainTextEdit>(c.box).toPlainText();
        EXPECT_EQ(kept, c.typed);
        // Ends this edit so that the next round starts outside edit mode; otherwise its click on
        // the Edit button would not start the mode.
        ui.child<QPushButton>("btnEditCan").click();
    }
}

// Ticking the deletion box starts the whole sequence: a question about deleting, then the usual
// one about applying. A No at either point unticks the box and keeps the edit open; two Yes
// answers send the call.
TEST_F(FlowsheetTabTest, DeletingAnEntry) {
    Load(kAnswer);
    ui.enterEditMode();
    ui.click(2, 0);
    ui.child<QLineEdit>("edtEditINR").setText("3.9");
    QCheckBox& del = ui.child<QCheckBox>("ckbEditDel");
    {
        // No to the deletion question: the box unchecks and nothing is sent.
        AlertScript script;
        script.answer(kIdNo);
        del.click();
        ASSERT_EQ(script.shown().size(), 1);
        EXPECT_EQ(script.shown()[0].caption, "Delete Flowsheet Entry");
        EXPECT_EQ(script.shown()[0].text,
                  "This will delete the flow sheet entry associated with this specific date.  "
                  "OK?");
        EXPECT_FALSE(del.isChecked());
    }
    {
        // Yes, then No to applying: the edit comes back as it was.
        AlertScript script;
        script.answer(kIdYes).answer(kIdNo);
        del.click();
        EXPECT_EQ(script.shown().size(), 2);
        EXPECT_FALSE(del.isChecked());
        // The typed INR must survive the declined deletion, even though an accepted one sends the
        // INR empty.
        EXPECT_EQ(ui.child<QLineEdit>("edtEditINR").text(), "3.9");
        EXPECT_TRUE(ui.memo("memEDIT").startsWith("Dose lowered"));
    }
    EXPECT_TRUE(m_sent.isEmpty());

    // With the complication box ticked as well, both notes are sent, the complication one first.
    // setChecked does not emit clicked, so it is del.click() below that starts the filing.
    ui.child<QCheckBox>("ckbEditCompR").setChecked(true);
    ui.child<QDateEdit>("dtpEdit").setDate(QDate(2025, 2, 1));
    AlertScript script;
    script.answer(kIdYes).answer(kIdYes);
    del.click();
    ASSERT_EQ(m_sent.size(), 1);
    const auto items = m_sent[0].listParameter();
    // Eight fixed items plus two notes; the memo text and the trailer are not sent.
    ASSERT_EQ(items.size(), 10);
    EXPECT_EQ(items[2].second, "01/16/2025"); // the loaded date, not the picker's
    EXPECT_EQ(items[3].second, "");
    EXPECT_EQ(items[4].second, "");
    EXPECT_EQ(items[5].second, "");
    EXPECT_EQ(items[7].second, "2");
    EXPECT_EQ(items[8].second, "Complication entry deleted by: NURSE,PAT on 03/04/2025");
    EXPECT_EQ(items[9].second, "Entry deleted by: NURSE,PAT on 03/04/2025");
    EXPECT_EQ(m_sent[0].literalParameter(), "0");
    // The row stays in the grid with its date, while INR, notice and weekly dose go blank.
    EXPECT_EQ(ui.cell(2, 0), "01/16/2025");
    EXPECT_EQ(ui.cell(2, 1), "");
    EXPECT_EQ(ui.cell(2, 2), "");
    EXPECT_EQ(ui.cell(2, 3), "");
    EXPECT_FALSE(del.isChecked());
    EXPECT_FALSE(m_tab.editingRow());
}

TEST_F(FlowsheetTabTest, CancelSendsNothing) {
    Load(kAnswer);
    ui.enterEditMode();
    ui.click(2, 0);
    ui.child<QCheckBox>("ckbEditCompR").setChecked(true);
    ui.child<QPlainTextEdit>("memEDIT").setPlainText("changed");
    ui.child<QPushButton>("btnEditCan").click();
    EXPECT_TRUE(m_sent.isEmpty());
    EXPECT_FALSE(m_tab.editingRow());
    EXPECT_FALSE(m_tab.inEditMode());
    EXPECT_FALSE(ui.child<QCheckBox>("ckbEditCompR").isChecked());
    EXPECT_FALSE(ui.child<QCheckBox>("ckbEditDel").isChecked());
    EXPECT_FALSE(ui.child<QGroupBox>("gbxEdit").isVisible());
    EXPECT_TRUE(ui.grid().isEnabled());
    // The memo is a working copy: the stored comments still count three lines, trailer included.
    EXPECT_EQ(m_history.TCommArr()[1].first(), "Dose lowered");
    EXPECT_EQ(m_history.TCommArr()[1].size(), 3);
}

TEST_F(FlowsheetTabTest, TabRules) {
    Load({});
    {
        AlertScript script;
        script.answer(kIdOk);
        m_tab.tsFlowShow();
        ASSERT_EQ(script.shown().size(), 1);
        EXPECT_EQ(script.shown()[0].caption, "No Flowsheet Entries");
        EXPECT_EQ(script.shown()[0].text,
                  "This tab is designed for editing existing flowsheet entries,\r\n"
                  "but none are yet available for this patient.\r\n\r\n"
                  "Please use the Enter Information tab to create an initial entry.");
        EXPECT_FALSE(ui.child<QPushButton>("btnEdit").isEnabled());
    }
    // The result says whether the tab may be left. With false it may, and no answer is queued
    // because no box is expected; with true a box appears and leaving is refused.
    EXPECT_TRUE(m_tab.tsFlowExit(false));
    AlertScript script;
    script.answer(kIdOk);
    EXPECT_FALSE(m_tab.tsFlowExit(true));
    ASSERT_EQ(script.shown().size(), 1);
    EXPECT_EQ(script.shown()[0].caption, "Accept Changes");
    EXPECT_EQ(script.shown()[0].text, "Please ACCEPT or CANCEL changes to daily dosing");

    // With entries, showing the tab asks nothing.
    FlowsheetTab other;
    History h = History::Load(kAnswer, kToday);
    other.showHistory(&h);
    other.tsFlowShow();
    EXPECT_TRUE(other.findChild<QPushButton*>("btnEdit")->isEnabled());
}

} // namespace
