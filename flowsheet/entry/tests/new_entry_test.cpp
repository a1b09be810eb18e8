// The "New Flow Sheet Entry" sub-tab in the real main window, loaded on the demo site's
// patients.
#include "alert_captions.h"
#include "broker/tests/qt_printers.h"
#include "common/alert_box.h"
#include "common/lookup_controls.h"
#include "common/screen_reader.h"
#include "flowsheet/entry/new_entry_tab.h"
#include "record_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QFocusEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

using namespace tolvane;
using namespace tolvane::testing;

namespace {

// Drives the new-entry page through its real widgets, found by object name in a main window loaded
// for one demo patient, and compares what the boxes show with what the visit holds. A test builds
// a RecordWindow on the fixture's site, usually wraps it in a Page, then clicks, types or sends
// events. A message box is answered by an AlertScript, which has to exist and hold its answer
// before the step that raises the box. The box text and the visit are checked apart because
// refused input stays in the box while the visit keeps its earlier value.
const char* const kTabletBoxes[] = {"edtCTSun", "edtCTMon", "edtCTTue", "edtCTWed",
                                    "edtCTThu", "edtCTFri", "edtCTSat"};
// Same day order as kTabletBoxes, Sunday first, so one index addresses both boxes of a day and the
// visit's milligrams: index 1 is edtCTMon, edtCMMon and dosing.milligrams[1].
const char* const kMilligramBoxes[] = {"edtCMSun", "edtCMMon", "edtCMTue", "edtCMWed",
                                       "edtCMThu", "edtCMFri", "edtCMSat"};

// The page's controls by name, and what a user does with them.
struct Page {
    // Held by reference, so a Page must not outlive its RecordWindow. The controls are looked up
    // again on each call and nothing is cached, so a reading is current.
    const RecordWindow& w;

    QLineEdit* box(const char* name) const { return w.find<QLineEdit>(name); }
    QString text(const char* name) const {
        // A name that is no label falls through to the line edit, so one call reads both
        // lblNINRval and edtTotM. The name has to belong to one of the two kinds, because the box
        // is used without a null check.
        if (auto* label = w.find<QLabel>(name)) {
            return label->text();
        }
        return box(name)->text();
    }
    // Taking the array by reference fixes its length in the type: a list that does not have
    // kDaysOfWeek names will not compile.
    QStringList row(const char* const (&names)[kDaysOfWeek]) const {
        QStringList texts;
        for (const char* name : names) {
            texts.append(box(name)->text());
        }
        return texts;
    }
    QStringList tablets() const { return row(kTabletBoxes); }
    QStringList milligrams() const { return row(kMilligramBoxes); }
    QPushButton* button(const char* name) const { return w.find<QPushButton>(name); }
    QString caption() const { return w.find<QGroupBox>("gbxDailyDosing")->title(); }
    QString currentSubTab() const {
        return w.find<QTabWidget>("pcInfo")->currentWidget()->objectName();
    }
    // Types over a box's text, as a user who selected it all.
    void type(const char* name, const QString& text) const {
        QLineEdit* edit = box(name);
        edit->selectAll();
        // Sending the keys of an empty text would send nothing and leave the old text selected, so
        // emptying a box needs the Delete key. Real keys are used because QLineEdit emits
        // textEdited for them but not for setText().
        if (text.isEmpty()) {
            QTest::keyClick(edit, Qt::Key_Delete);
        } else {
            QTest::keyClicks(edit, text);
        }
    }
    // Types into the pill strength box and leaves it.
    void typePillStrength(const QString& text) const {
        type("edtPS", text);
        // The focus-out event is delivered directly, so the box need not really hold the focus.
        // sendEvent() returns only after the event was handled: a message box it raises is
        // answered by then, which is why the script must already exist.
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(box("edtPS"), &out);
    }
    // Refers to the live visit, so a later call sees later changes. This is the dosing the page
    // has taken, which can differ from the text in the boxes.
    const DailyDosing& dosing() const { return w.window->CurrentVisit().newEntry.dosing; }
};

QStringList Seven(const QString& text) {
    // The count-and-value constructor: Seven("1") is seven times "1", one for each day.
    return QStringList(kDaysOfWeek, text);
}

// The last entry's milligrams as the boxes show them.
QStringList FiledMilligrams(const RecordWindow& w) {
    const History& history = w.window->FlowsheetHistory();
    // The days are filed as one string with a bar between them. The patient needs at least one
    // filed entry, since lastEntry() is used as an index straight away.
    QStringList values = history.entryLines()[history.lastEntry()].dailyMilligrams().split('|');
    for (QString& value : values) {
        value = GeneralNumberText(value.toDouble());
    }
    return values;
}

class NewEntryTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so nothing filed or changed carries over to
    // the next. Being a member, the site also outlives the windows that a test body builds on it.
    DemoSite site;
};

} // namespace

