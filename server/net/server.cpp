/*
 * Accepts TCP clients, waits for each one's TCPConnect and then answers its messages in a thread
 * of its own. serve() runs one poll loop over the listening socket, the wake pipe, the handshakes
 * and the refused sockets being drained; those two lists belong to that loop alone. A finished
 * handshake goes through startJob() to a Connection, whose run() does the rest. Counts per address
 * and the set of job sockets are shared with the job threads under m_mutex. Call listen() before
 * serve(); stop() ends the loop, and serve() returns once the last job has ended.
 */
#include "net/server.h"

#include "net/log.h"
#include "procedures/registry.h"
#include "protocol/reply.h"
#include "protocol/wire_text.h"
#include "store/database.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <netinet/tcp.h>
#include <optional>
#include <poll.h>
#include <sodium.h>
#include <sys/socket.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

namespace tolvane::server {

namespace {

using SteadyClock = std::chrono::steady_clock;
using Time = SteadyClock::time_point;

constexpr int kCallbackConnectTimeoutMs = 10000;
constexpr std::size_t kReadChunk = 32767;
// A "TCPConnect" is a few dozen bytes; a handshake that sends more without one is refused.
constexpr std::size_t kMaxHandshakeBytes = 4096;
constexpr std::size_t kMaxAcceptsAtOnce = 256;
constexpr std::size_t kMaxClosing = 256;
constexpr std::size_t kMaxDrainedOnClose = 64 * 1024;
constexpr auto kClosingTime = std::chrono::seconds(2);
constexpr auto kAcceptPause = std::chrono::milliseconds(100);

// Time left in whole milliseconds for poll(): 0 once the deadline has passed, since a negative
// value would make poll() wait for ever, and at most 2^30 (about 12 days) so that the value fits
// an int.
int msUntil(Time deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now());
    return left.count() <= 0 ? 0 : static_cast<int>(std::min<long long>(left.count(), 1 << 30));
}

// Sends the whole of bytes before the deadline; false when the peer is gone or too slow.
bool sendAll(int fd, std::string_view bytes, Time deadline) {
    while (!bytes.empty()) {
        // MSG_NOSIGNAL turns a closed peer into an error return instead of a SIGPIPE, which would
        // end the process by default; MSG_DONTWAIT leaves the waiting to poll(), which is given
        // the deadline.
        const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
            return false;
        }
        pollfd p{fd, POLLOUT, 0};
        const int ready = ::poll(&p, 1, msUntil(deadline));
        if (ready == 0 || (ready < 0 && errno != EINTR)) {
            return false;
        }
    }
    return true;
}

// What fits into the socket now, for a connection nobody waits on.
void sendNow(int fd, std::string_view bytes) {
    [[maybe_unused]] const ssize_t n =
        ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
}

std::string addressText(const sockaddr_in& addr) {
    if (addr.sin_family != AF_INET) {
        return "unknown";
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
        // Writable only means that the attempt is over; SO_ERROR tells whether it succeeded.
        if (rc == 0 && (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0 || err != 0)) {
            rc = -1;
        }
    }
    if (rc != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Closing with unread input would reset the connection and could destroy the error reply
// before the client reads it, so the rest of the input is read away first, within limits.
void drainBeforeClose(int fd) {
    ::shutdown(fd, SHUT_WR);
    char sink[4096];
    std::size_t total = 0;
    const auto until = SteadyClock::now() + kClosingTime;
    while (total < kMaxMessageBytes && SteadyClock::now() < until) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 200) <= 0) {
            return;
        }
        const ssize_t n = ::recv(fd, sink, sizeof sink, MSG_DONTWAIT);
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            continue;
        }
        if (n <= 0) {
            return;
        }
        total += static_cast<std::size_t>(n);
    }
}

} // namespace

// One connection job, from "TCPConnect" on: reads messages, answers them, keeps the session,
// and closes the connection when a deadline passes.
class Connection {
public:
    // m_settings and m_limits refer into the Server's options, so the Server must outlive every
    // job. The sign-on time starts here, once TCPConnect has been read, not when the client was
    // accepted.
    Connection(Server& server, std::uint64_t number, int fd, sockaddr_in peer, std::string address,
               RequestReader reader, Request connect)
        : m_server(server), m_settings(server.m_options.settings), m_limits(m_settings.limits),
          m_fd(fd), m_peer(peer), m_reader(std::move(reader)), m_connect(std::move(connect)),
          m_signOnDeadline(SteadyClock::now() + std::chrono::seconds(m_limits.signOnTimeout)) {
        m_session.peerAddress = std::move(address);
        m_session.connection = number;
    }

