#pragma once

#include "net/limits.h"
#include "store/database.h"

#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tolvane::server {

// Whose failed sign-ons one count holds: a client address, or an account. An access code that
// names nobody is an account too, so that guessing one behaves exactly like guessing a user's.
struct GuardKey {
    std::string name; // "address 10.0.0.7", "user 12", or "code " and a keyed hash
    bool isAddress = false;
    bool stored = true; // kept in the store; unknown codes are kept in memory only
};

GuardKey addressKey(std::string_view address);
GuardKey userKey(std::int64_t userId);

// Failed sign-ons counted per account and per client address across every connection. Each
// failure makes the next try of that account or address wait longer; the site's number of
// failures in a row locks it for the lock-out time. Counts live in the store, so a restart
// keeps them and an administrator can lift a lock; the tries being checked right now are
// counted here, so that many connections at once get no more tries than the limit. Waiting is
// done by the connections of the account or address concerned, so other users' sign-ons are
// not slowed.
class SignOnGuard {
public:
    SignOnGuard();
    SignOnGuard(const SignOnGuard&) = delete;
    SignOnGuard& operator=(const SignOnGuard&) = delete;

    // The account key of an access code that belongs to no user.
    GuardKey unknownCodeKey(std::string_view accessCode) const;

    // One try at signing on. It takes a place under each key it enters and gives them back
    // when it is settled, or when it goes unsettled (nothing counted then).
    class Attempt {
    public:
        Attempt(SignOnGuard& guard, Database& db, const Limits& limits);
        ~Attempt();
        Attempt(const Attempt&) = delete;
        Attempt& operator=(const Attempt&) = delete;

        // Waits out the key's delay and for a place among its tries, then takes one. When the
        // key is locked: the time (milliseconds since 1970) the lock ends.
        std::optional<std::int64_t> enter(const GuardKey& key);
        // The codes were wrong, or a key was locked: one more failure for every key entered.
        // Returns the keys that this failure locked.
        std::vector<GuardKey> failed();
        // The codes were right: the account's failures are forgotten (an address's are not,
        // or a valid account would reset the count between guesses).
        void succeeded();

    private:
        void release();

        SignOnGuard& m_guard;
        Database& m_db;
        const Limits& m_limits;
        std::vector<GuardKey> m_entered;
    };

private:
    struct Failures {
        int failures = 0;
        std::int64_t lastFailure = 0; // ms since 1970
        std::int64_t lockedUntil = 0;
    };

    Failures current(Database& db, const GuardKey& key, const Limits& limits, std::int64_t now);
    void save(Database& db, const GuardKey& key, const Failures& state);

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::map<std::string, int> m_pending;
    std::map<std::string, Failures> m_unknownCodes;
    std::string m_codeKey; // random, for this run only: the hashes of unknown codes mean nothing later
};

// Lifts a lock (and forgets the failures) of a user or an address, as the administration
// command does; true when there was something to lift.
bool liftSignOnLock(Database& db, const GuardKey& key);

// When a key's lock ends, or nothing when it is not locked now.
std::optional<std::int64_t> signOnLockedUntil(Database& db, const GuardKey& key);

} // namespace tolvane::server
