#pragma once

#include "broker/broker_error.h"
#include "broker/wire_messages.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <list>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

// A scripted server on 127.0.0.1 for faults the real server cannot produce: each accepted
// connection runs the script on its own thread.
namespace tolvane::broker::testing {

// A message as the client sent it, taken apart.
struct Message {
    std::string bytes;
    bool callback = false; // "{QZK}" rather than "[QZK]"
    bool command = false;  // connect or disconnect
    std::string name;      // remote procedure or command ("TCPConnect", "#BYE#", "TCPconnect")
    std::string rpcVersion;
    std::vector<WireParam> params;
};

// The length of the first complete message in bytes, 0 when more bytes are needed,
// std::string::npos when the bytes cannot be a message.
size_t MessageLength(std::string_view bytes);
std::optional<Message> DecodeMessage(std::string_view bytes);

// A reply frame: counted security and error segments, the data and the end byte.
std::string Frame(std::string_view data, std::string_view security = {},
                  std::string_view error = {});
// A reply of dataBytes bytes "x" with empty segments, sent a megabyte at a time so that the
// server never holds it whole.
void SendLargeReply(class FakeConnection& c, size_t dataBytes);

// Lines joined with CR LF, as servers send them.
std::string Lines(const std::vector<std::string>& lines);

class FakeServer;

class FakeConnection {
public:
    FakeConnection(int socket, std::atomic<bool>& stopping, FakeServer* owner = nullptr);
    ~FakeConnection();
    FakeConnection(const FakeConnection&) = delete;
    FakeConnection& operator=(const FakeConnection&) = delete;

    // The next whole message; nullopt when the client closed or the server stops.
    std::optional<Message> read(std::chrono::milliseconds limit = std::chrono::seconds(20));
    void send(std::string_view bytes);
    // One byte per write, so the client's reads come in single bytes.
    void sendByteByByte(std::string_view bytes);
    void close();
    // Closes with a reset instead of an orderly shutdown.
    void reset();
    std::string peerAddress() const;
    int socket() const { return m_socket; }

private:
    int m_socket;
    std::atomic<bool>& m_stopping;
    FakeServer* m_owner;
    std::string m_buffer;
};

class FakeServer {
public:
    using Script = std::function<void(FakeConnection&)>;

    // recording off keeps no messages (benchmarks make millions).
    explicit FakeServer(Script script, bool recording = true);
    ~FakeServer();
    FakeServer(const FakeServer&) = delete;
    FakeServer& operator=(const FakeServer&) = delete;

    int port() const { return m_port; }
    // A port where nothing listens (this server's, once it is closed).
    static int closedPort();

    // Every message read by any connection through FakeConnection::read, in order.
    std::vector<Message> messages() const;
    std::vector<std::string> names() const;
    int connections() const { return m_accepted.load(); }
    void record(const Message& message);

private:
    void acceptLoop();

    Script m_script;
    bool m_recording;
    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_stopping{false};
    std::atomic<int> m_accepted{0};
    std::thread m_acceptor;
    mutable std::mutex m_mutex;
    std::vector<Message> m_messages;
    std::list<std::thread> m_sessions;
};

// Accepts the connect, then hands each call to onCall until the client says goodbye.
FakeServer::Script ServeCalls(std::function<void(FakeConnection&, const Message&)> onCall);

// How a server of the callback protocol calls the client back.
struct CallbackWay {
    // The local address the connection back comes from; empty: the system's choice.
    std::string backFrom;
    // Before it, 127.0.0.2 connects; strangerTurnedAway (when given) tells whether the client
    // closed that connection without a word.
    bool strangerFirst = false;
    std::atomic<bool>* strangerTurnedAway = nullptr;
    // A connect of the single-connection protocol is closed unanswered (a callback-only port);
    // otherwise it is left waiting.
    bool refuseSingle = true;
};

// A server of the callback protocol: answers the connect, calls the client back and hands each
// call to onCall until the client says goodbye.
FakeServer::Script ServeCallbackCalls(std::function<void(FakeConnection&, const Message&)> onCall,
                                      CallbackWay way = {});

// The EBrokerError that f raises, or one with code -1 when it raises none.
EBrokerError FailureOf(const std::function<void()>& f);

// Opens a TCP connection from the fake server's side (the callback protocol's connect-back);
// bindAddress picks the local address it comes from. -1 on failure.
int ConnectTo(const std::string& address, int port, const std::string& bindAddress = {});

} // namespace tolvane::broker::testing
