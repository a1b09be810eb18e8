#pragma once

#include "procedures/session.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>

namespace tolvane::server {

class NetError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

inline constexpr std::size_t kMaxConnections = 200;

struct ServeOptions {
    std::string dbPath;
    std::string bindAddress = "127.0.0.1";
    int port = 9200; // 0 takes a free port
    ServerSettings settings;
};

// The broker listener: accepts connections and runs each as a job on its own thread.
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
    bool track(int fd);
    void untrack(int fd);
    bool stopping() const { return m_stopping.load(); }

    ServeOptions m_options;
    int m_listenFd = -1;
    int m_wakePipe[2] = {-1, -1};
    int m_port = 0;
    std::atomic<bool> m_stopping{false};
    std::mutex m_mutex;
    std::condition_variable m_idle;
    std::set<int> m_connections;
};

} // namespace tolvane::server
