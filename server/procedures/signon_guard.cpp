/*
 * Slows down repeated failed sign-ons and locks a key once its failures reach the limit. A caller
 * makes an Attempt, enters each key concerned, checks the codes, then calls failed() or
 * succeeded(); an Attempt destroyed before that gives its places back and counts nothing.
 * Addresses and known users have their counts in the store, while unknown codes have theirs in
 * memory. One mutex guards the in-memory counts and the places of tries in progress, and one
 * condition variable wakes waiting tries when places come free.
 */
#include "procedures/signon_guard.h"

#include "procedures/session.h"

#include "store/credentials.h"

#include <algorithm>
#include <chrono>
#include <sodium.h>
#include <stdexcept>

namespace tolvane::server {

namespace {

// Unknown codes remembered at most; beyond it the stalest are forgotten first.
constexpr std::size_t kMaxUnknownCodes = 10000;
// Written as hex in the key's name, this makes 32 characters.
constexpr std::size_t kCodeHashBytes = 16;
// A try that has waited this long for a place is turned away rather than kept waiting.
constexpr auto kLongestWait = std::chrono::seconds(60);
// The pause before looking again for a free place. Ten times this, one second, caps any single
// wait in enter().
constexpr auto kPlaceRecheck = std::chrono::milliseconds(100);

// Wall-clock time, because these values are stored and compared again after a restart. The limit
// on waiting in enter() uses the steady clock instead, which clock changes do not move.
std::int64_t nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// The wait after `failures` failures in a row: the first delay, doubled each time, capped.
std::int64_t delayMs(int failures, const Limits& limits) {
    if (failures <= 0) {
        return 0;
    }
    std::int64_t delay = limits.signOnDelayMs;
    // With a first delay of 500 and a cap of 3000, failures 1 to 4 give 500, 1000, 2000 and 3000,
    // the last cut down from 4000. Stopping at the cap also keeps a long run of failures from
    // overflowing the delay.
    for (int i = 1; i < failures && delay < limits.signOnMaxDelayMs; ++i) {
        delay *= 2;
    }
    return std::min<std::int64_t>(delay, limits.signOnMaxDelayMs);
}

// Unknown codes are not addresses, so they get the same limit as real users.
int limitOf(const GuardKey& key, const Limits& limits) {
    return key.isAddress ? limits.signOnAddressFailures : limits.signOnUserFailures;
}

} // namespace

std::shared_ptr<SignOnGuard> newSignOnGuard() {
    return std::make_shared<SignOnGuard>();
}

// The prefix keeps the kinds of key apart, since they share one table and one map of places.
GuardKey addressKey(std::string_view address) {
    return {"address " + std::string(address), true, true};
}

GuardKey userKey(std::int64_t userId) {
    return {"user " + std::to_string(userId), false, true};
}

SignOnGuard::SignOnGuard() : m_codeKey(crypto_generichash_KEYBYTES, '\0') {
    // Must come before the random bytes are drawn. A positive result means the library was already
    // initialised, so only a negative one is a failure.
    if (sodium_init() < 0) {
        throw std::runtime_error("libsodium could not be initialised");
    }
    randombytes_buf(m_codeKey.data(), m_codeKey.size());
}

GuardKey SignOnGuard::unknownCodeKey(std::string_view accessCode) const {
    // Normalised before hashing, so spellings that normalise to the same code share one count. The
    // map then holds the hash and not the code.
    const SecretText code = normalizeCode(accessCode);
    unsigned char hash[kCodeHashBytes];
    crypto_generichash(hash, sizeof hash, reinterpret_cast<const unsigned char*>(code.text().data()),
                       code.text().size(), reinterpret_cast<const unsigned char*>(m_codeKey.data()),
                       m_codeKey.size());
    char hex[kCodeHashBytes * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, hash, sizeof hash);
    return {"code " + std::string(hex), false, false};
}

// The caller must hold the mutex. Expired failures are returned as zero but not written back; the
// next save() does that.
SignOnGuard::Failures SignOnGuard::current(Database& db, const GuardKey& key,
                                           const Limits& limits, std::int64_t now) {
    Failures state;
    if (key.stored) {
        auto row = db.query("SELECT failures, last_failure, locked_until FROM signon_failures "
                            "WHERE key = ?",
                            key.name);
        if (row.step()) {
            state = {static_cast<int>(row.integer(0)), row.integer(1), row.integer(2)};
        }
    } else if (const auto it = m_unknownCodes.find(key.name); it != m_unknownCodes.end()) {
        state = it->second;
    }
    // Failures are forgotten once the lock-out time has passed since the last of them.
    const std::int64_t window = std::int64_t{limits.signOnLockoutSeconds} * 1000;
    // Both conditions are needed, so a running lock is never cut short. With a lock-out of 900
    // seconds, an unlocked key keeps its count 899,999 ms after the last failure and loses it at
    // 900,000.
    if (state.lockedUntil <= now && now - state.lastFailure >= window) {
        state = {};
    }
    return state;
}

void SignOnGuard::save(Database& db, const GuardKey& key, const Failures& state) {
    if (key.stored) {
        // A count of zero is stored as no row at all, which current() reads as a fresh state.
        if (state.failures == 0) {
            db.run("DELETE FROM signon_failures WHERE key = ?", key.name);
        } else {
            db.run("INSERT INTO signon_failures(key, failures, last_failure, locked_until) "
                   "VALUES (?, ?, ?, ?) ON CONFLICT(key) DO UPDATE SET "
                   "failures = excluded.failures, last_failure = excluded.last_failure, "
                   "locked_until = excluded.locked_until",
                   key.name, state.failures, state.lastFailure, state.lockedUntil);
        }
        return;
    }
    if (state.failures == 0) {
        m_unknownCodes.erase(key.name);
        return;
    }
    m_unknownCodes[key.name] = state;
    // A save adds at most one entry, so dropping one is enough to hold the limit.
    if (m_unknownCodes.size() > kMaxUnknownCodes) {
        const auto stalest = std::min_element(
            m_unknownCodes.begin(), m_unknownCodes.end(),
            [](const auto& a, const auto& b) { return a.second.lastFailure < b.second.lastFailure; });
        m_unknownCodes.erase(stalest);
    }
}

// The guard, database and limits are kept by reference and must outlive the attempt.
SignOnGuard::Attempt::Attempt(SignOnGuard& guard, Database& db, const Limits& limits)
    : m_guard(guard), m_db(db), m_limits(limits) {}

SignOnGuard::Attempt::~Attempt() {
    const std::lock_guard lock(m_guard.m_mutex);
    release();
}

// The caller must hold the mutex, which is not recursive, so taking it here again would deadlock.
// Clearing the list means a second call, such as the destructor's after failed(), gives nothing
// back twice.
void SignOnGuard::Attempt::release() {
    for (const GuardKey& key : m_entered) {
        if (const auto it = m_guard.m_pending.find(key.name);
            it != m_guard.m_pending.end() && --it->second <= 0) {
            m_guard.m_pending.erase(it);
        }
    }
    m_entered.clear();
    // All waiters are woken because tries for different keys wait on the same condition variable.
    m_guard.m_changed.notify_all();
}

std::optional<std::int64_t> SignOnGuard::Attempt::enter(const GuardKey& key) {
    // Held except while waiting, so checking for room and taking the place happen as one step.
    // Places already taken under other keys stay taken during the wait.
    std::unique_lock lock(m_guard.m_mutex);
    const auto givingUp = std::chrono::steady_clock::now() + kLongestWait;
    for (;;) {
        const std::int64_t now = nowMs();
        const Failures state = m_guard.current(m_db, key, m_limits, now);
        if (state.lockedUntil > now) {
            return state.lockedUntil;
        }
        // Tries being checked may each turn out a failure: together they may not pass the limit.
        const int pending = m_guard.m_pending.count(key.name) ? m_guard.m_pending[key.name] : 0;
        const std::int64_t ready = state.lastFailure + delayMs(state.failures, m_limits);
        // With a limit of 5, 3 failures and 1 try in progress leave room for one more. The try
        // after that finds 3 + 2 and has to wait.
        const bool room = state.failures + pending < limitOf(key, m_limits);
        if (now >= ready && room) {
            ++m_guard.m_pending[key.name];
            m_entered.push_back(key);
            return std::nullopt;
        }
        if (std::chrono::steady_clock::now() >= givingUp) {
            // No place was taken. The caller sees a value, as for a lock, but one that is not in
            // the future.
            return now;
        }
        const auto wait = now < ready ? std::chrono::milliseconds(ready - now) : kPlaceRecheck;
        // The loop reads the state afresh after each wake-up, because other tries may have changed
        // it meanwhile.
        m_guard.m_changed.wait_for(lock, std::min<std::chrono::milliseconds>(wait, kPlaceRecheck * 10));
    }
}

std::vector<GuardKey> SignOnGuard::Attempt::failed() {
    const std::lock_guard lock(m_guard.m_mutex);
    std::vector<GuardKey> locked;
    const std::int64_t now = nowMs();
    for (const GuardKey& key : m_entered) {
        // Read again, since other tries may have failed or succeeded after this one entered.
        Failures state = m_guard.current(m_db, key, m_limits, now);
        ++state.failures;
        state.lastFailure = now;
        // The limit-reaching failure sets the lock: with 900 seconds it ends 900,000 ms from now.
        // A key that is already locked is neither extended nor reported again.
        if (state.failures >= limitOf(key, m_limits) && state.lockedUntil <= now) {
            state.lockedUntil = now + std::int64_t{m_limits.signOnLockoutSeconds} * 1000;
            locked.push_back(key);
        }
        m_guard.save(m_db, key, state);
    }
    // Released after saving, under the same lock, so a waiting try cannot find the place free
    // before the failure is counted.
    release();
    return locked;
}

void SignOnGuard::Attempt::succeeded() {
    const std::lock_guard lock(m_guard.m_mutex);
    for (const GuardKey& key : m_entered) {
        if (!key.isAddress) {
            // Saving an empty state removes the count.
            m_guard.save(m_db, key, {});
        }
    }
    release();
}

// Works on the store alone, so the in-memory counts of unknown codes are out of its reach. It is
// also true for a key that had failures but no lock yet.
bool liftSignOnLock(Database& db, const GuardKey& key) {
    db.run("DELETE FROM signon_failures WHERE key = ?", key.name);
    return db.changes() > 0;
}

std::optional<std::int64_t> signOnLockedUntil(Database& db, const GuardKey& key) {
    auto row = db.query("SELECT locked_until FROM signon_failures WHERE key = ?", key.name);
    // A lock that ends at this very millisecond no longer counts, matching the test in enter().
    if (row.step() && row.integer(0) > nowMs()) {
        return row.integer(0);
    }
    return std::nullopt;
}

} // namespace tolvane::server
