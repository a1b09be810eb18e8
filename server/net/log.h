#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tolvane::server {

// Who a log line is about: a connection's number (0 for the server itself) and the user
// signed on there, if any.
struct LogSource {
    std::uint64_t connection = 0;
    std::optional<std::int64_t> user;
};

// Every log line has one format, so a site can read the log with a script:
//   TIME conn=N user=N proc="NAME" outcome=WORD ms=N.N     (a remote procedure call)
//   TIME conn=N user=N event="TEXT"                         (anything else)
// TIME is ISO 8601 local time with milliseconds and offset; "-" stands for no connection or
// no user. Quoted values escape quotes, backslashes and control characters, so no text a
// client sends can start a line of its own. Parameter values are never logged: they may hold
// sign-on or signature codes.
void logCall(const LogSource& source, std::string_view procedure, std::string_view outcome,
             std::chrono::steady_clock::duration duration);
void logEvent(const LogSource& source, std::string_view text);
// An event of the server itself.
void logLine(std::string_view text);

// Sends the log to the end of the file instead of standard error; throws std::runtime_error
// with the reason when the file cannot be opened.
void setLogFile(const std::string& path);

// A value as it appears quoted in a log line (without the quotes).
std::string logQuoted(std::string_view text);

} // namespace tolvane::server
