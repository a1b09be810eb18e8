#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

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

// A reply read in place: views into the ReplyBuffer that holds it.
struct ReplyView {
    std::string_view security;
    std::string_view error;
    std::string_view data; // as in Reply
    bool tooLarge = false;
};

// Room for bytes to be received into, grown with realloc: never zero-filled, so that room not
// yet written takes no memory, and a large block is moved by remapping its pages rather than
// copied (where the system allows), so that old and new are not held at once.
class ByteRoom {
public:
    ByteRoom() = default;
    ~ByteRoom();
    ByteRoom(const ByteRoom&) = delete;
    ByteRoom& operator=(const ByteRoom&) = delete;
    ByteRoom(ByteRoom&& other) noexcept;
    ByteRoom& operator=(ByteRoom&& other) noexcept;

    char* data() { return m_data; }
    const char* data() const { return m_data; }
    size_t size() const { return m_size; }
    // Keeps the first min(size, n) bytes; throws std::bad_alloc when there is no memory.
    void resize(size_t n);

private:
    char* m_data = nullptr;
    size_t m_size = 0;
};

// The bytes of one link as they arrive, received straight into one buffer, and the replies in
// them. A megabyte reply is neither copied nor reallocated on its way in: the buffer keeps its
// size for the replies that follow (up to kKeptBytes), and the reply at the front is read where
// it lies. Bytes past a byte 0 or past the limit of the data are not kept, only looked through
// for the end byte.
class ReplyBuffer {
public:
    // Tests give a smaller limit than the link's.
    explicit ReplyBuffer(size_t maxData = kMaxReplyBytes) : m_maxData(maxData) {}

    // Where up to max more bytes can be received; received(n) then takes the n written there.
    std::span<char> room(size_t max);
    void received(size_t n);
    // Bytes that came some other way, taken as received.
    void append(std::string_view bytes);

    // Whether the reply at the front has arrived whole; each call looks only at bytes it has
    // not seen before.
    bool complete();
    // Whether any byte of the front reply has arrived.
    bool started() const { return m_size > 0; }
    // The front reply; only when complete, and valid until the buffer next changes.
    ReplyView front() const;
    // Bytes held behind the complete front reply: the start of whatever follows it.
    size_t trailing() const { return m_size - m_end - 1; }
    // Drops the front reply; the bytes behind it become the start of the next.
    void pop();

    // Every byte held, unread as a reply (for reading a segment between replies).
    std::string_view bytes() const { return {m_bytes.data(), m_size}; }
    // Drops the first n bytes held and starts reading replies afresh behind them.
    void consume(size_t n);
    void clear();

private:
    // Room kept for the next reply after a larger one has gone; more is given back.
    static constexpr size_t kKeptBytes = size_t{16} * 1024 * 1024;
    static constexpr size_t kFirstRoom = size_t{64} * 1024;
    // The most a single read asks room for (the link reads 32,767 bytes at a time).
    static constexpr size_t kReadRoom = size_t{64} * 1024;
    static constexpr size_t kNone = static_cast<size_t>(-1);

    void restart();

    size_t m_maxData;
    ByteRoom m_bytes; // its size is the room; the bytes held are the first m_size
    size_t m_size = 0;
    // How far the front reply has been read.
    size_t m_dataStart = kNone; // known once both segment counts are in
    size_t m_scanned = 0;       // bytes before this have been looked at
    size_t m_dataEnd = kNone;   // the kept data ends here (a byte 0, the size limit or the end)
    size_t m_end = kNone;       // the end byte
    bool m_tooLarge = false;
};

// The same reading for bytes fed in pieces, each reply taken out as strings of its own.
class ReplyParser {
public:
    // Consumes bytes up to the end of one reply and returns how many it used; the rest belongs
    // to whatever follows. Feeding a complete parser consumes nothing.
    size_t feed(std::string_view bytes);
    bool complete() const { return m_complete; }
    // Whether any byte of the current reply has arrived.
    bool started() const { return m_buffer.started(); }
    // The finished reply; the parser starts over for the next one.
    Reply take();
    void reset();

private:
    ReplyBuffer m_buffer;
    bool m_complete = false;
};

// Parses one whole reply from bytes; nullopt when they end before its end byte.
std::optional<Reply> ParseReply(std::string_view bytes, size_t* consumed = nullptr);

} // namespace tolvane::broker