    // Runs the whole job in its own thread, from opening the database to ending the session. The
    // socket is left open on return, for the thread in startJob() to close.
    void run() {
        log("connected from " + m_session.peerAddress);
        std::unique_ptr<Database> db;
        try {
            db =
                std::make_unique<Database>(m_server.m_options.dbPath, Database::Mode::OpenExisting);
        } catch (const StoreError& e) {
            log(std::string("cannot serve the connection: ") + e.what());
            send(m_fd, frameServerError("The server cannot open its database."));
            return;
        }
        // handle() reaches the database through this pointer, which is valid only while run()
        // holds db.
        m_db = db.get();
        if (m_connect.protocol == Protocol::Callback) {
            connectCallback(m_fd, m_connect);
        } else if (send(m_fd, frameReply({}, {}, "accept"))) {
            serveSocket(m_fd, std::move(m_reader));
        }
        endSession(m_session, *m_db, m_settings);
        log("disconnected");
    }

private:
    // Every reply must be taken by the client within the send limit.
    bool send(int fd, std::string_view bytes) {
        const auto deadline = SteadyClock::now() + std::chrono::seconds(m_limits.sendTimeout);
        if (sendAll(fd, bytes, deadline)) {
            return true;
        }
        if (SteadyClock::now() >= deadline) {
            close("it did not take its reply within " + std::to_string(m_limits.sendTimeout) +
                  " s");
        }
        return false;
    }

    void log(const std::string& text) const {
        logEvent({m_session.connection, m_session.userId}, text);
    }

    // Logs only: the caller must still return, and the socket is closed later by the thread in
    // startJob() or by connectCallback().
    void close(const std::string& why) { log("closing the connection: " + why); }

