// The note editor in a real window against mondrel-sim's demo site: opening and regenerating
// the notes, submitting with the signature code, the cosigner picker, discharge, finishing at
// completion with the pending consults, and the question at close.
#include "broker/tests/qt_printers.h"
#include "common/alert_box.h"
#include "common/lookup_controls.h"
#include "common/note_text_filter.h"
#include "documents/notes/note_lines.h"
#include "note_desk.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateTimeEdit>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStyle>
#include <QTest>
#include <QTextEdit>
#include <gtest/gtest.h>

using namespace tolvane;
using namespace tolvane::testing;

namespace {

const QString kBrandtCodes = QStringLiteral("BRANDT1234;NURSING#1");

// The captions in the order shown. Comparing the whole list also proves that no further alert came
// up.
QStringList Captions(const AlertScript& script) {
    QStringList out;
    for (const AlertShown& shown : script.shown()) {
        out << shown.caption;
    }
    return out;
}

// Follows one interim note through its two stages: submitting stores it unsigned, and FinishNote
// later sets the clinic and signs it.
TEST(NoteEditor, InterimNoteIsCreatedAsShownAndSignedAtCompletion) {
    DemoSite site;
    NoteDesk desk(site);
    SiteStore store(site);
    desk.click("btnInterimNote");
    TNoteEditor& editor = *desk.editor;
    EXPECT_TRUE(editor.isVisible());
    EXPECT_EQ(editor.title(), "Interim Progress Note");
    EXPECT_EQ(desk.find<QLabel>("lblNBox")->text(), "Anticoagulation Clinic Note:");
    EXPECT_EQ(desk.placement, NotePlacement::wholeTab);
    EXPECT_FALSE(desk.lettersShown || desk.visitGroupsShown);
    EXPECT_EQ(desk.find<QPushButton>("btnDC")->text(), "&Cancel");
    EXPECT_EQ(desk.find<QPushButton>("btnDCsign")->text(), "&Submit Note");
    EXPECT_EQ(desk.find<QPushButton>("btnDCsign")->accessibleDescription(),
              "Click to submit the changes to the Progress Note.");
    auto* code = desk.find<QLineEdit>("edtSigDC");
    EXPECT_EQ(code->echoMode(), QLineEdit::Password);
    EXPECT_EQ(code->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, code), u'*');
    EXPECT_EQ(desk.window.focusWidget(), desk.find<QTextEdit>("memDCnote"));
    auto* memo = desk.find<QTextEdit>("memDCnote");
    EXPECT_EQ(memo->toPlainText(), InterimNoteLines(desk.inputs).join(u'\n'));
    EXPECT_EQ(editor.Note().title, "2");

    // A long line typed at the end is filed as the editor shows it wrapped.
    memo->moveCursor(QTextCursor::End);
    TypeInto(memo, "\nPatient reports a new prescription for amiodarone from cardiology last "
                   "week; dose reduced by ten percent.");
    QApplication::processEvents();
    QStringList filedShown;
    // NoteLinesOf breaks the text by the memo's font, as filing does; only the values matter here.
    // The lines on screen pass through the same clean-up with the note's tab width before the two
    // lists are compared.
    for (const auto& [subscript, value] : NoteLinesOf(memo->toPlainText(), memo->font())) {
        filedShown << value;
    }
    QStringList shown;
    for (const QString& line : editor.ShownLines()) {
        shown << CleanNoteText(line, kNoteTabWidth);
    }
    EXPECT_EQ(shown, filedShown);
    // Two more than generated: the typed text starts a new line and is long enough to wrap once.
    EXPECT_EQ(shown.size(), InterimNoteLines(desk.inputs).size() + 2);

    desk.type("edtSigDC", "NOVAKSIGN1");
    desk.click("btnDCsign");
    const std::string note = store.text("SELECT id FROM notes WHERE patient_id = 101");
    EXPECT_EQ(editor.Note().number().toStdString(), note);
    // The visit is stored as the desk's visit "1;20260310.0900;A" with "1" in front and "A"
    // behind, the two values of its encounter.
    EXPECT_EQ(store.text("SELECT title_id || ' ' || author_id || ' ' || status || ' ' || visit "
                         "FROM notes"),
              "2 1 unsigned 1;1;20260310.0900;A;A");
    EXPECT_EQ(store.text("SELECT group_concat(text, '|') FROM (SELECT text FROM note_lines "
                         "ORDER BY seq)"),
              filedShown.join(u'|').toStdString());
    EXPECT_FALSE(editor.isVisible());
    EXPECT_TRUE(desk.lettersShown && desk.visitGroupsShown);
    // One note per run: with a note created, none of the three buttons may start another.
    EXPECT_FALSE(desk.btnIntakeNote->isEnabled() || desk.btnInterimNote->isEnabled() ||
                 desk.btnDCstart->isEnabled());
    EXPECT_EQ(desk.window.focusWidget(), desk.btnComp);
    EXPECT_TRUE(desk.find<QLineEdit>("edtSigDC")->text().isEmpty()) << "the code left the box";

