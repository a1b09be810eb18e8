/*
 * Shared parts of the sign-on dialogs: a constructor calls the set-up first, then nests the
 * returned row in its own layout, which takes ownership of it.
 */
#include "broker/signon/dialog_frame.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>

namespace tolvane::broker {

void SetUpSignonDialog(QDialog& dialog, const char* name, const QString& caption) {
    dialog.setObjectName(name);
    dialog.setWindowTitle(caption);
    dialog.setWindowFlag(Qt::WindowStaysOnTopHint);
    dialog.setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    dialog.setModal(true);
}

QHBoxLayout* ButtonRow(std::initializer_list<QPushButton*> buttons, RowAlignment alignment) {
    auto* row = new QHBoxLayout;
    row->addStretch();
    for (QPushButton* button : buttons) {
        row->addWidget(button);
    }
    // The leading stretch alone pushes the buttons right; a second one splits the spare width and
    // centres them.
    if (alignment == RowAlignment::centre) {
        row->addStretch();
    }
    return row;
}

} // namespace tolvane::broker
