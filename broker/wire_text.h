#pragma once

#include <QString>

#include <string>
#include <string_view>

// The one place where the broker's texts become wire bytes (Windows-1252) and back.
namespace tolvane::broker {

std::string ToWire(const QString& text);
QString FromWire(std::string_view bytes);
// For error texts, which the wire part keeps in UTF-8.
std::string WireToUtf8(std::string_view bytes);

} // namespace tolvane::broker
