// The Pt Preferences tab in the main window loaded from the demo site: what the load shows,
// Apply and its header texts, the draw-day restriction, bridging, discharge and the boxes
// whose texts are filed.
#include "common/alert_box.h"
#include "common/date_text.h"
#include "flowsheet/preferences/bridge_comment_dlg.h"
#include "flowsheet/preferences/preferences_tab.h"
#include "record_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace tolvane;
using namespace tolvane::testing;

namespace {

class PreferencesTest : public ::testing::Test {
protected:
    // Opens the patient with the window shown and the preferences tab in front, answering the
    // boxes of the load and the first activation.
    void open(const char* patient, QList<int> answers = {}) {
        AlertScript script;
        for (const int answer : answers) {
            script.answer(answer);
        }
        w = std::make_unique<RecordWindow>(site, patient);
        ASSERT_EQ(w->ended, RecordWindow::Ended::no);
        w->window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w->window.get()));
        tabs()->setCurrentWidget(w->find<QWidget>("tsUp"));
        activate();
    }
    // A message box closed before leaves the offscreen window inactive.
    void activate() {
        QApplication::setActiveWindow(w->window.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(w->window.get()));
    }
    QTabWidget* tabs() const { return w->find<QTabWidget>("pcMain"); }
    TPreferencesTab& tab() const { return w->window->Preferences(); }
    QCheckBox* box(const char* name) const { return w->find<QCheckBox>(name); }
    QLineEdit* edit(const char* name) const { return w->find<QLineEdit>(name); }
    QPlainTextEdit* memo(const char* name) const { return w->find<QPlainTextEdit>(name); }
    QString label(const char* name) const { return w->find<QLabel>(name)->text(); }
    bool shown(const char* name) const {
        return w->find<QWidget>(name)->isVisibleTo(w->window.get());
    }
    // A control of another tab, which is not in front: shown there or hidden.
    bool shownOnItsTab(const char* name) const { return !w->find<QWidget>(name)->isHidden(); }
    const PatientRecord& record() const { return w->record; }
    // "&Apply" answering the boxes it shows with OK; their captions.
    QStringList apply(int boxes = 0) {
        AlertScript script;
        for (int i = 0; i < boxes; ++i) {
            script.answer(kIdOk);
        }
        w->find<QPushButton>("btnCUpdate")->click();
        QStringList captions;
        for (const AlertShown& shown : script.shown()) {
            captions << shown.caption;
        }
        return captions;
    }
    // The focus moves on from the box, as Tab moves it, and settles.
    void leave(QWidget* box) {
        activate();
        box->setFocus(Qt::TabFocusReason);
        w->find<QWidget>("btnCUpdate")->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
    }
    // The bridging dialog, once it is up, takes the lines and is closed with OK or Cancel; the
    // lines it showed when it came up are kept.
    void answerBridgingDialog(QStringList lines, bool ok) {
        QTimer::singleShot(0, qApp, [this, lines, ok] {
            auto* dialog = qobject_cast<TBridgeCommentDlg*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            dialogShowed = dialog->lines();
            dialog->setLines(lines);
            ok ? dialog->accept() : dialog->reject();
        });
    }
    QStringList dialogLines() const { return tab().bridgeCommentDialog()->lines(); }

    DemoSite site;
    std::unique_ptr<RecordWindow> w;
    QStringList dialogShowed;
};

} // namespace