// Covers where the first dosing comes from. Filed milligrams are shown as "Current"; without them
// the page proposes one tablet a day as "Suggested", at a known strength or, for a new patient, at
// the clinic's default.
TEST_F(NewEntryTest, InitialDosingOfEachKindOfPatient) {
    {
        // The last entry filed milligrams: they stand, and the tablets follow its strength.
        RecordWindow w(site, "101");
        const Page page{w};
        const QStringList filed = FiledMilligrams(w);
        EXPECT_EQ(page.milligrams(), filed);
        const History& history = w.window->FlowsheetHistory();
        const double strength = history.entryLines()[history.lastEntry()].pillStrength().toDouble();
        EXPECT_EQ(page.text("edtPS"), GeneralNumberText(strength));
        for (int day = 0; day < kDaysOfWeek; ++day) {
            // Tablets are derived from the milligrams, not the other way round: 7.5 mg at a
            // strength of 5 would show as 1.5 tablets.
            EXPECT_EQ(page.tablets()[day], GeneralNumberText(filed[day].toDouble() / strength));
        }
        EXPECT_EQ(page.caption(), "Current Daily Dosing");
        EXPECT_TRUE(w.find<QCheckBox>("ckbTWD")->isChecked());
        // The day boxes stay locked until "Change daily dosing" is pressed; the totals are locked
        // as well.
        for (const char* name : kTabletBoxes) {
            EXPECT_FALSE(page.box(name)->isEnabled()) << name;
        }
        EXPECT_FALSE(page.box("edtTotT")->isEnabled());
        EXPECT_FALSE(page.box("edtTotM")->isEnabled());
        EXPECT_TRUE(page.button("btnCanDose")->isHidden());
        EXPECT_TRUE(page.button("btnNEntry")->isHidden());
        EXPECT_EQ(page.box("edtPS")->maxLength(), 4);
    }
    // The proposal is one tablet on seven days, so the expected milligram total is seven times the
    // strength: 7 x 2.5 = 17.5 for patient 115 and 7 x 5 = 35 for the others.
    const struct {
        const char* patient;
        const char* strength;
        const char* mgs;
        const char* mgTotal;
        bool weeklyDose;
    } suggested[] = {
        {"115", "2.5", "2.5", "17.5", true}, // last entry without milligrams
        {"111", "5", "5", "35", true},       // in the file, nothing filed yet
        {"105", "5", "5", "35", false},      // new patient: the clinic's default strength
    };
    for (const auto& c : suggested) {
        SCOPED_TRACE(c.patient);
        // Declared before the window because patient 105 raises a question while the window loads,
        // and Yes must be waiting by then. The other patients get no answer prepared.
        AlertScript add;
        if (QString::fromLatin1(c.patient) == "105") {
            add.answer(kIdYes);
        }
        RecordWindow w(site, c.patient);
        const Page page{w};
        EXPECT_EQ(page.tablets(), Seven("1"));
        EXPECT_EQ(page.text("edtTotT"), "7");
        EXPECT_EQ(page.milligrams(), Seven(c.mgs));
        EXPECT_EQ(page.text("edtTotM"), c.mgTotal);
        EXPECT_EQ(page.text("edtPS"), c.strength);
        EXPECT_EQ(page.caption(), "Suggested Daily Dosing");
        EXPECT_EQ(w.find<QCheckBox>("ckbTWD")->isChecked(), c.weeklyDose);
        // The tick and the visit's flag are separate state and have to start out equal.
        EXPECT_EQ(w.window->CurrentVisit().newEntry.recordTotalWeeklyDose, c.weeklyDose);
        // Works only because 105 is the one row without a weekly dose. A further row that breaks
        // this tie needs a column of its own for being new.
        const bool newPatient = !c.weeklyDose;
        EXPECT_EQ(page.text("lblPillStrength"),
                  newPatient ? "* Pill Strength (mg):" : "Pill Strength (mg):");
        // The asterisk in the caption and the required colour go together: a new patient has both,
        // a known patient neither.
        EXPECT_EQ(page.box("edtPS")->palette().color(QPalette::Base) == kRequiredColour,
                  newPatient);
    }
}

