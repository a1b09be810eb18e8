// The record load of the header and the Demographics tab against the demo site.
#include "broker/broker_error.h"
#include "common/alert_box.h"
#include "common/filed_text.h"
#include "common/lookup_controls.h"
#include "common/screen_reader.h"
#include "flowsheet/inr_chart.h"
#include "flowsheet/record_load.h"
#include "record_window.h"

#include <QApplication>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineSeries>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTextDocument>
#include <gtest/gtest.h>

using namespace tolvane;
using namespace tolvane::testing;

namespace {

// Returns the label's text exactly as set, trailing spaces included, so the expectations have to
// carry them too: the name of patient 101 is compared as "ANDERSEN,KARL " with its closing blank.
QString Text(const RecordWindow& w, const char* label) {
    return w.find<QLabel>(label)->text();
}

// Reads the colour from the panel's effective palette, so a panel that was given no colour of its
// own reports the inherited window colour. LastInrColouringAcrossTheDemoPatients relies on this
// for the patient without an INR.
QColor PanelColour(const RecordWindow& w) {
    return w.find<QWidget>("pnlINR")->palette().color(QPalette::Window);
}

// Answers every box with OK and keeps what was shown.
struct Boxes : AlertScript {
    // The count is the number of boxes the test expects, one OK queued for each. The default
    // queues none, for stretches in which no box may appear; such a test then checks that shown()
    // is empty.
    explicit Boxes(int count = 0) {
        for (int i = 0; i < count; ++i) {
            answer(kIdOk);
        }
    }
    // Keeps the order in which the boxes came up, so one comparison with a list checks their
    // number, their order and their captions together. Tests assert it before they index shown().
    QStringList captions() const {
        QStringList list;
        for (const AlertShown& box : shown()) {
            list.append(box.caption);
        }
        return list;
    }
};

class RecordLoadTest : public ::testing::Test {
protected:
    // Declared before the session because members are initialised in this order and the session
    // needs the port of a running site. Each test gets a site of its own, so what one test files
    // does not reach the next.
    DemoSite site;
    // A connection beside the one the window under test uses. Tests read back through it what was
    // filed, or act on the record as a second user would.
    SiteSession session{site.port()};
};

} // namespace

// Covers the plain case from end to end: a patient with a record, a configured clinic, a goal, an
// indication and an INR history. Values that depend on the demo history are compared with the
// server's own answers, the fixed ones with literals.
TEST_F(RecordLoadTest, ExistingPatientFillsTheHeaderAndTheTab) {
    // What the server holds, read beside the load, so the test follows the demo data.
    SiteSession beside(site.port());
    const QStringList inrs = beside.call("TOLV INR", {"101"});
    // The second argument "1" asks for the stable visits, matching the "(stable)" title checked
    // below. SwitchTogglesStableAndAllVisits passes an empty one to get all visits. The reply is
    // percentage^number of values.
    const QStringList percent = beside.call("TOLV1 PCGOAL", {"101", "1"}).value(0).split('^');
    const QStringList rate = beside.call("TOLV2 SHOWRATE", {"101"}).value(0).split('^');
    const QStringList hct = beside.call("TOLV HCT", {"101"}).value(0).split('^');
    Boxes boxes;
    RecordWindow w(site, "101");
    // The load runs while the window is constructed, so any box it raised would be recorded by
    // now.
    EXPECT_TRUE(boxes.shown().isEmpty());
    EXPECT_EQ(w.ended, RecordWindow::Ended::no);

    EXPECT_EQ(Text(w, "lblPname"), "ANDERSEN,KARL ");
    EXPECT_EQ(Text(w, "lblSSN"), "666-01-2345");
    // isVisibleTo answers whether the label would be seen if the window were shown. isVisible
    // would be false for every widget here, because the test does not show the window, and so
    // could not tell a hidden label from the others.
    EXPECT_FALSE(w.find<QLabel>("lblComplex")->isVisibleTo(w.window.get()));
    EXPECT_EQ(Text(w, "lblSadr1"), "418 Cedar Lane ");
    // Street 2 and 3 empty: the city line moves up to the second line.
    EXPECT_EQ(Text(w, "lblSadr2"), "Nerith,  OR  97301 ");
    EXPECT_EQ(Text(w, "lblCSZ"), "");
    EXPECT_EQ(Text(w, "lblHfone"), "Home Phone: (503) 555-0114 ");
    EXPECT_EQ(Text(w, "lblWfone"), "Work Phone: (503) 555-0115 ");
    EXPECT_EQ(w.find<QGroupBox>("gbxContactInfo")->title(), "Official Contact Information");
    // Message permission 2 ran Apply, as did the persons of the record.
    EXPECT_EQ(Text(w, "lblMSG"), "OK to leave anticoag information on answering machine. ");
    EXPECT_EQ(Text(w, "lblSign"), "Pt has a signed agreement.");
    EXPECT_EQ(Text(w, "lblPMsg"),
              "OK to leave anticoag message with Wife: Helga Andersen (503) 555-0114.");

    EXPECT_EQ(Text(w, "lblINRval"), inrs.value(0).section('^', 0, 0));
    EXPECT_EQ(Text(w, "lblINRdt"), inrs.value(0).section('^', 2, 2));
    // This green marks a last INR within the goal. LastInrColouringAcrossTheDemoPatients goes
    // through the other colours.
    EXPECT_EQ(PanelColour(w), QColor(192, 220, 192));
    EXPECT_EQ(w.find<QLabel>("lblINRval")->palette().color(QPalette::WindowText),
              QColor(Qt::black));

    auto* goal = w.find<LookupComboBox>("cbxINRGoal");
    auto* indication = w.find<LookupComboBox>("cbxIndic");
    // From here to the end of the test this name hides the fixture's DemoSite, so anything that
    // needs the server must come before it or use another name.
    auto* site = w.find<LookupComboBox>("cbxSite");
    EXPECT_EQ(goal->currentText(), "2.0-3.0");
    EXPECT_EQ(indication->currentText(), "Atrial fibrillation");
    // "Other" has to close the list, after the indications the clinic's configuration brings.
    EXPECT_EQ(indication->itemText(indication->count() - 1), "Other");
    EXPECT_EQ(w.record.primaryIcd9, "427.31");
    EXPECT_EQ(site->currentText(), "Main Anticoagulation Clinic");
    EXPECT_EQ(site->count(), 2);
    EXPECT_EQ(Text(w, "lblIndication"), "Primary Indication:");
    EXPECT_FALSE(w.find<QLabel>("lblAutoPrimIndic")->isVisibleTo(w.window.get()));

    EXPECT_EQ(w.find<QGroupBox>("gbxPC")->title(), "Percent in Goal (stable):");
    EXPECT_EQ(Text(w, "lblPCgoal"), percent.value(0) + "%");
    EXPECT_EQ(Text(w, "lbldenom"), "of " + percent.value(1) + " INR values:");
    EXPECT_EQ(Text(w, "lblRSR"), rate.value(0) + "%");
    EXPECT_EQ(Text(w, "lblPctOfVisits"), "of " + rate.value(1) + " visits:");
    EXPECT_EQ(Text(w, "lblHCT"), hct.value(0));
    EXPECT_EQ(Text(w, "lblHCTdate"), hct.value(1));
    EXPECT_EQ(w.find<QGroupBox>("gbxLastHCT")->title(), "Last HCT");
    EXPECT_TRUE(Text(w, "lblTTR").startsWith("TTR (Rosendaal), last 12 months: "))
        << Text(w, "lblTTR").toStdString();
    EXPECT_TRUE(Text(w, "lblTTR").endsWith(" days"));
    // Six years of history, of which the last twelve months count.
    const int days = Text(w, "lblTTR").section(' ', -2, -2).toInt();
    EXPECT_GT(days, 300);
    // 366 is the longest that twelve months can be, with a leap day among them. Six years of
    // history counted in full would be over 2000.
    EXPECT_LE(days, 366);
    // A tool tip in plain text stays on one long line, whereas Qt wraps rich text. The conversion
    // also escapes any "<" or "&" in the wording.
    EXPECT_EQ(w.find<QLabel>("lblTTR")->toolTip(),
              Qt::convertFromPlainText(TtrMethodText(), Qt::WhiteSpaceNormal));

    auto* chart = w.find<TInrChart>("chrtINR");
    // Equal sizes also show that this patient has no outside INRs, as those would add points
    // beyond the lines of TOLV INR.
    ASSERT_EQ(chart->points().size(), inrs.size());
    // Dates must rise strictly from left to right. The server lists the newest first, so the chart
    // holds the results in reverse, and the last point carries the date shown in the header.
    for (qsizetype i = 1; i < chart->points().size(); ++i) {
        ASSERT_LT(chart->points()[i - 1].x, chart->points()[i].x);
    }
    EXPECT_EQ(chart->points().last().label, Text(w, "lblINRdt"));
    EXPECT_EQ(chart->title(), "INR  (Goal: 2.0-3.0)");
    // 7 is the axis's usual top. It rises only when a value lies above it, as the tests for
    // patients 112 and 113 show.
    EXPECT_DOUBLE_EQ(chart->axisMaximum(), 7);
    EXPECT_EQ(chart->serINR()->count(), inrs.size());
    EXPECT_EQ(w.find<QPushButton>("btnRemind")->text(), "Set &Reminder");
    EXPECT_EQ(w.record.reminder.state, ReminderState::none);
    EXPECT_EQ(w.record.salutationName, "Mr. KARL ANDERSEN");
    EXPECT_TRUE(w.record.preferences.messageMachine);
    EXPECT_TRUE(w.record.config->encounterFilingAllowed());
}