TEST_F(PreferencesTest, LoadShowsTheRecord) {
    open("102", {kIdOk}); // the reminder due today
    EXPECT_TRUE(box("ckbMsg")->isChecked());
    EXPECT_TRUE(box("ckbAMmeds")->isChecked());
    EXPECT_TRUE(shownOnItsTab("lblAM"));
    EXPECT_TRUE(box("ckbSA")->isChecked());
    EXPECT_TRUE(box("ckbPmsg")->isChecked());
    EXPECT_TRUE(memo("memPeople")->isEnabled());
    EXPECT_EQ(memo("memPeople")->toPlainText(), "Daughter: Claire Bell (503) 555-0127");
    EXPECT_EQ(memo("memRisk")->toPlainText(), "Mechanical mitral valve\nHistory of GI bleed");
    EXPECT_TRUE(box("ckbIncludeRisksInNote")->isChecked());
    EXPECT_TRUE(w->find<QRadioButton>("rbComp")->isChecked());
    EXPECT_FALSE(box("ckbDC")->isChecked());
    EXPECT_FALSE(edit("edtStop")->isEnabled());
    EXPECT_EQ(edit("edtDur")->text(), "Indefinite");
    // No draws on Tuesday and Thursday.
    EXPECT_TRUE(box("ckbRestrict")->isChecked());
    EXPECT_TRUE(shown("pnlRestrict"));
    EXPECT_TRUE(box("ckbRT")->isChecked());
    EXPECT_TRUE(box("ckbRTh")->isChecked());
    EXPECT_FALSE(box("ckbRM")->isChecked());
    EXPECT_EQ(w->find<QPushButton>("btnROK")->text(), "&Revise");
    EXPECT_TRUE(box("ckbBridging")->isChecked());
    EXPECT_TRUE(shown("ckbBridgeComments"));
    EXPECT_FALSE(shown("ckbNoStop"));
    // Save/Exit files the record alone.
    EXPECT_TRUE(w->find<QPushButton>("btnSExit")->isEnabled());
    // Loaded memos count as edited: they are filed back.
    EXPECT_TRUE(record().standing.specialInstructions.edited);
    EXPECT_TRUE(record().standing.risks.edited);
    EXPECT_TRUE(record().standing.personsEdited);
    // The bridging dialog exists once the load is over and holds the loaded comments.
    ASSERT_NE(tab().bridgeCommentDialog(), nullptr);
    EXPECT_EQ(tab().bridgeCommentDialog()->windowTitle(), "Bridging Comments");
    EXPECT_EQ(dialogLines(), record().record.bridgingComments);
    EXPECT_EQ(dialogLines().size(), 2);

    open("107"); // discharged
    EXPECT_TRUE(box("ckbDC")->isChecked());
    EXPECT_FALSE(w->find<QRadioButton>("rbStand")->isChecked());
    EXPECT_FALSE(w->find<QRadioButton>("rbComp")->isChecked());
    EXPECT_FALSE(w->find<QRadioButton>("rbStand")->isEnabled());
    EXPECT_TRUE(edit("edtStop")->isEnabled());
    EXPECT_FALSE(edit("edtDur")->isEnabled());
    EXPECT_FALSE(edit("edtStop")->text().isEmpty()); // the loaded stop date stays
}

TEST_F(PreferencesTest, ApplyShowsTheChoicesInTheHeader) {
    open("101");
    QSignalSpy morning(&tab(), &TPreferencesTab::amMedsChanged);
    const struct {
        QString persons;
        QString label;
    } cases[] = {
        {"wife Mary\nson Bob", "OK to leave anticoag message with wife Mary,  & son Bob."},
        {"neighbour", "OK to leave anticoag message with neighbour."},
        {"Tom & Ann", "OK to leave anticoag message with Tom & Ann."},
    };
    for (const auto& c : cases) {
        memo("memPeople")->setPlainText(c.persons);
        EXPECT_TRUE(apply().isEmpty());
        EXPECT_EQ(w->find<QLabel>("lblPMsg")->text().replace("&&", "&"), c.label);
        EXPECT_EQ(record().preferences.persons, c.persons.split('\n'));
        EXPECT_TRUE(record().standing.personsEdited);
    }

    box("ckbAMmeds")->click();
    box("ckbMsg")->click();
    box("ckbSA")->click();
    w->find<QRadioButton>("rbComp")->click();
    EXPECT_TRUE(apply().isEmpty());
    EXPECT_EQ(label("lblMSG"),
              "Pt has not given permission to leave anticoag messages on answering machine. ");
    EXPECT_EQ(label("lblSign"), "NO signed agreement");
    EXPECT_TRUE(shown("lblComplex"));
    ASSERT_EQ(morning.size(), 4);
    EXPECT_TRUE(morning.last().at(0).toBool());
    EXPECT_TRUE(shownOnItsTab("lblAM"));
    EXPECT_EQ(record().applied.morningMedsFlag, "1");
    EXPECT_EQ(record().applied.messagePermission, "1");
    EXPECT_EQ(record().applied.signedAgreementFlag, "N");
    EXPECT_EQ(record().applied.complexity, 1);

    // Unchecked, the persons memo is cleared and greyed, and the persons are not filed.
    box("ckbPmsg")->click();
    EXPECT_TRUE(memo("memPeople")->toPlainText().isEmpty());
    EXPECT_FALSE(memo("memPeople")->isEnabled());
    EXPECT_TRUE(apply().isEmpty());
    EXPECT_FALSE(record().standing.personsEdited);
    // Checked with an empty list, Apply unchecks it again.
    box("ckbPmsg")->click();
    EXPECT_TRUE(apply().isEmpty());
    EXPECT_FALSE(box("ckbPmsg")->isChecked());
    // A first line left empty asks for the persons.
    box("ckbPmsg")->click();
    memo("memPeople")->setPlainText("\nson Bob");
    EXPECT_EQ(apply(1), QStringList{"Identify Person(s)"});

    // Leaving the tab applies as well.
    box("ckbPmsg")->click();
    box("ckbAMmeds")->click();
    tabs()->setCurrentWidget(w->find<QWidget>("tsFlow"));
    EXPECT_EQ(record().applied.morningMedsFlag, "0");
    EXPECT_FALSE(shownOnItsTab("lblAM"));
}

