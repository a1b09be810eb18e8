#include "broker/wire_reply.h"

#include <algorithm>
#include <cstring>

#include "broker/wire_messages.h"

namespace tolvane::broker {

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
            const void* end = std::memchr(begin, kEndByte, available);
            const size_t n = end ? static_cast<size_t>(static_cast<const char*>(end) - begin)
                                 : available;
            if (!m_sawNul) {
                const void* nul = std::memchr(begin, '\0', n);
                const size_t keep =
                    nul ? static_cast<size_t>(static_cast<const char*>(nul) - begin) : n;
                m_sawNul = nul != nullptr;
                const size_t room = kMaxReplyBytes - m_reply.data.size();
                if (keep > room) {
                    m_reply.tooLarge = true;
                }
                m_reply.data.append(begin, std::min(keep, room));
            }
            pos += n;
            if (end) {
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