    // Completion: the clinic is set and the note signed; an interim note looks for no consults.
    const int from = desk.callCount();
    // False means that nothing is left for the user to do. The log then holds one call for both
    // the clinic and the signature, and location 2 is the argument given here.
    EXPECT_FALSE(editor.FinishNote(QStringLiteral("2")));
    EXPECT_EQ(store.text("SELECT status || ' ' || location_id || ' ' || signed_by FROM notes"),
              "signed 2 1");
    EXPECT_EQ(desk.procedures(from), QStringList{"DNX SIGN RECORD"});
    EXPECT_FALSE(editor.Note().unfiled());
    editor.CloseQuestion({}); // nothing left to ask about
}

// A wrong code and an empty one take different paths: the wrong one is refused and cleared, the
// empty one leads to a question whether to save unsigned.
TEST(NoteEditor, WrongAndEmptyCodes) {
    DemoSite site;
    SiteStore store(site);
    {
        NoteDesk desk(site);
        AlertScript alerts;
        // Answers are queued before the action, because the alert is raised and answered while the
        // click is still being handled.
        alerts.answer(kIdOk);
        desk.submitInterimNote("BRANDTSIGN1");
        EXPECT_EQ(Captions(alerts), QStringList{"Invalid Signature Code"});
        EXPECT_EQ(alerts.shown().at(0).text, "Please retype your signature code");
        EXPECT_TRUE(desk.find<QLineEdit>("edtSigDC")->text().isEmpty());
        EXPECT_EQ(desk.window.focusWidget(), desk.find<QLineEdit>("edtSigDC"));
        EXPECT_TRUE(desk.editor->isVisible());
        EXPECT_EQ(store.count("SELECT count(*) FROM notes"), 0);

        // Enter in the box submits; the interim note can still be cancelled afterwards.
        alerts.answer(kIdNo);
        // The refusal emptied the box, so this Enter submits no code and brings the question.
        // Answering No leaves the note open and nothing stored.
        QTest::keyClick(desk.find<QLineEdit>("edtSigDC"), Qt::Key_Return);
        EXPECT_EQ(Captions(alerts).last(), "Save Without Signature?");
        EXPECT_EQ(store.count("SELECT count(*) FROM notes"), 0);
        EXPECT_EQ(desk.find<QPushButton>("btnDC")->text(), "&Cancel");
        desk.click("btnDC");
        EXPECT_FALSE(desk.editor->isVisible());
        EXPECT_TRUE(desk.lettersShown && desk.visitGroupsShown);
        EXPECT_EQ(desk.window.focusWidget(), desk.btnInterimNote);
        EXPECT_TRUE(desk.btnInterimNote->isEnabled());
    }
    // Saved without signing: created, and at completion sent to be signed with no code.
    NoteDesk desk(site);
    AlertScript alerts;
    alerts.answer(kIdYes);
    desk.submitInterimNote("");
    EXPECT_EQ(Captions(alerts), QStringList{"Save Without Signature?"});
    EXPECT_EQ(store.count("SELECT count(*) FROM notes WHERE status = 'unsigned'"), 1);
    // With no clinic given, the note ends up at location 3. The sign call is sent even without a
    // code, as it is the call that sets the clinic.
    EXPECT_FALSE(desk.editor->FinishNote({}));
    EXPECT_EQ(store.text("SELECT status || ' ' || location_id FROM notes"), "unsigned 3")
        << "the no-encounter clinic, and no signature";
    QStringList sign;
    desk.calls->LoadCallLogEntry(sign, desk.callCount() - 1);
    EXPECT_EQ(sign.first(), "DNX SIGN RECORD");
    EXPECT_EQ(alerts.shown().size(), 1) << "an unsigned note saved on purpose is no failure";
}

// The desk locks record 101 alone, so a note for 102 is refused by the server although the code is
// right. Since nothing was created, the editor has to keep the text, the code box and an enabled
// button for another try.
TEST(NoteEditor, RefusedCreationKeepsTheNoteToSubmitAgain) {
    DemoSite site;
    NoteDesk desk(site);
    desk.subject.patientNumber = QStringLiteral("102"); // a record nobody has open
    AlertScript alerts;
    alerts.answer(kIdOk);
    desk.submitInterimNote("NOVAKSIGN1");
    ASSERT_EQ(Captions(alerts), QStringList{"Filing Refused"});
    EXPECT_TRUE(alerts.shown().at(0).text.startsWith("The progress note was not filed."));
    EXPECT_TRUE(alerts.shown().at(0).text.contains("Nobody holds the lock on this record"));
    EXPECT_TRUE(desk.editor->isVisible());
    EXPECT_TRUE(desk.find<QLineEdit>("edtSigDC")->isVisible());
    EXPECT_TRUE(desk.editor->Note().number().isEmpty());
    EXPECT_TRUE(desk.btnInterimNote->isEnabled()) << "no note was created";
    EXPECT_EQ(SiteStore(site).count("SELECT count(*) FROM notes"), 0);
}

