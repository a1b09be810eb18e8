#pragma once

#include <string>
#include <vector>

namespace tolvane::server {

// What a finished backup wrote.
struct BackupResult {
    long long pages = 0;
    int schema = 0;
};

// Writes a consistent copy of the store at `from` to `to` with SQLite's online backup, while
// the server goes on serving: the copy is the store as one read transaction sees it, so it
// holds every filing committed before the backup began and none half-way. The copy is
// written beside `to` (owner-only), checked, and renamed into place only when complete; it
// is a single file (no write-ahead log). `to` must not exist unless `replace`.
// Throws StoreError with a message fit for the operator.
BackupResult backupStore(const std::string& from, const std::string& to, bool replace);

// The state of a store file, read without changing it.
struct StoreCheck {
    std::vector<std::string> integrity; // "ok", or the faults the integrity check found
    long long foreignKeyFaults = 0;     // rows that name a row that is not there
    int schema = 0;                     // the file's schema version
    int buildSchema = 0;                // the version this build writes
    bool hasSignOnSettings = false;
    // Faults that make the store unfit to serve; empty when it is sound.
    std::vector<std::string> faults() const;
};

// Runs SQLite's integrity check and foreign key check and reads the schema version.
// Throws StoreError when the file is missing or is not a database at all.
StoreCheck checkStore(const std::string& path);

// Moves everything in the write-ahead log into the store file and empties the log; for a
// clean stop, when no connection is left. False when another connection kept it from
// finishing.
bool checkpointStore(const std::string& path);

} // namespace tolvane::server
