// The Utilities tab against the demo site: each query, its empty case, and unlocking a record.
#include "common/alert_box.h"
#include "common/lookup_controls.h"
#include "common/screen_reader.h"
#include "flowsheet/utilities/clinic_load_chart.h"
#include "flowsheet/utilities/utilities_tab.h"
#include "record_window.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>
#include <limits>

using namespace tolvane;
using namespace tolvane::testing;

namespace {

// Each test gets a new fixture, so a record unlocked in one test does not affect the next. beside
// is a second session on the same site, used to ask the server directly; it takes its port from
// site, which must therefore stay declared first.
class UtilitiesTabTest : public ::testing::Test {
protected:
    // Shows the window, active (the queries move the focus), and the tab as the View menu does.
    void open(RecordWindow& w) {
        w.window->show();
        QApplication::setActiveWindow(w.window.get());
        // A failed ASSERT here leaves only open(), not the calling test, which goes on with its
        // next line.
        ASSERT_TRUE(QTest::qWaitForWindowActive(w.window.get()));
        w.find<QAction>("mnuUtilities")->trigger();
        ASSERT_EQ(w.find<QTabWidget>("pcMain")->currentWidget(), w.find<QWidget>("tsSTAT"));
    }
    // The helpers use the result of find() unchecked, and it is null when no child has that name
    // and type, so a widget renamed in the window must be renamed here too.
    static void click(RecordWindow& w, const char* button) { w.find<QPushButton>(button)->click(); }
    static QString text(RecordWindow& w, const char* label) {
        return w.find<QLabel>(label)->text();
    }
    static QStringList memo(RecordWindow& w, const char* name) {
        const QString all = w.find<QPlainTextEdit>(name)->toPlainText();
        // Splitting an empty string gives one empty line, so an empty memo is turned into an empty
        // list by hand.
        return all.isEmpty() ? QStringList() : all.split(u'\n');
    }