// The record holds a reminder dated today. Loading it must put its text in the panel without
// raising a box; the box belongs to the activation of the window.
TEST_F(RecordLoadTest, ComplexPatientWithReminderDueTodayAndNoDrawDays) {
    RecordWindow w(site, "102");
    EXPECT_TRUE(w.find<QLabel>("lblComplex")->isVisibleTo(w.window.get()));
    EXPECT_EQ(Text(w, "lblComplex"), "Complex Patient");
    EXPECT_EQ(w.record.noDrawDays.label, " Tues Thur");
    EXPECT_EQ(w.record.preferences.morningMeds, true);
    EXPECT_EQ(w.record.record.bridgingComments.size(), 2);
    EXPECT_EQ(w.find<LookupComboBox>("cbxINRGoal")->currentText(), "2.5-3.5");
    EXPECT_EQ(w.record.primaryIcd9, "V43.3");

    EXPECT_EQ(w.find<QPushButton>("btnRemind")->text(), "View &Reminder");
    EXPECT_EQ(w.find<QPlainTextEdit>("memRemind")->toPlainText(),
              "Ask about the dental extraction planned for next month.\nBridging plan needed if "
              "the INR must be held.");
    // An assertion that ends the test, because the activation below brings up the box in this
    // state and the rest would mean nothing without it.
    ASSERT_EQ(w.record.reminder.state, ReminderState::due);
    {
        Boxes boxes(1);
        // Called directly, since the window is not shown and so gets no activation from the
        // system. The box joins the reminder's lines with a blank, where the edit field above
        // keeps the line break.
        w.window->FormActivate();
        ASSERT_EQ(boxes.shown().size(), 1);
        EXPECT_EQ(boxes.shown()[0].caption, "Reminder");
        EXPECT_EQ(boxes.shown()[0].text,
                  "Anticoagulation Reminder message for BELL,MARGARET: \r\n Ask about the dental "
                  "extraction planned for next month. Bridging plan needed if the INR must be "
                  "held.");
        EXPECT_EQ(boxes.shown()[0].icon, QMessageBox::Information);
    }
    // Shown once per run.
    Boxes none;
    // The first activation moved the state from due to set, and that change is what keeps the box
    // from coming back each time the user returns to the window.
    w.window->FormActivate();
    EXPECT_TRUE(none.shown().isEmpty());
    EXPECT_EQ(w.record.reminder.state, ReminderState::set);
}

TEST_F(RecordLoadTest, OutsideInrsJoinTheChartInBlue) {
    RecordWindow w(site, "103");
    const auto points = w.find<TInrChart>("chrtINR")->points();
    // Counts the points flagged as outside results, so that the next checks hold whatever number
    // the demo data contains.
    int outside = 0;
    for (const InrPoint& p : points) {
        outside += p.outside ? 1 : 0;
    }
    EXPECT_GT(outside, 0);
    // Local and outside points together must make up the chart exactly, so a result dropped or
    // drawn twice on merging would show here.
    EXPECT_EQ(points.size(), w.record.localInrs.points.size() + outside);
    EXPECT_EQ(w.record.salutationName, "Ms. ROSA CHAVEZ");
    // Checks merely that a comparison of the outside with the local results took place. Its
    // outcome is checked for patient 112.
    EXPECT_TRUE(w.record.outsideInrLater.has_value());
}

