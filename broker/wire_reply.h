#pragma once

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// Reading the server's replies: a counted security segment, a counted error segment, then the
// data up to the end byte 4. Fed bytes as they arrive; no I/O.
namespace tolvane::broker {

// Data beyond this is read to its end and thrown away, so the link stays in step.
inline constexpr size_t kMaxReplyBytes = size_t{256} * 1024 * 1024;
// Data beginning with this byte is the text of an error on the server.
inline constexpr char kServerErrorByte = '\x18';

struct Reply {
    std::string security;
    std::string error;
    // Up to (not including) the end byte, and cut at a byte 0 since the data is taken as text.
    std::string data;
    // The data was longer than kMaxReplyBytes; data holds only its start.
    bool tooLarge = false;
};

class ReplyParser {
public:
    // Consumes bytes up to the end of one reply and returns how many it used; the rest belongs
    // to whatever follows. Feeding a complete parser consumes nothing.
    size_t feed(std::string_view bytes);
    bool complete() const { return m_state == State::done; }
    // Whether any byte of the current reply has arrived.
    bool started() const { return m_state != State::securityCount; }
    // The finished reply; the parser starts over for the next one.
    Reply take();
    void reset();
    // Room for this many data bytes is made when the data begins (replies of one link tend to
    // be alike, and regrowing a megabyte on every call costs more than reading it).
    void setSizeHint(size_t bytes) { m_sizeHint = std::min(bytes, kMaxSizeHint); }

private:
    enum class State { securityCount, security, errorCount, error, data, done };

    static constexpr size_t kMaxSizeHint = size_t{16} * 1024 * 1024;

    State m_state = State::securityCount;
    size_t m_sizeHint = 0;
    size_t m_remaining = 0;
    bool m_sawNul = false;
    Reply m_reply;
};

// Parses one whole reply from bytes; nullopt when they end before its end byte.
std::optional<Reply> ParseReply(std::string_view bytes, size_t* consumed = nullptr);

} // namespace tolvane::broker
