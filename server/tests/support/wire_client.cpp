/*
 * Plays the client's side of the wire protocol: free functions build complete messages as byte
 * strings, and a socket object sends them and cuts the replies out of the stream. There are two
 * message families, one opening with "[QZK]" and one with "{QZK}", which count and order their
 * parts differently. Bytes received past the end of a reply stay buffered for the next read.
 * Signing on has a fixed order: the connect message, the enciphered codes, then the context.
 */
#include "wire_client.h"

#include "protocol/cipher.h"

#include <arpa/inet.h>
#include <cstdio>
#include <chrono>
#include <netinet/in.h>
#include <poll.h>
#include <random>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace tolvane::server::testing {

namespace {

constexpr int kDeadlineMs = 20000;

// Puts a three-digit length before the text: "10" becomes "00210". The text must stay below 1000
// bytes for the prefix to keep its width.
std::string lpack(std::string_view text) {
    char digits[8];
    std::snprintf(digits, sizeof digits, "%03zu", text.size());
    return digits + std::string(text);
}

// The length is one raw byte, which limits the text to 255 bytes; "TCPConnect" is preceded by byte
// 10.
std::string spack(std::string_view text) {
    return std::string(1, static_cast<char>(text.size())) + std::string(text);
}

// Pads the length with zeros to the width and keeps its last digits only: "2.x" at width 3 becomes
// "0032.x", while a length of 1234 would be written as "234".
std::string countPack(std::string_view text, int width) {
    std::string n = std::to_string(text.size());
    while (static_cast<int>(n.size()) < width) {
        n.insert(0, "0");
    }
    return n.substr(n.size() - static_cast<std::size_t>(width)) + std::string(text);
}

} // namespace

std::string callMessage(std::string_view name, const std::vector<WireParam>& params,
                        std::string_view version) {
    std::string out = "[QZK]11302" + spack(version) + spack(name) + "5";
    for (const WireParam& p : params) {
        if (!p.isList) {
            // The literal "10" travels as "000210f": kind 0, length 002, the text and the closing
            // "f".
            out += "0" + lpack(p.literal) + "f";
            continue;
        }
        out += "2";
        if (p.list.entries.empty()) {
            // A list without entries still needs one length, so it is sent as "2000f".
            out += "000";
        }
        for (std::size_t i = 0; i < p.list.entries.size(); ++i) {
            const auto& [sub, value] = p.list.entries[i];
            // A "t" separates an entry from the one before. An empty value is sent as the single
            // byte 1 and so has length 001; the entry "0" with value "10" reads "001000210".
            out +=
                (i ? "t" : "") + lpack(sub) + lpack(value.empty() ? std::string(1, '\x01') : value);
        }
        out += "f";
    }
    // A call without parameters carries "4f" in their place.
    if (params.empty()) {
        out += "4f";
    }
    return out + "\x04";
}

std::string connectMessage() {
    // The three texts have the same framing callMessage() gives to literals, written out by hand.
    return "[QZK]10304" + spack("TCPConnect") + "50" + lpack("127.0.0.1") + "f0" + lpack("0") +
           "f0" + lpack("testhost") + "f\x04";
}

std::string byeMessage() {
    return "[QZK]10304" + spack("#BYE#") + "\x04";
}

std::string callbackConnectMessage(int port) {
    const std::string t = "TCPconnect^127.0.0.1^" + std::to_string(port) + "^testhost^";
    // Byte 5 is the length of "1.108". For port 9200 the text t has 35 bytes, so the body counts 1
    // + 1 + 5 + 5 + 35 = 47 and the message starts with "{QZK}00047|".
    const std::string body = "|" + std::string(1, '\x05') + "1.108" + countPack(t, 5);
    return "{QZK}" + countPack(body, 5).substr(0, 5) + body;
}

std::string callbackCall(std::string_view name, const std::vector<WireParam>& params) {
    std::string p;
    std::string pairs;
    bool lists = false;
    for (const WireParam& param : params) {
        if (!param.isList) {
            p += countPack("0" + param.literal, 3);
            continue;
        }
        lists = true;
        // A list leaves only the marker "2.x" among the parameters. Its entries collect in
        // `pairs`, closed by "000", and lists follow one another there in parameter order.
        p += countPack("2.x", 3);
        for (const auto& [sub, value] : param.list.entries) {
            pairs +=
                countPack(sub, 3) + countPack(value.empty() ? std::string(1, '\x01') : value, 3);
        }
        pairs += "000";
    }
    const std::string a = countPack("QZK;;;;", 3);
    const std::string b =
        countPack((lists ? "1" : "0") + std::string(name) + "^" + countPack(p, 5), 5);
    // The five-digit count covers a and b alone; the list entries come after the counted part.
    const std::string body = "|" + std::string(1, '\x01') + "0" + countPack(a + b, 5) + pairs;
    std::string h = "00000" + std::to_string(body.size());
    return "{QZK}" + h.substr(h.size() - 6, 5) + body;
}

std::string callbackBye() {
    // Counted twice, the text becomes "0001000005#BYE#".
    return "{QZK}" + countPack(countPack("#BYE#", 5), 5);
}

