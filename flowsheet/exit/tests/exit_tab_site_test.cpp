// The Exit tab in the main window, loaded on demo patients from the stand-in server: the
// clinic's configuration, the next draw rules, what other tabs change here, a lab order and
// an encounter filed with what the tab holds.
#include "broker/filing_call.h"
#include "broker/qzk_broker.h"
#include "common/alert_box.h"
#include "common/lookup_controls.h"
#include "encounter/harlo_dialog.h"
#include "encounter/harlo_set.h"
#include "flowsheet/exit/exit_tab.h"
#include "flowsheet/exit/lab_order_call.h"
#include "record_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QTimeEdit>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace tolvane;
using namespace tolvane::testing;

namespace {

// Drives the Exit tab through its widgets, found by object name, and checks that each choice
// reaches the visit's ExitChoices or the record, and from there a lab order or a filed encounter.
// A test opens a RecordWindow on one demo patient, and message boxes are answered by an
// AlertScript that has to exist before the box comes up. Tests on this fixture share one DemoSite,
// which nothing here resets between them, so what one test files is still there for the next.
// Tests that need different server data build a DemoSite of their own with an SQL update and use
// plain TEST.
class ExitTabSite : public ::testing::Test {
protected:
    // gtest calls this once before the suite's first test, not before each one, so the cost of the
    // site is paid once.
    static void SetUpTestSuite() { s_site = new DemoSite; }
    static void TearDownTestSuite() {
        // The suite can run again in the same process (--gtest_repeat); SetUpTestSuite then
        // assigns a new site to the cleared pointer.
        delete s_site;
        s_site = nullptr;
    }
    // Static because gtest builds a new fixture object for each test; an ordinary member would not
    // carry the site from one test to the next.
    static DemoSite* s_site;
};
DemoSite* ExitTabSite::s_site = nullptr;

// Returns a reference into the window's current visit, not a copy. A test may bind it once and see
// later clicks through it, but must not use it after the window is gone.
const ExitChoices& Choices(const RecordWindow& w) {
    return w.window->CurrentVisit().exitChoices;
}

TEST_F(ExitTabSite, AClinicWithoutAppointmentTimesOrdersBothTestsAndFilesEncounters) {
    RecordWindow w(*s_site, "101");
    // ASSERT, not EXPECT: the lines below dereference the record's configuration, so the test has
    // to stop here if the window has ended.
    ASSERT_EQ(w.ended, RecordWindow::Ended::no);
    const ClinicConfig& config = *w.record.config;

    // isVisibleTo asks whether something between the widget and the tab hides it. The plain
    // isVisible would also depend on the window being shown and the tab being the current page.
    EXPECT_FALSE(w.find<QTimeEdit>("dtpAppTime")->isVisibleTo(&w.window->ExitTab()));
    EXPECT_FALSE(w.find<QTimeEdit>("dtpAppTime")->isEnabled());
    EXPECT_TRUE(w.find<QCheckBox>("ckbINROrder")->isChecked());
    EXPECT_TRUE(w.find<QCheckBox>("ckbINROrder")->isEnabled());
    EXPECT_TRUE(w.find<QCheckBox>("ckbCBC")->isEnabled());
    EXPECT_FALSE(w.find<QCheckBox>("ckbCBC")->isChecked());
    EXPECT_TRUE(w.find<QGroupBox>("gbxHarlo")->isEnabled());
    EXPECT_FALSE(w.find<QCheckBox>("ckbNone")->isChecked());
    EXPECT_EQ(w.find<QLabel>("lblICDPrim")->text(), "Primary ICD-9:");
    EXPECT_EQ(w.find<QLineEdit>("edtICD9")->text(), "427.31");
    EXPECT_FALSE(w.find<QWidget>("pnlNoDraw")->isVisibleTo(&w.window->ExitTab()));
    EXPECT_TRUE(w.find<QPushButton>("btnMA")->isEnabled());

    // The visit holds what the tab shows.
    const ExitChoices& c = Choices(w);
    // Needs a demo patient with a next appointment, as nextAppointment is dereferenced unchecked.
    EXPECT_EQ(c.nextDraw.date, w.record.header.nextAppointment->date);
    EXPECT_EQ(w.find<QDateEdit>("dtpNextApp")->date(), c.nextDraw.date);
    EXPECT_FALSE(c.nextDraw.time.has_value());
    EXPECT_TRUE(c.nextDraw.orderInr);
    EXPECT_FALSE(c.nextDraw.orderCbc);
    EXPECT_EQ(c.encounter.clinics,
              (EncounterClinics{config.inPersonClinic, config.telephoneClinic,
                                config.noEncounterClinic}));
    // No visit type is chosen yet, which gives an empty code. That differs from "0", the code once
    // ckbNone is checked further down.
    EXPECT_EQ(c.encounter.visitTypeCode(), "");

    // The encounter group's choices reach the visit.
    w.find<QRadioButton>("rbPhoneC")->click();
    // c still refers to the visit itself, so the click shows here without fetching the choices
    // again.
    EXPECT_EQ(c.encounter.visitTypeCode(), config.visitTypeComplexPhone);
    EXPECT_EQ(c.encounter.serviceCategory(), "T");
    EXPECT_EQ(c.encounter.noteEncounter().clinic, config.telephoneClinic);
    w.find<QRadioButton>("rbSoffice")->click();
    EXPECT_EQ(c.encounter.visitTypeCode(), config.visitTypeSubsequentOffice);
    EXPECT_EQ(c.encounter.serviceCategory(), "A");
    w.find<QCheckBox>("ckbNone")->click();
    // Checking ckbNone overrides the office visit chosen just before, whose radio button was not
    // touched.
    EXPECT_EQ(c.encounter.visitTypeCode(), "0");
    w.find<QCheckBox>("ckbCBC")->click();
    w.find<QCheckBox>("ckbPlusDay")->click();
    EXPECT_TRUE(c.nextDraw.orderCbc);
    EXPECT_TRUE(c.nextDraw.nextDayCallback);
    // setText emits textChanged but neither textEdited nor editingFinished, so this passes only if
    // the record follows the text as it changes. The code lands in the record, not in the exit
    // choices.
    w.find<QLineEdit>("edtICD9")->setText("427.32");
    EXPECT_EQ(w.record.primaryIcd9, "427.32");
}

TEST_F(ExitTabSite, AClinicWithAppointmentTimesShowsTheLoadedTimeAndKeepsItToDrawHours) {
    // Set up before the window opens, so that a box raised while patient 108 loads finds its
    // answer waiting.
    AlertScript badAddress;
    badAddress.answer(kIdOk);
    RecordWindow w(*s_site, "108");
    ASSERT_EQ(w.ended, RecordWindow::Ended::no);
    auto* time = w.find<QTimeEdit>("dtpAppTime");
    EXPECT_TRUE(time->isVisibleTo(&w.window->ExitTab()));
    EXPECT_TRUE(time->isEnabled());
    EXPECT_EQ(time->time(), QTime(14, 30));
    EXPECT_EQ(Choices(w).nextDraw.time, QTime(14, 30));
    EXPECT_EQ(w.find<QLabel>("lblICDPrim")->text(), "Add'l Indication:");
    // The East clinic orders no CBC.
    EXPECT_FALSE(w.find<QCheckBox>("ckbCBC")->isEnabled());
    EXPECT_TRUE(w.find<QCheckBox>("ckbINROrder")->isEnabled());

    // Out of draw hours the loaded time comes back, not midnight.
    time->setTime(QTime(6, 30));
    EXPECT_EQ(time->time(), QTime(14, 30));
    time->setTime(QTime(9, 15));
    EXPECT_EQ(Choices(w).nextDraw.time, QTime(9, 15));
    // The fallback moves with each accepted time: 18:05 gives way to 09:15, accepted just above,
    // and no longer to the loaded 14:30.
    time->setTime(QTime(18, 5));
    EXPECT_EQ(time->time(), QTime(9, 15));
    EXPECT_EQ(Choices(w).nextDraw.time, QTime(9, 15));

    // Another clinic brings its own configuration.
    auto* clinics = w.find<LookupComboBox>("cbxSite");
    // Qt emits activated for a user's choice but not for setCurrentIndex, so the test emits it
    // itself to run the clinic change.
    Q_EMIT clinics->activated(clinics->indexOfPiece(1, "Main Anticoagulation Clinic"));
    EXPECT_FALSE(time->isVisibleTo(&w.window->ExitTab()));
    // The 09:15 set above is dropped from the visit, not merely hidden with its box; otherwise an
    // order could still carry a time this clinic does not use.
    EXPECT_FALSE(Choices(w).nextDraw.time.has_value());
    EXPECT_TRUE(w.find<QCheckBox>("ckbCBC")->isEnabled());
    EXPECT_EQ(w.find<QLabel>("lblICDPrim")->text(), "Primary ICD-9:");
    // The configuration is read through w.record again, since changing the clinic replaces it.
    EXPECT_EQ(Choices(w).encounter.codes.letter, w.record.config->visitTypeLetter);
}

TEST_F(ExitTabSite, NoDrawDaysAndWeekendsAreRefusedOrMovedWhenThePickerIsLeft) {
    RecordWindow w(*s_site, "102"); // no draws on Tuesday and Thursday
    ASSERT_EQ(w.ended, RecordWindow::Ended::no);
    TExitTab& tab = w.window->ExitTab();
    auto* picker = w.find<QDateEdit>("dtpNextApp");
    EXPECT_TRUE(w.find<QWidget>("pnlNoDraw")->isVisibleTo(&w.window->ExitTab()));
    EXPECT_EQ(w.find<QLabel>("lblNoDraw")->text(), " Tues Thur");
    const QDate loaded = w.record.header.nextAppointment->date;

    // A Saturday moves to Monday, which may stay.
    picker->setDate(QDate(2026, 3, 21));
    {
        AlertScript none;
        // setDate alone does not run the check. The handler for leaving the picker is called
        // directly, so this test needs no focus or active window.
        tab.dtpNextAppExit();
    }
    EXPECT_EQ(picker->date(), QDate(2026, 3, 23));
    EXPECT_EQ(Choices(w).nextDraw.date, QDate(2026, 3, 23));

    // A Thursday is refused and the loaded appointment comes back.
    picker->setDate(QDate(2026, 3, 26));
    AlertScript boxes;
    boxes.answer(kIdOk);
    tab.dtpNextAppExit();
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown().at(0).caption, "No Draw Day");
    EXPECT_EQ(boxes.shown().at(0).text,
              "This is a \"no draw\" day, please use calender to adjust it.");
    EXPECT_EQ(boxes.shown().at(0).icon, QMessageBox::Warning);
    // Compared with the header's date taken at the start, not with the Monday accepted above. The
    // time box behaves differently and returns to its last accepted value.
    EXPECT_EQ(picker->date(), loaded);

