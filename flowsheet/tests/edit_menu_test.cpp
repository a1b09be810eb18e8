// The Edit menu's target and the state of its commands, for each kind of control.
#include "flowsheet/edit_menu.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>
#include <gtest/gtest.h>

using namespace tolvane;

namespace {

// Checks the functions behind the Edit menu directly, without a menu. EditTarget() finds the
// control the commands apply to, EditStateOf() derives their enabled states from that control and
// a clipboard flag, and the command functions change the control and the application's clipboard.
// selectAll() returns a changed copy of the cursor: Qt's text boxes hand out their cursor by
// value, so a selection takes effect only once it is passed to setTextCursor().
QTextCursor selectAll(QTextCursor cursor) {
    cursor.select(QTextCursor::Document);
    return cursor;
}

} // namespace

TEST(EditMenu, CommandsFollowTheTargetAndTheClipboard) {
    // Owns the controls created below, which are deleted with it.
    QWidget window;
    auto* typed = new QLineEdit(&window);
    typed->setText("abc");
    typed->setText("abcd"); // undo is available after a change the user could undo
    // setText() clears the undo history of a line edit, so it is this insert that makes undo
    // available.
    typed->insert("e");
    auto* selected = new QLineEdit("2.5", &window);
    selected->selectAll();
    auto* readOnlyMemo = new QPlainTextEdit("Falls", &window);
    readOnlyMemo->setReadOnly(true);
    readOnlyMemo->setTextCursor(selectAll(readOnlyMemo->textCursor()));
    auto* rich = new QTextEdit(&window);
    auto* combo = new QComboBox(&window);
    combo->setEditable(true);
    combo->setEditText("2.0-3.0");
    combo->lineEdit()->selectAll();
    auto* date = new QDateEdit(&window);
    auto* button = new QPushButton("OK", &window);

    using S = EditMenuState;
    const struct {
        const char* what;
        QWidget* target;
        // Passed in as a flag, so the table needs nothing on the real clipboard.
        bool clipboard;
        // The first flag is set only for the box typed into, the middle two follow the selection
        // even in a read-only control, and the last needs both a filled clipboard and a control
        // that counts as writable.
        S state;
    } cases[] = {
        {"typed into, nothing selected", typed, true, {true, false, false, true}},
        {"a selection", selected, true, {false, true, true, true}},
        {"an empty clipboard", selected, false, {false, true, true, false}},
        {"a read-only memo with a selection", readOnlyMemo, true, {false, true, true, false}},
        {"an empty rich-edit box", rich, true, {false, false, false, true}},
        // Other controls of the edit family count as read-only.
        {"an editable combo box with a selection", combo, true, {false, true, true, false}},
        {"a date box", date, true, {false, false, false, false}},
        {"no target", nullptr, true, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EditStateOf(c.target, c.clipboard), c.state) << c.what;
    }

    EXPECT_EQ(EditTarget(button), nullptr);
    EXPECT_EQ(EditTarget(nullptr), nullptr);
    EXPECT_EQ(EditTarget(readOnlyMemo), readOnlyMemo);
    // The focus of an editable combo box lies in its inner line edit; it has to resolve to the
    // combo, or the combo would be treated as a plain writable box.
    EXPECT_EQ(EditTarget(combo->lineEdit()), combo);
    EXPECT_EQ(EditTarget(combo), combo);
}

TEST(EditMenu, CommandsActOnTheTarget) {
    QLineEdit box;
    box.setText("warfarin 5 mg");
    // Eight characters from 0 are exactly "warfarin", so the cut leaves the space in front of "5
    // mg".
    box.setSelection(0, 8);
    EditCut(&box);
    EXPECT_EQ(box.text(), " 5 mg");
    EXPECT_EQ(QApplication::clipboard()->text(), "warfarin");
    // The cut left the cursor at the front; moved to the end, the paste lands after "mg".
    box.setCursorPosition(box.text().size());
    EditPaste(&box);
    EXPECT_EQ(box.text(), " 5 mgwarfarin");
    // Takes back only the paste; the earlier cut stays in effect.
    EditUndo(&box);
    EXPECT_EQ(box.text(), " 5 mg");

    QPlainTextEdit memo("Comments");
    memo.setTextCursor(selectAll(memo.textCursor()));
    // Emptied so that the text found afterwards can only come from this copy.
    QApplication::clipboard()->clear();
    EditCopy(&memo);
    EXPECT_EQ(QApplication::clipboard()->text(), "Comments");
    EXPECT_EQ(memo.toPlainText(), "Comments");
}