    // Returns when the peer leaves, misses a deadline, or sends what cannot be read.
    void serveSocket(int fd, RequestReader reader) {
        const auto idle = std::chrono::seconds(m_settings.serverTimeout);
        const auto messageLimit = std::chrono::seconds(m_limits.messageTimeout);
        Time lastReply = SteadyClock::now();
        std::optional<Time> messageStart;
        // Bytes that came behind the TCPConnect are already in the reader, so the first message
        // has begun.
        if (!reader.empty()) {
            messageStart = lastReply;
        }
        std::string chunk(kReadChunk, '\0');
        for (;;) {
            bool answered = false;
            // One read may hold several messages; they are answered in order before the next
            // poll(), which would not report bytes already taken into the reader.
            for (ParseResult r = reader.next(); r.status != ParseResult::Status::NeedMore;
                 r = reader.next()) {
                if (r.status == ParseResult::Status::Malformed) {
                    close(r.error);
                    send(fd, frameServerError("The server could not read the request: " + r.error));
                    drainBeforeClose(fd);
                    return;
                }
                const bool keep = handle(fd, r.request);
                wipeRequest(r.request);
                if (!keep) {
                    return;
                }
                answered = true;
                lastReply = SteadyClock::now();
            }
            // The rest of a read that held a whole message is the start of the next one.
            if (reader.empty()) {
                messageStart.reset();
            } else if (answered) {
                // The time spent on the answers does not count against a message already begun:
                // its clock starts again at the last reply.
                messageStart = lastReply;
            }

            // Which deadline comes first; none of them moves while bytes trickle in.
            Time deadline = messageStart ? *messageStart + messageLimit : lastReply + idle;
            std::string why = messageStart
                                  ? "its message took longer than " +
                                        std::to_string(m_limits.messageTimeout) + " s"
                                  : "idle for " + std::to_string(m_settings.serverTimeout) + " s";
            // Without a sign-on the earlier deadline wins. With a sign-on limit of 120 s and a
            // message limit of 30 s, a message begun at 100 s has until 120 s, not 130 s.
            if (!m_session.userId && m_signOnDeadline < deadline) {
                deadline = m_signOnDeadline;
                why = "not signed on within " + std::to_string(m_limits.signOnTimeout) + " s";
            }
            pollfd p{fd, POLLIN, 0};
            const int ready = ::poll(&p, 1, msUntil(deadline));
            if (ready < 0 && errno == EINTR) {
                continue;
            }
            if (ready == 0) {
                close(why);
                return;
            }
            // When serve() ends it shuts the reading side, which makes this poll() return at once;
            // the job then leaves here without reading further.
            if (ready < 0 || m_server.stopping()) {
                return;
            }
            const ssize_t n = ::recv(fd, chunk.data(), chunk.size(), MSG_DONTWAIT);
            if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) {
                continue;
            }
            if (n <= 0) {
                return;
            }
            // Asked before feed(), since only bytes that arrive in an empty reader start a
            // message's clock; later ones leave it as it is.
            const bool wasEmpty = reader.empty();
            reader.feed(std::string_view(chunk.data(), static_cast<std::size_t>(n)));
            // The chunk is reused and may have held sign-on or signature codes, so the bytes just
            // read are cleared.
            sodium_memzero(chunk.data(), static_cast<std::size_t>(n));
            if (wasEmpty) {
                messageStart = SteadyClock::now();
            }
        }
    }

    // False when the connection is to close after this message.
    bool handle(int fd, const Request& request) {
        switch (request.kind) {
        case MessageKind::Connect:
            if (request.protocol == Protocol::Callback) {
                connectCallback(fd, request);
                // The client has by now been served to its end on the other socket, so nothing is
                // left to do on this one.
                return false;
            }
            return send(fd, frameReply({}, {}, "accept"));
        case MessageKind::Disconnect:
            send(fd, frameReply({}, {}, "#BYE#"));
            return false;
        case MessageKind::Call: {
            // Taken before a place is asked for, so the logged time includes the wait for it, but
            // not the sending of the reply.
            const Time start = SteadyClock::now();
            CallOutcome outcome = CallOutcome::error;
            std::string reply;
            {
                // The place is held while the call runs, not while its reply is sent: a client
                // that reads slowly holds up nobody else. Sign-on calls take none: a guesser's
                // try waits out its delay inside the call, and has limits of its own.
                std::optional<CallGate::Turn> turn;
                // Tested before the call, so the call that signs a user on takes no place; the log
                // line below reads the user again afterwards.
                if (m_session.userId) {
                    turn.emplace(m_server.m_calls);
                }
                reply = dispatchCall(request, m_session, *m_db, m_settings, &outcome);
            }
            logCall({m_session.connection, m_session.userId}, fromWire(request.name),
                    outcomeName(outcome), SteadyClock::now() - start);
            return send(fd, reply);
        }
        }
        return false;
    }

    // The client said which port listens; the address is always the one that connected.
    void connectCallback(int fd, const Request& request) {
        if (!send(fd, frameReply({}, {}, "accept"))) {
            return;
        }
        const int back = connectBack(m_peer, request.callbackPort);
        if (back < 0) {
            log("cannot connect back to " + m_session.peerAddress + " port " +
                std::to_string(request.callbackPort));
            return;
        }
        // False means the server is stopping: a socket missing from m_fds would not be shut by
        // serve(), which would then wait for this job.
        if (!m_server.trackFd(back)) {
            ::close(back);
            return;
        }
        serveSocket(back, RequestReader{});
        // Untracked before it is closed: once closed, its number can be given to another socket,
        // which serve() could then shut by mistake.
        m_server.untrackFd(back);
        ::close(back);
    }

    Server& m_server;
    const ServerSettings& m_settings;
    const Limits& m_limits;
    int m_fd;
    sockaddr_in m_peer;
    RequestReader m_reader;
    Request m_connect;
    Time m_signOnDeadline;
    Session m_session;
    Database* m_db = nullptr;
};

Server::Server(ServeOptions options)
    : m_options(std::move(options)), m_limits(m_options.settings.limits) {
    m_options.settings.listenerPort = m_options.port;
}

// Does not wait for jobs, which use the Server by reference, so it must run only after serve() has
// returned.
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
    // Port 0 is let through: the system then picks a free one, which is read back below into
    // m_port. inet_pton() takes only dotted addresses, so a host name is refused.
    if (m_options.port < 0 || m_options.port > 65535 ||
        ::inet_pton(AF_INET, m_options.bindAddress.c_str(), &addr.sin_addr) != 1) {
        throw NetError("cannot listen on " + where + ": not an IPv4 address and port");
    }
    // Non-blocking, so acceptNew() can accept until nothing is left without hanging the loop. If a
    // later step throws, the destructor closes it.
    m_listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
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
    // A deep backlog, so a burst of connections waits for the accept loop instead of failing.
    if (::listen(m_listenFd, SOMAXCONN) != 0) {
        throw NetError("cannot listen on " + where + ": " + std::strerror(errno));
    }
    socklen_t len = sizeof addr;
    ::getsockname(m_listenFd, reinterpret_cast<sockaddr*>(&addr), &len);
    m_port = ntohs(addr.sin_port);
    m_options.settings.listenerPort = m_port;
    // Non-blocking at both ends, so stop() cannot hang on a full pipe.
    if (::pipe2(m_wakePipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        throw NetError(std::string("cannot create a pipe: ") + std::strerror(errno));
    }
}

