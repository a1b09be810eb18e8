#pragma once

#include "fake_server.h"
#include "recording_proxy.h"

#include <QStringList>
#include <QTemporaryDir>
#include <atomic>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace tolvane::broker {
class TQZKBroker;
}

// The replies of a real visit, canned from the demo site through a recording proxy: the
// program's own load of a patient and the filings that exist, made with the program's own
// builders. The sweeps serve them from a scripted server, whole, cut or split.
namespace tolvane::testing {

struct CannedCall {
    broker::testing::Message request;
    std::string reply; // the whole frame
    bool filing = false;
};

struct CannedVisit {
    // Every exchange as it happened, sign-on included.
    std::vector<reliability::RecordedCall> conversation;
    // The load and filing procedures, each once (the first time it was called).
    std::vector<CannedCall> calls;
};

// Patient 102 (every part of the record filled), captured once per process.
const CannedVisit& CannedVisitOf102();

// Fills the broker with the request's procedure and parameters.
void SetUpCall(broker::TQZKBroker& broker, const broker::testing::Message& request);
// The reply's data as the broker's result lines.
QStringList ReplyLines(const std::string& frame);

// Answers every message as the recorded conversation did: the same procedure with the same
// parameters, else the same procedure. serve may take over a message: it returns true when it
// answered it.
using ReplyHook = std::function<bool(broker::testing::FakeConnection&,
                                     const broker::testing::Message&, const std::string& reply)>;
broker::testing::FakeServer::Script
Replay(const std::vector<reliability::RecordedCall>& conversation, ReplyHook hook = {});

// A test whose brokers keep their registry settings in a folder of its own.
class SweepTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    QTemporaryDir m_registry;
};

} // namespace tolvane::testing
