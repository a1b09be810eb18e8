#include "broker/wire_reply.h"

#include <algorithm>
#include <cstring>


#include "broker/wire_messages.h"

namespace tolvane::broker {

namespace {

size_t FindByte(const char* p, size_t n, char c) {
    const void* found = std::memchr(p, c, n);
    return found ? static_cast<size_t>(static_cast<const char*>(found) - p) : n;
}

// Offset of the first end byte or byte 0, n when there is neither. Two runs of memchr (the C
// library's fastest scan) over bytes still in the cache beat one pass that looks for both.
size_t FindEndOrNul(const char* p, size_t n) {
    const size_t end = FindByte(p, n, kEndByte);
    return FindByte(p, end, '\0');
}

} // namespace

size_t ReplyParser::feed(std::string_view bytes) {
    size_t pos = 0;
    while (pos < bytes.size() && m_state != State::done) {
        switch (m_state) {
        case State::securityCount:
        case State::errorCount:
            m_remaining = static_cast<unsigned char>(bytes[pos++]);
            m_state = (m_state == State::securityCount) ? State::security : State::error;
            break;
        case State::security:
        case State::error: {
            const size_t n = std::min(m_remaining, bytes.size() - pos);
            std::string& target = (m_state == State::security) ? m_reply.security : m_reply.error;
            target.append(bytes.substr(pos, n));
            pos += n;
            m_remaining -= n;
            break;
        }
        case State::data: {
            const char* begin = bytes.data() + pos;
            const size_t available = bytes.size() - pos;
            if (m_reply.data.empty() && m_sizeHint > 0) {
                m_reply.data.reserve(m_sizeHint);
            }
            // Either the end byte or a byte 0 stops the text; past a byte 0 only the end counts.
            size_t n =
                m_sawNul ? FindByte(begin, available, kEndByte) : FindEndOrNul(begin, available);
            if (!m_sawNul) {
                const size_t room = kMaxReplyBytes - m_reply.data.size();
                if (n > room) {
                    m_reply.tooLarge = true;
                }
                m_reply.data.append(begin, std::min(n, room));
                if (n < available && begin[n] == '\0') {
                    m_sawNul = true;
                    const size_t rest = n + 1;
                    n = rest + FindByte(begin + rest, available - rest, kEndByte);
                }
            }
            pos += n;
            if (n < available) {
                ++pos;
                m_state = State::done;
            }
            break;
        }
        case State::done:
            break;
        }
        // Segments complete as soon as their count is reached, even an empty one.
        if (m_state == State::security && m_remaining == 0) {
            m_state = State::errorCount;
        } else if (m_state == State::error && m_remaining == 0) {
            m_state = State::data;
        }
    }
    return pos;
}

Reply ReplyParser::take() {
    Reply out = std::move(m_reply);
    reset();
    return out;
}

void ReplyParser::reset() {
    m_state = State::securityCount;
    m_remaining = 0;
    m_sawNul = false;
    m_reply = Reply{};
}

std::optional<Reply> ParseReply(std::string_view bytes, size_t* consumed) {
    ReplyParser parser;
    const size_t used = parser.feed(bytes);
    if (consumed) {
        *consumed = used;
    }
    if (!parser.complete()) {
        return std::nullopt;
    }
    return parser.take();
}

} // namespace tolvane::broker
