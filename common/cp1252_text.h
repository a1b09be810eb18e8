#pragma once

#include <QByteArray>
#include <QString>

// Windows-1252 for Qt texts: the one conversion at the edge of the call layer.
namespace tolvane {

// Characters 1252 cannot hold become "?".
QByteArray ToCp1252(const QString& text);
// Every byte is kept; the five undefined ones become the control character of that number.
QString FromCp1252(const QByteArray& bytes);

} // namespace tolvane
