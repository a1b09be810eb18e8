// The "Enter Outside Lab Data" sub-tab in the real main window, loaded on the demo site's
// patients.
#include "alert_captions.h"
#include "broker/tests/qt_printers.h"
#include "common/alert_box.h"
#include "common/date_text.h"
#include "flowsheet/entry/outside_lab_tab.h"
#include "record_window.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <gtest/gtest.h>

using namespace tolvane;
using namespace tolvane::testing;

namespace {

// Plays a user who enters an INR or HCT from an outside laboratory, and checks where it ends up:
// in the visit's outside lab record, in the header, in the panel colour, and in the sub-tab that
// comes next. Page::enter fills the boxes and presses OK; the date then decides, since a value as
// recent as the recorded one is taken at once and an older one leads to a question. The visit
// remembers earlier OKs, so the steps within a test depend on their order.
const QColor kMoneyGreen(192, 220, 192);

// The page's controls by name, and what a user does with them.
struct Page {
    const RecordWindow& w;

    QLineEdit* box(const char* name) const { return w.find<QLineEdit>(name); }
    QString text(const char* name) const { return box(name)->text(); }
    // Fills the boxes and presses OK.
    void enter(const QString& inr, QDate date, const QString& location = "Valley Lab",
               const QString& hct = {}) const {
        // Overwrites the three texts and the date, so nothing remains from an earlier call.
        // Message boxes come up during the click at the end, so their script has to exist before
        // the call. The question about an older INR is part of the page and is still open on
        // return.
        box("edtNewInr")->setText(inr);
        box("edtNewHCT")->setText(hct);
        box("edtLoc")->setText(location);
        w.find<QDateEdit>("dtpINR")->setDate(date);
        w.find<QPushButton>("btnINRClose")->click();
    }
    bool questionShown() const {
        // isHidden() reports the widget's own state even when the window is not on screen, where
        // isVisible() would be false. A false result means only that at least one of the three is
        // hidden.
        return !w.find<QLabel>("lblHistory")->isHidden() &&
               !w.find<QPushButton>("btnYHx")->isHidden() &&
               !w.find<QPushButton>("btnNHx")->isHidden();
    }
    // Returns a copy, so a header saved as "before" keeps its values while the real one changes.
    HeaderInr header() const { return {w.header->lastInrText(), w.header->lastInrDateText()}; }
    QString subTab() const { return w.find<QTabWidget>("pcInfo")->currentWidget()->objectName(); }
    QColor panel() const { return w.find<QWidget>("pnlINR")->palette().color(QPalette::Window); }
    // Refers to the live record, so a later call shows what the last OK or Cancel did.
    const OutsideLab& lab() const { return w.window->CurrentVisit().outsideLab; }
    OutsideLabTab* tab() const { return &w.window->OutsideLabPage(); }
    void showPage() const {
        w.find<QTabWidget>("pcInfo")->setCurrentWidget(w.find<QWidget>("tsOLD"));
    }
};

class OutsideLabTest : public ::testing::Test {
protected:
    DemoSite site;
};

} // namespace

TEST_F(OutsideLabTest, LoadFillsTheLabFromAnOutsideLastEntry) {
    RecordWindow w(site, "103");
    const Page page{w};
    EXPECT_EQ(page.text("edtLoc"), "Riverside Lab");
    EXPECT_EQ(page.text("edtLPhone"), "(503) 555-0400");
    EXPECT_EQ(page.text("edtLFax"), "(503) 555-0401");
    EXPECT_EQ(w.find<QDateEdit>("dtpINR")->date(), kDemoToday);
    // The record's fee basis (primary) with its expiration; the panel itself is never shown.
    EXPECT_TRUE(w.find<QRadioButton>("rbFeePrim")->isChecked());
    EXPECT_EQ(page.lab().feeBasis, FeeBasis::primary);
    EXPECT_TRUE(page.lab().feeBasisExpiration.isValid());
    EXPECT_TRUE(w.find<QWidget>("pnlFee")->isHidden());
    // The date box is not hidden itself, although the panel is: isHidden() ignores the state of
    // the parents.
    EXPECT_FALSE(w.find<QDateEdit>("dtpExp")->isHidden());

    // The contrast: a patient whose last entry did not come from an outside laboratory gets an
    // empty location and no fee basis.
    RecordWindow own(site, "101");
    EXPECT_EQ(own.find<QLineEdit>("edtLoc")->text(), "");
    EXPECT_TRUE(own.find<QRadioButton>("rbFeeNo")->isChecked());
}

