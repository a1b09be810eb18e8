#pragma once

#include "protocol/secret.h"
#include "store/database.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace tolvane::server {

// Work factors of argon2id. The site's choice is kept in the store with the lookup salt.
struct HashCost {
    unsigned long long ops = 0;
    std::size_t memory = 0;
    static HashCost interactive();
    // For throw-away test stores only: still argon2id, at the smallest legal cost.
    static HashCost minimal();
};

// How many codes are hashed at once; 0 is one per processor (the default).
void setHashThreads(int count);

// Codes are compared in capitals, as the sign-on window types them.
SecretText normalizeCode(std::string_view code);

// Creates the site's lookup salt and records the cost, once per store.
void initCredentials(Database& db, HashCost cost);

// The argon2id hash of an access code under the site's salt: the same code always gives the
// same hash, so a user can be found by it without keeping the code.
std::string accessCodeHash(Database& db, std::string_view accessCode);

// An argon2id hash with its own salt (verify and signature codes).
std::string hashSecret(Database& db, std::string_view code);
bool verifySecret(const std::string& hash, std::string_view code);

} // namespace tolvane::server
