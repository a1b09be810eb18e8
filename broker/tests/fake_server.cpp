/*
 * Plays the server side of the broker protocol over real loopback sockets, so that client code can
 * be tested against scripted replies. An acceptor thread gives each connection its own session
 * thread, which runs the script on a FakeConnection. The connection gathers received bytes in a
 * buffer, and the decoder at the top decides whether they hold a whole message, need more or are
 * malformed. Decoded messages are recorded in the server under a mutex, where the test thread can
 * fetch copies. ServeCalls and ServeCallbackCalls build the usual scripts, the second one dialling
 * back to the client for its calls.
 */
#include "fake_server.h"

#include <arpa/inet.h>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tolvane::broker::testing {

namespace {

// Results of MessageLength that are not lengths. Zero is free for this use because a whole message
// has at least its five-character marker.
constexpr size_t kNeedMore = 0;
constexpr size_t kBad = std::string::npos;

// A cursor over bytes that may stop anywhere. When a step answers false, bad tells malformed input
// from input that is merely short. A failed step may leave pos partly advanced, so a reader is not
// resumed after a failure; decoding starts again from the first byte with a new one.
struct Reader {
    std::string_view in;
    size_t pos = 0;
    bool incomplete = false;
    bool bad = false;

    bool need(size_t n) {
        if (pos + n > in.size()) {
            incomplete = true;
            return false;
        }
        return true;
    }
    // Reads a fixed-width decimal number; pos moves only when the whole field is valid. With width
    // 3, "012" gives 12.
    bool digits(size_t width, size_t& value) {
        if (!need(width)) {
            return false;
        }
        value = 0;
        for (size_t i = 0; i < width; ++i) {
            const char c = in[pos + i];
            if (c < '0' || c > '9') {
                bad = true;
                return false;
            }
            value = value * 10 + static_cast<size_t>(c - '0');
        }
        pos += width;
        return true;
    }
    // Reads a decimal length and then that many characters: with width 3, "003abc" gives "abc" and
    // moves pos by 6. A length of zero is valid and gives an empty string.
    bool counted(size_t width, std::string& out) {
        size_t n = 0;
        if (!digits(width, n) || !need(n)) {
            return false;
        }
        out.assign(in.substr(pos, n));
        pos += n;
        return true;
    }
    bool shortText(std::string& out) {
        if (!need(1)) {
            return false;
        }
        // The length is one raw byte. Without the unsigned cast, a length above 127 could turn
        // negative where char is signed and become a huge size.
        const size_t n = static_cast<unsigned char>(in[pos]);
        if (!need(1 + n)) {
            return false;
        }
        out.assign(in.substr(pos + 1, n));
        pos += 1 + n;
        return true;
    }
    bool peek(char& c) {
        if (!need(1)) {
            return false;
        }
        c = in[pos];
        return true;
    }
    bool expect(char want) {
        char c = 0;
        if (!peek(c)) {
            return false;
        }
        if (c != want) {
            bad = true;
            return false;
        }
        ++pos;
        return true;
    }
};

// Decodes a message that has no total length up front, so its end is found only by walking the
// fields up to the closing \x04. Each parameter is a kind character, its content and an 'f'.
bool ReadSingle(Reader& r, Message& m) {
    std::string header;
    if (!r.need(10)) {
        return false;
    }
    header.assign(r.in.substr(5, 5));
    r.pos = 10;
    if (header == "11302") {
        if (!r.shortText(m.rpcVersion) || !r.shortText(m.name)) {
            return false;
        }
    } else if (header == "10304") {
        m.command = true;
        if (!r.shortText(m.name)) {
            return false;
        }
        char c = 0;
        if (!r.peek(c)) {
            return false;
        }
        // A command may end straight after its name, without the '5' that opens a parameter
        // section.
        if (c == '\x04') {
            ++r.pos;
            return true;
        }
    } else {
        r.bad = true;
        return false;
    }
    if (!r.expect('5')) {
        return false;
    }
    for (;;) {
        char kind = 0;
        if (!r.peek(kind)) {
            return false;
        }
        ++r.pos;
        if (kind == '\x04') {
            return true;
        }
        WireParam p;
        switch (kind) {
        case '0':
        case '1':
        case '5':
            p.type = kind == '0'   ? WireParamType::literal
                     : kind == '1' ? WireParamType::reference
                                   : WireParamType::stream;
            // For example "0003abcf" is kind '0', length 003, the text abc and the closing 'f'.
            if (!r.counted(3, p.value) || !r.expect('f')) {
                return false;
            }
            break;
        case '2':
        case '3': {
            p.type = kind == '2' ? WireParamType::list : WireParamType::global;
            // Entries are pairs of counted subscript and value, with 't' between entries and 'f'
            // after the last: "2001a002xyt001b001zf" holds a=xy and b=z.
            for (bool first = true;; first = false) {
                std::string sub, value;
                if (!r.counted(3, sub)) {
                    return false;
                }
                char c = 0;
                if (!r.peek(c)) {
                    return false;
                }
                // "000f" is a list without entries. An entry whose subscript is empty cannot be
                // mistaken for it, because a digit of the value's length would follow instead of
                // the 'f'.
                if (first && sub.empty() && c == 'f') {
                    ++r.pos;
                    break;
                }
                if (!r.counted(3, value)) {
                    return false;
                }
                p.mult.emplace_back(sub, value);
                if (!r.peek(c)) {
                    return false;
                }
                ++r.pos;
                if (c == 'f') {
                    break;
                }
                if (c != 't') {
                    r.bad = true;
                    return false;
                }
            }
            break;
        }
        case '4':
            p.type = WireParamType::empty;
            if (!r.expect('f')) {
                return false;
            }
            // If the \x04 has not arrived yet, an empty parameter is added and the next peek fails
            // for lack of input. That does no harm, as the message is thrown away and decoded
            // again once more bytes are there.
            if (m.params.empty() && r.pos < r.in.size() && r.in[r.pos] == '\x04') {
                ++r.pos; // "4f" alone stands for no parameters
                return true;
            }
            break;
        default:
            r.bad = true;
            return false;
        }
        m.params.push_back(std::move(p));
    }
}

// Decodes the callback form, in which lengths are counted in five digits. It yields a command, a
// connect request or a call, depending on the character after the header and on how the body
// starts.
bool ReadCallback(Reader& r, Message& m) {
    m.callback = true;
    size_t header = 0;
    r.pos = 5;
    if (!r.digits(5, header)) {
        return false;
    }
    char c = 0;
    if (!r.peek(c)) {
        return false;
    }
    if (c != '|') {
        std::string inner;
        if (!r.counted(5, inner)) {
            return false;
        }
        m.command = true;
        // Drops the first five characters of the inner text. The min keeps substr from throwing
        // when the text is shorter, which leaves the name empty.
        m.name = inner.substr(std::min<size_t>(5, inner.size()));
        return true;
    }
    ++r.pos;
    if (!r.shortText(m.rpcVersion)) {
        return false;
    }
    std::string body;
    if (!r.counted(5, body)) {
        return false;
    }
    if (body.rfind("TCPconnect^", 0) == 0) {
        m.command = true;
        m.name = "TCPconnect";
        // The whole body is kept as one literal; ServeCallbackCalls later cuts the address and
        // port out of it.
        m.params.push_back({WireParamType::literal, body, {}});
        return true;
    }
    // A (10 characters) then B: F, name "^" and the packed parameters.
    if (body.size() < 15) {
        r.bad = true;
        return false;
    }
    const std::string b = body.substr(15);
    const size_t caret = b.find('^');
    // Five characters after the caret are skipped before the packed parameters begin, so the body
    // must reach at least that far.
    if (b.empty() || caret == std::string::npos || caret + 6 > b.size()) {
        r.bad = true;
        return false;
    }
    m.name = b.substr(1, caret - 1);
    // The body has already arrived in full, so running short inside it is an error and not a
    // reason to wait. That is why failures of this second reader set bad on r.
    Reader p{b, caret + 6};
    int lists = 0;
    while (p.pos < b.size()) {
        std::string item;
        if (!p.counted(3, item) || item.empty()) {
            r.bad = true;
            return false;
        }
        WireParam param;
        param.type = item[0] == '0'   ? WireParamType::literal
                     : item[0] == '1' ? WireParamType::reference
                                      : WireParamType::list;
        // The first character of an item is its type and the rest its value: "0040abc" becomes the
        // literal abc.
        param.value = item.substr(1);
        lists += param.type == WireParamType::list;
        m.params.push_back(std::move(param));
    }
    // List contents follow the body in the order of the list parameters, each as subscript and
    // value pairs ended by an empty subscript. A list without entries is just "000". These are
    // read from r, so here short input does mean waiting.
    for (WireParam& param : m.params) {
        if (param.type != WireParamType::list) {
            continue;
        }
        for (;;) {
            std::string sub, value;
            if (!r.counted(3, sub)) {
                return false;
            }
            if (sub.empty()) {
                break;
            }
            if (!r.counted(3, value)) {
                return false;
            }
            param.mult.emplace_back(sub, value);
        }
    }
    (void)lists;
    return true;
}

} // namespace

