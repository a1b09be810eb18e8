#include "net/server.h"

#include "net/log.h"
#include "procedures/registry.h"
#include "protocol/reply.h"
#include "protocol/request.h"
#include "store/database.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <optional>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace tolvane::server {

namespace {

constexpr int kCallbackConnectTimeoutMs = 10000;
constexpr std::size_t kReadChunk = 32767;

bool sendAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

std::string peerAddress(int fd, sockaddr_in* out = nullptr) {
    sockaddr_in addr{};
    socklen_t len = sizeof addr;
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0 ||
        addr.sin_family != AF_INET) {
        return "unknown";
    }
    if (out) {
        *out = addr;
    }
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &addr.sin_addr, text, sizeof text);
    return text;
}

// Connects back to the client for the callback protocol, with a deadline.
int connectBack(sockaddr_in peer, int port) {
    peer.sin_port = htons(static_cast<uint16_t>(port));
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        return -1;
    }
    int rc = ::connect(fd, reinterpret_cast<sockaddr*>(&peer), sizeof peer);
    if (rc != 0 && errno == EINPROGRESS) {
        pollfd p{fd, POLLOUT, 0};
        rc = ::poll(&p, 1, kCallbackConnectTimeoutMs) == 1 ? 0 : -1;
        int err = 0;
        socklen_t len = sizeof err;
        if (rc == 0 && (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0 || err != 0)) {
            rc = -1;
        }
    }
    if (rc != 0) {
        ::close(fd);
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

// Closing with unread input would reset the connection and could destroy the error reply
// before the client reads it, so the rest of the input is read away first, within limits.
void drainBeforeClose(int fd) {
    ::shutdown(fd, SHUT_WR);
    char sink[4096];
    std::size_t total = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (total < kMaxMessageBytes && std::chrono::steady_clock::now() < until) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 200) <= 0) {
            return;
        }
        const ssize_t n = ::recv(fd, sink, sizeof sink, 0);
        if (n <= 0) {
            return;
        }
        total += static_cast<std::size_t>(n);
    }
}

} // namespace

// One connection job: reads messages, answers them, keeps the session.
class Connection {
public:
    Connection(Server& server, int fd) : m_server(server), m_fd(fd) {}

    void run() {
        m_session.peerAddress = peerAddress(m_fd, &m_peer);
        std::unique_ptr<Database> db;
        try {
            db =
                std::make_unique<Database>(m_server.m_options.dbPath, Database::Mode::OpenExisting);
        } catch (const StoreError& e) {
            logLine(std::string("cannot serve a connection: ") + e.what());
            sendAll(m_fd, frameServerError("The server cannot open its database."));
            return;
        }
        m_db = db.get();
        serveSocket(m_fd, false);
        endSession(m_session, *m_db, m_server.m_options.settings);
    }

private:
    // Returns when the peer leaves, is idle too long, or sends what cannot be read.
    void serveSocket(int fd, bool callbackLink) {
        RequestReader reader;
        bool connected = callbackLink;
        std::string chunk(kReadChunk, '\0');
        const int idleMs = m_server.m_options.settings.serverTimeout * 1000;
        for (;;) {
            pollfd p{fd, POLLIN, 0};
            const int ready = ::poll(&p, 1, idleMs > 0 ? idleMs : -1);
            if (ready < 0 && errno == EINTR) {
                continue;
            }
            if (ready == 0) {
                logLine("closing a connection from " + m_session.peerAddress + " idle for " +
                        std::to_string(idleMs / 1000) + " s");
                return;
            }
            if (ready < 0 || m_server.stopping()) {
                return;
            }
            const ssize_t n = ::recv(fd, chunk.data(), chunk.size(), 0);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                return;
            }
            reader.feed(std::string_view(chunk.data(), static_cast<std::size_t>(n)));
            for (;;) {
                ParseResult result = reader.next();
                if (result.status == ParseResult::Status::NeedMore) {
                    break;
                }
                if (result.status == ParseResult::Status::Malformed) {
                    logLine("dropping a connection from " + m_session.peerAddress + ": " +
                            result.error);
                    sendAll(fd, frameServerError("The server could not read the request: " +
                                                 result.error));
                    drainBeforeClose(fd);
                    return;
                }
                if (!handle(fd, result.request, connected)) {
                    return;
                }
            }
        }
    }

    // False when the connection is to close after this message.
    bool handle(int fd, const Request& request, bool& connected) {
        switch (request.kind) {
        case MessageKind::Connect:
            if (request.protocol == Protocol::Callback) {
                connectCallback(fd, request);
                return false;
            }
            connected = true;
            return sendAll(fd, frameReply({}, {}, "accept"));
        case MessageKind::Disconnect:
            sendAll(fd, frameReply({}, {}, "#BYE#"));
            return false;
        case MessageKind::Call:
            if (!connected) {
                sendAll(fd, frameServerError("The server expects TCPConnect first."));
                drainBeforeClose(fd);
                return false;
            }
            return sendAll(fd,
                           dispatchCall(request, m_session, *m_db, m_server.m_options.settings));
        }
        return false;
    }

    // The client said which port listens; the address is always the one that connected.
    void connectCallback(int fd, const Request& request) {
        if (!sendAll(fd, frameReply({}, {}, "accept"))) {
            return;
        }
        const int back = connectBack(m_peer, request.callbackPort);
        if (back < 0) {
            logLine("cannot connect back to " + m_session.peerAddress + " port " +
                    std::to_string(request.callbackPort));
            return;
        }
        if (!m_server.track(back)) {
            ::close(back);
            return;
        }
        serveSocket(back, true);
        m_server.untrack(back);
        ::close(back);
    }

    Server& m_server;
    int m_fd;
    sockaddr_in m_peer{};
    Session m_session;
    Database* m_db = nullptr;
};

