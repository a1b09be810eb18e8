// The protocol suggestion on the "New Flow Sheet Entry" sub-tab of the real main window, loaded
// on the demo site: it follows the visit's INR, the goal, the clinic and the pill strength,
// never touches a dose box, and goes into the note only when asked.
#include "broker/tests/qt_printers.h"
#include "common/alert_box.h"
#include "common/lookup_controls.h"
#include "record_window.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>
#include <gtest/gtest.h>

using namespace tolvane;
using namespace tolvane::testing;

namespace {

// What the user sees of the panel and of the dosing beside it.
struct Panel {
    const RecordWindow& w;

    QWidget* group() const { return w.find<QWidget>("gbxProtocolSuggestion"); }
    bool shown() const { return !group()->isHidden(); }
    // As read: the blanks that keep a figure with its unit are blanks.
    QString text(const char* name) const {
        return w.find<QLabel>(name)->text().replace(QChar(0xa0), u' ');
    }
    bool labelShown(const char* name) const { return w.find<QLabel>(name)->isVisibleTo(group()); }
    QCheckBox* inNote() const { return w.find<QCheckBox>("ckbSuggestionInNote"); }
    // Every dose box and the pill strength, as shown.
    QStringList dosing() const {
        QStringList texts;
        for (QLineEdit* box : w.find<QWidget>("gbxDailyDosing")->findChildren<QLineEdit*>()) {
            texts << box->objectName() + '=' + box->text();
        }
        return texts;
    }
    // An outside INR of today on "Enter Outside Lab Data", accepted with OK.
    void enterOutsideInr(const QString& inr) const {
        w.find<QTabWidget>("pcInfo")->setCurrentWidget(w.find<QWidget>("tsOLD"));
        w.find<QLineEdit>("edtNewInr")->setText(inr);
        w.find<QLineEdit>("edtLoc")->setText("Valley Lab");
        w.find<QDateEdit>("dtpINR")->setDate(kDemoToday);
        w.find<QPushButton>("btnINRClose")->click();
    }
    void click(const char* name) const { w.find<QPushButton>(name)->click(); }
    void typePillStrength(const QString& text) const {
        QLineEdit* box = w.find<QLineEdit>("edtPS");
        box->selectAll();
        QTest::keyClicks(box, text);
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(box, &out);
    }
    void chooseGoal(int entry) const {
        Q_EMIT w.find<LookupComboBox>("cbxINRGoal")->activated(entry);
    }
};

class ProtocolSuggestionTest : public ::testing::Test {
protected:
    DemoSite site;
};

} // namespace

TEST_F(ProtocolSuggestionTest, FollowsTheInrGoalAndPillStrengthAndNeverChangesTheDosing) {
    RecordWindow w(site, "101"); // main clinic, goal 2.0-3.0, 5 mg tablets
    const Panel panel{w};
    // The INR at load is the last entry's: the dose filed then answered it already.
    ASSERT_TRUE(panel.shown());
    EXPECT_TRUE(panel.labelShown("lblSuggestionReason"));
    EXPECT_TRUE(panel.text("lblSuggestionReason").contains("already answered"));
    EXPECT_FALSE(panel.inNote()->isVisibleTo(panel.group()));
    const QStringList dosing = panel.dosing();

    panel.enterOutsideInr("3.6");
    ASSERT_TRUE(panel.shown());
    EXPECT_FALSE(panel.labelShown("lblSuggestionReason"));
    EXPECT_EQ(panel.text("lblSuggestionInr"), "3.6 (goal 2.0-3.0)");
    EXPECT_EQ(panel.text("lblSuggestionRow"), "INR 3.1-3.9: lower 5-10 %");
    const QString filed = w.find<QLineEdit>("edtTotM")->text();
    const QString total = panel.text("lblSuggestionTotal");
    EXPECT_TRUE(total.contains(" mg (")) << total.toStdString();
    EXPECT_TRUE(total.contains(" tablets of 5 mg), from " + filed + " mg now"))
        << total.toStdString();
    EXPECT_EQ(panel.text("lblSuggestionHold"), "none");
    EXPECT_EQ(panel.text("lblSuggestionAdvice"), "Recheck the INR in 1-2 weeks.");
    EXPECT_TRUE(panel.labelShown("lblSuggestionDecides"));
    EXPECT_TRUE(panel.text("lblSuggestionDecides").contains("the clinician decides the dose"));
    EXPECT_EQ(panel.dosing(), dosing);
    EXPECT_EQ(w.find<QWidget>("gbxDailyDosing")->property("title").toString(),
              "Current Daily Dosing");

    // Another goal moves the rows; the milligrams stay, the tablets follow the strength.
    panel.chooseGoal(2); // 2.5-3.5
    EXPECT_EQ(panel.text("lblSuggestionRow"), "INR 3.6-4.4: lower 5-10 %");
    panel.chooseGoal(1);
    EXPECT_EQ(panel.text("lblSuggestionRow"), "INR 3.1-3.9: lower 5-10 %");
    const QString atFive = panel.text("lblSuggestionTotal");
    panel.typePillStrength("2.5");
    const QString atTwoAndAHalf = panel.text("lblSuggestionTotal");
    EXPECT_TRUE(atTwoAndAHalf.contains(" tablets of 2.5 mg)")) << atTwoAndAHalf.toStdString();
    EXPECT_EQ(atTwoAndAHalf.section(" (", 0, 0), atFive.section(" (", 0, 0));
    panel.typePillStrength("5");
    EXPECT_EQ(panel.text("lblSuggestionTotal"), atFive);
    EXPECT_EQ(panel.dosing(), dosing);

    // Clear INR hides it, Undo brings it back, a missed appointment hides it again.
    panel.click("btnNoINR");
    EXPECT_FALSE(panel.shown());
    panel.click("btnNoINR");
    EXPECT_TRUE(panel.shown());
    EXPECT_EQ(panel.text("lblSuggestionRow"), "INR 3.1-3.9: lower 5-10 %");
    {
        AlertScript flag;
        flag.answer(kIdOk);
        panel.click("btnMissedAppt");
        ASSERT_EQ(flag.shown().size(), 1);
        EXPECT_EQ(flag.shown()[0].caption, "Flag Set");
    }
    EXPECT_FALSE(panel.shown());
    panel.click("btnNoINR");
    EXPECT_TRUE(panel.shown());
    EXPECT_EQ(panel.dosing(), dosing);

    // A change the clinician makes is theirs; the suggestion still starts from the filed dose.
    panel.click("btnDD");
    QLineEdit* sunday = w.find<QLineEdit>("edtCMSun");
    sunday->selectAll();
    QTest::keyClicks(sunday, "2.5");
    panel.click("btnDD");
    EXPECT_EQ(sunday->text(), "2.5");
    EXPECT_EQ(panel.text("lblSuggestionTotal"), atFive);
}

