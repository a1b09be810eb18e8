#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tolvane::server::testing {

// The bytes a client sends, built here independently of the server's parser.
struct ListParam {
    std::vector<std::pair<std::string, std::string>> entries;
};
struct WireParam {
    bool isList = false;
    std::string literal;
    ListParam list;
    WireParam(const char* text) : literal(text) {}
    WireParam(std::string text) : literal(std::move(text)) {}
    WireParam(ListParam l) : isList(true), list(std::move(l)) {}
};

std::string callMessage(std::string_view name, const std::vector<WireParam>& params = {},
                        std::string_view version = "0");
std::string connectMessage();
std::string byeMessage();
std::string callbackConnectMessage(int port);
std::string callbackCall(std::string_view name, const std::vector<WireParam>& params = {});
std::string callbackBye();

// A reply taken apart.
struct Reply {
    std::string security;
    std::string error;
    std::string data;
    bool serverError() const { return !data.empty() && data[0] == '\x18'; }
    std::vector<std::string> lines() const; // the data split at CR LF
};

// One TCP connection to a server on loopback, blocking with a deadline.
class WireClient {
public:
    // Connects from a loopback address of its own when given one (127.0.0.2 and so on), as
    // another workstation would.
    explicit WireClient(int port, const char* fromAddress = nullptr);
    explicit WireClient(int fd, bool adopt);
    ~WireClient();
    WireClient(const WireClient&) = delete;
    WireClient& operator=(const WireClient&) = delete;

    void send(std::string_view bytes);
    // Reads one framed reply; throws when the server closes first or the deadline passes.
    Reply read();
    Reply exchange(std::string_view bytes) {
        send(bytes);
        return read();
    }
    Reply call(std::string_view name, const std::vector<WireParam>& params = {}) {
        return exchange(callMessage(name, params));
    }
    // True when the server has closed the connection (reads up to the deadline).
    bool closedByServer();
    // True when the server closes the connection within the limit; what it sends is read away.
    bool closedWithin(std::chrono::milliseconds limit);
    int fd() const { return m_fd; }
    // How long read() waits for a reply (20 s unless set).
    void setDeadline(std::chrono::milliseconds deadline) { m_deadline = deadline; }

    // TCPConnect, then the codes; true when signed on.
    bool signOn(std::string_view access, std::string_view verify);
    // Sign-on and the anticoagulation context.
    void signOnWithContext(std::string_view access, std::string_view verify);

private:
    int m_fd = -1;
    std::string m_pending;
    std::chrono::milliseconds m_deadline{20000};
};

std::string encipher(std::string_view text);

} // namespace tolvane::server::testing