    // The restriction lifted ("X" on the preferences): Thursdays are fine again.
    tab.hideNoDrawDays();
    picker->setDate(QDate(2026, 3, 26));
    tab.dtpNextAppExit();
    EXPECT_EQ(picker->date(), QDate(2026, 3, 26));
    // The script's list is cumulative: still one box means the second Thursday raised none.
    EXPECT_EQ(boxes.shown().size(), 1);
}

TEST(ExitTabFocus, TabbingOutOfThePickerRunsTheCheck) {
    // Day 2 is Tuesday, counting from Monday as 1. The change is made on a separate site so that
    // patient 101 keeps an unrestricted week in the shared one.
    DemoSite site({}, "UPDATE ac_records SET no_draw_days = '2' WHERE patient_id = 101");
    RecordWindow w(site, "101");
    ASSERT_EQ(w.ended, RecordWindow::Ended::no);
    w.window->show();
    // Keyboard focus exists only in an active window; without this and the wait below,
    // QApplication::focusWidget() could be null.
    QApplication::setActiveWindow(w.window.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.window.get()));
    w.window->findChild<QTabWidget*>("pcMain")->setCurrentWidget(&w.window->ExitTab());
    auto* picker = w.find<QDateEdit>("dtpNextApp");
    auto inPicker = [picker] {
        QWidget* focus = QApplication::focusWidget();
        // A date edit may hand the focus to the line edit inside it, so a focused child counts as
        // being in the picker.
        return focus == picker || picker->isAncestorOf(focus);
    };
    picker->setFocus();
    ASSERT_TRUE(inPicker());
    picker->setDate(QDate(2026, 3, 24)); // a Tuesday
    AlertScript boxes;
    boxes.answer(kIdOk);
    // Tab steps through the date's sections, then leaves the picker.
    for (int i = 0; i < 4 && inPicker() && boxes.shown().isEmpty(); ++i) {
        // Four presses cover the three sections of a date and the step out. The loop ends sooner
        // if the focus leaves or the box appears, so a picker that keeps the focus fails the test
        // instead of hanging it.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown().at(0).caption, "No Draw Day");
    EXPECT_EQ(picker->date(), w.record.header.nextAppointment->date);
    // The picker has the focus again; leaving it for a day that may stay warns no more.
    QApplication::processEvents();
    // (Offscreen, the closed box leaves no window active: the window's own focus counts.)
    EXPECT_TRUE(w.window->focusWidget() == picker || picker->isAncestorOf(w.window->focusWidget()));
    QApplication::setActiveWindow(w.window.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.window.get()));
    ASSERT_TRUE(inPicker());
    picker->setDate(QDate(2026, 3, 25));
    // Moving the focus by code also leaves the picker, so the check runs without a Tab key. The
    // 25th is a Wednesday, which '2' does not forbid.
    w.find<QCheckBox>("ckbPlusDay")->setFocus();
    EXPECT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(picker->date(), QDate(2026, 3, 25));
}

