/*
 * Converts between one text and its lines, with a line feed as separator between lines.
 */
#include "store/lines.h"

namespace tolvane::server {

// "a\n\nb" gives "a", "" and "b", but "a\n" gives just "a": a final line feed adds no empty line.
// An empty text gives no lines.
std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        out.push_back(text.substr(start, end == std::string::npos ? end : end - start));
        start = end == std::string::npos ? text.size() : end + 1;
    }
    return out;
}

std::string joinLines(const std::vector<std::string>& lines) {
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        out += (i ? "\n" : "") + lines[i];
    }
    return out;
}

} // namespace tolvane::server