std::vector<std::string> Reply::lines() const {
    std::vector<std::string> out;
    std::size_t start = 0;
    // A CR LF at the very end opens no further line: "a\r\nb\r\n" gives two lines, and empty data
    // gives none.
    while (start < data.size()) {
        const std::size_t end = data.find("\r\n", start);
        out.push_back(data.substr(start, end == std::string::npos ? end : end - start));
        if (end == std::string::npos) {
            break;
        }
        start = end + 2;
    }
    return out;
}

WireClient::WireClient(int port, const char* fromAddress) {
    m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fromAddress != nullptr) {
        // The port stays 0, so the system picks one and only the source address is fixed.
        sockaddr_in from{};
        from.sin_family = AF_INET;
        ::inet_pton(AF_INET, fromAddress, &from.sin_addr);
        if (::bind(m_fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0) {
            ::close(m_fd);
            throw std::runtime_error(std::string("cannot bind to ") + fromAddress);
        }
    }
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(m_fd);
        throw std::runtime_error("cannot connect to the server on port " + std::to_string(port));
    }
}

// The bool only selects this overload and its value is not read. The object takes over the
// descriptor and closes it when it goes.
WireClient::WireClient(int fd, bool) : m_fd(fd) {}

WireClient::~WireClient() {
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

void WireClient::send(std::string_view bytes) {
    while (!bytes.empty()) {
        // MSG_NOSIGNAL turns a connection closed by the peer into an error return instead of a
        // SIGPIPE that would end the test program. The loop is needed because send() may take only
        // part of the bytes.
        const ssize_t n = ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n <= 0) {
            throw std::runtime_error("send failed");
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

Reply WireClient::read() {
    const auto deadline = std::chrono::steady_clock::now() + m_deadline;
    std::string& buf = m_pending;
    for (;;) {
        // A complete reply: two counted segments, then data up to byte 4.
        if (buf.size() >= 2) {
            // Read as unsigned, since a length above 127 would otherwise turn negative.
            const std::size_t sec = static_cast<unsigned char>(buf[0]);
            if (buf.size() > sec + 1) {
                const std::size_t err = static_cast<unsigned char>(buf[sec + 1]);
                const std::size_t dataStart = sec + 2 + err;
                // The search starts behind both counted segments, so a length byte of 4 or a byte
                // 4 inside them is not taken for the end.
                const std::size_t end =
                    buf.size() > dataStart ? buf.find('\x04', dataStart) : std::string::npos;
                if (end != std::string::npos) {
                    Reply r{buf.substr(1, sec), buf.substr(sec + 2, err),
                            buf.substr(dataStart, end - dataStart)};
                    buf.erase(0, end + 1);
                    return r;
                }
            }
        }
        // The time left is computed anew for each round, so a reply that trickles in cannot
        // stretch the deadline.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        pollfd p{m_fd, POLLIN, 0};
        if (left <= 0 || ::poll(&p, 1, static_cast<int>(left)) <= 0) {
            throw std::runtime_error("no reply within the deadline");
        }
        char chunk[65536];
        const ssize_t n = ::recv(m_fd, chunk, sizeof chunk, 0);
        if (n <= 0) {
            throw std::runtime_error("the server closed the connection");
        }
        buf.append(chunk, static_cast<std::size_t>(n));
    }
}

// Takes a single byte from the socket. End of stream answers true; a waiting byte answers false
// and is lost to a later read().
bool WireClient::closedByServer() {
    pollfd p{m_fd, POLLIN, 0};
    if (::poll(&p, 1, kDeadlineMs) <= 0) {
        return false;
    }
    char c = 0;
    return ::recv(m_fd, &c, 1, 0) == 0;
}

bool WireClient::closedWithin(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        pollfd p{m_fd, POLLIN, 0};
        if (left <= 0 || ::poll(&p, 1, static_cast<int>(left)) <= 0) {
            return false;
        }
        char chunk[4096];
        // A receive error such as a reset counts as closed here too, unlike in closedByServer().
        if (::recv(m_fd, chunk, sizeof chunk, 0) <= 0) {
            return true;
        }
    }
}

// Draws two different row numbers from 0 to 19 for encipherCode(), so the same text can encipher
// differently from call to call. Each thread has its own generator, so clients on several threads
// share no state.
std::string encipher(std::string_view text) {
    static thread_local std::mt19937 rng{std::random_device{}()};
    std::uniform_int_distribution<int> row(0, 19);
    const int a = row(rng);
    int b = row(rng);
    while (b == a) {
        b = row(rng);
    }
    return encipherCode(text, a, b);
}

// Refused codes answer false, while a refused connection throws.
bool WireClient::signOn(std::string_view access, std::string_view verify) {
    if (exchange(connectMessage()).data != "accept") {
        throw std::runtime_error("connect refused");
    }
    const Reply r =
        call("ZRS AV CODE", {encipher(std::string(access) + ";" + std::string(verify))});
    const auto lines = r.lines();
    return !lines.empty() && lines[0] != "0";
}

void WireClient::signOnWithContext(std::string_view access, std::string_view verify) {
    if (!signOn(access, verify)) {
        throw std::runtime_error("sign-on failed");
    }
    if (call("QZK CREATE CONTEXT", {encipher("TOLV ANTICOAGULATION CONTEXT")}).data != "1") {
        throw std::runtime_error("context refused");
    }
}

} // namespace tolvane::server::testing
