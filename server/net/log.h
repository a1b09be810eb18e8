#pragma once

#include <string_view>

namespace tolvane::server {

// One line on standard error with a time stamp. Never given codes or other secrets.
void logLine(std::string_view text);

} // namespace tolvane::server
