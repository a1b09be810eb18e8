#pragma once

#include "net/call_gate.h"
#include "procedures/session.h"
#include "protocol/request.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <mutex>
#include <netinet/in.h>
#include <set>
#include <stdexcept>
#include <string>

namespace tolvane::server {

class NetError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct ServeOptions {
    std::string dbPath;
    std::string bindAddress = "127.0.0.1";
    int port = 9200; // 0 takes a free port
    ServerSettings settings;
};

// The broker listener. The listening thread itself takes each new connection through
// "TCPConnect", within the handshake limits and deadline, and only then gives it a job on a
// thread of its own, within the connection limits.
class Server {
public:
    explicit Server(ServeOptions options);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Binds and listens; throws NetError with a message fit for the operator.
    void listen();
    int port() const { return m_port; }
    // Accepts until stop(); returns when every job has ended.
    void serve();
    // Safe from any thread and from a signal handler.
    void stop();

private:
    friend class Connection;
    using Time = std::chrono::steady_clock::time_point;

    // A connection that has yet to send "TCPConnect".
    struct Handshake {
        int fd = -1;
        sockaddr_in peer{};
        std::string address;
        Time deadline;
        RequestReader reader;
    };
    // A refused connection whose reply is on its way: its input is read away before it is
    // closed, so that closing does not reset the connection and destroy the reply.
    struct Closing {
        int fd = -1;
        Time deadline;
        std::size_t drained = 0;
    };
    // What one client address holds.
    struct AddressUse {
        int handshakes = 0;
        int connections = 0;
    };

    void acceptNew();
    // False when the handshake is over (handed to a job or closed).
    bool readHandshake(Handshake& h);
    void endHandshake(Handshake& h);
    void refuse(int fd, std::string_view reply);
    void drainClosing(Closing& c, bool readable);
    void startJob(Handshake& h, Request connect);
    void jobEnded(const std::string& address);
    void forgetAddress(const std::string& address);

    bool trackFd(int fd);
    void untrackFd(int fd);
    bool stopping() const { return m_stopping.load(); }

    ServeOptions m_options;
    const Limits& m_limits;
    int m_listenFd = -1;
    int m_wakePipe[2] = {-1, -1};
    int m_port = 0;
    std::atomic<bool> m_stopping{false};

    // The listening thread's own.
    std::list<Handshake> m_handshakes; // oldest first
    std::list<Closing> m_closing;
    Time m_lastRefusalLogged{};
    std::uint64_t m_lastConnection = 0; // connections are numbered in the log from 1
    int m_refusedUnlogged = 0;

    // The calls of signed-on sessions pass through it.
    CallGate m_calls{m_limits.callPlaces > 0 ? static_cast<std::size_t>(m_limits.callPlaces)
                                             : CallPlaces()};

    std::mutex m_mutex; // guards what follows
    std::condition_variable m_idle;
    std::map<std::string, AddressUse> m_addresses;
    int m_connections = 0; // jobs running: connections that finished TCPConnect
    std::set<int> m_fds;   // sockets of running jobs, shut down at stop
};

} // namespace tolvane::server
