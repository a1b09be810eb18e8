#pragma once

#include "fake_server.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

// A loopback proxy in front of a real server that keeps every message and the reply it got,
// byte for byte: the canned replies that the truncation, split and late-reply sweeps serve.
namespace tolvane::reliability {

struct RecordedCall {
    broker::testing::Message request;
    std::string reply; // the whole frame, end byte included
};

class RecordingProxy {
public:
    explicit RecordingProxy(int serverPort);
    ~RecordingProxy();
    RecordingProxy(const RecordingProxy&) = delete;
    RecordingProxy& operator=(const RecordingProxy&) = delete;

    int port() const;
    // Every exchange of every connection so far, in the order the replies came.
    std::vector<RecordedCall> calls() const;

private:
    void record(RecordedCall call);

    int m_serverPort;
    mutable std::mutex m_mutex;
    std::vector<RecordedCall> m_calls;
    std::unique_ptr<broker::testing::FakeServer> m_server;
};

} // namespace tolvane::reliability