namespace {

// Reads one message from the start of bytes: true when it is whole.
bool ReadMessage(Reader& r, Message& m) {
    const std::string_view marker = r.in.substr(0, 5);
    if (marker == kSingleMarker) {
        return ReadSingle(r, m);
    }
    if (marker == kCallbackMarker) {
        return ReadCallback(r, m);
    }
    // With fewer than five bytes the marker may still be on its way, so only a complete one can be
    // rejected.
    r.bad = r.in.size() >= 5;
    return false;
}

// Binds the socket to a port the system picks on the loopback address; answers the port.
int BindToFreeLoopbackPort(int socket) {
    // The port stays zero, which asks the system to choose a free one; getsockname then overwrites
    // sa with the port actually given.
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(socket, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    socklen_t length = sizeof sa;
    ::getsockname(socket, reinterpret_cast<sockaddr*>(&sa), &length);
    return ntohs(sa.sin_port);
}

} // namespace

size_t MessageLength(std::string_view bytes) {
    Reader r{bytes};
    Message m;
    if (ReadMessage(r, m)) {
        return r.pos;
    }
    return r.bad ? kBad : kNeedMore;
}

std::optional<Message> DecodeMessage(std::string_view bytes) {
    Reader r{bytes};
    Message m;
    if (!ReadMessage(r, m)) {
        return std::nullopt;
    }
    m.bytes.assign(bytes.substr(0, r.pos));
    return m;
}

// Builds a reply: security text and error text, each behind a one-byte length, then the data and
// \x04. Frame("accept") with both texts empty is two zero bytes, six letters and the end mark, 9
// bytes in all. Either text must stay within 255 characters to fit its length byte.
std::string Frame(std::string_view data, std::string_view security, std::string_view error) {
    std::string out;
    out += static_cast<char>(security.size());
    out += security;
    out += static_cast<char>(error.size());
    out += error;
    out += data;
    out += '\x04';
    return out;
}

std::string Lines(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& line : lines) {
        out += line;
        out += "\r\n";
    }
    return out;
}

