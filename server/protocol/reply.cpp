/*
 * Answers become wire bytes in two steps: answerData() flattens an Answer into one text, and
 * frameReply() wraps that text with two counted segments and an end byte.
 */
#include "protocol/reply.h"

#include <algorithm>

namespace tolvane::server {

namespace {

constexpr std::size_t kMaxSegment = 255;

void appendSegment(std::string& out, std::string_view text) {
    // The count is a single byte, so a 300-byte text is cut to 255 to keep count and content in
    // agreement.
    text = text.substr(0, std::min(text.size(), kMaxSegment));
    out.push_back(static_cast<char>(text.size()));
    out.append(text);
}

} // namespace

std::string answerData(const Answer& answer) {
    if (answer.single) {
        return answer.lines.empty() ? std::string() : answer.lines.front();
    }
    std::size_t size = 0;
    for (const std::string& line : answer.lines) {
        size += line.size() + 2;
    }
    std::string out;
    out.reserve(size);
    for (const std::string& line : answer.lines) {
        out += line;
        out += "\r\n";
    }
    return out;
}

std::string frameReply(std::string_view security, std::string_view error, std::string_view data) {
    std::string out;
    // The extra 3 are two count bytes and the end byte.
    out.reserve(data.size() + security.size() + error.size() + 3);
    appendSegment(out, security);
    appendSegment(out, error);
    const std::size_t dataStart = out.size();
    out.append(data);
    // A 0 or an end byte inside the data would end the reply early.
    std::replace_if(
        out.begin() + std::ptrdiff_t(dataStart), out.end(),
        [](char c) { return c == '\0' || c == '\x04'; }, ' ');
    out.push_back('\x04');
    return out;
}

std::string frameServerError(std::string_view text) {
    // Both segments are empty, so the text "x" goes out as bytes 0, 0, 24, 'x', 4.
    return frameReply({}, {}, std::string(1, '\x18') + std::string(text));
}

} // namespace tolvane::server
