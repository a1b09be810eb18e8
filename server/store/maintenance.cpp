#include "store/maintenance.h"

#include "store/database.h"
#include "store/schema.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sqlite3.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace tolvane::server {

namespace {

// How long a backup waits for a lock on the store before it gives up (a writer's
// transactions are short; WAL readers rarely wait at all).
constexpr auto kBackupBusyLimit = std::chrono::seconds(60);
// With the limit of 60 seconds this allows about 1200 tries at most.
constexpr auto kBackupRetry = std::chrono::milliseconds(50);
// Faults listed by the integrity check before it stops.
constexpr int kMaxIntegrityFaults = 20;

// Every row's first column as text.
std::vector<std::string> rows(Database& db, std::string_view sql) {
    auto stmt = db.prepare(sql);
    std::vector<std::string> out;
    while (stmt.step()) {
        out.push_back(stmt.text(0));
    }
    return out;
}

// Gives 0 both for an answer without rows and for text that does not start with a number, so
// callers can treat 0 as "not set".
int number(Database& db, std::string_view sql) {
    const auto r = rows(db, sql);
    return r.empty() ? 0 : std::atoi(r.front().c_str());
}

// The caller's flags tell a file from a directory; a read-only descriptor is enough for fsync.
void syncPath(const std::string& path, int flags) {
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

BackupResult backupStore(const std::string& from, const std::string& to, bool replace) {
    namespace fs = std::filesystem;
    Database source(from, Database::Mode::OpenExisting);
    const int schema = number(source, "PRAGMA user_version");
    // SQLite reports 0 for a file whose user_version was never set, while the migrations leave at
    // least 1.
    if (schema == 0) {
        throw StoreError(from + " is not a mondrel-sim database");
    }
    std::error_code ec;
    if (fs::exists(to, ec)) {
        // This compares the files themselves, so another path or a link to the store is caught
        // too. It comes before the replace test because replacing must not allow the store to
        // overwrite itself.
        if (fs::equivalent(from, to, ec)) {
            throw StoreError("the copy cannot be the database itself");
        }
        if (!replace) {
            throw StoreError(to + " already exists; give --replace to overwrite it");
        }
    }
    // A bare name such as "copy.db" has no parent path; the absolute form has one, which the
    // directory sync below needs. The partial file lies in the same directory, so the rename stays
    // within one file system.
    const fs::path target = fs::absolute(to);
    const std::string partial = target.string() + ".partial";
    // A partial file left by an interrupted run would make the exclusive create below fail.
    fs::remove(partial, ec);
    // Created owner-only before SQLite opens it: the copy holds patients and code hashes.
    const int fd = ::open(partial.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        throw StoreError("cannot write " + partial + ": " + std::strerror(errno));
    }
    ::close(fd);
    BackupResult result;
    try {
        {
            Database copy(partial, Database::Mode::OpenExisting);
            sqlite3_backup* backup =
                sqlite3_backup_init(copy.handle(), "main", source.handle(), "main");
            if (backup == nullptr) {
                throw StoreError("cannot start the backup: " +
                                 std::string(sqlite3_errmsg(copy.handle())));
            }
            // All pages in one step: one read transaction, so writers that commit meanwhile
            // (into the write-ahead log) neither wait for it nor restart it.
            const auto giveUp = std::chrono::steady_clock::now() + kBackupBusyLimit;
            int rc = SQLITE_OK;
            while ((rc = sqlite3_backup_step(backup, -1)) == SQLITE_BUSY || rc == SQLITE_LOCKED) {
                if (std::chrono::steady_clock::now() > giveUp) {
                    // The code is still busy or locked here, so the test after the loop reports it
                    // as a backup that did not finish.
                    break;
                }
                std::this_thread::sleep_for(kBackupRetry);
            }
            // The page count must be read before the finish call, which frees the backup object.
            // Finishing comes before the throw so that the copy's connection can close.
            result.pages = sqlite3_backup_pagecount(backup);
            sqlite3_backup_finish(backup);
            if (rc != SQLITE_DONE) {
                throw StoreError("the backup did not finish: " + std::string(sqlite3_errstr(rc)));
            }
            // The copied header carries the source's WAL setting. Switching to DELETE makes the
            // copy a single file, which the rename can move whole.
            rows(copy, "PRAGMA journal_mode = DELETE");
            const auto integrity = rows(copy, "PRAGMA integrity_check(1)");
            if (integrity.size() != 1 || integrity.front() != "ok") {
                throw StoreError(
                    "the copy failed its integrity check: " +
                    (integrity.empty() ? std::string("no answer") : integrity.front()));
            }
            result.schema = number(copy, "PRAGMA user_version");
        }
        // The copy's connection is closed by now. Its content goes to disk before the rename, so
        // that after a power loss the final name does not stand for half-written data.
        syncPath(partial, O_RDONLY);
        fs::rename(partial, target);
        // The new name is an entry in the directory, so the directory needs its own sync for the
        // rename to last.
        syncPath(target.parent_path().string(), O_RDONLY | O_DIRECTORY);
    } catch (...) {
        fs::remove(partial, ec);
        throw;
    }
    return result;
}

std::vector<std::string> StoreCheck::faults() const {
    std::vector<std::string> out;
    if (integrity.size() != 1 || integrity.front() != "ok") {
        for (const std::string& fault : integrity) {
            out.push_back("integrity: " + fault);
        }
    }
    if (foreignKeyFaults > 0) {
        out.push_back(std::to_string(foreignKeyFaults) + " row(s) refer to rows that are missing");
    }
    // An older schema is no fault: with build schema 6, a file at 4 passes and one at 7 is
    // reported. The sign-on test below leaves out schema 0, so a foreign file is not reported
    // twice.
    if (schema == 0) {
        out.push_back("not a mondrel-sim database (no schema version)");
    } else if (schema > buildSchema) {
        out.push_back("schema " + std::to_string(schema) + " was written by a newer mondrel-sim");
    }
    if (schema != 0 && !hasSignOnSettings) {
        out.push_back("no sign-on settings; create the database with init or seed-demo");
    }
    return out;
}

StoreCheck checkStore(const std::string& path) {
    Database db(path, Database::Mode::OpenExisting);
    StoreCheck check;
    check.buildSchema = schemaVersion();
    check.integrity =
        rows(db, "PRAGMA integrity_check(" + std::to_string(kMaxIntegrityFaults) + ")");
    check.foreignKeyFaults = static_cast<long long>(rows(db, "PRAGMA foreign_key_check").size());
    check.schema = number(db, "PRAGMA user_version");
    // The table must be known to exist before it is queried, since preparing a statement on a
    // missing table is an error. The flag stays false otherwise.
    if (check.schema != 0 &&
        number(db, "SELECT count(*) FROM sqlite_master WHERE name = 'meta'") > 0) {
        check.hasSignOnSettings = !rows(db, "SELECT 1 FROM meta WHERE key = 'access_salt'").empty();
    }
    return check;
}

bool checkpointStore(const std::string& path) {
    Database db(path, Database::Mode::OpenExisting);
    // The row reads: busy (1 when it could not finish), pages in the log, pages moved.
    auto stmt = db.prepare("PRAGMA wal_checkpoint(TRUNCATE)");
    // Stepping is what runs the checkpoint; no answer row counts as not finished, like a busy one.
    return stmt.step() && stmt.integer(0) == 0;
}

} // namespace tolvane::server
