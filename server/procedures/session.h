#pragma once

#include "net/limits.h"
#include "store/dates.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tolvane::server {

inline constexpr int kMaxSignOnAttempts = 5;
inline constexpr std::string_view kAnticoagulationOption = "TOLV ANTICOAGULATION CONTEXT";

class SignOnGuard;
std::shared_ptr<SignOnGuard> newSignOnGuard();

// Settings of the running server that procedures answer from.
struct ServerSettings {
    int serverTimeout = 180; // seconds a connection may stay silent between messages
    Limits limits;
    int listenerPort = 9200;
    std::optional<Date> today;
    // Failed sign-ons across the server's connections (copies of the settings share it).
    std::shared_ptr<SignOnGuard> signOnGuard = newSignOnGuard();
};

// The state of one connection job.
struct Session {
    std::uint64_t connection = 0;              // the connection's number in the log
    std::optional<std::int64_t> userId;        // signed on
    std::optional<std::int64_t> pendingUserId; // codes right, verify code must change first
    std::optional<std::int64_t> divisionId;
    std::string context; // option of the open application context
    int failedSignOns = 0;
    std::optional<std::int64_t> patientId; // patient last opened in this session
    std::string peerAddress;
    // Records whose lock a completed visit releases when this session ends, so that the
    // orders and the note filed after completion are still filed under the lock.
    std::vector<std::int64_t> unlockAtEnd;
};

} // namespace tolvane::server