    DemoSite site;
    SiteSession beside{site.port()};
};

TEST_F(UtilitiesTabTest, EachQueryShowsTheServersAnswerForThePatientsClinic) {
    const QStringList goal = beside.call("TOLV2 ALLGOAL", {"30", "1"});
    const QStringList load = beside.call("TOLV2 PTAPPT", {"1"});
    // The first line of the answer is the percentage and the rest are the memo's lines. With fewer
    // than two, the memo comparison below would have nothing to compare.
    ASSERT_GE(goal.size(), 2) << "the demo site has patients out of goal";
    ASSERT_FALSE(load.isEmpty());
    RecordWindow w(site, "101");
    open(w);
    EXPECT_FALSE(w.find<QScrollArea>("sbxXPC")->isVisibleTo(w.window.get()));

    click(w, "btnXPC");
    EXPECT_EQ(text(w, "lblXPC"),
              "Main Anticoagulation Clinic: " + goal.first() + "% Last 30 days.");
    EXPECT_EQ(memo(w, "memXPC"), goal.mid(1));
    EXPECT_TRUE(w.find<QWidget>("pnlPC")->isVisibleTo(w.window.get()));
    EXPECT_FALSE(w.find<QWidget>("pnlTWeek")->isVisibleTo(w.window.get()));
    // focusWidget() is null while no window of the program is active, which is why open() waits
    // for activation.
    EXPECT_EQ(QApplication::focusWidget(), w.find<QLabel>("lblXPC"));

    click(w, "btnTWeek");
    EXPECT_EQ(text(w, "lblBOX"), "Main Anticoagulation Clinic: Forty-five Day Clinic Load");
    EXPECT_EQ(memo(w, "memTWeek"), load);
    EXPECT_FALSE(w.find<QWidget>("pnlPC")->isVisibleTo(w.window.get()));
    const auto* chart = w.find<TClinicLoadChart>("chrtLoad");
    ASSERT_TRUE(chart->isVisibleTo(w.window.get()));
    // Has to stop the test on failure, since first() on an empty list is not allowed.
    ASSERT_EQ(chart->days().size(), kClinicLoadDays);
    EXPECT_EQ(chart->days().first().day, kDemoToday);
    int total = 0;
    for (const DayLoad& d : chart->days()) {
        total += d.patients;
    }
    int answered = 0;
    for (const DayLoad& d : ReadClinicLoad(load, kDemoToday)) {
        answered += d.patients;
    }
    // Sums are compared, so the two lists need not have the same entries. A patient dropped or
    // counted twice on the way to the chart makes them differ.
    EXPECT_EQ(total, answered);

    // Lost to follow-up shows both panels, the percent label empty, and no chart.
    click(w, "btnLost");
    EXPECT_EQ(text(w, "lblBOX"), "Main Anticoagulation Clinic: Patients Lost to Follow-Up");
    EXPECT_EQ(memo(w, "memTWeek"), beside.call("TOLV2 NOACT", {"30", "1"}));
    EXPECT_TRUE(memo(w, "memTWeek").join(u'\n').contains("NOLAN,CLAIRE"));
    // The percent query filled this label earlier, and its panel is now visible again, so text
    // left over from that query would show beside the wrong list.
    EXPECT_TRUE(text(w, "lblXPC").isEmpty());
    EXPECT_TRUE(w.find<QWidget>("pnlPC")->isVisibleTo(w.window.get()));
    EXPECT_FALSE(chart->isVisibleTo(w.window.get()));

    click(w, "btnOverdue");
    EXPECT_EQ(text(w, "lblBOX"),
              "Main Anticoagulation Clinic: Patients Overdue for Their INR Draw");
    const QStringList overdue = memo(w, "memTWeek");
    // Exactly one line is expected, and first() below relies on it. Only its start and end are
    // checked, which leaves the due date and the number of days open.
    ASSERT_EQ(overdue.size(), 1);
    EXPECT_TRUE(overdue.first().startsWith("NOLAN,CLAIRE (5678): due "))
        << overdue.first().toStdString();
    EXPECT_TRUE(overdue.first().endsWith(" days overdue")) << overdue.first().toStdString();
}

TEST_F(UtilitiesTabTest, EmptyListsAndDayCountsTheServerRefuses) {
    // The East clinic follows only HUGHES, who was seen lately and is due later.
    AlertScript badAddress;
    // Queued before the window is built, because the constructor runs the whole load and a box
    // raised there needs its answer ready.
    badAddress.answer(kIdOk);
    RecordWindow w(site, "108");
    open(w);
    click(w, "btnLost");
    // An empty result shows one fixed sentence. A blank memo would come back as an empty list and
    // fail here.
    EXPECT_EQ(memo(w, "memTWeek"), QStringList{kNoPatientLost});
    click(w, "btnOverdue");
    EXPECT_EQ(memo(w, "memTWeek"), QStringList{kNoPatientOverdue});

    w.find<QLineEdit>("edtXDays")->setText("ab");
    AlertScript boxes;
    boxes.answer(kIdOk);
    click(w, "btnXPC");
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown().first().caption, "Server Error");
    EXPECT_TRUE(boxes.shown().first().text.contains("\"ab\" is not a whole number"))
        << boxes.shown().first().text.toStdString();
    // The user's text stays for correcting.
    EXPECT_EQ(w.find<QLineEdit>("edtXDays")->text(), "ab");
}