TEST_F(ExitTabSite, QuickButtonsCountFromTheHeaderInrAndWarnOnANoDrawDay) {
    RecordWindow w(*s_site, "102");
    ASSERT_EQ(w.ended, RecordWindow::Ended::no);
    auto* picker = w.find<QDateEdit>("dtpNextApp");
    const QDate header = ReadShortDate(w.header->lastInrDateText(), kDemoToday);
    ASSERT_TRUE(header.isValid());
    for (const auto& [name, days] : {std::pair{"btnPlus14", 14}, std::pair{"btnPlus28", 28}}) {
        // The expected date and verdict are computed rather than written out, so the test holds
        // whichever weekday the buttons reach. "24" stands for Tuesday and Thursday, patient 102's
        // days without draws.
        const DrawDayCheck expected = CheckDrawDay(QuickButtonDate(header, days, kDemoToday), true,
                                                   QStringLiteral("24"));
        AlertScript boxes;
        // An answer is queued just for the case that should warn, matching the count of boxes
        // expected below.
        if (!expected.mayStay) {
            boxes.answer(kIdOk);
        }
        w.find<QToolButton>(name)->click();
        EXPECT_EQ(picker->date(), expected.date) << name;
        // The warning only: the date stays until the picker is left.
        EXPECT_EQ(boxes.shown().size(), expected.mayStay ? 0 : 1) << name;
    }
}

