/*
 * Relays messages between clients of an embedded FakeServer and the real server, one call at a
 * time. The handler opens an upstream connection for each client connection, sends a message on
 * unchanged, waits in ReadReply for the whole reply, hands that to the client and then records the
 * pair. A failed send, a missing reply or a "#BYE#" ends the relay and closes both sides. The
 * recorded list is guarded by a mutex, since calls() may copy it while a handler is adding to it.
 */
#include "recording_proxy.h"

#include "broker/wire_reply.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tolvane::reliability {

namespace {

using broker::testing::FakeConnection;

// The next whole reply from the server; empty when it closed or stayed silent for 30 s.
std::string ReadReply(int upstream) {
    // The buffer lives for one reply, so the relay relies on the server sending nothing beyond the
    // answer to the message just sent.
    std::string bytes;
    char buffer[65536];
    for (;;) {
        size_t used = 0;
        if (broker::ParseReply(bytes, &used)) {
            return bytes.substr(0, used);
        }
        pollfd fd{upstream, POLLIN, 0};
        if (::poll(&fd, 1, 30000) <= 0) {
            return {};
        }
        const ssize_t got = ::recv(upstream, buffer, sizeof buffer, 0);
        if (got <= 0) {
            return {};
        }
        bytes.append(buffer, static_cast<size_t>(got));
    }
}

} // namespace

RecordingProxy::RecordingProxy(int serverPort) : m_serverPort(serverPort) {
    m_server = std::make_unique<broker::testing::FakeServer>([this](FakeConnection& c) {
        const int upstream = broker::testing::ConnectTo("127.0.0.1", m_serverPort);
        if (upstream < 0) {
            c.close();
            return;
        }
        while (auto message = c.read(std::chrono::seconds(60))) {
            const std::string& out = message->bytes;
            if (::send(upstream, out.data(), out.size(), MSG_NOSIGNAL) !=
                static_cast<ssize_t>(out.size())) {
                break;
            }
            std::string reply = ReadReply(upstream);
            if (reply.empty()) {
                break;
            }
            c.send(reply);
            // Read before the message is moved into the record below.
            const bool bye = message->name == "#BYE#";
            record({std::move(*message), std::move(reply)});
            if (bye) {
                break;
            }
        }
        ::close(upstream);
        c.close();
    });
}

RecordingProxy::~RecordingProxy() = default;

int RecordingProxy::port() const {
    return m_server->port();
}

std::vector<RecordedCall> RecordingProxy::calls() const {
    std::lock_guard lock(m_mutex);
    return m_calls;
}

void RecordingProxy::record(RecordedCall call) {
    std::lock_guard lock(m_mutex);
    m_calls.push_back(std::move(call));
}

} // namespace tolvane::reliability
