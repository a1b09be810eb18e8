#pragma once

#include <QMessageBox>
#include <QString>

// The message boxes of the sign-on and server list windows.
namespace tolvane::broker {

// A modal message box above the (always on top) sign-on windows, captioned with the
// application's name. Line breaks may be CR, LF or CR LF; a break at the end is dropped.
// Returns the button that closed it.
QMessageBox::StandardButton
SignonMessage(QWidget* parent, QMessageBox::Icon icon, const QString& text,
              QMessageBox::StandardButtons buttons = QMessageBox::Ok,
              QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);

// text with CR LF and CR turned into LF, without trailing breaks.
QString DisplayLines(const QString& text);

} // namespace tolvane::broker