// Covers two refusals made before anything is stored: no visit type when the note is opened, and a
// character the server cannot take when it is submitted.
TEST(NoteEditor, OpeningRefusedAndTextsTheServerCannotStore) {
    DemoSite site;
    NoteDesk desk(site);
    AlertScript alerts;
    desk.visitType.clear();
    alerts.answer(kIdOk);
    desk.click("btnIntakeNote");
    EXPECT_EQ(Captions(alerts), QStringList{"Incomplete Encounter Information"});
    EXPECT_EQ(alerts.shown().at(0).text, "Please complete Harlo Data before entering note.");
    EXPECT_FALSE(desk.editor->isVisible());
    // "Do not file data for this visit" lets the note be written without a visit type.
    desk.doNotFile = true;
    desk.click("btnIntakeNote");
    EXPECT_TRUE(desk.editor->isVisible());
    EXPECT_EQ(desk.window.focusWidget(), desk.find<QLineEdit>("edtSigDC"))
        << "a known patient's intake note goes to the signature";

    auto* memo = desk.find<QTextEdit>("memDCnote");
    memo->moveCursor(QTextCursor::End);
    memo->insertPlainText(QStringLiteral("\nINR \u2192 3.1"));
    alerts.answer(kIdOk);
    desk.type("edtSigDC", "NOVAKSIGN1");
    desk.click("btnDCsign");
    EXPECT_EQ(Captions(alerts).last(), "Invalid Character");
    EXPECT_TRUE(desk.find<QLineEdit>("edtSigDC")->isVisible());
    EXPECT_EQ(SiteStore(site).count("SELECT count(*) FROM notes"), 0);
}

// Title 5 needs a cosigner on the demo site, so submitting creates the note and then opens the
// picker. The chosen person is stored with the note, which can then be signed.
TEST(NoteEditor, TitleThatNeedsACosigner) {
    DemoSite site;
    SiteStore store(site);
    NoteDesk desk(site);
    desk.settings.interimTitle = QStringLiteral("5");
    bool opened = false;
    // Runs inside submitInterimNote below, in the picker's modal loop, so the locals taken by
    // reference are still alive. The flag proves that it ran.
    WhenPickerOpens([&](TfrmCosign& picker) {
        opened = true;
        EXPECT_EQ(picker.windowTitle(), "Choose a Co-signer:");
        EXPECT_EQ(picker.findChild<QLabel*>("pnlTop")->text(),
                  "You must choose a co-signer before signing this document.");
        EXPECT_EQ(picker.findChild<QPushButton*>("butXCoSign")->text(), "&Cancel Note");
        auto* name = picker.findChild<QLineEdit*>("edtCoSign");
        auto* list = picker.findChild<LookupListBox*>("lbCoSign");
        auto* ok = picker.findChild<QPushButton*>("butCoSign");
        EXPECT_EQ(name->text(), "OKAFOR,GRACE");
        EXPECT_EQ(list->lineAt(0), "3^OKAFOR,GRACE^Staff Physician");
        // A suggested name in the box is no choice yet: the button waits until a line has been
        // picked.
        EXPECT_FALSE(ok->isEnabled());
        EXPECT_EQ(picker.focusWidget(), name);

        // A five-letter name asks for the list from its first three letters.
        name->clear();
        QTest::keyClicks(name, "okada");
        EXPECT_EQ(list->lineAt(0), "8^OKADA,KENJI^Cardiologist");
        EXPECT_FALSE(ok->isEnabled());
        ClickPerson(picker, "OKONKWO,CHIDI");
        EXPECT_EQ(name->text(), "OKONKWO,CHIDI");
        // A failure here leaves only this step; WhenPickerOpens then closes the picker so that the
        // test does not hang.
        ASSERT_TRUE(ok->isEnabled());
        QTest::mouseClick(ok, Qt::LeftButton);
    });
    desk.submitInterimNote("NOVAKSIGN1");
    EXPECT_TRUE(opened);
    EXPECT_EQ(store.text("SELECT cosigner_id || ' ' || status FROM notes"), "9 unsigned");
    EXPECT_FALSE(desk.editor->FinishNote(QStringLiteral("1")));
    EXPECT_EQ(store.text("SELECT status FROM notes"), "signed");
}

// The note already exists on the server when the picker opens, so cancelling has to delete it
// there. The two failed confirmations before that must leave the picker open.
TEST(NoteEditor, PickerChecksAndCancelDeletesTheNote) {
    DemoSite site;
    SiteStore store(site);
    NoteDesk desk(site);
    desk.settings.interimTitle = QStringLiteral("5");
    AlertScript alerts;
    WhenPickerOpens([&](TfrmCosign& picker) {
        auto* name = picker.findChild<QLineEdit*>("edtCoSign");
        name->clear();
        QTest::keyClicks(name, "zzzz");
        alerts.answer(kIdOk);
        // Called directly, as the button is disabled while no line is chosen and a mouse click
        // would not reach the check.
        picker.butCoSignClick();
        EXPECT_EQ(alerts.shown().last().text, "Unrecognized selection.\r\nPlease click on the "
                                              "provider who will cosign your note.");
        name->clear();
        alerts.answer(kIdOk);
        picker.butCoSignClick();
        EXPECT_EQ(alerts.shown().last().text, "No cosigner is selected.");
        EXPECT_EQ(alerts.shown().last().caption, "Select Cosigner");
        ASSERT_TRUE(picker.isVisible());
        // Escape cancels as "&Cancel Note" does.
        QTest::keyClick(&picker, Qt::Key_Escape);
    });
    desk.submitInterimNote("NOVAKSIGN1");
    EXPECT_EQ(store.text("SELECT status FROM notes"), "deleted");
    EXPECT_TRUE(desk.editor->Note().number().isEmpty());
    EXPECT_FALSE(desk.btnInterimNote->isEnabled()) << "one note per run";
    // The note is forgotten, so closing asks nothing and sends no second deletion; the single
    // audit row below confirms it.
    desk.editor->CloseQuestion({});
    EXPECT_EQ(alerts.pending(), 0);
    EXPECT_EQ(store.count("SELECT count(*) FROM audit WHERE action = 'note deleted'"), 1);
}

