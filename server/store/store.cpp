/*
 * Turns a path into a ready database: open the file, set the journal, migrate the schema, then
 * write the sign-on settings for a new store or require them in an existing one.
 */
#include "store/store.h"

#include "store/schema.h"

namespace tolvane::server {

std::unique_ptr<Database> createStore(const std::string& path, HashCost cost) {
    auto db = std::make_unique<Database>(path, Database::Mode::CreateIfMissing);
    configureJournal(*db);
    migrate(*db);
    Transaction tx(*db);
    initCredentials(*db, cost);
    tx.commit();
    return db;
}

std::unique_ptr<Database> openStore(const std::string& path) {
    auto db = std::make_unique<Database>(path, Database::Mode::OpenExisting);
    auto version = db->prepare("PRAGMA user_version");
    version.step();
    auto tables = db->prepare("SELECT count(*) FROM sqlite_master");
    tables.step();
    // SQLite reports user_version 0 until a program sets it, so 0 with tables present marks a
    // foreign file. It must be refused before migrate changes it; 0 with no tables passes.
    if (version.integer(0) == 0 && tables.integer(0) > 0) {
        throw StoreError(path + " is not a mondrel-sim database");
    }
    configureJournal(*db);
    migrate(*db);
    auto salt = db->query("SELECT 1 FROM meta WHERE key = 'access_salt'");
    if (!salt.step()) {
        throw StoreError(path + " has no sign-on settings; create it with mondrel-sim init or "
                                "mondrel-sim seed-demo");
    }
    return db;
}

} // namespace tolvane::server
