#include "flowsheet/edit_menu.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace tolvane {

namespace {

// The line a control of the edit family types into: its own for an edit box, the inner one
// of an editable combo box or a spin box.
QLineEdit* lineOf(QWidget* target) {
    if (auto* line = qobject_cast<QLineEdit*>(target)) {
        return line;
    }
    if (auto* combo = qobject_cast<QComboBox*>(target)) {
        return combo->isEditable() ? combo->lineEdit() : nullptr;
    }
    if (qobject_cast<QAbstractSpinBox*>(target)) {
        return target->findChild<QLineEdit*>();
    }
    return nullptr;
}

// Runs the command on whichever kind of text control the target is.
template <typename Line, typename Memo> void onTarget(QWidget* target, Line line, Memo memo) {
    if (auto* plain = qobject_cast<QPlainTextEdit*>(target)) {
        memo(*plain);
    } else if (auto* rich = qobject_cast<QTextEdit*>(target)) {
        memo(*rich);
    } else if (QLineEdit* edit = lineOf(target)) {
        line(*edit);
    }
}

} // namespace

QWidget* EditTarget(QWidget* focused) {
    if (!focused) {
        return nullptr;
    }
    // The inner line of a combo box or spin box stands for its control.
    QWidget* parent = focused->parentWidget();
    if (qobject_cast<QLineEdit*>(focused) && parent &&
        (qobject_cast<QComboBox*>(parent) || qobject_cast<QAbstractSpinBox*>(parent))) {
        focused = parent;
    }
    if (qobject_cast<QPlainTextEdit*>(focused) || qobject_cast<QTextEdit*>(focused) ||
        lineOf(focused)) {
        return focused;
    }
    return nullptr;
}

EditMenuState EditStateOf(QWidget* target, bool clipboardHasText) {
    EditMenuState state;
    if (!target) {
        return state;
    }
    const bool ownReadOnlyState = qobject_cast<QLineEdit*>(target) ||
                                  qobject_cast<QPlainTextEdit*>(target) ||
                                  qobject_cast<QTextEdit*>(target);
    bool readOnly = !ownReadOnlyState;
    onTarget(
        target,
        [&](QLineEdit& line) {
            state.undo = line.isUndoAvailable();
            state.cut = line.hasSelectedText();
            if (ownReadOnlyState) {
                readOnly = line.isReadOnly();
            }
        },
        [&](auto& memo) {
            state.undo = memo.document()->isUndoAvailable();
            state.cut = memo.textCursor().hasSelection();
            readOnly = memo.isReadOnly();
        });
    state.copy = state.cut;
    state.paste = clipboardHasText && !readOnly;
    return state;
}

void EditUndo(QWidget* target) {
    onTarget(
        target, [](QLineEdit& line) { line.undo(); }, [](auto& memo) { memo.undo(); });
}

void EditCut(QWidget* target) {
    onTarget(
        target, [](QLineEdit& line) { line.cut(); }, [](auto& memo) { memo.cut(); });
}

void EditCopy(QWidget* target) {
    onTarget(
        target, [](QLineEdit& line) { line.copy(); }, [](auto& memo) { memo.copy(); });
}

void EditPaste(QWidget* target) {
    onTarget(
        target, [](QLineEdit& line) { line.paste(); }, [](auto& memo) { memo.paste(); });
}

} // namespace tolvane