// Enter works in two steps: the first turns "PRESC" into the full name of the matching person, the
// second confirms the choice.
TEST(NoteEditor, EnterInThePickerChoosesThenConfirms) {
    DemoSite site;
    SiteStore store(site);
    NoteDesk desk(site);
    desk.settings.interimTitle = QStringLiteral("5");
    WhenPickerOpens([&](TfrmCosign& picker) {
        auto* name = picker.findChild<QLineEdit*>("edtCoSign");
        name->clear();
        QTest::keyClicks(name, "PRESC");
        QTest::keyClick(name, Qt::Key_Return);
        EXPECT_EQ(name->text(), "PRESCOTT,DIANA");
        QTest::keyClick(name, Qt::Key_Return);
    });
    desk.submitInterimNote("NOVAKSIGN1");
    EXPECT_EQ(store.text("SELECT cosigner_id FROM notes"), "11");
}

// Whether a provider has to be chosen depends on the user's keys: QLES is enough alone, QLELSE
// only together with PROVIDER, and the other cases in the table open the picker.
TEST(NoteEditor, OrderingPermission) {
    DemoSite site;
    NoteDesk desk(site);
    SiteStore store(site);
    server::Database keys(site.store(), server::Database::Mode::OpenExisting);
    struct Placed {
        QString test, provider;
        bool operator==(const Placed&) const = default;
    };
    std::vector<Placed> placed;
    LabOrders orders{true, true, [&](const QString& test, const QString& provider) {
                         placed.push_back({test, provider});
                     }};
    const struct {
        const char* keys;
        bool picker;
    } cases[] = {
        {"'QLES'", false},  {"'QLELSE', 'PROVIDER'", false},
        {"'QLELSE'", true}, {"'PROVIDER'", true},
        {"''", true},
    };
    for (const auto& c : cases) {
        // The old keys go first, so the cases do not add up. json_array turns the quoted list into
        // rows: "'QLELSE', 'PROVIDER'" gives two rows, one key each.
        keys.exec("DELETE FROM user_keys WHERE user_id = 1; INSERT INTO user_keys "
                  "SELECT 1, value FROM json_each(json_array(" +
                  std::string(c.keys) + "))");
        placed.clear();
        bool opened = false;
        if (c.picker) {
            WhenPickerOpens([&](TfrmCosign& picker) {
                opened = true;
                EXPECT_EQ(picker.windowTitle(), "Choose a Provider for the Order(s).");
                EXPECT_EQ(picker.findChild<QLabel*>("pnlTop")->text(),
                          "You must choose a Provider before placing order(s).");
                QTest::mouseClick(picker.findChild<QPushButton*>("butXCoSign"), Qt::LeftButton);
            });
        }
        const int from = desk.callCount();
        // True means that the picker took over, even when it was cancelled; false leaves the
        // placing of the orders to the caller.
        EXPECT_EQ(CheckOrderingPermission(*desk.calls, desk.editor->Picker(), orders), c.picker)
            << c.keys;
        QApplication::processEvents();
        EXPECT_EQ(opened, c.picker) << c.keys;
        EXPECT_TRUE(placed.empty()) << "cancelled, or left to the caller";
        // Three keys are asked for in every case, before it is decided whether to open the picker.
        EXPECT_EQ(desk.procedures(from).mid(0, 3),
                  (QStringList{"QLWU HASKEY", "QLWU HASKEY", "QLWU HASKEY"}));
    }
    // A provider chosen: the checked orders are placed with that provider.
    AlertScript alerts;
    // The keys of the last case still apply, so the picker opens again.
    WhenPickerOpens([&](TfrmCosign& picker) {
        picker.findChild<QLineEdit*>("edtCoSign")->clear();
        alerts.answer(kIdOk);
        picker.butCoSignClick();
        EXPECT_EQ(alerts.shown().last().caption, "Need Pharmacist");
        EXPECT_EQ(alerts.shown().last().text, "No Pharmacist selected.");
        QTest::keyClicks(picker.findChild<QLineEdit*>("edtCoSign"), "OKAF");
        ClickPerson(picker, "OKAFOR,GRACE");
        QTest::mouseClick(picker.findChild<QPushButton*>("butCoSign"), Qt::LeftButton);
    });
    // Cleared before the call that reads it, so of the two orders only INR is placed, with "3",
    // piece 1 of the chosen line.
    orders.cbc = false;
    EXPECT_TRUE(CheckOrderingPermission(*desk.calls, desk.editor->Picker(), orders));
    EXPECT_EQ(placed, (std::vector<Placed>{{"INR", "3"}}));
}