// Test and insert share one lock, and serve() sets m_stopping before it takes that lock, so a
// socket is either in m_fds in time to be shut down or turned away here. On false the caller still
// owns fd.
bool Server::trackFd(int fd) {
    const std::lock_guard lock(m_mutex);
    if (m_stopping) {
        return false;
    }
    m_fds.insert(fd);
    return true;
}

void Server::untrackFd(int fd) {
    const std::lock_guard lock(m_mutex);
    m_fds.erase(fd);
}

// Drops an address with nothing open, so the map does not grow with every client ever seen. Call
// it with m_mutex held; references to the entry may be dead afterwards.
void Server::forgetAddress(const std::string& address) {
    const auto it = m_addresses.find(address);
    if (it != m_addresses.end() && it->second.handshakes == 0 && it->second.connections == 0) {
        m_addresses.erase(it);
    }
}

// Takes over fd: the reply is sent as far as it fits, and the socket then waits in m_closing for
// drainClosing(), so that unread input does not reset the connection and lose the reply. With
// kMaxClosing sockets waiting it is closed at once. It takes no lock, so startJob() may call it
// with m_mutex held.
void Server::refuse(int fd, std::string_view reply) {
    sendNow(fd, reply);
    ::shutdown(fd, SHUT_WR);
    if (m_closing.size() >= kMaxClosing) {
        ::close(fd);
        return;
    }
    m_closing.push_back(Closing{fd, SteadyClock::now() + kClosingTime, 0});
}

// Closes the socket and gives back its count; the caller takes h out of the list. It locks
// m_mutex, so it must not be called with that held.
void Server::endHandshake(Handshake& h) {
    ::close(h.fd);
    const std::lock_guard lock(m_mutex);
    --m_addresses[h.address].handshakes;
    forgetAddress(h.address);
}

void Server::acceptNew() {
    // The bound gives the loop a chance to see to its other sockets during a long burst of
    // arrivals.
    for (std::size_t i = 0; i < kMaxAcceptsAtOnce; ++i) {
        sockaddr_in peer{};
        socklen_t len = sizeof peer;
        const int fd = ::accept4(m_listenFd, reinterpret_cast<sockaddr*>(&peer), &len,
                                 SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            // Out of descriptors or memory, the connection stays in the backlog and poll() would
            // report it again at once, so serve() is told to pause. After other errors the next
            // round simply tries again.
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                throw std::system_error(errno, std::generic_category());
            }
            return;
        }
        const int on = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        const std::string address = addressText(peer);
        bool admitted = false;
        {
            const std::lock_guard lock(m_mutex);
            AddressUse& use = m_addresses[address];
            // With the default limits, 35 connections and 15 handshakes from one address make 50,
            // so the next is refused; so is a 17th handshake from an address with no connections.
            if (use.handshakes + use.connections < m_limits.maxConnectionsPerAddress &&
                use.handshakes < m_limits.maxHandshakesPerAddress) {
                ++use.handshakes;
                admitted = true;
            } else {
                forgetAddress(address);
            }
        }
        if (!admitted) {
            refuse(fd, frameServerError("The server is busy; try again in a moment."));
            continue;
        }
        // The pool of handshakes is small: the oldest makes room for the newest.
        if (m_handshakes.size() >= static_cast<std::size_t>(m_limits.maxHandshakes)) {
            endHandshake(m_handshakes.front());
            m_handshakes.pop_front();
        }
        m_handshakes.push_back(
            Handshake{fd,
                      peer,
                      address,
                      SteadyClock::now() + std::chrono::seconds(m_limits.handshakeTimeout),
                      {}});
    }
}