TEST_F(RecordLoadTest, ClinicWithAppointmentTimesAutomaticIndicationAndBadAddress) {
    // Queued before the window is made, because the box comes up during the load, inside the
    // constructor.
    Boxes boxes(1);
    RecordWindow w(site, "108");
    ASSERT_EQ(boxes.captions(), QStringList{"Bad Address Indicator"});
    EXPECT_EQ(boxes.shown()[0].text,
              "Patient has a 'Bad Address Indicator' flag.\r\nPlease confirm his/her contact "
              "information and\r\ncorrect it if necessary.");
    EXPECT_EQ(boxes.shown()[0].icon, QMessageBox::Warning);
    EXPECT_EQ(w.find<QGroupBox>("gbxContactInfo")->title(), "TEMPORARY address:");
    EXPECT_EQ(Text(w, "lblSadr1"), "c/o Sunrise Care Home ");
    EXPECT_EQ(Text(w, "lblSadr2"), "1400 Orchard Street ");
    // The empty third line keeps its place as a single blank and the city stays on its own line,
    // unlike patient 101, where the city line moved up because streets 2 and 3 were both empty.
    EXPECT_EQ(Text(w, "lblSadr3"), " ");
    EXPECT_EQ(Text(w, "lblCSZ"), "East Nerith,  OR  97306 ");

    EXPECT_EQ(w.find<LookupComboBox>("cbxSite")->currentText(), "East Anticoagulation Clinic");
    EXPECT_TRUE(w.record.config->appointmentTimesShown());
    EXPECT_TRUE(w.find<QLabel>("lblAutoPrimIndic")->isVisibleTo(w.window.get()));
    EXPECT_FALSE(Text(w, "lblAutoPrimIndic").isEmpty());
    // With an automatic primary indication the one the user picks is an additional one, so the
    // caption changes both on the label and in the captions kept in the record for use elsewhere.
    EXPECT_EQ(Text(w, "lblIndication"), "Add'l Indication:");
    EXPECT_EQ(w.record.indicationCaptions.icdPrimLabel, "Add'l Indication:");
    // The automatic indication is not offered again in the list.
    const QString code = w.record.config->autoPrimaryIndicationCode;
    // The code is the second "^" piece of a list line, index 1 when counted from zero.
    for (const QString& line : w.find<LookupComboBox>("cbxIndic")->lines()) {
        EXPECT_NE(line.section('^', 1, 1), code);
    }
    // Reminder tomorrow: set, not due.
    EXPECT_EQ(w.find<QPushButton>("btnRemind")->text(), "View &Reminder");
    EXPECT_EQ(w.record.reminder.state, ReminderState::set);
    EXPECT_EQ(Text(w, "lblSign"), "NO signed agreement.");
}

// A clinic without parameters leaves the configuration empty but does not end the load: the user
// is told, the clinic field stays blank and the patient's record is still read. Compare
// NoClinicWithParametersStopsTheLoad, where no clinic at all can be offered.
TEST_F(RecordLoadTest, ClinicWithoutParametersLetsTheLoadGoOn) {
    Boxes boxes(1);
    RecordWindow w(site, "109");
    ASSERT_EQ(boxes.captions(), QStringList{"Configuration Required"});
    EXPECT_EQ(boxes.shown()[0].text, "Tolvane Parameters must be set prior to using this program.");
    EXPECT_EQ(boxes.shown()[0].icon, QMessageBox::Critical);
    EXPECT_FALSE(w.record.config);
    EXPECT_EQ(w.find<LookupComboBox>("cbxSite")->currentText(), "");
    // Without the configuration the indications were not read either.
    EXPECT_EQ(w.find<LookupComboBox>("cbxIndic")->count(), 0);
    EXPECT_TRUE(w.procedures().contains("TOLV1 ACDATA"));
    EXPECT_EQ(w.ended, RecordWindow::Ended::no);
}

TEST_F(RecordLoadTest, NoOtherTabWithoutAClinic) {
    // For the box the load itself raises about the missing parameters. The script made further
    // down takes over for the tab change, so its count starts from zero.
    Boxes config(1);
    RecordWindow w(site, "109");
    ASSERT_EQ(w.header->clinicText(), "");
    auto* tabs = w.find<QTabWidget>("pcMain");
    Boxes boxes(1);
    // The change of tab is refused after the fact: the box is shown, the Demographics tab is made
    // current again and the focus goes to the clinic list, where the user has to act.
    tabs->setCurrentWidget(w.find<QWidget>("tsFlow"));
    ASSERT_EQ(boxes.captions(), QStringList{"Clinic Required"});
    EXPECT_EQ(boxes.shown()[0].text, "Must have a Clinic selected to proceed.");
    EXPECT_EQ(boxes.shown()[0].icon, QMessageBox::Warning);
    EXPECT_EQ(tabs->currentWidget()->objectName(), "tsDem");
    // focusWidget gives the child that will hold the focus once the window is active. hasFocus
    // would be false here, because the window is not shown.
    EXPECT_EQ(w.window->focusWidget(), w.find<QWidget>("cbxSite"));

    // With a clinic chosen the tab opens.
    auto* clinics = w.find<LookupComboBox>("cbxSite");
    // The signal is emitted by hand because Qt sends activated for a choice by the user, not when
    // the program sets the index.
    Q_EMIT clinics->activated(clinics->indexOfPiece(1, "Main Anticoagulation Clinic"));
    tabs->setCurrentWidget(w.find<QWidget>("tsFlow"));
    EXPECT_EQ(tabs->currentWidget()->objectName(), "tsFlow");
    // Still the one box from the refused attempt, so the second change of tab went through without
    // a message.
    EXPECT_EQ(boxes.shown().size(), 1);
}

// A new patient has no record to read or lock and no history on the server. The load must leave
// those calls out, mark the fields that have to be filled and put the instructions in place of the
// controls that need a history.
TEST_F(RecordLoadTest, NewPatientIsSetUpWithoutRecordHistoryOrLock) {
    AlertScript add;
    add.answer(kIdYes);
    RecordWindow w(site, "105");
    EXPECT_TRUE(w.patient.newPatient);
    for (const char* procedure : {"TOLV1 ACDATA", "TOLV1 LOCK", "TOLV1 FLOWTT"}) {
        EXPECT_FALSE(w.procedures().contains(procedure)) << procedure;
    }
    // filter keeps the entries that contain the text, so a size of 1 means that the outside INRs
    // are asked for exactly once, even without a local record.
    EXPECT_EQ(w.procedures().filter("TOLV1 OUTINR").size(), 1);
    // The separator alone, with both pieces empty, is what a history without any INR gives.
    EXPECT_EQ(w.window->FlowsheetHistory().recentInrText(), "^");

    // The three required fields are marked twice, by colour and by an asterisk in the caption, so
    // that the mark does not depend on seeing the colour.
    for (const auto& [control, label, caption] :
         {std::tuple{"cbxIndic", "lblIndication", "* Primary Indication:"},
          std::tuple{"cbxINRGoal", "lblINRGoal", "* INR Goal:"},
          std::tuple{"cbxSite", "lblSiteName", "* Clinic Name:"}}) {
        EXPECT_EQ(w.find<QWidget>(control)->palette().color(QPalette::Base), kRequiredColour)
            << control;
        EXPECT_EQ(Text(w, label), caption);
    }
    auto* instructions = w.find<QPlainTextEdit>("memNewPtInst");
    EXPECT_TRUE(w.find<QWidget>("pnlNewPt")->isVisibleTo(w.window.get()));
    EXPECT_EQ(instructions->toPlainText().split('\n'), TDemographicsTab::kNewPatientInstructions);
    EXPECT_EQ(TDemographicsTab::kNewPatientInstructions.size(), 16);
    EXPECT_TRUE(instructions->isReadOnly());
    // These controls hide while the instructions are open and return when they are closed. One
    // list serves both checks, so a control added to it is tested in both directions.
    const char* toggled[] = {"btnRemind", "chrtINR", "gbxLastHCT", "gbxPC", "gbxShow"};
    for (const char* name : toggled) {
        EXPECT_FALSE(w.find<QWidget>(name)->isVisibleTo(w.window.get())) << name;
    }
    // The special instructions start out with both phone texts from the header, each trimmed of
    // its closing blank and joined by a semicolon and two blanks.
    EXPECT_EQ(w.record.record.specialInstructions,
              QStringList{w.header->homePhoneText().trimmed() + ";  " +
                          w.header->workPhoneText().trimmed()});

    w.find<QPushButton>("btnCloseInstr")->click();
    EXPECT_FALSE(w.find<QWidget>("pnlNewPt")->isVisibleTo(w.window.get()));
    for (const char* name : toggled) {
        EXPECT_TRUE(w.find<QWidget>(name)->isVisibleTo(w.window.get())) << name;
    }
}