// Walks through the reasons panel: what it shows on opening, which entries it refuses, how the
// reasons exclude each other, and the two ways out.
TEST(NoteEditor, DischargeReasons) {
    DemoSite site;
    NoteDesk desk(site);
    desk.click("btnDCstart");
    TNoteEditor& editor = *desk.editor;
    // The words come twice because the clinic's own name already ends in "Anticoagulation Clinic"
    // and the caption adds them again.
    EXPECT_EQ(editor.title(), "D/C from Main Anticoagulation Clinic Anticoagulation Clinic note");
    EXPECT_EQ(desk.placement, NotePlacement::dialogArea);
    EXPECT_FALSE(desk.lettersShown);
    EXPECT_TRUE(desk.visitGroupsShown) << "only the letter and note buttons give way";
    EXPECT_TRUE(desk.find<QWidget>("pnlDCTop")->isVisible());
    EXPECT_TRUE(desk.find<QWidget>("btnDCGClose")->isVisible());
    EXPECT_FALSE(desk.find<QWidget>("memDCnote")->isVisible());
    EXPECT_FALSE(desk.find<QWidget>("edtSigDC")->isVisible());
    EXPECT_EQ(desk.find<QPushButton>("btnDC")->text(), "&View/Edit");
    EXPECT_EQ(desk.window.focusWidget(), desk.find<QCheckBox>("ckbPMove"));

    AlertScript alerts;
    // The cases run in order on one desk, so each starts from the boxes the previous one left. The
    // third relies on its own checkbox clearing the "moved" one.
    const struct {
        const char* why;
        void (*set)(NoteDesk&);
        const char* caption;
    } refused[] = {
        {"no reason", [](NoteDesk&) {}, "Information Required"},
        {"moved without a destination",
         [](NoteDesk& d) { d.find<QCheckBox>("ckbPMove")->setChecked(true); },
         "Destination Needed"},
        {"discontinued without a reason",
         [](NoteDesk& d) {
             d.find<QCheckBox>("ckbPtDC")->setChecked(true);
             d.find<QLineEdit>("edtPDC")->setText("Dr. Okafor");
         },
         "Required Information Needed"},
    };
    for (const auto& c : refused) {
        c.set(desk);
        alerts.answer(kIdOk);
        desk.click("btnDC");
        EXPECT_EQ(Captions(alerts).last(), c.caption) << c.why;
        EXPECT_FALSE(desk.find<QWidget>("memDCnote")->isVisible()) << c.why;
    }

    // One reason at a time; "D/C'd by" brings its boxes and hides "other".
    auto* discontinued = desk.find<QCheckBox>("ckbPtDC");
    EXPECT_TRUE(discontinued->isChecked());
    EXPECT_TRUE(desk.find<QWidget>("memDC")->isVisible());
    EXPECT_FALSE(desk.find<QWidget>("ckbOther")->isVisible());
    // Choosing another reason also empties and disables the name box of the one left behind, so an
    // old name is not carried over.
    desk.find<QCheckBox>("ckbPViol")->setChecked(true);
    EXPECT_FALSE(discontinued->isChecked());
    EXPECT_FALSE(desk.find<QWidget>("edtPDC")->isEnabled());
    EXPECT_TRUE(desk.find<QLineEdit>("edtPDC")->text().isEmpty());
    EXPECT_TRUE(desk.find<QWidget>("ckbOther")->isVisible());

    // Discontinued with a reason: the text opens for editing.
    discontinued->setChecked(true);
    desk.find<QLineEdit>("edtPDC")->setText("Dr. Okafor");
    // A fixed date keeps the expected text independent of the day the test runs; 9 March 2026 is
    // written as 03/09/2026.
    desk.find<QDateTimeEdit>("dtpDC")->setDate(QDate(2026, 3, 9));
    desk.type("memDC", "Bleeding risk\nHip surgery");
    desk.click("btnDC");
    EXPECT_EQ(desk.find<QTextEdit>("memDCnote")->toPlainText(),
              "Anticoagulation discontinued on 03/09/2026 by Dr. Okafor for the following "
              "reason: \nBleeding risk\nHip surgery\n");
    EXPECT_EQ(desk.find<QLabel>("lblNBox")->text(), "Anticoag Discharge Note:");
    EXPECT_TRUE(desk.find<QWidget>("edtSigDC")->isVisible());
    EXPECT_FALSE(desk.find<QWidget>("pnlDCTop")->isVisible());
    EXPECT_EQ(desk.find<QPushButton>("btnDC")->text(), "&Cancel");
    EXPECT_TRUE(editor.DischargeTextPlaced());
    // After the text is placed the same button means Cancel, which gives up the placed text as
    // well.
    desk.click("btnDC");
    EXPECT_FALSE(editor.isVisible());
    EXPECT_FALSE(editor.DischargeTextPlaced());
    EXPECT_TRUE(desk.lettersShown);

    // "X" closes and clears the reasons.
    desk.click("btnDCstart");
    desk.find<QCheckBox>("ckbOther")->setChecked(true);
    desk.click("btnDCGClose");
    EXPECT_FALSE(editor.isVisible());
    EXPECT_FALSE(desk.find<QCheckBox>("ckbOther")->isChecked());
    EXPECT_EQ(desk.window.focusWidget(), desk.btnDCstart);
    EXPECT_EQ(alerts.pending(), 0);
}