TEST_F(PreferencesTest, DrawDayRestriction) {
    open("101");
    QSignalSpy changed(&tab(), &TPreferencesTab::noDrawDaysChanged);
    QSignalSpy closed(&tab(), &TPreferencesTab::drawRestrictionClosed);
    EXPECT_FALSE(shown("pnlRestrict"));
    box("ckbRestrict")->click();
    EXPECT_TRUE(shown("pnlRestrict"));
    box("ckbRM")->click();
    box("ckbRTh")->click();
    // The boxes as they stand are what the draw-day check takes.
    EXPECT_EQ(record().noDrawDays.days, (std::array<bool, 5>{true, false, false, true, false}));
    EXPECT_EQ(record().noDrawDays.text, "14");
    EXPECT_FALSE(shownOnItsTab("pnlNoDraw"));
    {
        AlertScript boxes;
        boxes.answer(kIdOk);
        w->find<QPushButton>("btnROK")->click();
        ASSERT_EQ(boxes.shown().size(), 1);
        EXPECT_EQ(boxes.shown()[0].caption, "Changes Applied on Completion");
        EXPECT_EQ(boxes.shown()[0].text, "Changes will be made upon completion of the visit.");
        EXPECT_EQ(boxes.shown()[0].icon, QMessageBox::Information);
    }
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed.at(0).at(0).toString(), "Mon Thurs");
    EXPECT_EQ(record().noDrawDays.text, "14");
    // The Exit tab shows them.
    EXPECT_TRUE(shownOnItsTab("pnlNoDraw"));
    EXPECT_EQ(label("lblNoDraw"), "Mon Thurs");
    EXPECT_EQ(w->find<QPushButton>("btnROK")->text(), "&Revise");

    w->find<QPushButton>("btnRCan")->click();
    EXPECT_EQ(closed.size(), 1);
    EXPECT_FALSE(shown("pnlRestrict"));
    EXPECT_FALSE(box("ckbRestrict")->isChecked());
    EXPECT_FALSE(box("ckbRM")->isChecked());
    EXPECT_EQ(w->find<QPushButton>("btnROK")->text(), "&OK");
    EXPECT_FALSE(shownOnItsTab("pnlNoDraw"));
    // "X" leaves the days already held.
    EXPECT_EQ(record().noDrawDays.text, "14");
    EXPECT_EQ(record().noDrawDays.days, (std::array<bool, 5>{}));
}