// The lock is seen in the reply of TOLV1 ACDATA, so the load can stop there. Going on to TOLV1
// LOCK would ask for a record that someone else holds.
TEST_F(RecordLoadTest, RecordInUseStopsBeforeTheLock) {
    Boxes boxes(1);
    RecordWindow w(site, "106");
    EXPECT_EQ(w.ended, RecordWindow::Ended::recordInUse);
    EXPECT_EQ(boxes.captions(), QStringList{"Chart Unavailable"});
    // As the last call made, it rules out the lock and every later step of the load at once.
    EXPECT_EQ(w.procedures().last(), "TOLV1 ACDATA");
    EXPECT_EQ(ReadRecordLock(w.record.header.lock).holder, "HOLT,SIMON");
}

// The tests of this suite use plain TEST because each needs a site started with its own variant or
// data, while the fixture's site starts with the unchanged demo data.
TEST(RecordLoadSites, SingleClinicIsSelectedAndItsKeyUsed) {
    // Followed by a clinic without parameters, so the one clinic's key must take its place.
    DemoSite site({"--variant", "single-clinic"},
                  "UPDATE patients SET clinic_id = 3 WHERE id = 108;");
    SiteSession session(site.port());
    Boxes boxes(1); // the patient's bad address
    RecordWindow w(site, "108");
    auto* clinics = w.find<LookupComboBox>("cbxSite");
    ASSERT_EQ(clinics->count(), 1);
    EXPECT_EQ(clinics->currentText(), "Main Anticoagulation Clinic");
    // The key the patient came with is kept apart from the key in use. It starts with "3", the id
    // set by the SQL above, while clinicKey becomes "1;" and the name of the one clinic offered.
    EXPECT_EQ(w.patient.clinicKeyAtLoad.section(';', 0, 0), "3");
    EXPECT_EQ(w.patient.clinicKey, "1;Main Anticoagulation Clinic");
    EXPECT_EQ(w.record.clinicName, "Main Anticoagulation Clinic");
}

// With no clinic left to choose, nothing further can be read sensibly, so the load ends at the
// clinic list and the stage stays at the last step that was completed.
TEST(RecordLoadSites, NoClinicWithParametersStopsTheLoad) {
    DemoSite site({}, "UPDATE clinics SET has_parameters = 0;");
    Boxes boxes(1);
    RecordWindow w(site, "101");
    EXPECT_EQ(w.ended, RecordWindow::Ended::noClinics);
    EXPECT_EQ(w.window->LoadStage(), TfrmTolvane::kStagePatientRead);
    ASSERT_EQ(boxes.captions(), QStringList{"Configuration Required"});
    // This message has a line break where the one for a single unconfigured clinic has a blank, so
    // the two are not interchangeable in the tests.
    EXPECT_EQ(boxes.shown()[0].text,
              "Tolvane Parameters must be set\r\nprior to using this program.");
    EXPECT_EQ(w.procedures().last(), "TOLVSET GETCLINS");
}

TEST(RecordLoadSites, BrokenIndicationListKeepsTheEntries) {
    DemoSite site({"--variant", "broken-indications"});
    Boxes boxes(1);
    RecordWindow w(site, "101");
    ASSERT_EQ(boxes.captions(), QStringList{"Configuration Required"});
    EXPECT_EQ(boxes.shown()[0].text,
              "TOLV INDICATIONS FOR CARE Parameter is corrupt.\r\nContact IRM.");
    // The list is empty, yet the field below still shows a text. The filed indication must not
    // depend on finding a matching entry, or a corrupt parameter would blank it out.
    EXPECT_EQ(w.find<LookupComboBox>("cbxIndic")->count(), 0);
    // The recorded indication is shown as it was filed, with its code.
    EXPECT_EQ(w.find<LookupComboBox>("cbxIndic")->currentText(), "Atrial fibrillation");
    EXPECT_EQ(w.record.primaryIcd9, "427.31");
    EXPECT_EQ(w.ended, RecordWindow::Ended::no);
}

// The INR steps of patient 101's load against a demo site, the link failing for the named
// procedures only; everything else reaches the real server.
struct InrStepsFailing {
    // Runs the steps of the load in the constructor, without a window. The RecordLoad is gone when
    // it returns; the results stay in patient, record, header and dem for the test to look at.
    explicit InrStepsFailing(QStringList failingProcedures)
        : real(site.port()), failing(std::move(failingProcedures)),
          patient(*ReadPatientLine(real.call("TOLV PATIENT", {"101"}))) {
        ReadProviderLine(real.call("TOLV PROVIDER"), patient);
        const RemoteCall call = [this](const QString& procedure, const QStringList& literals) {
            // A named procedure throws before it reaches the server, so it is also missing from
            // the calls that real records. The error is a timeout on receiving, as a dropped link
            // would give.
            if (failing.contains(procedure)) {
                throw broker::MakeLinkError("recv", broker::kWsaEtimedout);
            }
            return real.call(procedure, literals);
        };
        // The load works on pointers and references to this object's members. The date is pinned
        // to the demo day so that results do not shift with the calendar.
        RecordLoad load({&patient, &record, call, [] { return kDemoToday; }, {}}, header, dem);
        // The order follows the load's own: the clinic list comes before the configuration of the
        // chosen clinic, and the local INRs are read before the outside ones, whose step draws the
        // chart from both.
        EXPECT_TRUE(load.readClinicList());
        load.applyClinicConfiguration();
        load.readLabValuesAndContacts();
        load.readOutsideInrsAndPercentInGoal(History());
    }