TEST_F(ExitTabSite, DischargeHistoricalEntryAndOutsideInrChangeTheTab) {
    RecordWindow w(*s_site, "107"); // discharged, no next appointment
    ASSERT_EQ(w.ended, RecordWindow::Ended::no);
    TExitTab& tab = w.window->ExitTab();
    auto* group = w.find<QGroupBox>("gbxReturnForINR");
    auto* inr = w.find<QCheckBox>("ckbINROrder");
    auto* cbc = w.find<QCheckBox>("ckbCBC");
    EXPECT_FALSE(group->isVisibleTo(&w.window->ExitTab()));
    EXPECT_FALSE(inr->isChecked());
    EXPECT_FALSE(inr->isEnabled());
    EXPECT_FALSE(cbc->isEnabled());
    EXPECT_FALSE(w.find<QPushButton>("btnMA")->isEnabled());
    // A note taking the tab and closing again leaves the group hidden.
    tab.setVisitGroupsShown(false);
    tab.setVisitGroupsShown(true);
    EXPECT_FALSE(group->isVisibleTo(&w.window->ExitTab()));

    tab.setDischarged(false);
    EXPECT_TRUE(group->isVisibleTo(&w.window->ExitTab()));
    EXPECT_TRUE(inr->isChecked());
    EXPECT_TRUE(inr->isEnabled());
    EXPECT_TRUE(cbc->isEnabled());
    // This patient has no next appointment to go back to, so the date starts at the demo's today.
    EXPECT_EQ(Choices(w).nextDraw.date, kDemoToday);

    // A historical entry: nothing filed for the encounter, no temporary save.
    tab.setCompletionButtonsEnabled(true);
    tab.setHistoricalEntry(true);
    EXPECT_TRUE(w.find<QCheckBox>("ckbNone")->isChecked());
    EXPECT_TRUE(Choices(w).encounter.doNotFile);
    EXPECT_FALSE(w.find<QGroupBox>("gbxHarlo")->isEnabled());
    // Both completion buttons were enabled just above, so a disabled one here comes from the
    // historical entry alone.
    EXPECT_FALSE(w.find<QPushButton>("btnTempSave")->isEnabled());
    EXPECT_TRUE(w.find<QPushButton>("btnComp")->isEnabled());
    tab.setHistoricalEntry(false);
    EXPECT_FALSE(w.find<QCheckBox>("ckbNone")->isChecked());
    EXPECT_TRUE(w.find<QGroupBox>("gbxHarlo")->isEnabled());
    EXPECT_TRUE(w.find<QPushButton>("btnTempSave")->isEnabled());

    // The INR order was checked again when the discharge was lifted; an outside result unchecks it
    // in both the box and the visit.
    tab.outsideInrAccepted();
    EXPECT_FALSE(inr->isChecked());
    EXPECT_FALSE(Choices(w).nextDraw.orderInr);
}

