/*
 * Reads and writes user accounts, their keys, options and divisions, and the site settings kept in
 * meta. Both user lookups share one column list and one row reader, so they fill a User the same
 * way. Access codes are stored and looked up by the same hash, and the verify-code setters feed
 * the expiry check. Setters for keys, options and divisions replace the user's whole set instead
 * of adding to it.
 */
#include "store/users.h"

#include "store/credentials.h"

#include <algorithm>
#include <cctype>

namespace tolvane::server {

namespace {

// readUser picks these columns by position, so a change in order or number must be made in both
// places. The trailing space lets callers append their WHERE clause directly.
constexpr const char* kUserColumns =
    "SELECT id, name, full_name, title, service, coalesce(verify_hash, ''), verify_changed, "
    "verify_must_change, disabled, coalesce(last_signon, ''), failed_signons FROM users ";

User readUser(const Statement& row) {
    User u;
    u.id = row.integer(0);
    u.name = row.text(1);
    u.fullName = row.text(2);
    u.title = row.text(3);
    u.service = row.text(4);
    u.verifyHash = row.text(5);
    // A NULL date stays empty here, and verifyCodeExpired then counts the code as expired.
    u.verifyChanged = row.isNull(6) ? std::nullopt : parseIsoDate(row.text(6));
    u.verifyMustChange = row.integer(7) != 0;
    u.disabled = row.integer(8) != 0;
    u.lastSignOn = row.text(9);
    u.failedSignOns = static_cast<int>(row.integer(10));
    return u;
}

} // namespace

std::optional<User> findUser(Database& db, std::int64_t id) {
    auto stmt = db.query(std::string(kUserColumns) + "WHERE id = ?", id);
    if (!stmt.step()) {
        return std::nullopt;
    }
    return readUser(stmt);
}

std::optional<User> findUserByAccessCode(Database& db, std::string_view accessCode) {
    // The column holds only hashes, so the typed code is hashed just as setAccessCode does it and
    // matched by equality.
    const std::string hash = accessCodeHash(db, accessCode);
    auto stmt = db.query(std::string(kUserColumns) + "WHERE access_hash = ?", hash);
    if (!stmt.step()) {
        return std::nullopt;
    }
    return readUser(stmt);
}

bool userHasKey(Database& db, std::int64_t userId, std::string_view key) {
    return db.query("SELECT 1 FROM user_keys WHERE user_id = ? AND key = ?", userId, key).step();
}

bool userHasOption(Database& db, std::int64_t userId, std::string_view option) {
    return db.query("SELECT 1 FROM user_options WHERE user_id = ? AND option = ?", userId, option)
        .step();
}

std::vector<Division> userDivisions(Database& db, std::int64_t userId) {
    std::vector<Division> out;
    auto stmt = db.query("SELECT d.id, d.name, d.number, ud.is_default FROM user_divisions ud "
                         "JOIN divisions d ON d.id = ud.division_id WHERE ud.user_id = ? "
                         "ORDER BY d.name",
                         userId);
    while (stmt.step()) {
        out.push_back({stmt.integer(0), stmt.text(1), stmt.text(2), stmt.integer(3) != 0});
    }
    return out;
}

// A forced change or a missing date settles the answer before the lifetime is read, so the date is
// present when the days are counted.
bool verifyCodeExpired(Database& db, const User& user, Date today) {
    if (user.verifyMustChange || !user.verifyChanged) {
        return true;
    }
    int lifetime = kDefaultVerifyLifetimeDays;
    try {
        lifetime = std::stoi(
            siteSetting(db, "verify_lifetime_days", std::to_string(kDefaultVerifyLifetimeDays)));
    } catch (const std::exception&) {
        // a damaged setting keeps the default lifetime
    }
    // The last day still counts: with a lifetime of 90, a code changed 90 days ago is accepted and
    // one changed 91 days ago has expired.
    return (today - *user.verifyChanged).count() > lifetime;
}

std::string siteSetting(Database& db, std::string_view key, std::string_view fallback) {
    auto stmt = db.query("SELECT value FROM meta WHERE key = ?", key);
    // The fallback stands in for a missing row only; a stored empty value is returned as it is.
    return stmt.step() ? stmt.text(0) : std::string(fallback);
}

void setSiteSetting(Database& db, std::string_view key, std::string_view value) {
    db.run("INSERT INTO meta(key, value) VALUES (?, ?) "
           "ON CONFLICT(key) DO UPDATE SET value = excluded.value",
           key, value);
}

std::int64_t addUser(Database& db, const NewUser& user) {
    db.run("INSERT INTO users(name, full_name, title, service) VALUES (?, ?, ?, ?)", user.name,
           user.fullName, user.title, user.service);
    return db.lastInsertId();
}

void setAccessCode(Database& db, std::int64_t userId, std::string_view accessCode) {
    const std::string hash = accessCodeHash(db, accessCode);
    // The user's own row is left out, so setting the same code again is not refused as a
    // duplicate.
    auto other = db.query("SELECT id FROM users WHERE access_hash = ? AND id <> ?", hash, userId);
    if (other.step()) {
        throw StoreError("that access code is already in use; choose another");
    }
    db.run("UPDATE users SET access_hash = ? WHERE id = ?", hash, userId);
}

// Without changedOn the date is stored as NULL, which makes the code count as expired even when
// mustChange is false.
void setVerifyCode(Database& db, std::int64_t userId, std::string_view verifyCode,
                   std::optional<Date> changedOn, bool mustChange) {
    db.run("UPDATE users SET verify_hash = ?, verify_changed = ?, verify_must_change = ? "
           "WHERE id = ?",
           hashSecret(db, verifyCode),
           changedOn ? std::optional<std::string>(isoDate(*changedOn)) : std::nullopt,
           mustChange ? 1 : 0, userId);
}

void setSignatureCode(Database& db, std::int64_t userId, std::string_view code) {
    db.run("UPDATE users SET signature_hash = ? WHERE id = ?", hashSecret(db, code), userId);
}

// An empty list removes every key, and a key listed twice is stored once because the second insert
// is ignored.
void setUserKeys(Database& db, std::int64_t userId, const std::vector<std::string>& keys) {
    db.run("DELETE FROM user_keys WHERE user_id = ?", userId);
    for (const std::string& key : keys) {
        db.run("INSERT OR IGNORE INTO user_keys(user_id, key) VALUES (?, ?)", userId, key);
    }
}

void setUserOptions(Database& db, std::int64_t userId, const std::vector<std::string>& options) {
    db.run("DELETE FROM user_options WHERE user_id = ?", userId);
    for (const std::string& option : options) {
        db.run("INSERT OR IGNORE INTO user_options(user_id, option) VALUES (?, ?)", userId, option);
    }
}

// With ids 3 and 5 and defaultId 5, only the row for 5 is marked default. A defaultId that is not
// among the ids leaves the user with no default.
void setUserDivisions(Database& db, std::int64_t userId, const std::vector<std::int64_t>& ids,
                      std::int64_t defaultId) {
    db.run("DELETE FROM user_divisions WHERE user_id = ?", userId);
    for (const std::int64_t id : ids) {
        db.run("INSERT INTO user_divisions(user_id, division_id, is_default) VALUES (?, ?, ?)",
               userId, id, id == defaultId ? 1 : 0);
    }
}

// Checks run in order and the first broken rule gives the message. Length is counted in bytes, so
// a character encoded in several bytes counts more than once.
std::string verifyCodeProblem(std::string_view code) {
    if (code.size() < 8 || code.size() > 20) {
        return "The verify code must be 8 to 20 characters long.";
    }
    // Sign-on sends the access code and verify code as one string joined by ";".
    if (code.find_first_of("^;") != std::string_view::npos) {
        return "The verify code may not contain \"^\" or \";\".";
    }
    // The lambdas take unsigned char because the cctype functions are undefined for negative
    // values. "abcdefgh" is long enough but fails for want of a digit or mark; "abcdefg1" passes.
    const bool letter =
        std::any_of(code.begin(), code.end(), [](unsigned char c) { return std::isalpha(c) != 0; });
    const bool other = std::any_of(code.begin(), code.end(), [](unsigned char c) {
        return std::isdigit(c) != 0 || std::ispunct(c) != 0;
    });
    if (!letter || !other) {
        return "The verify code must contain letters and at least one number or punctuation "
               "mark.";
    }
    return {};
}

} // namespace tolvane::server