// One button, btnDD, both opens the change and accepts it, and its caption tells which comes next.
// btnCanDose is there only while a change is open.
TEST_F(NewEntryTest, ChangeByTabletsAndMilligramsThenOkAndCancel) {
    RecordWindow w(site, "101");
    const Page page{w};
    const QStringList filed = FiledMilligrams(w);
    // The figures below are worked out for 5 mg tablets, so another strength must stop the test
    // here.
    ASSERT_EQ(page.text("edtPS"), "5");

    page.button("btnDD")->click();
    EXPECT_EQ(page.button("btnDD")->text(), "&OK");
    EXPECT_FALSE(page.button("btnCanDose")->isHidden());
    EXPECT_EQ(page.caption(), "New Daily Dosing");
    for (const char* name : kMilligramBoxes) {
        EXPECT_TRUE(page.box(name)->isEnabled()) << name;
    }
    EXPECT_FALSE(page.box("edtTotT")->isEnabled()); // no screen reader

    // Typing on one side recalculates the other: 2 tablets x 5 mg = 10 mg, and 7.5 mg / 5 mg = 1.5
    // tablets.
    page.type("edtCTMon", "2");
    EXPECT_EQ(page.text("edtCMMon"), "10");
    page.type("edtCMTue", "7.5");
    EXPECT_EQ(page.text("edtCTTue"), "1.5");
    // The box being typed in must not be rewritten from its own result. On the way to "7.5" it
    // holds "7.", and reformatting that would lose the decimal point before the 5 arrives.
    EXPECT_EQ(page.text("edtCMTue"), "7.5");
    // Only Monday and Tuesday were changed, so the expected week is the filed one with those two
    // days replaced.
    QStringList mgs = filed;
    mgs[1] = "10";
    mgs[2] = "7.5";
    double total = 0;
    for (const QString& mg : mgs) {
        total += mg.toDouble();
    }
    EXPECT_EQ(page.milligrams(), mgs);
    EXPECT_EQ(page.text("edtTotM"), GeneralNumberText(total));
    // The tablet total has to agree with the milligram total divided by the strength.
    EXPECT_EQ(page.text("edtTotT"), GeneralNumberText(total / 5));
    // An emptied box reads 0 at once.
    page.type("edtCTSat", "");
    // The 0 appears without leaving the box, and the milligrams of that day follow it.
    EXPECT_EQ(page.text("edtCTSat"), "0");
    EXPECT_EQ(page.text("edtCMSat"), "0");

    page.button("btnDD")->click();
    EXPECT_EQ(page.button("btnDD")->text(), "Change &daily dosing");
    EXPECT_FALSE(page.box("edtCTMon")->isEnabled());
    // Accepting locks the boxes but does not make the dosing "Current": that caption belongs to
    // what is filed.
    EXPECT_EQ(page.caption(), "New Daily Dosing");
    EXPECT_EQ(w.window->CurrentVisit().newEntry.dosing.milligrams[1], "10");

    // Cancel of a later change brings back the last filed dosing, not the accepted one.
    page.button("btnDD")->click();
    page.type("edtCTWed", "3");
    page.button("btnCanDose")->click();
    // Comparing the whole week matters here: the accepted 10 mg on Monday has to be gone too, not
    // just Wednesday's 3 tablets.
    EXPECT_EQ(page.milligrams(), filed);
    EXPECT_EQ(page.caption(), "Current Daily Dosing");
    EXPECT_TRUE(page.button("btnCanDose")->isHidden());
    EXPECT_FALSE(page.box("edtCTWed")->isEnabled());
    EXPECT_EQ(page.button("btnDD")->text(), "Change &daily dosing");
}

