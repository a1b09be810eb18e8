/*
 * Turns access, verify and signature codes into argon2id hashes and checks codes against them. The
 * salt and the cost live in the store's meta table, where initCredentials writes them and the
 * hashing functions read them back, so it must run before anything is hashed for that store. Codes
 * are put in capitals first, and a HashSlot is held around each argon2id call, which waits while
 * the shared pool is full.
 */
#include "store/credentials.h"

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <mutex>
#include <sodium.h>
#include <stdexcept>
#include <thread>
#include <vector>

namespace tolvane::server {

namespace {

// argon2id is memory-hard on purpose: as many hashes run at once as there are processors to
// run them (or as the site sets), so a burst of sign-ons neither waits on idle processors nor
// takes all memory at once.
struct HashPool {
    std::mutex mutex;
    std::condition_variable freed;
    int size = defaultSize();
    int busy = 0;

    static int defaultSize() {
        // hardware_concurrency may return 0 when it cannot tell, and a pool of size 0 would make
        // every HashSlot wait forever, hence at least 1.
        return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
    }
};

HashPool& hashPool() {
    static HashPool pool;
    return pool;
}

// Holds one place in the pool for its lifetime. With size 4 and busy 4 the constructor blocks
// until a destructor brings busy to 3; releasing there also covers hashing that throws.
class HashSlot {
public:
    HashSlot() {
        HashPool& pool = hashPool();
        std::unique_lock lock(pool.mutex);
        pool.freed.wait(lock, [&] { return pool.busy < pool.size; });
        ++pool.busy;
    }
    ~HashSlot() {
        HashPool& pool = hashPool();
        {
            const std::lock_guard lock(pool.mutex);
            --pool.busy;
        }
        pool.freed.notify_one();
    }
    HashSlot(const HashSlot&) = delete;
    HashSlot& operator=(const HashSlot&) = delete;
};

void requireSodium() {
    if (sodium_init() < 0) {
        throw std::runtime_error("libsodium could not be initialised");
    }
}

std::string meta(Database& db, std::string_view key) {
    auto stmt = db.query("SELECT value FROM meta WHERE key = ?", key);
    if (!stmt.step()) {
        throw StoreError("the store has no " + std::string(key) +
                         " setting; run seed-demo or "
                         "create the store with mondrel-sim");
    }
    return stmt.text(0);
}

HashCost siteCost(Database& db) {
    HashCost cost;
    cost.ops = std::stoull(meta(db, "hash_ops"));
    cost.memory = static_cast<std::size_t>(std::stoull(meta(db, "hash_memory")));
    return cost;
}

} // namespace

void setHashThreads(int count) {
    HashPool& pool = hashPool();
    {
        const std::lock_guard lock(pool.mutex);
        // Shrinking below busy interrupts nothing: running hashes finish, and new ones wait until
        // busy falls under the new size.
        pool.size = count > 0 ? count : HashPool::defaultSize();
    }
    pool.freed.notify_all();
}

HashCost HashCost::interactive() {
    return {crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE};
}

HashCost HashCost::minimal() {
    return {crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN};
}

SecretText normalizeCode(std::string_view code) {
    std::string out(code);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return SecretText(std::move(out));
}

// A store that already has a salt is left alone and the cost passed in is ignored. A new salt
// would change every access code hash, so users could no longer be found.
void initCredentials(Database& db, HashCost cost) {
    requireSodium();
    auto existing = db.query("SELECT 1 FROM meta WHERE key = 'access_salt'");
    if (existing.step()) {
        return;
    }
    std::vector<unsigned char> salt(crypto_pwhash_SALTBYTES);
    randombytes_buf(salt.data(), salt.size());
    // sodium_bin2hex also writes a terminating zero: 16 salt bytes take 33 characters, and
    // pop_back leaves 32.
    std::string hex(salt.size() * 2 + 1, '\0');
    sodium_bin2hex(hex.data(), hex.size(), salt.data(), salt.size());
    hex.pop_back();
    db.run("INSERT INTO meta(key, value) VALUES ('access_salt', ?)", hex);
    // The cost must be stored before the decoy is hashed below, because hashSecret reads it back
    // through siteCost.
    db.run("INSERT OR REPLACE INTO meta(key, value) VALUES ('hash_ops', ?)",
           std::to_string(cost.ops));
    db.run("INSERT OR REPLACE INTO meta(key, value) VALUES ('hash_memory', ?)",
           std::to_string(cost.memory));
    // A hash of nothing anyone knows, checked when an access code is unknown so that a
    // wrong access code costs the same time as a wrong verify code.
    std::vector<unsigned char> decoy(16);
    randombytes_buf(decoy.data(), decoy.size());
    const std::string decoyCode(decoy.begin(), decoy.end());
    db.run("INSERT OR REPLACE INTO meta(key, value) VALUES ('decoy_hash', ?)",
           hashSecret(db, decoyCode));
}

// The result depends on the stored cost as well as the salt, so changing hash_ops or hash_memory
// later would also stop users from being found.
std::string accessCodeHash(Database& db, std::string_view accessCode) {
    requireSodium();
    const std::string saltHex = meta(db, "access_salt");
    std::vector<unsigned char> salt(crypto_pwhash_SALTBYTES);
    if (sodium_hex2bin(salt.data(), salt.size(), saltHex.data(), saltHex.size(), nullptr, nullptr,
                       nullptr) != 0) {
        throw StoreError("the store's access salt is damaged");
    }
    const HashCost cost = siteCost(db);
    const SecretText code = normalizeCode(accessCode);
    std::vector<unsigned char> out(32);
    {
        HashSlot slot;
        if (crypto_pwhash(out.data(), out.size(), code.text().data(), code.text().size(),
                          salt.data(), cost.ops,
                          cost.memory, crypto_pwhash_ALG_ARGON2ID13) != 0) {
            throw std::runtime_error("argon2id ran out of memory");
        }
    }
    std::string hex(out.size() * 2 + 1, '\0');
    sodium_bin2hex(hex.data(), hex.size(), out.data(), out.size());
    hex.pop_back();
    return hex;
}

// The result carries its own random salt and its cost, so hashing one code twice gives different
// strings; check with verifySecret, not by comparing.
std::string hashSecret(Database& db, std::string_view code) {
    requireSodium();
    const HashCost cost = siteCost(db);
    const SecretText normalized = normalizeCode(code);
    char out[crypto_pwhash_STRBYTES];
    HashSlot slot;
    if (crypto_pwhash_str_alg(out, normalized.text().data(), normalized.text().size(), cost.ops,
                              cost.memory,
                              crypto_pwhash_ALG_ARGON2ID13) != 0) {
        throw std::runtime_error("argon2id ran out of memory");
    }
    return out;
}

// Needs no Database, since salt and cost are read from the hash itself; hashes made at an earlier
// cost still verify. An empty hash matches no code.
bool verifySecret(const std::string& hash, std::string_view code) {
    requireSodium();
    if (hash.empty()) {
        return false;
    }
    const SecretText normalized = normalizeCode(code);
    HashSlot slot;
    return crypto_pwhash_str_verify(hash.c_str(), normalized.text().data(),
                                    normalized.text().size()) == 0;
}

} // namespace tolvane::server