    // The order of these members matters: real needs the port of site, and patient is initialised
    // by a call through real. Moving patient above them would use a session that does not exist
    // yet.
    DemoSite site;
    SiteSession real;
    QStringList failing;
    PatientContext patient;
    PatientRecord record;
    THeaderPanel header;
    TDemographicsTab dem;
};

TEST(RecordLoadSites, LostConnectionWhileReadingInrsIsReportedAndTheLoadGoesOn) {
    Boxes boxes(2);
    // Both INR calls fail, one in each of the two reading steps, so each step has to catch its own
    // error for the load to reach the end.
    const InrStepsFailing load({"TOLV INR", "TOLV1 OUTINR"});
    ASSERT_EQ(boxes.captions(), (QStringList{"Connection Error", "Connection Error"}));
    EXPECT_EQ(boxes.shown()[0].text, "A problem was encountered communicating with the server.");
    // The plural "servers" belongs to the outside INRs, the step that runs second.
    EXPECT_EQ(boxes.shown()[1].text, "A problem was encountered communicating with the servers.");
    EXPECT_TRUE(load.dem.chart()->points().isEmpty());
    EXPECT_EQ(load.header.lastInrText(), "");
    // The load went on past both.
    EXPECT_TRUE(load.real.procedures().contains("TOLV3 PTFONE"));
    EXPECT_TRUE(load.real.procedures().contains("TOLV1 PCGOAL"));
}

// The chart is drawn once, when the outside INRs are read: it shows the local ones even when
// that call fails.
TEST(RecordLoadSites, ChartShowsTheLocalInrsWhenTheOutsideOnesCannotBeRead) {
    Boxes boxes(1);
    const InrStepsFailing load({"TOLV1 OUTINR"});
    ASSERT_EQ(boxes.captions(), (QStringList{"Connection Error"}));
    // Without local INRs the comparison below would hold as 0 equals 0 and prove nothing.
    ASSERT_FALSE(load.record.localInrs.points.isEmpty());
    EXPECT_EQ(load.dem.chart()->points().size(), load.record.localInrs.points.size());
}

TEST_F(RecordLoadTest, ScreenReaderMakesTheTextsTabStops) {
    // The script must be in place before the window is made, since the focus policies are set
    // during the load. Labels take no focus of their own accord, so a user of a screen reader
    // could not reach them with Tab.
    ScreenReaderScript reader;
    RecordWindow w(site, "101");
    for (const char* name : {"lblPname", "lblSSN", "lblINRval", "lblINRdt", "lblSadr1", "lblSadr2",
                             "lblHfone", "lblPCgoal", "lblRSR", "lblHCT", "chrtINR"}) {
        EXPECT_EQ(w.find<QWidget>(name)->focusPolicy(), Qt::TabFocus) << name;
    }
    // Empty address lines and a hidden automatic indication are left out.
    EXPECT_EQ(w.find<QWidget>("lblCSZ")->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(w.find<QWidget>("lblAutoPrimIndic")->focusPolicy(), Qt::NoFocus);
}

TEST_F(RecordLoadTest, LastInrColouringAcrossTheDemoPatients) {
    const QColor green(192, 220, 192);
    // One row for each patient. An empty value means that the text of the INR is not compared, so
    // those rows test the colour alone.
    struct Case {
        const char* patient;
        QColor panel; // invalid: the panel keeps its own colour
        QString value;
    } cases[] = {
        {"102", Qt::red, ""},     // below the goal
        {"104", Qt::red, ""},     // above the goal
        {"108", green, ""},       // on the lower bound
        {"111", {}, ""},          // no INR at all
        {"112", Qt::red, ">8.0"}, // the newest, an outside result, keeps its sign
        {"113", Qt::red, "10.0"}, // the lab's ">10.0" shows without its sign
    };
    for (const auto& c : cases) {
        Boxes boxes(1); // 108's bad address
        RecordWindow w(site, c.patient);
        // A fresh widget without a parent shows the default window colour, which saves writing
        // down a colour that depends on the platform's style.
        const QColor plain = QWidget().palette().color(QPalette::Window);
        EXPECT_EQ(PanelColour(w), c.panel.isValid() ? c.panel : plain) << c.patient;
        if (!c.value.isEmpty()) {
            EXPECT_EQ(Text(w, "lblINRval"), c.value) << c.patient;
        }
    }
}

TEST(RecordLoadSites, ServerTextsThatLookLikeMarkupShowAsTyped) {
    DemoSite site({}, "UPDATE patients SET name = '<b>BELL</b>,MARGARET', street1 = '<i>77</i> "
                      "Willow', city = '<u>Nerith</u>', home_phone = '<img src=x>' WHERE id = 102;"
                      "UPDATE record_lines SET text = '<a href=\"x\">Claire</a>' "
                      "WHERE patient_id = 102 AND kind = 'persons';"
                      "UPDATE ac_records SET goal = '<b>2.5-3.5' WHERE patient_id = 102;");
    RecordWindow w(site, "102");
    const struct {
        const char* label;
        QString shows;
    } cases[] = {
        {"lblPname", "<b>BELL</b>,MARGARET "},
        {"lblSadr1", "<i>77</i> Willow "},
        {"lblHfone", "Home Phone: <img src=x> "},
        {"lblPMsg", "<a href=\"x\">Claire</a>"},
    };
    for (const auto& c : cases) {
        auto* label = w.find<QLabel>(c.label);
        // text() returns the string as it was set, whatever the format, so it shows that nothing
        // was stripped or altered. The format checked next decides whether the tags would be drawn
        // as markup.
        EXPECT_TRUE(label->text().contains(c.shows))
            << c.label << ": " << label->text().toStdString();
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << c.label;
    }
    // The city line moves up when the streets below the first are empty, so the test accepts it in
    // either place.
    EXPECT_TRUE(Text(w, "lblSadr2").contains("<u>Nerith</u>") || Text(w, "lblCSZ").contains("<u>"));
    // Every label that shows what the server sent, filled here or not.
    for (const char* label :
         {"lblSSN",         "lblComplex",       "lblMSG",   "lblSign",    "lblTemp",
          "lblSadr2",       "lblSadr3",         "lblCSZ",   "lblWfone",   "lblINRval",
          "lblINRdt",       "lblAutoPrimIndic", "lbldenom", "lblPCgoal",  "lblTTR",
          "lblPctOfVisits", "lblRSR",           "lblHCT",   "lblHCTdate", "lblEditDuz"}) {
        EXPECT_EQ(w.find<QLabel>(label)->textFormat(), Qt::PlainText) << label;
    }
    // The chart's title takes markup: the goal is escaped into it.
    EXPECT_EQ(w.dem->chart()->chart()->title(), "INR  (Goal: &lt;b&gt;2.5-3.5)");
}

TEST_F(RecordLoadTest, ReminderPanelAndEditGroupFindTheirRoomInTheirTab) {
    RecordWindow w(site, "102"); // the header's longest texts
    {
        // Uses up the reminder due today. Showing the window below would otherwise raise its box
        // in the middle of the measuring.
        Boxes due(1);
        w.dem->ShowDueReminder();
    }
    w.window->resize(1024, 720); // the window's designed size
    w.window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.window.get()));
    // Layouts settle through posted events, so heights read before these are processed could be
    // those of the first, unfinished arrangement.
    QCoreApplication::processEvents();
    const int header = w.header->height();
    const QScrollBar* persons = w.find<QScrollArea>("sbxPMsg")->verticalScrollBar();
    ASSERT_FALSE(persons->isVisible());
    auto* chart = w.find<QWidget>("chrtINR");
    const int chartHeight = chart->height();

    w.find<QPushButton>("btnRemind")->click();
    QCoreApplication::processEvents();
    // The panel opens beside the chart, which keeps its height and so its value labels.
    auto* panel = w.find<QWidget>("pnlRemind");
    EXPECT_TRUE(panel->isVisible());
    // QRect::right() is the last pixel inside, so a chart 600 wide at x 0 gives 599 and a panel
    // that touches it at 600 passes. An overlap by two pixels or more fails.
    EXPECT_GE(panel->x(), chart->geometry().right());
    EXPECT_EQ(chart->height(), chartHeight);
    EXPECT_EQ(w.header->height(), header);
    EXPECT_FALSE(persons->isVisible());
    w.find<QPushButton>("btnRemCan")->click();

    w.find<QTabWidget>("pcMain")->setCurrentWidget(w.find<QWidget>("tsFlow"));
    {
        // Edit is pressed before a row is selected, with one OK waiting for the box this raises.
        // The edit group is looked for after a cell has been made current.
        Boxes selectRow(1);
        w.find<QPushButton>("btnEdit")->click();
    }
    w.find<QTableWidget>("stgAC")->setCurrentCell(0, 0);
    QCoreApplication::processEvents();
    auto* edit = w.find<QWidget>("gbxEdit");
    ASSERT_TRUE(edit->isVisible());
    EXPECT_EQ(w.header->height(), header);
    EXPECT_FALSE(persons->isVisible());
    // The whole group is inside the tab.
    const QWidget* tab = w.find<QWidget>("tsFlow");
    // The group's position is relative to its own parent, so its corner is first mapped into the
    // tab's coordinates. contains then fails if any edge is cut off.
    EXPECT_TRUE(tab->rect().contains(QRect(edit->mapTo(tab, QPoint(0, 0)), edit->size())));
}