// A refused strength leaves the dosing alone, while an accepted one keeps the milligrams, which
// are the prescribed amount, and recalculates the tablets.
TEST_F(NewEntryTest, PillStrengthBelowOneIsNotTakenAndAChangeKeepsTheMilligrams) {
    RecordWindow w(site, "101");
    const Page page{w};
    const QStringList filed = FiledMilligrams(w);
    const QStringList tablets = page.tablets();
    {
        AlertScript script;
        script.answer(kIdOk);
        page.typePillStrength("0.5");
        // An ASSERT, because the next line reads the first box shown and must not run when there
        // was none.
        ASSERT_EQ(Captions(script), QStringList{"Invalid Number"});
        EXPECT_TRUE(script.shown()[0].text.contains("so the dosing still uses 5 mg tablets"));
    }
    EXPECT_EQ(page.text("edtPS"), "0.5");
    // Box and dosing now differ: the refused 0.5 stays readable in the box while the calculation
    // goes on with 5.
    EXPECT_EQ(page.dosing().pillStrength, 5);
    EXPECT_EQ(page.tablets(), tablets);

    page.typePillStrength("2.5");
    EXPECT_EQ(page.dosing().pillStrength, 2.5);
    EXPECT_EQ(page.milligrams(), filed);
    for (int day = 0; day < kDaysOfWeek; ++day) {
        // Half the strength needs twice the tablets for the same milligrams: 5 mg is one tablet of
        // 5 but two of 2.5.
        EXPECT_EQ(page.tablets()[day], GeneralNumberText(tablets[day].toDouble() * 2));
    }
    {
        AlertScript script;
        script.answer(kIdOk);
        page.typePillStrength("1/2");
        EXPECT_EQ(Captions(script), QStringList{"Invalid Number"});
        EXPECT_EQ(page.text("edtPS"), "1/2");
        // The fallback is the strength taken last, 2.5 by now, not the 5 the page was loaded with.
        EXPECT_EQ(page.dosing().pillStrength, 2.5);
    }
}

TEST_F(NewEntryTest, NewPatientMustGiveAPillStrength) {
    AlertScript add;
    add.answer(kIdYes);
    RecordWindow w(site, "105");
    const Page page{w};
    // A second script for the message to come; the first one only served the question raised on
    // loading.
    AlertScript script;
    script.answer(kIdOk);
    page.typePillStrength("");
    ASSERT_EQ(Captions(script), QStringList{"Pill Strength Required"});
    EXPECT_EQ(script.shown()[0].text, "Pill Strength is required for New Patients.\r\nPlease "
                                      "enter a valid strenght in milligrams (e.g., 5)...");
    // The clinic's default remains in the dosing although the box is empty, so the tablets still
    // have a strength to be calculated with.
    EXPECT_EQ(page.dosing().pillStrength, 5);
    EXPECT_EQ(page.text("edtPS"), "");

    // Another clinic brings its own default strength; the suggested milligrams stay.
    auto* clinics = w.find<LookupComboBox>("cbxSite");
    // A combo box emits activated only for a choice made by the user, not for setCurrentIndex(),
    // so the signal is sent by hand.
    Q_EMIT clinics->activated(clinics->indexOfPiece(1, "East Anticoagulation Clinic"));
    EXPECT_EQ(page.text("edtPS"), "2.5");
    // The suggested 5 mg a day stand, and at the new strength they take 5 / 2.5 = 2 tablets. The
    // emptied strength box is filled again as well.
    EXPECT_EQ(page.tablets(), Seven("2"));
    EXPECT_EQ(page.milligrams(), Seven("5"));
}