Server::Server(ServeOptions options) : m_options(std::move(options)) {
    m_options.settings.listenerPort = m_options.port;
}

Server::~Server() {
    stop();
    if (m_listenFd >= 0) {
        ::close(m_listenFd);
    }
    for (const int fd : m_wakePipe) {
        if (fd >= 0) {
            ::close(fd);
        }
    }
}

void Server::listen() {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(m_options.port));
    const std::string where = m_options.bindAddress + ":" + std::to_string(m_options.port);
    if (m_options.port < 0 || m_options.port > 65535 ||
        ::inet_pton(AF_INET, m_options.bindAddress.c_str(), &addr.sin_addr) != 1) {
        throw NetError("cannot listen on " + where + ": not an IPv4 address and port");
    }
    m_listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listenFd < 0) {
        throw NetError(std::string("cannot create the listening socket: ") + std::strerror(errno));
    }
    const int on = 1;
    ::setsockopt(m_listenFd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (::bind(m_listenFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        if (errno == EADDRINUSE) {
            throw NetError("port " + std::to_string(m_options.port) + " is already in use on " +
                           m_options.bindAddress);
        }
        throw NetError("cannot listen on " + where + ": " + std::strerror(errno));
    }
    if (::listen(m_listenFd, 64) != 0) {
        throw NetError("cannot listen on " + where + ": " + std::strerror(errno));
    }
    socklen_t len = sizeof addr;
    ::getsockname(m_listenFd, reinterpret_cast<sockaddr*>(&addr), &len);
    m_port = ntohs(addr.sin_port);
    m_options.settings.listenerPort = m_port;
    if (::pipe2(m_wakePipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        throw NetError(std::string("cannot create a pipe: ") + std::strerror(errno));
    }
}

bool Server::track(int fd) {
    const std::lock_guard lock(m_mutex);
    if (m_stopping || m_connections.size() >= kMaxConnections) {
        return false;
    }
    m_connections.insert(fd);
    return true;
}

void Server::untrack(int fd) {
    const std::lock_guard lock(m_mutex);
    m_connections.erase(fd);
    m_idle.notify_all();
}

void Server::serve() {
    for (;;) {
        pollfd fds[2] = {{m_listenFd, POLLIN, 0}, {m_wakePipe[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            break;
        }
        if (m_stopping || (fds[1].revents & POLLIN)) {
            break;
        }
        if (!(fds[0].revents & POLLIN)) {
            continue;
        }
        const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            continue;
        }
        const int on = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        if (!track(fd)) {
            sendAll(fd, frameServerError("The server is busy; try again in a moment."));
            ::close(fd);
            continue;
        }
        std::thread([this, fd] {
            Connection(*this, fd).run();
            untrack(fd);
            ::close(fd);
        }).detach();
    }
    m_stopping = true;
    std::unique_lock lock(m_mutex);
    for (const int fd : m_connections) {
        ::shutdown(fd, SHUT_RDWR);
    }
    m_idle.wait(lock, [this] { return m_connections.empty(); });
}

void Server::stop() {
    m_stopping = true;
    if (m_wakePipe[1] >= 0) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t n = ::write(m_wakePipe[1], &byte, 1);
    }
}

} // namespace tolvane::server