TEST_F(OutsideLabTest, SameDayOrNewerOutsideInrBecomesTheVisitsInr) {
    // Day 0 is the boundary: an INR of the same date counts as recent enough and replaces the
    // header without a question.
    for (const int daysAfter : {0, 2}) {
        SCOPED_TRACE(daysAfter);
        RecordWindow w(site, "101");
        const Page page{w};
        page.showPage();
        // The spy records only signals sent after it is connected, so it has to be created before
        // OK is pressed.
        QSignalSpy order(page.tab(), &OutsideLabTab::outsideInrAccepted);
        const HeaderInr before = page.header();
        // Counted from the date in the header, not from today, because that is the date the page
        // compares with.
        const QDate date = ReadShortDate(before.date, kDemoToday).addDays(daysAfter);
        page.enter("3.4", date);
        EXPECT_EQ(page.header(), (HeaderInr{"3.4", ShortDateText(date)}));
        EXPECT_EQ(page.panel(), Qt::red); // above the goal 2.0-3.0
        EXPECT_FALSE(page.questionShown());
        EXPECT_EQ(order.size(), 1);
        EXPECT_FALSE(w.find<QCheckBox>("ckbINROrder")->isChecked());
        EXPECT_TRUE(page.lab().accepted);
        EXPECT_TRUE(page.lab().localInrOrderDropped);
        // The replaced header is kept in the record, so that a later OK can compare with it again.
        EXPECT_EQ(page.lab().headerBefore, before);
        EXPECT_EQ(page.lab().fields.inr, "3.4");
        EXPECT_EQ(page.lab().fields.location, "Valley Lab");
        // The entry is not accepted yet: its page comes next, showing the new INR.
        EXPECT_EQ(page.subTab(), "tsNewFSEntry");
        EXPECT_EQ(w.find<QLabel>("lblNINRval")->text(), "3.4");
        EXPECT_EQ(w.window->CurrentVisit().newEntry.inr.value, "3.4");
    }
}

// Follows one older INR through the possible answers: yes and then Cancel, yes and then OK, and
// finally no. Until the question is answered, neither the header nor the sub-tab changes.
TEST_F(OutsideLabTest, OlderOutsideInrAsksForAHistoricalEntry) {
    RecordWindow w(site, "101");
    const Page page{w};
    page.showPage();
    QSignalSpy historical(page.tab(), &OutsideLabTab::historicalEntryChanged);
    const HeaderInr before = page.header();
    const QDate older = ReadShortDate(before.date, kDemoToday).addDays(-7);
    page.enter("1.7", older);
    EXPECT_TRUE(page.questionShown());
    EXPECT_EQ(page.header(), before);
    EXPECT_EQ(page.subTab(), "tsOLD");
    EXPECT_FALSE(page.lab().localInrOrderDropped);

    // Yes, then Cancel in "Past INR": the outside INR is dropped, the question stays.
    {
        AlertScript script;
        script.answer(kIdCancel);
        w.find<QPushButton>("btnYHx")->click();
        ASSERT_EQ(Captions(script), QStringList{"Past INR"});
        EXPECT_EQ(script.shown()[0].buttons, (QList<int>{kIdOk, kIdCancel}));
    }
    EXPECT_EQ(page.text("edtNewInr"), "");
    EXPECT_FALSE(page.lab().historical);
    // Cancel still reports the state once, with false, so listeners are told even though no
    // historical entry came about.
    ASSERT_EQ(historical.size(), 1);
    EXPECT_EQ(historical[0][0].toBool(), false);
    EXPECT_FALSE(page.questionShown());

    // Again, and Yes with OK: the visit files that past INR.
    page.enter("1.7", older);
    ASSERT_TRUE(page.questionShown());
    {
        AlertScript script;
        script.answer(kIdOk);
        w.find<QPushButton>("btnYHx")->click();
    }
    EXPECT_TRUE(page.lab().historical);
    EXPECT_EQ(historical.last()[0].toBool(), true);
    // No encounter data and no temporary save for a past INR.
    EXPECT_TRUE(w.find<QCheckBox>("ckbNone")->isChecked());
    EXPECT_FALSE(w.find<QWidget>("gbxHarlo")->isEnabled());
    EXPECT_EQ(w.find<QLabel>("lblLastINR")->text(), "Old INR:");
    // Once confirmed, the older INR does stand in the header, and the new entry's summary takes it
    // from there.
    EXPECT_EQ(page.header(), (HeaderInr{"1.7", ShortDateText(older)}));
    // 1.7 lies below the goal of 2.0-3.0; the panel has the same red as for a value above it.
    EXPECT_EQ(page.panel(), Qt::red); // below the goal
    EXPECT_FALSE(page.questionShown());
    EXPECT_EQ(page.subTab(), "tsNewFSEntry");
    EXPECT_EQ(w.find<QLabel>("lblNINRval")->text(), "1.7");

    // A second OK compares with the header remembered on the first one, and No drops the
    // historical entry with the outside data.
    page.showPage();
    // This date is six days before the first header but one day after the 1.7 now shown. Compared
    // with the header on screen it would be newer and taken at once; only the comparison with the
    // remembered header brings the question.
    page.enter("1.9", older.addDays(1));
    // The first header is back as soon as OK is pressed, before the question is answered.
    EXPECT_EQ(page.header(), before);
    ASSERT_TRUE(page.questionShown());
    {
        AlertScript script;
        script.answer(kIdYes);
        w.find<QPushButton>("btnNHx")->click();
        EXPECT_EQ(Captions(script), QStringList{"Update Cancelled"});
    }
    EXPECT_FALSE(page.lab().historical);
    // Dropping the entry is signalled as well, and the checks below show that the settings made
    // for a past INR are taken back.
    EXPECT_EQ(historical.last()[0].toBool(), false);
    EXPECT_FALSE(w.find<QCheckBox>("ckbNone")->isChecked());
    EXPECT_TRUE(w.find<QWidget>("gbxHarlo")->isEnabled());
    EXPECT_EQ(w.find<QLabel>("lblLastINR")->text(), "Last INR:");
    EXPECT_EQ(page.text("edtLoc"), "");
    EXPECT_EQ(page.lab().fields.location, "");
    EXPECT_FALSE(page.questionShown());
    EXPECT_EQ(page.subTab(), "tsHidden");
}