// Submits straight from the reasons panel, without opening the text first. Each submission asks
// for confirmation, and the reasons are checked only after a Yes.
TEST(NoteEditor, DischargeSubmittedWithoutViewEdit) {
    DemoSite site;
    SiteStore store(site);
    NoteDesk desk(site);
    AlertScript alerts;
    desk.click("btnDCstart");
    desk.click("btnDCsign"); // "&Sign Note" shows the code box
    EXPECT_EQ(desk.find<QPushButton>("btnDCsign")->text(), "&Submit Note");
    desk.type("edtSigDC", "NOVAKSIGN1");
    // No reason: nothing is created.
    alerts.answer(kIdYes).answer(kIdOk);
    desk.click("btnDCsign");
    EXPECT_EQ(Captions(alerts), (QStringList{"Confirm Discharge", "Information Required"}));
    EXPECT_EQ(store.count("SELECT count(*) FROM notes"), 0);
    // No to the confirmation: nothing either.
    desk.find<QCheckBox>("ckbPViol")->setChecked(true);
    // This press only brings the code box back and raises no question; the next one submits.
    desk.click("btnDCsign"); // the code typed is still in the box
    alerts.answer(kIdNo);
    desk.click("btnDCsign");
    EXPECT_EQ(store.count("SELECT count(*) FROM notes"), 0);
    // Violated agreement: the reason is placed and the note created at once.
    alerts.answer(kIdYes);
    desk.click("btnDCsign");
    EXPECT_EQ(store.text("SELECT title_id FROM notes"), "3");
    // Joined without a separator, the stored lines give the whole reason text, except that filing
    // has reduced the two spaces before "He" to one.
    EXPECT_EQ(store.text("SELECT group_concat(text, '') FROM note_lines"),
              ViolatedAgreementReasonText().replace(QLatin1String(".  He"), ". He").toStdString());
    EXPECT_EQ(desk.dischargesFiled, 1);
    EXPECT_FALSE(desk.editor->isVisible());
    EXPECT_EQ(alerts.pending(), 0);
}

// The reason "other" has only an opening line of its own. The first confirmed submission places
// that line, refuses to file it alone and puts the focus in the text; the second files it with
// what the user added.
TEST(NoteEditor, OtherReasonWaitsForTheUsersText) {
    DemoSite site;
    SiteStore store(site);
    NoteDesk desk(site);
    AlertScript alerts;
    desk.click("btnDCstart");
    desk.find<QCheckBox>("ckbOther")->setChecked(true);
    desk.click("btnDCsign");
    desk.type("edtSigDC", "NOVAKSIGN1");
    alerts.answer(kIdYes).answer(kIdOk);
    desk.click("btnDCsign");
    EXPECT_EQ(Captions(alerts), (QStringList{"Confirm Discharge", "Discharge Reason Needed"}));
    EXPECT_EQ(store.count("SELECT count(*) FROM notes"), 0);
    EXPECT_EQ(desk.window.focusWidget(), desk.find<QTextEdit>("memDCnote"));
    // Typed without moving the cursor, so this also shows that it was left on the line after the
    // prepared text.
    QTest::keyClicks(desk.find<QTextEdit>("memDCnote"), "Transferred to hospice care.");
    alerts.answer(kIdYes);
    desk.click("btnDCsign");
    EXPECT_EQ(store.text("SELECT group_concat(text, '|') FROM (SELECT text FROM note_lines ORDER "
                         "BY seq)"),
              "Patient discharged from Anticoagulation Clinic for the following reason(s): "
              "|Transferred to hospice care.");
}

// An intake note looks for the patient's pending consults once it is signed. Patient 105 has two,
// so FinishNote hands over to the consult panel, and the main window is asked to close only when
// one of them has been completed.
TEST(NoteEditor, IntakeNoteResolvesPendingConsults) {
    DemoSite site;
    SiteStore store(site);
    NoteDesk desk(site);
    desk.subject.patientNumber = QStringLiteral("105");
    desk.inputs.newPatient = true;
    desk.click("btnIntakeNote");
    EXPECT_EQ(desk.window.focusWidget(), desk.find<QTextEdit>("memDCnote"))
        << "a new patient's note goes to the text";
    desk.type("edtSigDC", "NOVAKSIGN1");
    desk.click("btnDCsign");

    AlertScript alerts;
    alerts.answer(kIdYes).answer(kIdOk);
    // True tells the caller to wait: the note is signed, but the panel still needs the user.
    EXPECT_TRUE(desk.editor->FinishNote(QStringLiteral("1")));
    EXPECT_EQ(store.text("SELECT status FROM notes"), "signed");
    EXPECT_TRUE(desk.consults->isVisible());
    ASSERT_EQ(desk.consults->Consults().size(), 2);
    // Two consults and none highlighted: the panel waits for the choice.
    desk.click("btnConsult");
    EXPECT_EQ(Captions(alerts), (QStringList{"Pending Consult(s)", "Choose Consult"}));
    EXPECT_TRUE(desk.consults->isVisible());
    EXPECT_EQ(desk.mainWindowCloses, 0);

    auto* list = desk.find<LookupListBox>("lbxConsult");
    list->setCurrentRow(1);
    alerts.answer(kIdOk);
    desk.click("btnConsult");
    EXPECT_EQ(Captions(alerts).last(), "Consult Complete");
    EXPECT_EQ(alerts.shown().last().text, "Consult completed; alert sent.");
    EXPECT_EQ(desk.mainWindowCloses, 1);
    // section counts from 0, so field 1 is the second piece, which Piece would call 2. It holds
    // the consult's number, and the consult has to point to this note.
    const std::string consult = desk.consults->Consults().at(1).section(u'^', 1, 1).toStdString();
    EXPECT_EQ(store.text("SELECT status || ' ' || note_id FROM consults WHERE id = " + consult),
              "complete " + desk.editor->Note().number().toStdString());
}

