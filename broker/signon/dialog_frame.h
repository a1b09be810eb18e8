#pragma once

#include <QString>
#include <initializer_list>

class QDialog;
class QHBoxLayout;
class QPushButton;

namespace tolvane::broker {

// What every sign-on dialog shares: its name for tests and tools, its caption, modal, above the
// always-on-top sign-on window, and no context help button.
void SetUpSignonDialog(QDialog& dialog, const char* name, const QString& caption);

// The dialog's buttons in one row, pushed to the right or centred.
enum class RowAlignment { right, centre };
QHBoxLayout* ButtonRow(std::initializer_list<QPushButton*> buttons,
                       RowAlignment alignment = RowAlignment::right);

} // namespace tolvane::broker