TEST_F(OutsideLabTest, RefusalsChangeNothing) {
    RecordWindow w(site, "101");
    const Page page{w};
    page.showPage();
    const HeaderInr before = page.header();
    // Apart from the one fault it is meant to show, a row is acceptable, so the caption proves
    // which check refused it. "25" is a number and is refused all the same, so being readable is
    // not enough for an INR.
    const struct {
        const char* inr;
        QDate date;
        const char* location;
        const char* hct;
        const char* caption;
    } cases[] = {
        {"2.5", kDemoToday.addDays(1), "Valley Lab", "", "Future Date Entered"},
        {"2.5", kDemoToday, "", "", "Location Required"},
        {"", kDemoToday, "Valley Lab", "", "Lab Value Needed"},
        {"25", kDemoToday, "Valley Lab", "", "Invalid Number"},
        {"2.5", kDemoToday, "Valley Lab", "forty", "Invalid Number"},
        {"2.5", kDemoToday, "Valley^Lab", "", "Invalid Character"},
    };
    // One window serves all the rows. That works because a refusal changes nothing and enter()
    // overwrites what the row before left in the boxes.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caption);
        AlertScript script;
        script.answer(kIdOk);
        page.enter(c.inr, c.date, c.location, c.hct);
        EXPECT_EQ(Captions(script), QStringList{c.caption});
        EXPECT_EQ(page.header(), before);
        EXPECT_FALSE(page.lab().accepted);
        EXPECT_EQ(page.subTab(), "tsOLD");
        // The refused text stays in the boxes, ready to be corrected.
        EXPECT_EQ(page.text("edtNewInr"), c.inr);
        EXPECT_EQ(page.text("edtLoc"), c.location);
    }
}