// Reads until the handshake is settled or no bytes are left. True means it needs more and stays in
// the list; false means its socket was closed or handed on, and the caller must erase h without
// touching the socket.
bool Server::readHandshake(Handshake& h) {
    char buffer[4096];
    std::size_t received = 0;
    for (;;) {
        const ssize_t n = ::recv(h.fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            return true;
        }
        if (n <= 0) {
            endHandshake(h);
            return false;
        }
        h.reader.feed(std::string_view(buffer, static_cast<std::size_t>(n)));
        sodium_memzero(buffer, static_cast<std::size_t>(n));
        received += static_cast<std::size_t>(n);
        // Bytes behind the first message stay in h.reader, which goes on to the Connection.
        ParseResult r = h.reader.next();
        if (r.status == ParseResult::Status::NeedMore && received <= kMaxHandshakeBytes) {
            continue;
        }
        // The handshake ends here, whatever comes of it.
        {
            // The count drops here and not through endHandshake(), because the socket stays open
            // for a job or a refusal. The lock is released before startJob(), which takes it
            // again.
            const std::lock_guard lock(m_mutex);
            --m_addresses[h.address].handshakes;
            forgetAddress(h.address);
        }
        if (r.status == ParseResult::Status::NeedMore) {
            refuse(h.fd, frameServerError("The server could not read the request: it expects "
                                          "TCPConnect first."));
        } else if (r.status == ParseResult::Status::Malformed) {
            refuse(h.fd, frameServerError("The server could not read the request: " + r.error));
        } else if (r.request.kind == MessageKind::Connect) {
            startJob(h, std::move(r.request));
        } else if (r.request.kind == MessageKind::Disconnect) {
            refuse(h.fd, frameReply({}, {}, "#BYE#"));
        } else {
            wipeRequest(r.request);
            refuse(h.fd, frameServerError("The server expects TCPConnect first."));
        }
        return false;
    }
}

// Turns a finished handshake into a counted connection with a thread, or refuses it. The
// connection is counted and its socket added to m_fds before the thread starts, so serve() cannot
// miss a job when it waits for the last.
void Server::startJob(Handshake& h, Request connect) {
    {
        const std::lock_guard lock(m_mutex);
        AddressUse& use = m_addresses[h.address];
        if (m_stopping || m_connections >= m_limits.maxConnections ||
            use.connections >= m_limits.maxConnectionsPerAddress) {
            // One line a second at most, so a flood of refusals cannot flood the log.
            ++m_refusedUnlogged;
            const Time now = SteadyClock::now();
            // The first of many quick refusals is logged as 1; if 499 more follow within the
            // second they only add up, and the first one after it reports 500.
            if (now - m_lastRefusalLogged >= std::chrono::seconds(1)) {
                logLine("refused " + std::to_string(m_refusedUnlogged) +
                        " connection(s), the last from " + h.address + ": " +
                        std::to_string(m_connections) + " connections open, " +
                        std::to_string(use.connections) + " of them from there");
                m_lastRefusalLogged = now;
                m_refusedUnlogged = 0;
            }
            // Comes after the log line, since it can erase the entry that use refers to.
            forgetAddress(h.address);
            refuse(h.fd, frameServerError("The server is busy; try again in a moment."));
            return;
        }
        ++m_connections;
        ++use.connections;
        m_fds.insert(h.fd);
    }
    // Copies, because the caller erases h as soon as this returns while the thread runs on.
    const int fd = h.fd;
    const std::string address = h.address;
    try {
        auto job = std::make_unique<Connection>(*this, ++m_lastConnection, fd, h.peer, address,
                                                std::move(h.reader), std::move(connect));
        std::thread([this, fd, address, job = std::move(job)] {
            job->run();
            // The order matters: the socket leaves m_fds before it is closed, as its number may be
            // reused, and jobEnded() comes last, since serve() may return and the Server be
            // destroyed right after it.
            untrackFd(fd);
            ::close(fd);
            jobEnded(address);
        }).detach();
    } catch (const std::exception& e) {
        logLine(std::string("cannot start a job: ") + e.what());
        // A Connection does not close its socket, so fd is still open here for the refusal; the
        // counts taken above are given back first.
        untrackFd(fd);
        jobEnded(address);
        refuse(fd, frameServerError("The server is busy; try again in a moment."));
    }
}

void Server::jobEnded(const std::string& address) {
    const std::lock_guard lock(m_mutex);
    --m_connections;
    --m_addresses[address].connections;
    forgetAddress(address);
    // Notified with the lock held, so serve() cannot return, and the Server go away, while m_idle
    // is still in use here.
    m_idle.notify_all();
}

// Reads away what a refused client still sends. The socket stays open while more may come. End of
// input, an error or too many bytes closes it, as does readable being false, and c.fd becomes -1,
// the sign for serve() to erase the entry.
void Server::drainClosing(Closing& c, bool readable) {
    char sink[4096];
    while (readable) {
        const ssize_t n = ::recv(c.fd, sink, sizeof sink, MSG_DONTWAIT);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            return;
        }
        c.drained += n > 0 ? static_cast<std::size_t>(n) : 0;
        if (n <= 0 || c.drained > kMaxDrainedOnClose) {
            break;
        }
    }
    ::close(c.fd);
    c.fd = -1;
}