// The number is checked twice, on leaving the box and again on OK, so a text that was told once
// still cannot be accepted.
TEST_F(NewEntryTest, ADayThatIsNoNumberIsToldAndKeepsTheChangeOpen) {
    RecordWindow w(site, "101");
    const Page page{w};
    const QStringList milligrams = page.milligrams();
    page.button("btnDD")->click();
    {
        AlertScript script;
        script.answer(kIdOk);
        page.type("edtCTTue", "1..5");
        QTest::keyClick(page.box("edtCTTue"), Qt::Key_Return); // leaves the box
        // Four characters and Return give one message in all, so the unfinished texts on the way
        // raise none of their own.
        ASSERT_EQ(Captions(script), QStringList{"Invalid Number"});
        EXPECT_TRUE(script.shown()[0].text.startsWith("\"1..5\" in \"Tuesday tablets\" is not a "
                                                      "number."));
    }
    // The bad tablet text is not taken as 0: Tuesday keeps its former milligrams.
    EXPECT_EQ(page.milligrams(), milligrams);
    AlertScript script;
    script.answer(kIdOk);
    page.button("btnDD")->click();
    EXPECT_EQ(Captions(script), QStringList{"Invalid Number"});
    // The caption "&OK" shows that the change is still open, with the text left in place to be
    // corrected.
    EXPECT_EQ(page.button("btnDD")->text(), "&OK");
    EXPECT_EQ(page.text("edtCTTue"), "1..5");
}

// btnNoINR switches between clearing and undoing. Header and page summary have to change together
// in both directions, value and date alike.
TEST_F(NewEntryTest, ClearInrUndoAndMissedAppointment) {
    RecordWindow w(site, "101");
    const Page page{w};
    const QString inr = w.header->lastInrText();
    const QString date = w.header->lastInrDateText();
    ASSERT_FALSE(inr.isEmpty());
    EXPECT_EQ(page.text("lblNINRval"), inr);
    EXPECT_EQ(page.text("lblNidate"), date);
    EXPECT_EQ(page.text("lblNdate"), w.patient.visitDate);
    EXPECT_EQ(page.text("lblNTWDval"), page.text("edtTotM"));

    page.button("btnNoINR")->click();
    EXPECT_EQ(w.header->lastInrText(), "");
    EXPECT_EQ(w.header->lastInrDateText(), "");
    EXPECT_EQ(page.text("lblNINRval"), "");
    EXPECT_EQ(page.text("lblNidate"), "");
    EXPECT_EQ(page.button("btnNoINR")->text(), "&Undo");
    page.button("btnNoINR")->click();
    EXPECT_EQ(w.header->lastInrText(), inr);
    EXPECT_EQ(page.text("lblNidate"), date);
    EXPECT_EQ(page.button("btnNoINR")->text(), "C&lear INR");
    // Clearing and undoing do not touch the visit code, so the 3 found further down comes from the
    // missed appointment alone.
    EXPECT_EQ(w.window->CurrentVisit().visitCode, 0);

    {
        AlertScript script;
        script.answer(kIdOk);
        page.button("btnMissedAppt")->click();
        ASSERT_EQ(Captions(script), QStringList{"Flag Set"});
        EXPECT_EQ(script.shown()[0].text, "Missed appointment flag set.");
        EXPECT_EQ(script.shown()[0].icon, QMessageBox::Information);
    }
    EXPECT_EQ(w.window->CurrentVisit().visitCode, 3);
    // Setting the flag also clears the INR, which leaves the button offering Undo.
    EXPECT_EQ(w.header->lastInrText(), "");
    EXPECT_EQ(page.button("btnNoINR")->text(), "&Undo");
    page.button("btnNoINR")->click();
    EXPECT_EQ(w.header->lastInrText(), inr);
    EXPECT_EQ(w.window->CurrentVisit().newEntry.inr, (HeaderInr{inr, date}));
    // Undo brings back the INR only; the missed appointment stays set.
    EXPECT_EQ(w.window->CurrentVisit().visitCode, 3);
}