// Without INR values there is nothing to take a percentage of, so "None" stands in its place with
// no "%" and no count, for the stable visits and for all of them.
TEST_F(RecordLoadTest, PatientWithoutInrsHasNoPercentInGoal) {
    RecordWindow w(site, "111");
    EXPECT_EQ(Text(w, "lblPCgoal"), "None");
    EXPECT_EQ(Text(w, "lbldenom"), "");
    w.find<QPushButton>("btnSwitch")->click();
    EXPECT_EQ(Text(w, "lblPCgoal"), "None");
}

TEST_F(RecordLoadTest, LocalValuesAboveSevenRaiseTheAxisToo) {
    // 113's newest hospital-lab INR is ">10.0": it must stay on the chart.
    RecordWindow w(site, "113");
    auto* chart = w.find<TInrChart>("chrtINR");
    double highest = 0;
    for (const InrPoint& p : chart->points()) {
        highest = std::max(highest, p.y);
    }
    EXPECT_GE(highest, 10);
    // The top equals the highest value exactly, with no margin: a highest point of 10 gives an
    // axis up to 10 instead of 7.
    EXPECT_DOUBLE_EQ(chart->axisMaximum(), highest);
}

TEST_F(RecordLoadTest, OutsideValuesAboveSevenRaiseTheAxis) {
    RecordWindow w(site, "112");
    auto* chart = w.find<TInrChart>("chrtINR");
    EXPECT_GT(chart->axisMaximum(), 7);
    double highest = 0;
    for (const InrPoint& p : chart->points()) {
        // Local points count as 0, so the highest outside value alone must explain the axis. That
        // holds as long as no local value of patient 112 lies above it.
        highest = std::max(highest, p.outside ? p.y : 0.0);
    }
    EXPECT_DOUBLE_EQ(chart->axisMaximum(), highest);
    // Comparing the optional with true demands both that it has a value and that the value is
    // true. An empty one would fail.
    EXPECT_EQ(w.record.outsideInrLater, true);
}

TEST_F(RecordLoadTest, ReminderFiledWhenTheUserLeavesAndReadBackNextTime) {
    {
        RecordWindow w(site, "110");
        auto* remind = w.find<QPushButton>("btnRemind");
        remind->click();
        EXPECT_TRUE(w.find<QWidget>("pnlRemind")->isVisibleTo(w.window.get()));
        // Without a reminder the panel opens on today's date. That date is not accepted as it
        // stands, which the second press of OK below makes use of.
        EXPECT_EQ(w.find<QDateEdit>("dtpRemind")->date(), kDemoToday);

        Boxes boxes(3);
        // The text is checked before the date: both are wrong at this point, but the box for the
        // missing text is the only one to appear.
        w.find<QPushButton>("btnRemOK")->click();
        EXPECT_EQ(boxes.captions(), QStringList{"Reminder Text Needed"});
        w.find<QPlainTextEdit>("memRemind")
            ->setPlainText("Recheck INR after antibiotics.\n\nCall "
                           "the daughter.");
        w.find<QPushButton>("btnRemOK")->click();
        EXPECT_EQ(boxes.captions(), (QStringList{"Reminder Text Needed", "Future Dates Only"}));
        EXPECT_EQ(boxes.shown()[1].text, "Reminder date must be in the future");

        w.find<QDateEdit>("dtpRemind")->setDate(kDemoToday.addDays(14));
        AlertScript leave;
        // OK closes "Reminder Set" and Yes answers the question whether to leave. Setting the
        // reminder only keeps it in the record; it is leaving that files it.
        leave.answer(kIdOk).answer(kIdYes);
        QSignalSpy exit(w.dem, &TDemographicsTab::exitRequested);
        w.find<QPushButton>("btnRemOK")->click();
        ASSERT_EQ(leave.shown().size(), 2);
        EXPECT_EQ(leave.shown()[0].caption, "Reminder Complete");
        EXPECT_EQ(leave.shown()[0].text, "Reminder Set");
        EXPECT_EQ(leave.shown()[1].caption, "Exit Now?");
        EXPECT_EQ(leave.shown()[1].text, "Do you want to EXIT the program at this time?");
        EXPECT_EQ(leave.shown()[1].buttons, (QList<int>{kIdYes, kIdNo}));
        EXPECT_EQ(exit.size(), 1);
        EXPECT_EQ(remind->text(), "View &Reminder");
        EXPECT_EQ(w.record.reminder.state, ReminderState::set);
        // The window closed, which gives the record free.
        EXPECT_EQ(w.procedures().mid(w.procedures().size() - 2),
                  (QStringList{"TOLV2 REMIND", "TOLV1 UNLOCK"}));
        EXPECT_FALSE(w.window->RecordLocked());
    }
    const QStringList record = session.call("TOLV1 ACDATA", {"110"});
    // Piece 1 is not read; the blank line was not sent, so nothing after it is lost.
    EXPECT_EQ(record.value(4).section('^', 1), "Recheck INR after antibiotics.^Call the daughter.");
    // The date is piece 17 counted from zero, as month/day/year. The demo day is 10 March 2026,
    // and fourteen days later is 24 March.
    EXPECT_EQ(record.value(3).section('^', 17, 17), "03/24/2026");
}