void Server::serve() {
    Time acceptPausedUntil{};
    std::vector<pollfd> fds;
    std::vector<std::list<Handshake>::iterator> shaking;
    std::vector<std::list<Closing>::iterator> closing;
    while (!m_stopping) {
        const Time now = SteadyClock::now();
        // Slot 0 is the listening socket and slot 1 the wake pipe, then come the handshakes, then
        // the closing sockets: with 3 handshakes the first closing socket is slot 5. poll() skips
        // a negative fd, which is how accepting is paused.
        fds.assign(
            {{now >= acceptPausedUntil ? m_listenFd : -1, POLLIN, 0}, {m_wakePipe[0], POLLIN, 0}});
        shaking.clear();
        closing.clear();
        Time next = now + std::chrono::hours(1);
        if (now < acceptPausedUntil) {
            next = acceptPausedUntil;
        }
        for (auto it = m_handshakes.begin(); it != m_handshakes.end(); ++it) {
            fds.push_back({it->fd, POLLIN, 0});
            shaking.push_back(it);
            next = std::min(next, it->deadline);
        }
        for (auto it = m_closing.begin(); it != m_closing.end(); ++it) {
            fds.push_back({it->fd, POLLIN, 0});
            closing.push_back(it);
            next = std::min(next, it->deadline);
        }
        if (::poll(fds.data(), fds.size(), msUntil(next)) < 0 && errno != EINTR) {
            break;
        }
        if (m_stopping || (fds[1].revents & POLLIN)) {
            break;
        }
        // Handshakes that have sent their bytes go first, so new arrivals cannot push them out.
        const Time after = SteadyClock::now();
        for (std::size_t i = 0; i < shaking.size(); ++i) {
            Handshake& h = *shaking[i];
            bool open = true;
            if (fds[2 + i].revents != 0) {
                open = readHandshake(h);
            } else if (after >= h.deadline) {
                endHandshake(h);
                open = false;
            }
            if (!open) {
                // Erasing from a list leaves the other saved iterators valid. acceptNew() can drop
                // handshakes that are still saved in shaking, so it runs only after both loops.
                m_handshakes.erase(shaking[i]);
            }
        }
        for (std::size_t i = 0; i < closing.size(); ++i) {
            Closing& c = *closing[i];
            const bool readable = fds[2 + shaking.size() + i].revents != 0;
            if (readable || after >= c.deadline) {
                // Past its deadline a socket is closed without another read, even if input is
                // waiting.
                drainClosing(c, readable && after < c.deadline);
            }
            if (c.fd < 0) {
                m_closing.erase(closing[i]);
            }
        }
        if (fds[0].revents & POLLIN) {
            try {
                acceptNew();
            } catch (const std::system_error& e) {
                // Out of descriptors or memory: the backlog waits a moment, the jobs go on.
                logLine(std::string("cannot accept a connection: ") + e.what());
                acceptPausedUntil = SteadyClock::now() + kAcceptPause;
            }
        }
    }
    // Set here too, since the loop also ends when poll() fails without a stop(); trackFd() and the
    // jobs go by this flag.
    m_stopping = true;
    // Done before m_mutex is taken below, because endHandshake() locks it itself.
    for (Handshake& h : m_handshakes) {
        endHandshake(h);
    }
    m_handshakes.clear();
    for (const Closing& c : m_closing) {
        ::close(c.fd);
    }
    m_closing.clear();
    // Only the reading side is shut: a call being answered finishes and its reply still goes
    // out, then the job sees the end of its input and ends.
    std::unique_lock lock(m_mutex);
    for (const int fd : m_fds) {
        ::shutdown(fd, SHUT_RD);
    }
    // wait() lets go of the lock, which the jobs need to untrack their sockets and count
    // themselves out.
    m_idle.wait(lock, [this] { return m_connections == 0; });
}

// Before listen() there is no pipe, and the flag alone keeps serve() from entering its loop.
// Otherwise the flag is set before the byte is written, so the woken loop finds it set. If the
// pipe is full the write fails, but the bytes already in it wake poll().
void Server::stop() {
    m_stopping = true;
    if (m_wakePipe[1] >= 0) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t n = ::write(m_wakePipe[1], &byte, 1);
    }
}

} // namespace tolvane::server