// Takes over the socket, which the destructor closes. Without an owner, messages are read but not
// recorded. TCP_NODELAY stops the system from holding back small writes to join them, which
// sendByteByByte relies on.
FakeConnection::FakeConnection(int socket, std::atomic<bool>& stopping, FakeServer* owner)
    : m_socket(socket), m_stopping(stopping), m_owner(owner) {
    const int one = 1;
    ::setsockopt(m_socket, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

FakeConnection::~FakeConnection() {
    close();
}

// Answers the next whole message, or nothing on malformed bytes, a closed or failed socket, a
// stopping server or an expired limit. The buffer is looked at before the deadline, so a message
// that has already arrived is still delivered.
std::optional<Message> FakeConnection::read(std::chrono::milliseconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    for (;;) {
        const size_t n = MessageLength(m_buffer);
        if (n == kBad) {
            return std::nullopt;
        }
        if (n != kNeedMore) {
            auto message = DecodeMessage(m_buffer);
            // One recv may bring several messages; what lies beyond the first stays for the next
            // call.
            m_buffer.erase(0, n);
            if (message && m_owner) {
                m_owner->record(*message);
            }
            return message;
        }
        if (m_socket < 0 || m_stopping || std::chrono::steady_clock::now() > until) {
            return std::nullopt;
        }
        pollfd fd{m_socket, POLLIN, 0};
        // Waiting in slices of 50 ms lets the loop notice the stop flag and the deadline, so a
        // read can overrun its limit by about one slice.
        if (::poll(&fd, 1, 50) <= 0) {
            continue;
        }
        char buffer[65536];
        const ssize_t got = ::recv(m_socket, buffer, sizeof buffer, 0);
        if (got <= 0) {
            return std::nullopt;
        }
        m_buffer.append(buffer, static_cast<size_t>(got));
    }
}

void FakeConnection::send(std::string_view bytes) {
    size_t sent = 0;
    while (m_socket >= 0 && sent < bytes.size()) {
        // The system may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns writing
        // to a closed connection into an error, where SIGPIPE would by default end the test
        // process. Such an error just ends the send, unreported to the script.
        const ssize_t n = ::send(m_socket, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) {
            return;
        }
        sent += static_cast<size_t>(n);
    }
}

// Sends the same layout as Frame with empty security and error texts, but in pieces of 1 MiB, so a
// huge reply is never held in memory. For 1.5 MiB the second substr is cut to the remaining half.
void SendLargeReply(FakeConnection& c, size_t dataBytes) {
    c.send(std::string_view("\0\0", 2));
    const std::string piece(size_t{1} << 20, 'x');
    for (size_t sent = 0; sent < dataBytes; sent += piece.size()) {
        c.send(std::string_view(piece).substr(0, dataBytes - sent));
    }
    c.send("\x04");
}

void FakeConnection::sendByteByByte(std::string_view bytes) {
    for (const char c : bytes) {
        send(std::string_view(&c, 1));
        std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
}

void FakeConnection::close() {
    if (m_socket >= 0) {
        ::close(m_socket);
        // Marks the socket as gone, so a second close, such as the destructor's after a script has
        // closed, cannot hit a descriptor number that was reused meanwhile.
        m_socket = -1;
    }
}

void FakeConnection::reset() {
    if (m_socket >= 0) {
        // Lingering switched on with a timeout of zero makes close drop the connection with a TCP
        // reset instead of the normal shutdown. It has to be set before the close.
        linger value{1, 0};
        ::setsockopt(m_socket, SOL_SOCKET, SO_LINGER, &value, sizeof value);
        close();
    }
}

std::string FakeConnection::peerAddress() const {
    sockaddr_in sa{};
    socklen_t length = sizeof sa;
    ::getpeername(m_socket, reinterpret_cast<sockaddr*>(&sa), &length);
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &sa.sin_addr, text, sizeof text);
    return text;
}

FakeServer::FakeServer(Script script, bool recording)
    : m_script(std::move(script)), m_recording(recording) {
    m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
    m_port = BindToFreeLoopbackPort(m_listener);
    ::listen(m_listener, 8);
    // Started last: the socket already listens and the port is known, so a client can connect as
    // soon as the constructor returns.
    m_acceptor = std::thread([this] { acceptLoop(); });
}

FakeServer::~FakeServer() {
    // The order matters. The flag ends the accept loop and waiting reads, and the acceptor is
    // joined before m_sessions is walked because it is the thread that adds to it. Sessions use
    // this object, so they must finish before its members go.
    m_stopping = true;
    m_acceptor.join();
    ::close(m_listener);
    for (auto& session : m_sessions) {
        session.join();
    }
}

// Answers a port number that was free a moment ago and has no listener, for tests of a refused
// connection. Another process could still take it in between.
int FakeServer::closedPort() {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    const int port = BindToFreeLoopbackPort(s);
    ::close(s);
    return port;
}

void FakeServer::acceptLoop() {
    while (!m_stopping) {
        pollfd fd{m_listener, POLLIN, 0};
        if (::poll(&fd, 1, 20) <= 0) {
            continue;
        }
        const int s = ::accept(m_listener, nullptr, nullptr);
        if (s < 0) {
            continue;
        }
        ++m_accepted;
        std::lock_guard lock(m_mutex);
        // The connection lives on the session thread's stack, so it closes when the script
        // returns. Sessions run side by side on the same m_script, so state that a script shares
        // needs its own protection.
        m_sessions.emplace_back([this, s] {
            FakeConnection connection(s, m_stopping, this);
            m_script(connection);
        });
    }
}

void FakeServer::record(const Message& message) {
    if (!m_recording) {
        return;
    }
    std::lock_guard lock(m_mutex);
    m_messages.push_back(message);
}

std::vector<Message> FakeServer::messages() const {
    std::lock_guard lock(m_mutex);
    return m_messages;
}

std::vector<std::string> FakeServer::names() const {
    std::vector<std::string> out;
    for (const auto& m : messages()) {
        out.push_back(m.name);
    }
    return out;
}

// The first message must be named TCPConnect, or the session ends without a reply. After that
// onCall has to send the answer to each call itself, until #BYE# or a failed read ends the loop.
FakeServer::Script ServeCalls(std::function<void(FakeConnection&, const Message&)> onCall) {
    return [onCall](FakeConnection& c) {
        const auto connect = c.read();
        if (!connect || connect->name != "TCPConnect") {
            return;
        }
        c.send(Frame("accept"));
        while (const auto call = c.read()) {
            if (call->name == "#BYE#") {
                c.send(Frame(""));
                return;
            }
            onCall(c, *call);
        }
    };
}

FakeServer::Script ServeCallbackCalls(std::function<void(FakeConnection&, const Message&)> onCall,
                                      CallbackWay way) {
    return [onCall, way](FakeConnection& c) {
        const auto connect = c.read();
        if (!connect) {
            return;
        }
        if (!connect->callback) {
            if (way.refuseSingle) {
                c.close();
            }
            return;
        }
        // "TCPconnect^address^port^host^"
        const std::string& t = connect->params.at(0).value;
        const size_t a = t.find('^') + 1, b = t.find('^', a), p = t.find('^', b + 1);
        const std::string address = t.substr(a, b - a);
        const int port = std::stoi(t.substr(b + 1, p - b - 1));
        c.send(Frame("accept"));
        c.read(std::chrono::milliseconds(500)); // the client closes this connection
        if (way.strangerFirst) {
            const int stranger = ConnectTo(address, port, "127.0.0.2");
            if (stranger >= 0) {
                char byte = 0;
                // Waits until the client either closes the stranger's connection, which counts as
                // turned away, or sends it a byte.
                const bool turnedAway = ::recv(stranger, &byte, 1, 0) <= 0;
                if (way.strangerTurnedAway) {
                    *way.strangerTurnedAway = turnedAway;
                }
                ::close(stranger);
            }
        }
        std::atomic<bool> stop{false};
        // The stop flag is declared first so that it outlives the connection using it. With no
        // owner, calls arriving here are not recorded. If ConnectTo fails, the socket is -1 and
        // the first read ends the loop.
        FakeConnection back(ConnectTo(address, port, way.backFrom), stop, nullptr);
        while (const auto call = back.read()) {
            if (call->command) {
                back.send(Frame(""));
                return;
            }
            onCall(back, *call);
        }
    };
}

EBrokerError FailureOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const EBrokerError& e) {
        return e;
    }
    return EBrokerError("(nothing raised)", "", -1, "");
}

// Answers a connected socket that the caller must close, or -1 after closing it here. Addresses
// must be numeric IPv4, as inet_pton resolves no names. A bindAddress sets the source address the
// other side sees, with the source port left to the system.
int ConnectTo(const std::string& address, int port, const std::string& bindAddress) {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    if (!bindAddress.empty()) {
        sockaddr_in local{};
        local.sin_family = AF_INET;
        ::inet_pton(AF_INET, bindAddress.c_str(), &local.sin_addr);
        if (::bind(s, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
            ::close(s);
            return -1;
        }
    }
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(static_cast<uint16_t>(port));
    ::inet_pton(AF_INET, address.c_str(), &sa.sin_addr);
    if (::connect(s, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
        ::close(s);
        return -1;
    }
    return s;
}

} // namespace tolvane::broker::testing