TEST_F(RecordLoadTest, ReminderTheServerRefusesKeepsTheProgramOpen) {
    RecordWindow w(site, "110");
    // Someone released the record from the Utilities tab meanwhile: the filing is refused.
    session.call("TOLV1 UNLOCK", {"110"});
    w.find<QPushButton>("btnRemind")->click();
    w.find<QDateEdit>("dtpRemind")->setDate(kDemoToday.addDays(14));
    w.find<QPlainTextEdit>("memRemind")->setPlainText("Recheck INR after antibiotics.");
    AlertScript boxes;
    // The answers are for "Reminder Set", the question whether to leave, and the box about the
    // refusal, in that order.
    boxes.answer(kIdOk).answer(kIdYes).answer(kIdOk);
    QSignalSpy exit(w.dem, &TDemographicsTab::exitRequested);
    w.find<QPushButton>("btnRemOK")->click();
    ASSERT_EQ(boxes.shown().size(), 3);
    EXPECT_EQ(boxes.shown()[2].caption, kFilingRefusedCaption);
    EXPECT_TRUE(boxes.shown()[2].text.startsWith("The reminder was not filed."))
        << boxes.shown()[2].text.toStdString();
    // No request to exit after a refusal. The reminder also stays set in the record, so the user
    // does not lose it and can try again, while the server still holds no date.
    EXPECT_EQ(exit.size(), 0);
    EXPECT_EQ(w.record.reminder.state, ReminderState::set);
    EXPECT_EQ(session.call("TOLV1 ACDATA", {"110"}).value(3).section('^', 17, 17), "");
}

TEST_F(RecordLoadTest, ReminderThatCannotBeFiledIsRefusedBeforeItIsSet) {
    const struct {
        QString text;
        QString caption;
        QString says;
    } cases[] = {
        {QString(1000, 'x'), "Reminder Too Long", "too long"},
        // Joined with "^" on the wire, it would come back as two lines.
        {"Recheck INR\nsecond^line", "Invalid Character", "\"Reminder Text\" contains \"^\""},
    };
    for (const auto& c : cases) {
        // A new window for each case, so that text or state left from the one before cannot affect
        // the result.
        RecordWindow w(site, "110");
        w.find<QPushButton>("btnRemind")->click();
        w.find<QDateEdit>("dtpRemind")->setDate(kDemoToday.addDays(14));
        w.find<QPlainTextEdit>("memRemind")->setPlainText(c.text);
        // One OK is enough because the refusal comes before "Reminder Set" and the question about
        // leaving.
        Boxes boxes(1);
        w.find<QPushButton>("btnRemOK")->click();
        ASSERT_EQ(boxes.captions(), QStringList{c.caption});
        EXPECT_TRUE(boxes.shown()[0].text.contains(c.says)) << boxes.shown()[0].text.toStdString();
        // Nothing was set or sent, and the text is still there to mend.
        EXPECT_NE(w.record.reminder.state, ReminderState::set);
        EXPECT_FALSE(w.procedures().contains("TOLV2 REMIND"));
        EXPECT_TRUE(w.find<QWidget>("pnlRemind")->isVisibleTo(w.window.get()));
        EXPECT_EQ(w.find<QPlainTextEdit>("memRemind")->toPlainText(), c.text);
    }
}

TEST_F(RecordLoadTest, ReminderKeptForTheVisitOrCleared) {
    RecordWindow w(site, "102");
    auto* remind = w.find<QPushButton>("btnRemind");
    remind->click();
    // "View &Reminder" keeps the reminder's own date.
    EXPECT_EQ(w.find<QDateEdit>("dtpRemind")->date(), kDemoToday);
    // The reminder is due today, and OK takes future dates only, so even an unchanged reminder
    // needs a later date to be kept.
    w.find<QDateEdit>("dtpRemind")->setDate(kDemoToday.addDays(1));
    {
        AlertScript stay;
        stay.answer(kIdOk).answer(kIdNo);
        w.find<QPushButton>("btnRemOK")->click();
        EXPECT_EQ(stay.shown().size(), 2);
    }
    // Answering No leaves the new date in the record without sending it. Filing waits until the
    // user leaves or completes the visit.
    EXPECT_FALSE(w.procedures().contains("TOLV2 REMIND"));
    EXPECT_EQ(w.record.reminder.date, kDemoToday.addDays(1));

    remind->click();
    // Cancel closes the panel and leaves the reminder as it was.
    w.find<QPushButton>("btnRemCan")->click();
    EXPECT_FALSE(w.find<QWidget>("pnlRemind")->isVisibleTo(w.window.get()));

    remind->click();
    Boxes cleared(1);
    w.find<QPushButton>("btnRemClear")->click();
    ASSERT_EQ(cleared.captions(), QStringList{"Reminder Cleared"});
    EXPECT_EQ(cleared.shown()[0].text, "Reminder will be eliminated upon completion.");
    EXPECT_EQ(cleared.shown()[0].icon, QMessageBox::Warning);
    // cleared is a state of its own, apart from none, so that the program still knows there is a
    // filed reminder to remove.
    EXPECT_EQ(w.record.reminder.state, ReminderState::cleared);
    EXPECT_TRUE(w.find<QPlainTextEdit>("memRemind")->toPlainText().isEmpty());
    EXPECT_EQ(remind->text(), "Set &Reminder");
    EXPECT_FALSE(w.find<QWidget>("pnlRemind")->isVisibleTo(w.window.get()));
    // Nothing is shown at the next activation.
    AlertScript none;
    w.dem->ShowDueReminder();
    EXPECT_TRUE(none.shown().isEmpty());
}

