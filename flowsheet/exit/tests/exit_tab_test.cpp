// The Exit tab alone: its controls as the clinician finds them, and the dialog area the note
// and letter groups open in.
#include "common/alert_box.h"
#include "flowsheet/exit/exit_tab.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace tolvane;

namespace {

template <typename T> T* child(const QWidget& parent, const char* name) {
    T* found = parent.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

TEST(ExitTabFrame, NoteAndLetterButtonsAreThereWithTheirCaptionsAndHints) {
    TExitTab tab;
    EXPECT_EQ(tab.objectName(), "tsExit");
    const struct {
        const char* name;
        const char* caption;
        const char* hint;
    } buttons[] = {
        {"btnIntakeNote", "Inta&ke Note", "Click to generate an Intake Note for the patient."},
        {"btnInterimNote", "Inte&rim Note", "Click to generate an Interim Note."},
        {"btnDCstart", "D&/C Note", "Click to create a Discharge Note."},
        {"btnMA", "Missed &Appointment ", "Click to generate a Missed Appointment Letter."},
        {"btnCV", "Completed &Visit", "Click to generate a Completed Visit Letter."},
    };
    for (const auto& b : buttons) {
        auto* button = child<QPushButton>(tab, b.name);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->text(), b.caption);
        EXPECT_EQ(button->toolTip(), b.hint);
        EXPECT_TRUE(button->isEnabled()) << b.name;
    }
    EXPECT_EQ(child<QLabel>(tab, "lblProgressNotes")->text(), "Progress Notes:");
    EXPECT_EQ(child<QLabel>(tab, "lblLetters")->text(), "Letters:");
    // The completion builds these two.
    EXPECT_FALSE(tab.tempSaveButton()->isEnabled());
    EXPECT_FALSE(tab.completeVisitButton()->isEnabled());
    EXPECT_EQ(tab.tempSaveButton()->text(), "&Temp Save");
    EXPECT_EQ(tab.completeVisitButton()->text(), "&Complete visit");
}

// What a note or letter does with the tab, as the three documents use it.
TEST(ExitTabFrame, DialogGroupsOpenOneAtATimeAndANoteCanTakeTheWholeTab) {
    TExitTab tab;
    tab.resize(900, 600);
    tab.show();
    auto* letter = new QGroupBox(QStringLiteral("Completed Visit Letter"));
    auto* note = new QGroupBox(QStringLiteral("Interim Progress Note"));
    tab.addDialogGroup(letter);
    tab.addDialogGroup(note);
    EXPECT_EQ(letter->parentWidget(), tab.dialogArea());
    EXPECT_FALSE(letter->isVisible());
    EXPECT_EQ(tab.shownDialogGroup(), nullptr);

    // A letter: the group below the visit groups, in place of the buttons.
    tab.showDialogGroup(letter);
    tab.setLettNoteShown(false);
    EXPECT_TRUE(letter->isVisible());
    EXPECT_EQ(tab.shownDialogGroup(), letter);
    EXPECT_FALSE(child<QWidget>(tab, "pnlLettNote")->isVisible());
    EXPECT_TRUE(child<QWidget>(tab, "gbxReturnForINR")->isVisible());
    tab.hideDialogGroup(letter);
    tab.setLettNoteShown(true);
    EXPECT_TRUE(tab.lettNoteShown());

    // An interim note: the group fills the tab and everything else steps aside.
    tab.showDialogGroupFullTab(note);
    tab.setLettNoteShown(false);
    tab.setVisitGroupsShown(false);
    EXPECT_TRUE(note->isVisible());
    EXPECT_EQ(tab.shownDialogGroup(), note);
    for (const char* name : {"gbxReturnForINR", "gbxLabs", "gbxHarlo", "btnTempSave", "btnComp",
                             "pnlLettNote"}) {
        EXPECT_FALSE(child<QWidget>(tab, name)->isVisible()) << name;
    }
    EXPECT_GT(note->height(), tab.height() / 2);
    // Another group shown meanwhile takes the note's place.
    tab.showDialogGroup(letter);
    EXPECT_FALSE(note->isVisible());
    EXPECT_EQ(note->parentWidget(), tab.dialogArea());
    tab.hideDialogGroup(letter);

    tab.showDialogGroupFullTab(note);
    tab.hideDialogGroup(note);
    tab.setLettNoteShown(true);
    tab.setVisitGroupsShown(true);
    EXPECT_EQ(note->parentWidget(), tab.dialogArea());
    for (const char* name : {"gbxReturnForINR", "gbxLabs", "gbxHarlo", "btnTempSave", "btnComp",
                             "pnlLettNote"}) {
        EXPECT_TRUE(child<QWidget>(tab, name)->isVisible()) << name;
    }
}

// The primary ICD-9 code travels inside the encounter's "|" value and the record's "^" line.
TEST(ExitTabFrame, PrimaryIcd9RefusesWhatWouldMoveTheFiledValues) {
    TExitTab tab;
    PatientRecord record;
    ExitChoices choices;
    tab.attach({nullptr, &record, &choices, {}, {}});
    auto* icd9 = child<QLineEdit>(tab, "edtICD9");
    for (const char* bad : {"427|31", "427^31"}) {
        icd9->setText(QString::fromLatin1(bad));
        AlertScript boxes;
        boxes.answer(kIdOk);
        tab.edtICD9Exit();
        ASSERT_EQ(boxes.shown().size(), 1) << bad;
        EXPECT_EQ(boxes.shown().at(0).caption, "Invalid Character");
        EXPECT_TRUE(boxes.shown().at(0).text.contains("Primary ICD-9")) << bad;
    }
    icd9->setText(QStringLiteral("V43.3"));
    AlertScript none;
    tab.edtICD9Exit();
    EXPECT_EQ(record.primaryIcd9, "V43.3");
}

} // namespace
