#pragma once

#include <QString>
#include <QStringList>
#include <string>
#include <string_view>

// The one place where the broker's texts become wire bytes (Windows-1252) and back.
namespace tolvane::broker {

std::string ToWire(const QString& text);
QString FromWire(std::string_view bytes);
// For error texts, which the wire part keeps in UTF-8.
std::string WireToUtf8(std::string_view bytes);

// Reply bytes as lines: split at CR LF, CR or LF (a break at the very end adds no empty line),
// each line converted once.
QStringList LinesFromWire(std::string_view bytes);
// The same split on a text.
QStringList SplitReplyLines(const QString& text);

} // namespace tolvane::broker
