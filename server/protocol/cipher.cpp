/*
 * Codes are translated between two rows of the shared table, and the two rows travel with the text
 * as its first and last byte, each offset by 32. encipherCode() maps from the first row to the
 * last; decipherCode() reads both bytes back and maps the other way.
 */
#include "protocol/cipher.h"

#include "broker/code_table.h"

namespace tolvane::server {

namespace {

using broker::kCodeTable;
using broker::kCodeTableRows;

std::string substitute(std::string_view text, int from, int to) {
    std::string out;
    out.reserve(text.size());
    const std::string_view source = kCodeTable[static_cast<std::size_t>(from)];
    const std::string_view target = kCodeTable[static_cast<std::size_t>(to)];
    for (const char c : text) {
        const std::size_t p = source.find(c);
        // A character missing from the source row passes through unchanged.
        out.push_back(p == std::string_view::npos ? c : target[p]);
    }
    return out;
}

} // namespace

std::optional<std::string> decipherCode(std::string_view text) {
    if (text.size() < 2) {
        return std::nullopt;
    }
    // Row 3 arrives as byte 35, so 35 - 32 gives 3.
    const int a = static_cast<unsigned char>(text.front()) - 32;
    const int b = static_cast<unsigned char>(text.back()) - 32;
    if (a < 0 || a >= kCodeTableRows || b < 0 || b >= kCodeTableRows || a == b) {
        return std::nullopt;
    }
    return substitute(text.substr(1, text.size() - 2), b, a);
}

std::string encipherCode(std::string_view text, int rowA, int rowB) {
    std::string out(1, static_cast<char>(rowA + 32));
    out += substitute(text, rowA, rowB);
    out.push_back(static_cast<char>(rowB + 32));
    return out;
}

} // namespace tolvane::server
