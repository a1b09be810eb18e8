#pragma once

#include "store/database.h"
#include "store/dates.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tolvane::server {

inline constexpr int kDefaultVerifyLifetimeDays = 90;

struct User {
    std::int64_t id = 0;
    std::string name;     // LAST,FIRST
    std::string fullName; // First Last
    std::string title;
    std::string service;
    std::string verifyHash;
    std::optional<Date> verifyChanged;
    bool verifyMustChange = false;
    bool disabled = false;
    std::string lastSignOn;
    int failedSignOns = 0;
};

struct Division {
    std::int64_t id = 0;
    std::string name;
    std::string number;
    bool isDefault = false;
};

std::optional<User> findUser(Database& db, std::int64_t id);
std::optional<User> findUserByAccessCode(Database& db, std::string_view accessCode);
bool userHasKey(Database& db, std::int64_t userId, std::string_view key);
bool userHasOption(Database& db, std::int64_t userId, std::string_view option);
std::vector<Division> userDivisions(Database& db, std::int64_t userId);
bool verifyCodeExpired(Database& db, const User& user, Date today);

// A site setting from the meta table, or the fallback when it is not set.
std::string siteSetting(Database& db, std::string_view key, std::string_view fallback);
void setSiteSetting(Database& db, std::string_view key, std::string_view value);

// Administration (command line and demo seed).
struct NewUser {
    std::string name;
    std::string fullName;
    std::string title;
    std::string service;
};
std::int64_t addUser(Database& db, const NewUser& user);
// Refuses an access code that another user already has.
void setAccessCode(Database& db, std::int64_t userId, std::string_view accessCode);
void setVerifyCode(Database& db, std::int64_t userId, std::string_view verifyCode,
                   std::optional<Date> changedOn, bool mustChange);
void setSignatureCode(Database& db, std::int64_t userId, std::string_view code);
void setUserKeys(Database& db, std::int64_t userId, const std::vector<std::string>& keys);
void setUserOptions(Database& db, std::int64_t userId, const std::vector<std::string>& options);
void setUserDivisions(Database& db, std::int64_t userId, const std::vector<std::int64_t>& ids,
                      std::int64_t defaultId);

// Rules every new verify code must meet; empty when the code is acceptable.
std::string verifyCodeProblem(std::string_view code);

} // namespace tolvane::server