TEST_F(NewEntryTest, OkWithAnEmptyCommentAndCancel) {
    RecordWindow w(site, "101");
    w.window->FormActivate();
    const Page page{w};
    ASSERT_EQ(page.currentSubTab(), "tsNewFSEntry");
    auto* comments = w.find<QPlainTextEdit>("memNCom");
    page.type("edtPtNote", "Phone: spoke with patient");
    page.button("btnClose")->click();
    EXPECT_EQ(comments->toPlainText(), "NONE");
    // A reference into the visit, so the checks after Cancel read the changed entry without
    // fetching it again.
    const NewEntry& entry = w.window->CurrentVisit().newEntry;
    EXPECT_EQ(entry.comments, QStringList{"NONE"});
    EXPECT_EQ(entry.notice, "Phone: spoke with patient");
    EXPECT_TRUE(entry.accepted);
    // No outside lab pending: the entry is complete.
    EXPECT_EQ(page.currentSubTab(), "tsHidden");
    // The completion page is current although its tab is hidden: the user gets there through OK
    // and not through the tab bar.
    EXPECT_FALSE(w.find<QTabWidget>("pcInfo")->isTabVisible(
        w.find<QTabWidget>("pcInfo")->indexOf(w.find<QWidget>("tsHidden"))));
    EXPECT_EQ(w.find<QLabel>("lblEntryComplete")->text(),
              "Flow Sheet Entry Complete!\n\nProceed to the Exit tab to complete your visit, the "
              "Complications tab to document a bleed \nor clot, or return to any tab to modify "
              "your entry.");

    page.button("btnCanEnt")->click();
    EXPECT_EQ(comments->toPlainText(), "");
    EXPECT_EQ(page.text("edtPtNote"), "");
    // Cancel also withdraws an entry that was accepted before, not only the text in the boxes.
    EXPECT_FALSE(entry.accepted);
    EXPECT_TRUE(entry.comments.isEmpty());

    // A notice that cannot be filed as typed is refused, and nothing else changes.
    page.type("edtPtNote", "Phone^left message");
    AlertScript script;
    script.answer(kIdOk);
    page.button("btnClose")->click();
    EXPECT_EQ(Captions(script), QStringList{"Invalid Character"});
    EXPECT_FALSE(entry.accepted);
    // The comment is still empty and not "NONE", so the notice is checked before the default
    // comment is filled in.
    EXPECT_EQ(comments->toPlainText(), "");
}

TEST_F(NewEntryTest, OutsideLabLastEntryOpensOnItsPageAndOkGoesThere) {
    RecordWindow w(site, "103");
    const Page page{w};
    w.window->FormActivate();
    EXPECT_EQ(page.currentSubTab(), "tsOLD");
    w.find<QTabWidget>("pcInfo")->setCurrentWidget(w.find<QWidget>("tsNewFSEntry"));
    page.button("btnClose")->click();
    // The outside lab data of this patient are not accepted yet, so OK on the entry leads there
    // instead of to the completion page.
    EXPECT_EQ(page.currentSubTab(), "tsOLD");
    // Activation (back from another program) returns to the outside lab page.
    w.find<QTabWidget>("pcInfo")->setCurrentWidget(w.find<QWidget>("tsNewFSEntry"));
    w.window->FormActivate();
    EXPECT_EQ(page.currentSubTab(), "tsOLD");
}

TEST_F(NewEntryTest, SummaryFollowsTheHeaderWheneverThePageIsShown) {
    RecordWindow w(site, "101");
    const Page page{w};
    auto* info = w.find<QTabWidget>("pcInfo");
    info->setCurrentWidget(w.find<QWidget>("tsOLD"));
    // The header changes while another sub-tab is current, so the new values can reach the labels
    // only through the refresh when the page is shown.
    w.header->showLastInr({"3.3", "03/09/2026"});
    info->setCurrentWidget(w.find<QWidget>("tsNewFSEntry"));
    EXPECT_EQ(page.text("lblNINRval"), "3.3");
    EXPECT_EQ(page.text("lblNidate"), "03/09/2026");

    // The View items show the Enter Information tab and their sub-tab, and the new entry's
    // summary is refreshed even when its page was shown already.
    auto* main = w.find<QTabWidget>("pcMain");
    // Leaves the Enter Information tab first, so the menu item has to switch the outer tab as well
    // as the sub-tab.
    main->setCurrentWidget(w.find<QWidget>("tsDem"));
    w.find<QAction>("mnuEnterOutsideLab")->trigger();
    EXPECT_EQ(main->currentWidget()->objectName(), "tsInfo");
    EXPECT_EQ(page.currentSubTab(), "tsOLD");
    w.find<QAction>("mnuNewFlowSheetEntry")->trigger();
    EXPECT_EQ(page.currentSubTab(), "tsNewFSEntry");
    w.header->showLastInr({"2.1", "03/10/2026"});
    w.find<QAction>("mnuNewFlowSheetEntry")->trigger();
    EXPECT_EQ(page.text("lblNINRval"), "2.1");
    EXPECT_EQ(w.find<QMenu>("mnuEnterInformation")->title(), "&Enter Information");
}