TEST(ExitTabSiteClinic, EncounterFilingOffChecksNothingToFileAndKeepsItThrough) {
    DemoSite site({}, "UPDATE clinics SET encounter_filing = 0 WHERE id = 1");
    RecordWindow w(site, "101");
    ASSERT_EQ(w.ended, RecordWindow::Ended::no);
    TExitTab& tab = w.window->ExitTab();
    EXPECT_FALSE(w.find<QGroupBox>("gbxHarlo")->isEnabled());
    EXPECT_TRUE(w.find<QCheckBox>("ckbNone")->isChecked());
    const EncounterClinics& clinics = Choices(w).encounter.clinics;
    // With encounter filing off, the no-encounter clinic is the in-person one rather than a clinic
    // of its own.
    EXPECT_EQ(clinics.noEncounter, clinics.inPerson);
    // Dropping a historical entry does not open what the clinic keeps closed.
    tab.setHistoricalEntry(true);
    // For patient 107 above, the same step unchecked ckbNone and opened the group; here the
    // clinic's setting has to win.
    tab.setHistoricalEntry(false);
    EXPECT_FALSE(w.find<QGroupBox>("gbxHarlo")->isEnabled());
    EXPECT_TRUE(w.find<QCheckBox>("ckbNone")->isChecked());
}

TEST_F(ExitTabSite, AnOrderIsStoredWithItsAtTimeAndARefusalShowsOrderFailed) {
    AlertScript badAddress;
    badAddress.answer(kIdOk);
    RecordWindow w(*s_site, "108");
    ASSERT_EQ(w.ended, RecordWindow::Ended::no);
    // A separate connection to the same site, so its link can be dropped below without cutting off
    // the window.
    SiteSession novak(s_site->port());
    auto* picker = w.find<QDateEdit>("dtpNextApp");
    picker->setDate(QDate(2026, 3, 24));
    w.find<QTimeEdit>("dtpAppTime")->setTime(QTime(14, 30));
    const ExitChoices& c = Choices(w);
    const OrderableItems& items = *w.record.config->orderableItems;
    const QString clinic = c.encounter.clinics.inPerson;

    LabOrder order = LabOrderFor(LabTest::inr, c.nextDraw, items, w.patient.patientNumber,
                                 w.patient.userNumber, clinic);
    // The time goes out on a twelve-hour clock with no AM or PM: 14:30 becomes 2:30. The query
    // below expects it stored as 14:30 again.
    EXPECT_EQ(order.due, "03/24/2026@2:30");
    {
        AlertScript none;
        EXPECT_TRUE(PlaceLabOrder(novak.broker(), order));
    }
    // Newest first, because the shared store may already hold orders for this patient.
    EXPECT_EQ(StoreText(*s_site, "SELECT due || ' ' || orderable_id || ' ' || provider_id FROM "
                                 "orders WHERE patient_id = 108 ORDER BY id DESC"),
              "2026-03-24T14:30 " + items.inrTest.toStdString() + " " +
                  w.patient.userNumber.toStdString());

    // Brandt holds no ordering key: the server's reason under "Order Failed!".
    order.providerNumber = QStringLiteral("2");
    AlertScript boxes;
    // Cancel is as good as OK here: PlaceLabOrder ignores which button was pressed and returns
    // false for any refusal.
    boxes.answer(kIdCancel);
    EXPECT_FALSE(PlaceLabOrder(novak.broker(), order));
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown().at(0).caption, "Order Failed!");
    EXPECT_EQ(boxes.shown().at(0).text,
              "BRANDT,MARCUS may not order lab tests. The order was not placed.");
    EXPECT_EQ(boxes.shown().at(0).icon, QMessageBox::Critical);
    EXPECT_EQ(boxes.shown().at(0).buttons, (QList<int>{kIdOk, kIdCancel}));

    // With the link gone nothing is sent, and the error says so rather than the order failing
    // in silence.
    novak.broker().setConnected(false);
    try {
        PlaceLabOrder(novak.broker(), order);
        // Reached only when PlaceLabOrder returns normally. ADD_FAILURE records the failure
        // without throwing, so the catch below does not swallow it.
        ADD_FAILURE() << "no error with the link down";
    } catch (const broker::EBrokerError& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(broker::kConnectionLostNothingFiled))
            << e.what();
    }
}

