#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tolvane::server {

// What a procedure answers: one value, or a list of lines (each sent with a line break).
struct Answer {
    std::vector<std::string> lines;
    bool single = false;

    static Answer value(std::string text) { return Answer{{std::move(text)}, true}; }
    static Answer list(std::vector<std::string> lines) { return Answer{std::move(lines), false}; }
};

// The data part of a reply: a single value as it is, a list with CR LF after every line.
std::string answerData(const Answer& answer);

// Security segment, error segment (each at most 255 bytes), data, end byte 4. Bytes 0 and 4
// cannot travel inside the data, so they are replaced by blanks.
std::string frameReply(std::string_view security, std::string_view error, std::string_view data);

// A failure on the server: byte 24 and the text as data.
std::string frameServerError(std::string_view text);

} // namespace tolvane::server
