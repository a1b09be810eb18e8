#pragma once

class QWidget;

// The Edit menu's target and its commands: the text control that had the focus when the menu
// opened, which of Undo, Cut, Copy and Paste apply to it, and the commands themselves.
namespace tolvane {

// The focused control when it is a text control (an edit box, a memo, a rich-edit box, or
// another control one types into: an editable combo box, a date or number box); otherwise
// nothing.
QWidget* EditTarget(QWidget* focused);

struct EditMenuState {
    bool undo = false;
    bool cut = false;
    bool copy = false;
    bool paste = false;
    bool operator==(const EditMenuState&) const = default;
};

// With no target everything is off. Undo follows the control's own undo; Cut and Copy a
// selection of at least one character; Paste text on the clipboard and a control that is not
// read-only. Only edit boxes, memos and rich-edit boxes say whether they are read-only; the
// other text controls count as read-only.
EditMenuState EditStateOf(QWidget* target, bool clipboardHasText);

void EditUndo(QWidget* target);
void EditCut(QWidget* target);
void EditCopy(QWidget* target);
void EditPaste(QWidget* target);

} // namespace tolvane