TEST_F(ExitTabSite, TheEncounterIsAskedForAndFiledWithWhatTheTabHolds) {
    RecordWindow w(*s_site, "102"); // all eight questions apply
    ASSERT_EQ(w.ended, RecordWindow::Ended::no);
    SiteSession session(s_site->port());
    w.find<QRadioButton>("rbSoffice")->click();
    // A copy this time, not a reference: the answers set below stay in the test and do not change
    // the window's visit.
    ExitChoices choices = Choices(w);
    // The clinic depends on the visit type, so the radio button has to be clicked before the
    // choices are copied.
    const QString clinic = CompletionEncounterClinic(choices.encounter.visitTypeCode(),
                                                     choices.encounter.codes,
                                                     choices.encounter.clinics);
    TfrmHarlo& dialog = w.window->EncounterDialog();
    dialog.Prepare(session.remoteCall(), w.patient.patientNumber, w.patient.visitString, clinic,
                   choices.encounter.answers);
    EXPECT_TRUE(dialog.HasQuestions());
    EXPECT_TRUE(dialog.findChild<QPlainTextEdit*>("memSvcConn")
                    ->toPlainText()
                    .startsWith("Service connected: 60%"));

    // Four of the eight questions get an answer. In the stored string a yes is 1, a no is 0 and an
    // unanswered question keeps its label with nothing after the tilde, as in ^SC~1^AO~ and
    // ^MST~0.
    choices.encounter.answers.setAnswer(Question::serviceConnected, kYes);
    choices.encounter.answers.setAnswer(Question::mst, kNo);
    choices.encounter.answers.setAnswer(Question::headNeckCancer, kNo);
    choices.encounter.answers.setAnswer(Question::combatVeteran, kYes);
    const ClinicConfig& config = *w.record.config;
    // The fields are filled by position and many are strings, so two swapped lines would still
    // compile and file values in the wrong places.
    HarloSetRequest request{w.patient.patientNumber,
                            w.patient.userNumber,
                            config.encounterValue,
                            choices.encounter.visitTypeCode(),
                            w.record.primaryIcd9,
                            choices.encounter.answers.EncounterString(),
                            clinic,
                            w.patient.visitString,
                            choices.encounter.serviceCategory(),
                            w.header->indicationText(),
                            config.autoPrimaryIndicationCode,
                            config.autoPrimaryIndicationText};
    EXPECT_EQ(session.call(kHarloSetProcedure, HarloSetParameters(request)), QStringList{"1"});
    // There is no ORDER BY, so this relies on patient 102 having a single encounter. Another test
    // filing one for 102 on the shared site would make the row uncertain.
    EXPECT_EQ(StoreText(*s_site, "SELECT visit_type_code || ' ' || primary_diagnosis || ' ' || "
                                 "answers FROM encounters WHERE patient_id = 102"),
              "99212 V43.3 ^SC~1^AO~^IR~^EC~^MST~0^HNC~0^CV~1^SHAD~");

    // Patient 110 has none of the questions: no dialog.
    RecordWindow jones(*s_site, "110");
    THarloData answers;
    // True is expected without any answer being given, so a patient with no questions does not
    // hold up the caller.
    EXPECT_TRUE(jones.window->EncounterDialog().AskQuestions(
        session.remoteCall(), "110", jones.patient.visitString, clinic, answers));
}

} // namespace