TEST_F(PreferencesTest, DischargeAndBack) {
    open("101");
    QSignalSpy discharge(&tab(), &TPreferencesTab::dischargeChanged);
    box("ckbDC")->click();
    EXPECT_EQ(edit("edtStop")->text(), ShortDateText(kDemoToday));
    EXPECT_TRUE(edit("edtStop")->isEnabled());
    EXPECT_TRUE(w->find<QLabel>("lblStopDate")->isEnabled());
    EXPECT_FALSE(edit("edtDur")->isEnabled());
    for (const char* button : {"rbStand", "rbComp"}) {
        EXPECT_FALSE(w->find<QRadioButton>(button)->isChecked()) << button;
        EXPECT_FALSE(w->find<QRadioButton>(button)->isEnabled()) << button;
    }
    EXPECT_EQ(label("lblComplex"), "Inactive Patient");
    EXPECT_TRUE(shown("lblComplex"));
    // The Exit tab: no next draw, no orders.
    EXPECT_FALSE(shownOnItsTab("gbxReturnForINR"));
    EXPECT_FALSE(box("ckbINROrder")->isChecked());
    EXPECT_FALSE(box("ckbINROrder")->isEnabled());
    EXPECT_TRUE(apply().isEmpty());
    EXPECT_EQ(record().applied.complexity, 2);
    EXPECT_TRUE(record().preferences.discharged);
    EXPECT_EQ(record().standing.stopDate, ShortDateText(kDemoToday));

    box("ckbDC")->click();
    EXPECT_TRUE(edit("edtStop")->text().isEmpty());
    EXPECT_FALSE(edit("edtStop")->isEnabled());
    EXPECT_TRUE(edit("edtDur")->isEnabled());
    EXPECT_TRUE(w->find<QRadioButton>("rbStand")->isChecked());
    EXPECT_TRUE(w->find<QRadioButton>("rbComp")->isEnabled());
    EXPECT_EQ(label("lblComplex"), "Complex Patient");
    EXPECT_FALSE(shown("lblComplex"));
    EXPECT_TRUE(shownOnItsTab("gbxReturnForINR"));
    EXPECT_TRUE(box("ckbINROrder")->isChecked());
    ASSERT_EQ(discharge.size(), 2);
    EXPECT_TRUE(discharge.at(0).at(0).toBool());
    EXPECT_FALSE(discharge.at(1).at(0).toBool());
}

TEST_F(PreferencesTest, BridgingCommentsThroughTheDialog) {
    open("102", {kIdOk});
    const QStringList loaded = record().record.bridgingComments;
    // View/Edit shows the loaded comments; Cancel puts them back.
    answerBridgingDialog({"changed my mind"}, false);
    box("ckbBridgeComments")->click();
    EXPECT_EQ(dialogShowed, loaded);
    EXPECT_EQ(dialogLines(), loaded);
    EXPECT_FALSE(box("ckbBridgeComments")->isChecked());
    // OK makes the lines the loaded comments, and Apply takes them for the record.
    answerBridgingDialog({"Enoxaparin 1 mg/kg every 12 hours.", "Start 3 days before."}, true);
    box("ckbBridgeComments")->click();
    EXPECT_TRUE(apply().isEmpty());
    EXPECT_EQ(record().standing.bridgingComments,
              (QStringList{"Enoxaparin 1 mg/kg every 12 hours.", "Start 3 days before."}));

    // No longer eligible: the comments go; eligible again, Cancel leaves none.
    box("ckbBridging")->click();
    EXPECT_TRUE(dialogLines().isEmpty());
    answerBridgingDialog({"typed and cancelled"}, false);
    box("ckbBridging")->click();
    EXPECT_TRUE(dialogLines().isEmpty());
    answerBridgingDialog({"Dalteparin"}, true);
    box("ckbBridging")->click(); // unchecked
    box("ckbBridging")->click();
    EXPECT_EQ(dialogLines(), QStringList{"Dalteparin"});

    // A line the server could not store keeps the dialog open.
    auto* dialog = tab().bridgeCommentDialog();
    dialog->setLines({"INR^2"});
    dialog->setResult(QDialog::Rejected);
    AlertScript boxes;
    boxes.answer(kIdOk);
    dialog->accept();
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].caption, "Invalid Character");
    EXPECT_NE(dialog->result(), QDialog::Accepted);
}