// An HCT is compared with the date of the recorded HCT, not with that of the INR, and its question
// comes as a message box instead of on the page.
TEST_F(OutsideLabTest, HctOnlyLeavesTheInrAndAnOlderHctAsks) {
    RecordWindow w(site, "115");
    const Page page{w};
    page.showPage();
    const HeaderInr inr = page.header();
    const QString hctDate = w.dem->hctDateText();
    const QDate recorded = ReadShortDate(hctDate, kDemoToday);
    // The dates below are counted from this one; from an invalid date addDays() gives only invalid
    // dates.
    ASSERT_TRUE(recorded.isValid());
    QSignalSpy order(page.tab(), &OutsideLabTab::outsideInrAccepted);

    // Newer than the recorded HCT: taken, no question, the header HCT stays.
    page.enter("", recorded.addDays(3), "Valley Lab", "42");
    EXPECT_EQ(page.header(), inr);
    // Without an INR nothing is reported as an accepted outside INR, although the data themselves
    // are accepted.
    EXPECT_EQ(order.size(), 0);
    EXPECT_TRUE(page.lab().accepted);
    EXPECT_EQ(page.lab().fields.hct, "42");
    EXPECT_EQ(w.dem->hctDateText(), hctDate);
    EXPECT_EQ(page.subTab(), "tsNewFSEntry");

    // Older, answered No: the HCT box is emptied and the page stays.
    page.showPage();
    {
        AlertScript script;
        script.answer(kIdNo);
        page.enter("", recorded.addDays(-2), "Valley Lab", "36");
        ASSERT_EQ(Captions(script), QStringList{"Newer HCT Available"});
        EXPECT_EQ(script.shown()[0].text, "More recent HCT already recorded for this patient.\r\n"
                                          "do you want to replace it?");
    }
    EXPECT_EQ(page.text("edtNewHCT"), "");
    // No also empties the HCT in the record, so the 42 accepted a moment ago is gone from there
    // too.
    EXPECT_EQ(page.lab().fields.hct, "");
    EXPECT_EQ(page.subTab(), "tsOLD");
    EXPECT_EQ(w.dem->hctDateText(), hctDate);

    // Answered Yes: the header HCT is the outside one.
    {
        AlertScript script;
        script.answer(kIdYes);
        // The same date is still older than the recorded one, because neither the accepted 42 nor
        // the answer No moved the date in the header.
        page.enter("", recorded.addDays(-2), "Valley Lab", "36");
    }
    EXPECT_EQ(w.find<QLabel>("lblHCT")->text(), "36");
    // After Yes the header goes back to the earlier date together with the value, so the two still
    // belong to each other.
    EXPECT_EQ(w.dem->hctDateText(), ShortDateText(recorded.addDays(-2)));
    EXPECT_EQ(page.subTab(), "tsNewFSEntry");
}

TEST_F(OutsideLabTest, CancelAsksOnceDataWereAcceptedAndClearsTheLab) {
    RecordWindow w(site, "103");
    const Page page{w};
    page.showPage();
    {
        // Nothing accepted yet: no question.
        AlertScript none;
        w.find<QPushButton>("btnCancel")->click();
        EXPECT_TRUE(none.shown().isEmpty());
    }
    for (const char* name : {"edtNewInr", "edtLoc", "edtLPhone", "edtLFax"}) {
        EXPECT_EQ(page.text(name), "") << name;
    }
    EXPECT_EQ(page.subTab(), "tsHidden");

    page.showPage();
    page.enter("2.6", kDemoToday);
    const HeaderInr accepted = page.header();
    EXPECT_EQ(accepted.value, "2.6");
    page.showPage();
    {
        AlertScript script;
        script.answer(kIdNo);
        w.find<QPushButton>("btnCancel")->click();
        EXPECT_EQ(Captions(script), QStringList{"Update Cancelled"});
    }
    // No leaves the accepted data in the boxes; only Yes clears them.
    EXPECT_EQ(page.text("edtLoc"), "Valley Lab");
    {
        AlertScript script;
        script.answer(kIdYes);
        w.find<QPushButton>("btnCancel")->click();
    }
    EXPECT_EQ(page.text("edtLoc"), "");
    EXPECT_EQ(page.subTab(), "tsHidden");
    // The header and the accepted flag stay.
    EXPECT_EQ(page.header(), accepted);
    EXPECT_TRUE(page.lab().accepted);
}

// The entry is complete when both pages have had their OK. Whichever comes first leads to the
// other page, and the second one leads to the completion page.
TEST_F(OutsideLabTest, AcceptedNewEntryThenOutsideLabCompletesTheEntry) {
    RecordWindow w(site, "103");
    const Page page{w};
    // The entry's OK goes to the outside lab page while its location is filled in ...
    w.find<QPushButton>("btnClose")->click();
    EXPECT_EQ(page.subTab(), "tsOLD");
    // ... whose OK then completes the entry.
    page.enter("2.6", kDemoToday, "Riverside Lab");
    // Here OK completes the entry instead of opening the new entry page, because the entry was
    // accepted before.
    EXPECT_EQ(page.subTab(), "tsHidden");
    // Once outside data are accepted, the entry's OK completes it at once.
    w.find<QTabWidget>("pcInfo")->setCurrentWidget(w.find<QWidget>("tsNewFSEntry"));
    w.find<QPushButton>("btnClose")->click();
    EXPECT_EQ(page.subTab(), "tsHidden");
}
