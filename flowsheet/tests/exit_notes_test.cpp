// The progress note on the Exit tab of the real main window, loaded on demo patients: written
// and submitted there, then signed (Yes) or deleted (No) when the window closes; a new patient
// meets the intake note as soon as the tab shows; a discharge note discharges the patient.
#include "common/alert_box.h"
#include "documents/notes/note_editor.h"
#include "flowsheet/exit/exit_tab.h"
#include "record_window.h"
#include "store/database.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>
#include <gtest/gtest.h>

using namespace tolvane;
using namespace tolvane::testing;

namespace {

// Follows progress notes written on the Exit tab through submitting, signing, deletion and
// discharge, and checks the outcome both in the controls and in the site's notes table.
// NoteStatus() opens the store directly and gives status and location as one string, such as
// "signed 3", with "-" for a null location and "(no note)" for an unknown id. ShowExitTab() and
// Click() work the window as a user would, so the order counts: an encounter is chosen before a
// note is started, and a note is signed only after the signature is typed.
std::string NoteStatus(const DemoSite& site, const QString& note) {
    server::Database db(site.store(), server::Database::Mode::OpenExisting);
    auto row = db.query("SELECT status || ' ' || coalesce(location_id, '-') FROM notes "
                        "WHERE id = ?",
                        note.toStdString());
    return row.step() ? row.text(0) : "(no note)";
}

void ShowExitTab(RecordWindow& w) {
    w.find<QTabWidget>("pcMain")->setCurrentWidget(w.find<QWidget>("tsExit"));
}

// Visibility and enabled state are checked first because a mouse click on a disabled button does
// nothing, and the test would fail much later. A failure here returns from Click() only.
void Click(RecordWindow& w, const char* name) {
    auto* button = w.find<QAbstractButton>(name);
    ASSERT_NE(button, nullptr) << name;
    ASSERT_TRUE(button->isVisible() && button->isEnabled()) << name;
    QTest::mouseClick(button, Qt::LeftButton);
}

TEST(ExitTabNotes, InterimNoteIsSignedAtCloseOrDeleted) {
    DemoSite site;
    // Both passes use the same site, so the second loads the patient after the first window has
    // closed and released the record. Each pass writes a note of its own.
    for (const int answer : {kIdYes, kIdNo}) {
        RecordWindow w(site, "101");
        w.window->show();
        ShowExitTab(w);
        Click(w, "rbSoffice");
        Click(w, "btnInterimNote");
        auto* editor = w.find<TNoteEditor>("gbxDC");
        ASSERT_NE(editor, nullptr);
        EXPECT_TRUE(editor->isVisible());
        EXPECT_FALSE(w.find<QWidget>("pnlLettNote")->isVisible());
        EXPECT_FALSE(w.find<QWidget>("gbxHarlo")->isVisible()) << "the note takes the tab";
        EXPECT_TRUE(
            w.find<QTextEdit>("memDCnote")
                ->toPlainText()
                .startsWith("Patient continues to be followed in the Main Anticoagulation Clinic"));
        QTest::keyClicks(w.find<QLineEdit>("edtSigDC"), "NOVAKSIGN1");
        // This only submits the note: it is stored unsigned, and the close of the window decides
        // what becomes of it.
        Click(w, "btnDCsign");
        // Kept because the note is looked up by this id after the window is closed.
        const QString note = editor->Note().number();
        EXPECT_EQ(NoteStatus(site, note), "unsigned 1") << "the in-person clinic of the visit";
        EXPECT_FALSE(editor->isVisible());
        EXPECT_TRUE(w.find<QWidget>("pnlLettNote")->isVisible());
        EXPECT_TRUE(w.find<QWidget>("gbxHarlo")->isVisible());
        // With one note waiting for the close, none of the three kinds can be started.
        for (const char* name : {"btnIntakeNote", "btnInterimNote", "btnDCstart"}) {
            EXPECT_FALSE(w.find<QWidget>(name)->isEnabled()) << name;
        }

        AlertScript alerts;
        // Yes signs the note and moves it from location 1 to 3. No keeps its row in the table,
        // marked deleted and still at location 1.
        alerts.answer(answer);
        w.window->close();
        ASSERT_EQ(alerts.shown().size(), 1);
        EXPECT_EQ(alerts.shown().at(0).caption, "File Progress Note?");
        // Filed at close, nothing chose an encounter clinic: the no-encounter clinic.
        EXPECT_EQ(NoteStatus(site, note), answer == kIdYes ? "signed 3" : "deleted 1");
        const QStringList called = w.procedures();
        EXPECT_LT(called.lastIndexOf("TOLV1 UNLOCK"),
                  called.lastIndexOf(answer == kIdYes ? "DNX SIGN RECORD" : "DNX DELETE RECORD"))
            << "the unlock comes first";
    }
}

TEST(ExitTabNotes, NewPatientMeetsTheIntakeNote) {
    DemoSite site;
    AlertScript alerts;
    alerts.answer(kIdYes); // "New Anticoagulation Patient"
    RecordWindow w(site, "105");
    w.window->show();
    alerts.answer(kIdOk);
    // No encounter has been chosen yet, so showing the tab raises a message and the editor stays
    // hidden.
    ShowExitTab(w);
    EXPECT_EQ(alerts.shown().last().caption, "Incomplete Encounter Information");
    auto* editor = w.find<TNoteEditor>("gbxDC");
    EXPECT_FALSE(editor->isVisible());

    // Setting a tab that is already current does nothing, so the test has to leave the Exit tab
    // before showing it again.
    w.find<QTabWidget>("pcMain")->setCurrentIndex(0);
    alerts.answer(kIdOk);
    ShowExitTab(w);
    // One message from the load and one for each of the two visits to the tab.
    EXPECT_EQ(alerts.shown().size(), 3);
    // Choosing the encounter doesn't open the note on the spot; the test leaves and shows the tab
    // once more.
    Click(w, "rbOVisit");
    w.find<QTabWidget>("pcMain")->setCurrentIndex(0);
    ShowExitTab(w);
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(w.find<QLabel>("lblNBox")->text(), "Anticoagulation Start Note:");
    EXPECT_TRUE(
        w.find<QTextEdit>("memDCnote")
            ->toPlainText()
            .startsWith("Patient is currently enrolled in the Main Anticoagulation Clinic"));
    // Every queued answer was used, so no expected message failed to appear.
    EXPECT_EQ(alerts.pending(), 0);
}

TEST(ExitTabNotes, InterimNoteReadsWhatTheOtherTabsHold) {
    DemoSite site;
    RecordWindow w(site, "101");
    w.window->show();
    // A minor bleed on the Complications sub-tab, risks typed on the preferences page.
    w.find<QCheckBox>("ckbMinorC")->click();
    w.find<QPlainTextEdit>("memRisk")->setPlainText("Falls at home");
    w.find<QPushButton>("btnCUpdate")->click();
    ShowExitTab(w);
    Click(w, "rbSoffice");
    Click(w, "btnInterimNote");
    // The note is read from the editor before it is submitted, so the entries of the other tabs
    // must be in it from the start.
    const QString note = w.find<QTextEdit>("memDCnote")->toPlainText();
    EXPECT_TRUE(note.contains("  Falls at home")) << note.toStdString();
    EXPECT_TRUE(note.contains("Minor Bleed")) << note.toStdString();
}

TEST(ExitTabNotes, DischargeNoteDischargesThePatient) {
    DemoSite site;
    RecordWindow w(site, "101");
    w.window->show();
    ShowExitTab(w);
    Click(w, "ckbNone");
    Click(w, "btnDCstart");
    w.find<QCheckBox>("ckbPViol")->setChecked(true);
    // The button is pressed twice: this press comes before the signature, and the one after it,
    // with the signature typed, asks to confirm the discharge.
    Click(w, "btnDCsign");
    QTest::keyClicks(w.find<QLineEdit>("edtSigDC"), "NOVAKSIGN1");
    AlertScript alerts;
    alerts.answer(kIdYes);
    Click(w, "btnDCsign");
    EXPECT_EQ(alerts.shown().at(0).caption, "Confirm Discharge");
    EXPECT_FALSE(w.find<TNoteEditor>("gbxDC")->Note().number().isEmpty());
    EXPECT_TRUE(w.record.preferences.discharged);
    // The preferences page shows the discharge it caused, with today's stop date.
    EXPECT_TRUE(w.find<QCheckBox>("ckbDC")->isChecked());
    // Written out as a literal, so it has to change together with the demo site's day.
    EXPECT_EQ(w.find<QLineEdit>("edtStop")->text(), "03/10/2026");
    EXPECT_FALSE(w.find<QWidget>("gbxReturnForINR")->isVisible());
    EXPECT_FALSE(w.find<QWidget>("btnDCstart")->isEnabled());
    // Completion files the note in its encounter clinic and signs it.
    EXPECT_FALSE(w.window->NoteEditor().FinishNote(QStringLiteral("3")));
    // The location is the one handed to FinishNote(), not the clinic of the visit.
    EXPECT_EQ(NoteStatus(site, w.window->NoteEditor().Note().number()), "signed 3");
}

} // namespace