TEST_F(ProtocolSuggestionTest, GoesIntoTheNoteOnlyWhenTicked) {
    RecordWindow w(site, "101");
    const Panel panel{w};
    w.window->show();
    panel.enterOutsideInr("3.6");
    const Visit& visit = w.window->CurrentVisit();
    EXPECT_EQ(visit.protocolSuggestion.noteLine(), "");
    panel.inNote()->click();
    EXPECT_TRUE(visit.protocolSuggestion.noteLine().startsWith(
        "Protocol suggestion: INR 3.6 (goal 2.0-3.0), row INR 3.1-3.9: lower 5-10 %; weekly "
        "total "))
        << visit.protocolSuggestion.noteLine().toStdString();

    w.find<QTabWidget>("pcMain")->setCurrentWidget(w.find<QWidget>("tsExit"));
    w.find<QAbstractButton>("rbSoffice")->click();
    w.find<QPushButton>("btnInterimNote")->click();
    const QStringList note = w.find<QTextEdit>("memDCnote")->toPlainText().split('\n');
    EXPECT_EQ(note.count(visit.protocolSuggestion.noteLine()), 1) << note.join('\n').toStdString();
    w.find<QPushButton>("btnDC")->click(); // Cancel

    // Cleared: the next note has no suggestion; an INR cleared leaves nothing to include.
    panel.inNote()->click();
    w.find<QPushButton>("btnInterimNote")->click();
    EXPECT_FALSE(w.find<QTextEdit>("memDCnote")->toPlainText().contains("Protocol suggestion"));
    w.find<QPushButton>("btnDC")->click();
    panel.inNote()->click();
    panel.click("btnNoINR");
    EXPECT_EQ(visit.protocolSuggestion.noteLine(), "");
}

TEST_F(ProtocolSuggestionTest, AClinicWithoutATableShowsNothing) {
    AlertScript badAddress;
    badAddress.answer(kIdOk);
    RecordWindow east(site, "108"); // East clinic: no table
    const Panel eastPanel{east};
    eastPanel.enterOutsideInr("3.6");
    EXPECT_FALSE(eastPanel.shown());

    // Choosing another clinic reads its table: none, then the main clinic's again.
    RecordWindow w(site, "101");
    const Panel panel{w};
    panel.enterOutsideInr("3.6");
    ASSERT_TRUE(panel.shown());
    auto* clinics = w.find<LookupComboBox>("cbxSite");
    Q_EMIT clinics->activated(clinics->indexOfPiece(1, "East Anticoagulation Clinic"));
    EXPECT_FALSE(panel.shown());
    Q_EMIT clinics->activated(clinics->indexOfPiece(1, "Main Anticoagulation Clinic"));
    EXPECT_TRUE(panel.shown());
    EXPECT_EQ(panel.text("lblSuggestionRow"), "INR 3.1-3.9: lower 5-10 %");
}

// The advice comes while the window is on the screen, or before it is shown (as during the
// load, when the panel is measured only once it is shown).
TEST_F(ProtocolSuggestionTest, LongAdviceIsShownWholeAtTheWindowsSize) {
    for (const bool shownFirst : {true, false}) {
        RecordWindow w(site, "101");
        const Panel panel{w};
        w.window->resize(1024, 720);
        const auto show = [&] {
            w.window->show();
            w.find<QTabWidget>("pcMain")->setCurrentWidget(w.find<QWidget>("tsInfo"));
            QApplication::processEvents(); // the window's activation picks a page of its own
        };
        if (shownFirst) {
            show();
        }
        panel.enterOutsideInr("6.0"); // the row with the longest advice of the demo table
        w.window->findChild<QAction*>("mnuNewFlowSheetEntry")->trigger();
        if (!shownFirst) {
            show();
            w.find<QTabWidget>("pcInfo")->setCurrentWidget(w.find<QWidget>("tsNewFSEntry"));
        }
        QApplication::processEvents();
        ASSERT_TRUE(panel.shown()) << shownFirst;
        ASSERT_TRUE(panel.group()->isVisible()) << shownFirst;
        for (const char* name :
             {"lblSuggestionInr", "lblSuggestionRow", "lblSuggestionTotal", "lblSuggestionHold",
              "lblSuggestionAdvice", "lblSuggestionDecides"}) {
            const auto* label = w.find<QLabel>(name);
            EXPECT_GE(label->height(), label->heightForWidth(label->width()))
                << name << (shownFirst ? " shown first: " : " shown after: ")
                << label->text().toStdString();
        }
    }
}
