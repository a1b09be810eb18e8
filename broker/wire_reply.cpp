#include "broker/wire_reply.h"

#include "broker/wire_messages.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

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

ByteRoom::~ByteRoom() {
    std::free(m_data);
}

ByteRoom::ByteRoom(ByteRoom&& other) noexcept
    : m_data(std::exchange(other.m_data, nullptr)), m_size(std::exchange(other.m_size, 0)) {}

ByteRoom& ByteRoom::operator=(ByteRoom&& other) noexcept {
    std::swap(m_data, other.m_data);
    std::swap(m_size, other.m_size);
    return *this;
}

void ByteRoom::resize(size_t n) {
    if (n == 0) {
        std::free(m_data);
        m_data = nullptr;
        m_size = 0;
        return;
    }
    void* grown = std::realloc(m_data, n);
    if (grown == nullptr) {
        throw std::bad_alloc();
    }
    m_data = static_cast<char*>(grown);
    m_size = n;
}

std::span<char> ReplyBuffer::room(size_t max) {
    if (m_bytes.size() - m_size < max) {
        // Doubled, so that a reply arriving in small reads is moved seldom; but never much past
        // what a reply at the limit needs (its segments, its data and a read), since the data
        // beyond the limit is not kept.
        const size_t enough = m_maxData + 2 * 256 + 2 * kReadRoom;
        const size_t wanted = std::max(m_bytes.size() * 2, kFirstRoom);
        m_bytes.resize(std::max(m_size + max, std::min(wanted, enough)));
    }
    return {m_bytes.data() + m_size, max};
}

void ReplyBuffer::received(size_t n) {
    m_size += std::min(n, m_bytes.size() - m_size);
}

void ReplyBuffer::append(std::string_view bytes) {
    const std::span<char> to = room(bytes.size());
    std::copy(bytes.begin(), bytes.end(), to.begin());
    received(bytes.size());
}

bool ReplyBuffer::complete() {
    if (m_end != kNone) {
        return true;
    }
    const char* const at = m_bytes.data();
    if (m_dataStart == kNone) {
        // Both counts are needed: the security segment's, then the error segment's behind it.
        if (m_size < 1) {
            return false;
        }
        const size_t errorCount = 1 + static_cast<unsigned char>(at[0]);
        if (m_size <= errorCount) {
            return false;
        }
        m_dataStart = errorCount + 1 + static_cast<unsigned char>(at[errorCount]);
        m_scanned = m_dataStart;
    }
    while (m_scanned < m_size) {
        const size_t n = m_size - m_scanned;
        if (m_dataEnd == kNone) {
            // The text is kept up to the end byte or a byte 0, whichever comes first.
            const size_t stop = m_scanned + FindEndOrNul(at + m_scanned, n);
            if (stop - m_dataStart > m_maxData) {
                m_tooLarge = true;
                m_dataEnd = m_dataStart + m_maxData;
            } else if (stop < m_size) {
                m_dataEnd = stop;
            }
            if (stop == m_size) {
                m_scanned = m_size;
            } else if (at[stop] == kEndByte) {
                m_end = stop;
                return true;
            } else {
                m_scanned = stop + 1;
            }
            continue;
        }
        // Past the kept text only the end byte counts.
        const size_t stop = m_scanned + FindByte(at + m_scanned, n, kEndByte);
        if (stop < m_size) {
            m_end = stop;
            return true;
        }
        m_scanned = m_size;
    }
    if (m_dataEnd != kNone) {
        m_size = m_scanned = m_dataEnd; // what was only looked through is not kept
    }
    return false;
}

ReplyView ReplyBuffer::front() const {
    const char* const at = m_bytes.data();
    const size_t security = static_cast<unsigned char>(at[0]);
    const size_t error = static_cast<unsigned char>(at[1 + security]);
    return {{at + 1, security},
            {at + 2 + security, error},
            {at + m_dataStart, m_dataEnd - m_dataStart},
            m_tooLarge};
}

void ReplyBuffer::pop() {
    consume(m_end + 1);
}

void ReplyBuffer::consume(size_t n) {
    n = std::min(n, m_size);
    if (n > 0) {
        std::memmove(m_bytes.data(), m_bytes.data() + n, m_size - n);
    }
    m_size -= n;
    if (m_bytes.size() > kKeptBytes) {
        m_bytes.resize(std::max(m_size, kFirstRoom)); // the room a huge reply needed goes back
    }
    restart();
}

void ReplyBuffer::clear() {
    consume(m_size);
}

void ReplyBuffer::restart() {
    m_dataStart = kNone;
    m_scanned = 0;
    m_dataEnd = kNone;
    m_end = kNone;
    m_tooLarge = false;
}

size_t ReplyParser::feed(std::string_view bytes) {
    if (m_complete) {
        return 0;
    }
    m_buffer.append(bytes);
    m_complete = m_buffer.complete();
    return m_complete ? bytes.size() - m_buffer.trailing() : bytes.size();
}

Reply ReplyParser::take() {
    const ReplyView view = m_buffer.front();
    Reply out{std::string(view.security), std::string(view.error), std::string(view.data),
              view.tooLarge};
    reset();
    return out;
}

void ReplyParser::reset() {
    m_buffer.clear();
    m_complete = false;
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
