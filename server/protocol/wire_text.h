#pragma once

#include <string>
#include <string_view>

namespace tolvane::server {

// The one place where wire text (Windows-1252) and stored text (UTF-8) meet.
std::string fromWire(std::string_view bytes);
std::string toWire(std::string_view utf8);

} // namespace tolvane::server