TEST_F(UtilitiesTabTest, UnlockReleasesARecordLeftLocked) {
    RecordWindow w(site, "101");
    open(w);
    // Created before the click, since the hint is spoken while the panel opens.
    ScreenReaderScript reader;
    click(w, "btnUnlock");
    auto* list = w.find<LookupListBox>("orbxPTlU");
    ASSERT_TRUE(w.find<QWidget>("pnlPtLookUp")->isVisibleTo(w.window.get()));
    // The list holds the demo's locked record and this program's own lock on 101.
    QStringList names;
    for (int i = 0; i < list->count(); ++i) {
        names.append(list->item(i)->text());
    }
    EXPECT_EQ(names, (QStringList{"ANDERSEN,KARL", "FISCHER,LENA"}));
    EXPECT_EQ(list->currentRow(), 0);
    EXPECT_TRUE(reader.spoken().contains(TUtilitiesTab::kUnlockListHint));

    // Nothing chosen: a clear message and nothing sent.
    list->setCurrentRow(-1);
    // Marks the place in the call log: the count must not move while nothing is chosen, and
    // procedures(calls) later lists only what came after this point.
    const int calls = w.callCount();
    {
        AlertScript boxes;
        boxes.answer(kIdOk);
        click(w, "btnUnlockRec");
        ASSERT_EQ(boxes.shown().size(), 1);
        EXPECT_EQ(boxes.shown().first().caption, "No Patient Chosen");
    }
    EXPECT_EQ(w.callCount(), calls);

    // Row 0 is the lock this window itself holds, so the test releases the other one.
    list->setCurrentRow(1);
    // "Locked by " and the holder's name are 10 characters each, so left(20) compares exactly
    // those and ignores whatever follows.
    EXPECT_EQ(text(w, "lblLockHolder").left(20), "Locked by HOLT,SIMON");
    click(w, "btnUnlockRec");
    EXPECT_FALSE(w.find<QWidget>("pnlPtLookUp")->isVisibleTo(w.window.get()));
    // The log is read from before the row was selected, so this also shows that filling in the
    // lock holder made no call.
    EXPECT_EQ(w.procedures(calls), QStringList{"TOLV1 UNLOCK"});
    // Asked through the other session, so the count comes from the server and not from the
    // window's list. The entry that remains is w's own lock.
    EXPECT_EQ(beside.call("TOLV1 GETPT").size(), 1);

    // The record can be opened now.
    RecordWindow fischer(site, "106");
    // A lock still in place would make FormCreate return false and set recordInUse.
    EXPECT_EQ(fischer.ended, RecordWindow::Ended::no);
}

TEST_F(UtilitiesTabTest, HelpPanelsFollowTheMouse) {
    RecordWindow w(site, "101");
    open(w);
    auto* label = w.find<QLabel>("lblXPCLast");
    auto* help = w.find<QWidget>("pnlXPC");
    // Sent straight to the label, so the test does not depend on where the real pointer is.
    // sendEvent returns after delivery, and the panels can be checked at once.
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(label, &enter);
    EXPECT_TRUE(help->isVisibleTo(w.window.get()));
    EXPECT_TRUE(w.find<QLabel>("lblXPCHelp")->text().startsWith("This looks for the last patient"));
    // The clinic-load label shows its panel and hides the percent one.
    QApplication::sendEvent(w.find<QLabel>("lblCount"), &enter);
    EXPECT_TRUE(w.find<QWidget>("pnlCount")->isVisibleTo(w.window.get()));
    EXPECT_FALSE(help->isVisibleTo(w.window.get()));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(w.find<QLabel>("lblCount"), &leave);
    EXPECT_FALSE(w.find<QWidget>("pnlCount")->isVisibleTo(w.window.get()));
}

} // namespace

TEST(ClinicLoadChartTest, CountsAtTheTopOfAnIntAreSummedAndScaledWhole) {
    const QDate today(2026, 3, 10);
    // An empty answer still gives an entry for each day, which makes indexes 0 and 5 valid below.
    QList<DayLoad> days = EveryDayOfLoad({}, today);
    days[0].patients = std::numeric_limits<int>::max();
    days[5].patients = std::numeric_limits<int>::max();
    TClinicLoadChart chart;
    chart.setDays(days);
    // Twice 2147483647 is 4294967294, which does not fit a 32-bit int, so the total has to be
    // added in a wider type.
    EXPECT_TRUE(chart.summary().startsWith("4294967294 patients due in the next 45 days"))
        << chart.summary().toStdString();
}