TEST_F(PreferencesTest, BoxesThatCannotBeFiledKeepTheTextAndTheTab) {
    open("101");
    const StandingData before = record().standing;
    const struct {
        const char* box;
        QString text;
        QString caption;
    } cases[] = {
        {"edtSDate", "13/45/2026", "Invalid Start Date"},
        {"edtODate", "soon", "Invalid Orientation Date"},
        {"edtDur", "a year", "Invalid Duration"},
    };
    for (const auto& c : cases) {
        const QString kept = edit(c.box)->text();
        edit(c.box)->setText(c.text);
        EXPECT_EQ(apply(1), QStringList{c.caption}) << c.box;
        EXPECT_EQ(edit(c.box)->text(), c.text);
        EXPECT_EQ(w->window->focusWidget(), edit(c.box));
        edit(c.box)->setText(kept);
    }
    memo("memSpInE")->setPlainText("Takes warfarin at 6^00 PM");
    EXPECT_EQ(apply(1), QStringList{"Invalid Character"});
    EXPECT_EQ(w->window->focusWidget(), memo("memSpInE"));
    EXPECT_EQ(record().standing.specialInstructions.lines, before.specialInstructions.lines);

    // Leaving the tab with it: the message, and the tab stays.
    {
        AlertScript boxes;
        boxes.answer(kIdOk);
        tabs()->setCurrentWidget(w->find<QWidget>("tsFlow"));
        ASSERT_EQ(boxes.shown().size(), 1);
    }
    EXPECT_EQ(tabs()->currentWidget()->objectName(), "tsUp");
    memo("memSpInE")->setPlainText("Takes warfarin at 6:00 PM");

    // A stop date before the start date.
    box("ckbDC")->click();
    edit("edtStop")->setText("01/01/2020");
    EXPECT_EQ(apply(1), QStringList{"Invalid Stop Date"});
    edit("edtStop")->setText("1/1/26");
    edit("edtSDate")->setText("pending");
    EXPECT_TRUE(apply().isEmpty());
    EXPECT_EQ(record().standing.stopDate, "1/1/26");
    EXPECT_EQ(record().standing.startDate, "pending");
    EXPECT_EQ(record().standing.specialInstructions.lines,
              QStringList{"Takes warfarin at 6:00 PM"});
}

TEST_F(PreferencesTest, EmptyBoxesKeepTheFocus) {
    open("101");
    {
        AlertScript boxes;
        boxes.answer(kIdOk);
        edit("edtSDate")->clear();
        leave(edit("edtSDate"));
        ASSERT_EQ(boxes.shown().size(), 1);
        EXPECT_EQ(boxes.shown()[0].caption, "Start Date Required");
        EXPECT_EQ(w->window->focusWidget(), edit("edtSDate"));
        edit("edtSDate")->setText("pending");
    }
    // A patient already in the file may leave the other two empty.
    for (const char* name : {"edtODate", "edtDur"}) {
        AlertScript boxes;
        edit(name)->clear();
        leave(edit(name));
        EXPECT_TRUE(boxes.shown().isEmpty()) << name;
    }
}

TEST_F(PreferencesTest, NewPatientMarksWhatToFillIn) {
    open("105", {kIdYes});
    const QString visitDate = w->patient.visitDate;
    EXPECT_EQ(edit("edtSDate")->text(), visitDate);
    EXPECT_EQ(edit("edtODate")->text(), visitDate);
    EXPECT_EQ(label("lblOrientationDate"), "* Orientation Date:");
    EXPECT_EQ(label("lblDuration"), "* Duration:");
    EXPECT_EQ(w->find<QRadioButton>("rbStand")->text(), "* Standard");
    EXPECT_EQ(w->find<QRadioButton>("rbComp")->text(), "* Complex");
    EXPECT_EQ(edit("edtDur")->palette().color(QPalette::Base), QColor(255, 255, 160));
    EXPECT_TRUE(w->find<QRadioButton>("rbStand")->isChecked());
    EXPECT_FALSE(w->find<QPushButton>("btnSExit")->isEnabled());
    // The first special instruction is how to reach the patient.
    EXPECT_TRUE(memo("memSpInE")->toPlainText().contains(";  "));
    EXPECT_TRUE(record().standing.specialInstructions.edited);

    AlertScript required;
    required.answer(kIdOk).answer(kIdOk);
    for (const auto& [name, filled] : {std::pair{"edtODate", visitDate}, {"edtDur", "90"}}) {
        edit(name)->clear();
        leave(edit(name));
        EXPECT_EQ(w->window->focusWidget(), edit(name)) << name;
        edit(name)->setText(filled);
    }
    ASSERT_EQ(required.shown().size(), 2);
    EXPECT_EQ(required.shown()[0].caption, "Orientation Date Required");
    EXPECT_EQ(required.shown()[1].caption, "Duration Required");
}