// Answering No to the consult question leaves the list empty and the panel hidden, and false lets
// the caller end the program without waiting.
TEST(NoteEditor, DeclinedConsultsLetTheProgramEnd) {
    DemoSite site;
    NoteDesk desk(site);
    desk.subject.patientNumber = QStringLiteral("105");
    desk.submitIntakeNote("NOVAKSIGN1");
    AlertScript alerts;
    alerts.answer(kIdNo);
    EXPECT_FALSE(desk.editor->FinishNote(QStringLiteral("1")));
    EXPECT_FALSE(desk.consults->isVisible());
    EXPECT_TRUE(desk.consults->Consults().isEmpty());
}

// Closing with an unfiled note asks once: Yes signs it, No deletes it. Each answer gets a new
// desk, as a run holds at most one note, while the store collects the notes of both.
TEST(NoteEditor, CloseQuestionFilesOrDeletes) {
    DemoSite site;
    SiteStore store(site);
    for (const int answer : {kIdYes, kIdNo}) {
        NoteDesk desk(site);
        desk.submitInterimNote("NOVAKSIGN1");
        AlertScript alerts;
        alerts.answer(answer);
        desk.editor->CloseQuestion({});
        EXPECT_EQ(Captions(alerts), QStringList{"File Progress Note?"});
        EXPECT_EQ(alerts.shown().at(0).text, "You have a progress note, do you want to file it?");
        EXPECT_EQ(store.text("SELECT status FROM notes ORDER BY id DESC LIMIT 1"),
                  answer == kIdYes ? "signed" : "deleted");
        EXPECT_FALSE(desk.editor->Note().unfiled());
    }
    // A signed note cannot be deleted through the server.
    NoteDesk desk(site);
    const std::string signedNote = store.text("SELECT id FROM notes WHERE status = 'signed'");
    // Sent past the editor, to show that the server itself refuses. The reply starts with "1" and
    // the reason follows as piece 2.
    EXPECT_EQ(desk.calls->CallRemoteLine("DNX DELETE RECORD", {QString::fromStdString(signedNote)}),
              "1^The note is signed and can no longer be deleted.");
    EXPECT_EQ(store.text("SELECT status FROM notes WHERE id = " + signedNote), "signed");
}

// Each part has its own desk and note. The later two change the stored note behind the editor's
// back, so that the server refuses what the editor asks for.
TEST(NoteEditor, FilingProblemsAtFinishAndCloseAreShown) {
    DemoSite site;
    SiteStore store(site);
    {
        // A start note filed at close: the window is going, so no consult is offered.
        NoteDesk desk(site);
        desk.subject.patientNumber = QStringLiteral("105");
        desk.submitIntakeNote("NOVAKSIGN1");
        AlertScript alerts;
        // One answer only: the same patient's intake note brings the consult question in
        // FinishNote, and here the list of captions has to end after the first.
        alerts.answer(kIdYes);
        desk.editor->CloseQuestion({});
        EXPECT_EQ(Captions(alerts), QStringList{"File Progress Note?"});
        EXPECT_EQ(store.text("SELECT status FROM notes"), "signed");
    }
    {
        // Deleted meanwhile: the refusal of the deletion is shown.
        NoteDesk desk(site);
        desk.submitInterimNote("NOVAKSIGN1");
        const QString note = desk.editor->Note().number();
        server::Database db(site.store(), server::Database::Mode::OpenExisting);
        // The editor still holds the number, so it asks as usual and learns of the change only
        // from the server's reply.
        db.exec("UPDATE notes SET status = 'deleted' WHERE id = " + note.toStdString());
        AlertScript alerts;
        alerts.answer(kIdNo).answer(kIdOk);
        desk.editor->CloseQuestion({});
        EXPECT_EQ(Captions(alerts), (QStringList{"File Progress Note?", "Deletion not Permitted"}));
        EXPECT_EQ(alerts.shown().at(1).text,
                  "Unable to delete note: There is no note with the number " + note + ".");
    }
    // A cosigner lost before the signature: the refusal is shown, the note stays unsigned.
    NoteDesk desk(site);
    desk.settings.interimTitle = QStringLiteral("5");
    WhenPickerOpens([&](TfrmCosign& picker) {
        QTest::keyClick(picker.findChild<QLineEdit*>("edtCoSign"), Qt::Key_Return);
        QTest::keyClick(picker.findChild<QLineEdit*>("edtCoSign"), Qt::Key_Return);
    });
    desk.submitInterimNote("NOVAKSIGN1");
    const std::string note = desk.editor->Note().number().toStdString();
    EXPECT_EQ(store.text("SELECT cosigner_id FROM notes WHERE id = " + note), "3");
    server::Database db(site.store(), server::Database::Mode::OpenExisting);
    // Removed after submission, so that the refusal comes from the sign call and not from the
    // picker.
    db.exec("UPDATE notes SET cosigner_id = NULL WHERE id = " + note);
    AlertScript alerts;
    alerts.answer(kIdOk);
    // False as after a success: there is no consult to wait for. The note counts as finished
    // although the signature failed, unlike a refused creation, which can be submitted again.
    EXPECT_FALSE(desk.editor->FinishNote(QStringLiteral("1")));
    ASSERT_EQ(Captions(alerts), QStringList{"Filing Refused"});
    EXPECT_TRUE(alerts.shown().at(0).text.contains("needs a cosigner"));
    EXPECT_EQ(store.text("SELECT status FROM notes WHERE id = " + note), "unsigned");
    EXPECT_FALSE(desk.editor->Note().unfiled()) << "not offered again at close";
}