TEST_F(RecordLoadTest, AnotherClinicBringsItsConfigurationAndVisitString) {
    RecordWindow w(site, "101");
    auto* clinics = w.find<LookupComboBox>("cbxSite");
    const QString visitAtLoad = w.patient.visitString;
    const int east = clinics->indexOfPiece(1, "East Anticoagulation Clinic");
    ASSERT_GE(east, 0);
    QSignalSpy applied(w.header, &THeaderPanel::clinicConfigurationApplied);
    // Marks how many calls the load made, so that procedures(before) lists just those caused by
    // the change of clinic.
    const int before = w.callCount();
    Q_EMIT clinics->activated(east);
    // The exact list, in order: a choice of clinic reads its parameters, indications and nomogram
    // and matches the appointment again, and does not reload the patient's record.
    EXPECT_EQ(w.procedures(before),
              (QStringList{"TOLVSET GET", "TOLVSET INDICS", "TOLV2 NOMOGRAM", "TOLV APPTMTCH"}));
    EXPECT_EQ(w.patient.clinicKey, "2;East Anticoagulation Clinic");
    EXPECT_TRUE(w.record.clinicChanged);
    EXPECT_EQ(w.record.clinicName, "East Anticoagulation Clinic");
    EXPECT_EQ(applied.size(), 1);
    // The visit string begins with the id of the clinic, so one left over from the load would file
    // the visit under the clinic before.
    EXPECT_TRUE(w.patient.visitString.startsWith("2;")) << w.patient.visitString.toStdString();
    EXPECT_NE(w.patient.visitString, visitAtLoad);
    EXPECT_EQ(Text(w, "lblIndication"), "Add'l Indication:");
    EXPECT_TRUE(w.find<QLabel>("lblAutoPrimIndic")->isVisibleTo(w.window.get()));
    // The indication stays as it was chosen.
    EXPECT_EQ(w.find<LookupComboBox>("cbxIndic")->currentText(), "Atrial fibrillation");

    Q_EMIT clinics->activated(clinics->indexOfPiece(1, "Main Anticoagulation Clinic"));
    // The flag compares with the clinic at load time. Going back to that clinic takes it away
    // again, rather than leaving it set after the first change.
    EXPECT_FALSE(w.record.clinicChanged);
    EXPECT_EQ(Text(w, "lblIndication"), "Primary Indication:");
}

TEST_F(RecordLoadTest, AnotherClinicWithoutParametersKeepsNothingOfTheOneBefore) {
    Boxes address(1);
    RecordWindow w(site, "108"); // East: appointment times, an automatic primary indication
    ASSERT_TRUE(w.record.config);
    // Copied now, because choosing the next clinic empties the configuration it is read from.
    const QString autoCode = w.record.config->autoPrimaryIndicationCode;
    // A clinic the list offers but whose parameters are gone by the time it is chosen.
    auto* clinics = w.find<LookupComboBox>("cbxSite");
    // setLines replaces the whole list, so the existing lines are passed along with the new one. A
    // line is name^key, the key being id;name, and indexOfPiece counts its pieces from one.
    clinics->setLines(clinics->lines() +
                      QStringList{"Cardiology Warfarin Clinic^3;Cardiology Warfarin Clinic"});
    QSignalSpy applied(w.header, &THeaderPanel::clinicConfigurationApplied);
    Boxes boxes(1);
    Q_EMIT clinics->activated(clinics->indexOfPiece(1, "Cardiology Warfarin Clinic"));
    ASSERT_EQ(boxes.captions(), QStringList{"Configuration Required"});
    EXPECT_EQ(boxes.shown()[0].text, "Tolvane Parameters must be set prior to using this program.");
    EXPECT_EQ(w.patient.clinicKey, "3;Cardiology Warfarin Clinic");
    EXPECT_FALSE(w.record.config);
    EXPECT_EQ(w.record.clinicName, "");
    // The signal is sent although there is no configuration, so that whatever listens to it can
    // drop what it took from the clinic before.
    EXPECT_EQ(applied.size(), 1);
    EXPECT_FALSE(w.find<QLabel>("lblAutoPrimIndic")->isVisibleTo(w.window.get()));
    EXPECT_EQ(Text(w, "lblIndication"), "Primary Indication:");
    // The East clinic's automatic indication is an indication like any other again.
    const QStringList indications = w.find<LookupComboBox>("cbxIndic")->lines();
    EXPECT_TRUE(std::any_of(indications.begin(), indications.end(), [&](const QString& line) {
        return line.section('^', 1, 1) == autoCode;
    }));
}

TEST_F(RecordLoadTest, SwitchTogglesStableAndAllVisits) {
    ScreenReaderScript reader;
    RecordWindow w(site, "102");
    const QStringList all = session.call("TOLV1 PCGOAL", {"102", ""}).value(0).split('^');
    // Drops whatever was spoken during the load, so the comparison below sees the words of the
    // switch alone.
    reader.clear();
    const QString stableTtr = Text(w, "lblTTR");
    w.find<QPushButton>("btnSwitch")->click();
    EXPECT_EQ(w.find<QGroupBox>("gbxPC")->title(), "Percent in Goal (ALL):");
    // The time in range takes in the complex visits too, as percent in goal now does.
    EXPECT_NE(Text(w, "lblTTR"), stableTtr);
    // Recomputes the text from the chart's own points and the visit goals. The false asks for all
    // visits instead of the stable ones, so the label must follow the switch and not keep the
    // result of the load.
    EXPECT_EQ(Text(w, "lblTTR"),
              TtrText(w.dem->chart()->points(), w.record.visitGoals, {kDemoToday, false}));
    EXPECT_EQ(Text(w, "lblPCgoal"), all.value(0) + "%");
    EXPECT_EQ(Text(w, "lbldenom"), "of " + all.value(1) + " INR values:");
    // The title is spoken first, then the count and the percentage, so the listener knows which
    // visits the figures stand for.
    EXPECT_EQ(reader.spoken(),
              (QStringList{"Percent in Goal (ALL):", Text(w, "lbldenom"), Text(w, "lblPCgoal")}));
    w.find<QPushButton>("btnSwitch")->click();
    EXPECT_EQ(w.find<QGroupBox>("gbxPC")->title(), "Percent in Goal (stable):");
    EXPECT_EQ(Text(w, "lblTTR"), stableTtr);
}

TEST_F(RecordLoadTest, ScreenReaderHearsTheChartAndTheReminderPanel) {
    RecordWindow w(site, "110");
    w.window->show();
    // Focus events reach a widget only in the active window, so without this the setFocus below
    // would speak nothing.
    QApplication::setActiveWindow(w.window.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.window.get()));
    ScreenReaderScript reader;
    w.find<QWidget>("chrtINR")->setFocus(Qt::TabFocusReason);
    const auto& points = w.dem->chart()->points();
    ASSERT_EQ(points.size(), 3);
    QStringList expected{"This chart plots INR as a function of time."};
    for (const InrPoint& p : points) {
        // Each point is spoken in two parts, the value and then the date. With the opening
        // sentence, three points make seven texts.
        expected << "The INR value was " + TInrChart::ValueText(p.y) << "on " + p.label;
    }
    EXPECT_EQ(reader.spoken(), expected);

    reader.clear();
    w.find<QPushButton>("btnRemind")->click();
    EXPECT_EQ(reader.spoken(), QStringList{"Enter the date of the Reminder."});
}