TEST_F(NewEntryTest, ScreenReaderTakesTheDosingDayByDay) {
    // Must come before the window, so that the page is built with a screen reader reported as
    // running.
    ScreenReaderScript reader;
    RecordWindow w(site, "101");
    const Page page{w};
    for (int day = 0; day < kDaysOfWeek; ++day) {
        // Focus goes from a day's tablets to the same day's milligrams, so a listener hears one
        // day completely before the next.
        EXPECT_EQ(page.box(kTabletBoxes[day])->nextInFocusChain(), page.box(kMilligramBoxes[day]))
            << day;
    }
    EXPECT_EQ(page.box("edtCMSat")->nextInFocusChain(), page.box("edtTotT"));
    EXPECT_EQ(page.box("edtTotT")->nextInFocusChain(), page.box("edtTotM"));
    // A QLabel takes no focus by default; the Tab policy lets a screen reader user reach the
    // weekly dose.
    EXPECT_EQ(w.find<QLabel>("lblNTWDval")->focusPolicy(), Qt::TabFocus);
    page.button("btnDD")->click();
    // With a reader the totals open together with the days, because a disabled box cannot take the
    // focus and would be skipped.
    EXPECT_TRUE(page.box("edtTotT")->isEnabled());
    EXPECT_TRUE(page.box("edtTotM")->isEnabled());
}

TEST_F(NewEntryTest, NumbersInTheUsersOwnFormat) {
    const QLocale saved;
    // The default locale holds for the whole process, so it is set before the window is built and
    // put back after the window is gone. An ASSERT inside the block would return early and leave
    // German numbers to the tests that follow.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    {
        RecordWindow w(site, "115");
        const Page page{w};
        EXPECT_EQ(page.milligrams(), Seven("2,5"));
        EXPECT_EQ(page.text("edtTotM"), "17,5");
        page.button("btnDD")->click();
        page.type("edtCTMon", "1,5");
        // 1,5 tablets x 2,5 mg = 3,75 mg. The new strength of 5 then keeps those milligrams and
        // gives 3,75 / 5 = 0,75 tablets.
        EXPECT_EQ(page.text("edtCMMon"), "3,75");
        page.typePillStrength("5");
        EXPECT_EQ(page.text("edtCTMon"), "0,75");
    }
    QLocale::setDefault(saved);
}

TEST_F(NewEntryTest, BackFromOneOfTheProgramsOwnWindowsThePageStays) {
    RecordWindow w(site, "101");
    w.window->show();
    w.window->activateWindow();
    // Activation arrives later through the event loop, so it has to be waited for. The test needs
    // a platform that really activates windows.
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.window.get()));
    auto* info = w.find<QTabWidget>("pcInfo");
    ASSERT_EQ(info->currentWidget()->objectName(), "tsNewFSEntry");
    // Moves away from the page the window opens on; otherwise a jump back to it could not be
    // noticed.
    info->setCurrentWidget(w.find<QWidget>("tsComplications"));
    // Another window of the program takes the focus (as a message box does) and gives it back.
    QWidget box;
    box.show();
    box.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&box));
    w.window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.window.get()));
    EXPECT_EQ(info->currentWidget()->objectName(), "tsComplications");
}