// When the Exit tab is shown again, a note is written anew from the current inputs as long as its
// text is still the generated one. One change by the user ends that. The further desks cover the
// notes that showing the tab starts or leaves alone.
TEST(NoteEditor, UntouchedNotesFollowTheOtherTabs) {
    DemoSite site;
    NoteDesk desk(site);
    auto* memo = desk.find<QTextEdit>("memDCnote");
    desk.click("btnInterimNote");
    desk.inputs.lastInr = QStringLiteral("3.4");
    desk.editor->ExitTabShown();
    EXPECT_TRUE(memo->toPlainText().contains("       Current INR: 3.4"));
    EXPECT_EQ(memo->toPlainText(), desk.editor->GeneratedText());
    // One character typed: the user's text stays.
    memo->moveCursor(QTextCursor::End);
    QTest::keyClicks(memo, "!");
    desk.inputs.lastInr = QStringLiteral("2.9");
    desk.editor->ExitTabShown();
    EXPECT_TRUE(memo->toPlainText().endsWith("Tab. Click on Tolvane.!"));
    // The older 3.4 and not the new 2.9: keeping the user's text means keeping its values too.
    EXPECT_TRUE(memo->toPlainText().contains("       Current INR: 3.4"));

    // A new patient always meets the intake note; without a visit type, the refusal instead.
    NoteDesk newPatient(site);
    newPatient.inputs.newPatient = true;
    newPatient.editor->ExitTabShown();
    EXPECT_EQ(newPatient.find<QLabel>("lblNBox")->text(), "Anticoagulation Start Note:");
    EXPECT_EQ(newPatient.editor->Note().title, "1");
    // Cancelled first, so that showing the tab tries to open the note anew and meets the missing
    // visit type.
    newPatient.click("btnDC");
    newPatient.visitType.clear();
    AlertScript alerts;
    alerts.answer(kIdOk);
    newPatient.editor->ExitTabShown();
    EXPECT_EQ(Captions(alerts), QStringList{"Incomplete Encounter Information"});
    EXPECT_FALSE(newPatient.editor->isVisible());

    // A discharge note being written stays as it is, even before any note was generated.
    NoteDesk discharge(site);
    discharge.click("btnDCstart");
    // Set only after the discharge note was begun; otherwise this flag would bring up the intake
    // note in its place, as above.
    discharge.inputs.newPatient = true;
    discharge.editor->ExitTabShown();
    EXPECT_EQ(discharge.editor->Note().title, "3");
    EXPECT_TRUE(discharge.find<QWidget>("pnlDCTop")->isVisible());
}

// Uses a refused and an accepted code, then searches the call log, the store and the server's log
// for them. The search of the files comes after the desk has closed.
TEST(NoteEditor, SignatureCodesAppearNowhere) {
    DemoSite site;
    {
        NoteDesk desk(site);
        AlertScript alerts;
        alerts.answer(kIdOk);
        desk.submitInterimNote("BRANDTSIGN1"); // refused: not Alice's
        desk.type("edtSigDC", "NOVAKSIGN1");
        desk.click("btnDCsign");
        desk.editor->FinishNote(QStringLiteral("1"));
        const QString log = desk.callLog();
        // Makes sure that the calls which carry a code were logged; an empty log would pass the
        // search below without proving anything.
        EXPECT_TRUE(log.contains("TOLV SIGCHECK") && log.contains("DNX SIGN RECORD"));
        for (const char* code : {"NOVAKSIGN1", "BRANDTSIGN1"}) {
            EXPECT_FALSE(log.contains(QLatin1String(code), Qt::CaseInsensitive)) << code;
        }
        // The code appears as eight stars although it has ten characters, so not even its length
        // is logged.
        EXPECT_TRUE(log.contains("DNX SIGN RECORD\n \n" + kParamsRule + "\nliteral\t" +
                                 desk.editor->Note().number() + "\nliteral\t********"));
    }
    EXPECT_EQ(SiteStore(site).text("SELECT status FROM notes"), "signed");
    const char* codes[] = {"NOVAKSIGN1", "BRANDTSIGN1", "OKAFORSIGN1",
                           "LINDQSIGN1", "PARKSIGN1",   "HOLTSIGN1"};
    // The store's write-ahead log is searched too, as it may hold pages not yet moved into the
    // store. It can be absent once the last connection has closed, hence the skip.
    for (const std::string& path : {site.store(), site.store() + "-wal", site.serverLog()}) {
        QFile file(QString::fromStdString(path));
        if (!file.open(QIODevice::ReadOnly)) {
            continue;
        }
        // Upper case on both sides, so a code stored in small letters would be found as well.
        const QByteArray bytes = file.readAll().toUpper();
        for (const char* code : codes) {
            EXPECT_FALSE(bytes.contains(code)) << code << " in " << path;
        }
    }
}

} // namespace
