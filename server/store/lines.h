#pragma once

#include <string>
#include <vector>

namespace tolvane::server {

// A stored text of several lines (line feeds between them) as its lines, and back.
std::vector<std::string> splitLines(const std::string& text);
std::string joinLines(const std::vector<std::string>& lines);

} // namespace tolvane::server
