/*
 * Writes the server's log, one line per call or event, to standard error or to a file chosen at
 * run time. logCall() and logEvent() build the whole line first, with names and texts passed
 * through logQuoted(), and writeLine() then puts it out in one step. The current file is shared by
 * all threads and is read or replaced only under logMutex().
 */
#include "net/log.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <mutex>
#include <stdexcept>
#include <unistd.h>

namespace tolvane::server {

namespace {

// A client's procedure name is cut here: the name alone is enough to find it.
constexpr std::size_t kMaxLoggedText = 200;

std::mutex& logMutex() {
    static std::mutex mutex;
    return mutex;
}

// Returns a reference, so that setLogFile() can replace the pointer itself; hold logMutex() for as
// long as the result is in use.
std::FILE*& logFile() {
    static std::FILE* file = stderr;
    return file;
}

std::string timeStamp() {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    std::tm local{};
    localtime_r(&now.tv_sec, &local);
    char date[32];
    std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &local);
    char zone[8];
    std::strftime(zone, sizeof zone, "%z", &local);
    char out[64];
    std::snprintf(out, sizeof out, "%s.%03ld%s", date, now.tv_nsec / 1000000L, zone);
    return out;
}

std::string sourceFields(const LogSource& source) {
    std::string text = "conn=";
    text += source.connection == 0 ? "-" : std::to_string(source.connection);
    text += " user=";
    // A user numbered 0 is printed as 0, unlike connection 0: only an empty optional gives "-".
    text += source.user ? std::to_string(*source.user) : "-";
    return text;
}

void writeLine(const std::string& line) {
    const std::lock_guard lock(logMutex());
    std::FILE* file = logFile();
    std::fwrite(line.data(), 1, line.size(), file);
    std::fflush(file);
}

} // namespace

std::string logQuoted(std::string_view text) {
    std::string out;
    // The cut counts bytes before escaping, so the result can be longer: 200 newlines become 800
    // characters, as each turns into "\x0A".
    const bool cut = text.size() > kMaxLoggedText;
    if (cut) {
        text = text.substr(0, kMaxLoggedText);
    }
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20 || byte == 0x7f) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", byte);
            out += hex;
        } else {
            out += c;
        }
    }
    if (cut) {
        out += "...";
    }
    return out;
}

void logCall(const LogSource& source, std::string_view procedure, std::string_view outcome,
             std::chrono::steady_clock::duration duration) {
    const double ms = std::chrono::duration<double, std::milli>(duration).count();
    char took[32];
    std::snprintf(took, sizeof took, "%.1f", ms);
    writeLine(timeStamp() + " " + sourceFields(source) + " proc=\"" + logQuoted(procedure) +
              "\" outcome=" + std::string(outcome) + " ms=" + took + "\n");
}

void logEvent(const LogSource& source, std::string_view text) {
    // Events are the server's own texts and may be long (a refusal names its limits).
    std::string quoted;
    // Pieces of at most 200 bytes are not cut by logQuoted(), so a text of 450 bytes goes through
    // whole as 200, 200 and 50.
    for (std::size_t at = 0; at < text.size(); at += kMaxLoggedText) {
        quoted += logQuoted(text.substr(at, kMaxLoggedText));
    }
    writeLine(timeStamp() + " " + sourceFields(source) + " event=\"" + quoted + "\"\n");
}

void logLine(std::string_view text) {
    logEvent({}, text);
}

void setLogFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0640);
    if (fd < 0) {
        throw std::runtime_error("cannot open the log file " + path + ": " + std::strerror(errno));
    }
    std::FILE* file = ::fdopen(fd, "a");
    if (file == nullptr) {
        ::close(fd);
        throw std::runtime_error("cannot open the log file " + path + ": " + std::strerror(errno));
    }
    const std::lock_guard lock(logMutex());
    // The file opened before is closed under the lock, so no thread can still be writing to it;
    // standard error is left open.
    if (logFile() != stderr) {
        std::fclose(logFile());
    }
    logFile() = file;
}

} // namespace tolvane::server
