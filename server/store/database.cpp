/*
 * Wraps SQLite connections, prepared statements and transactions so that destructors release them
 * and failures are thrown as StoreError. A Database opens the connection, a Statement is bound,
 * stepped and read column by column, and a Transaction groups commands between BEGIN and COMMIT.
 * Opening, preparing, binding, stepping and exec go through sqliteCall, where an error can be
 * injected. Statements must be destroyed before their Database, since sqlite3_close refuses a
 * connection that still has some.
 */
#include "store/database.h"

#include "broker/fault_injection.h"

#include <filesystem>
#include <sqlite3.h>

namespace tolvane::server {

namespace {

// Runs one SQLite call, unless a fault-injection build fails it with the error given, as
// SQLite fails a call before it has any effect.
template <typename Call> int sqliteCall(int failure, Call call) {
    return fault::Fail(fault::Point::sqlite) ? failure : call();
}

// SQLite's message when it is about this failure, else the text of the code.
std::string why(sqlite3* db, int rc) {
    // An injected failure never reaches SQLite, so the handle may still say SQLITE_OK while rc is
    // SQLITE_NOMEM; the text then comes from sqlite3_errstr.
    return db != nullptr && sqlite3_errcode(db) == rc ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
}

[[noreturn]] void fail(sqlite3* db, int rc, const char* what) {
    throw StoreError(std::string(what) + ": " + why(db, rc));
}

} // namespace

// Only the first statement in sql is compiled, as no tail pointer is asked for. The length is
// passed, so the view needs no terminating zero.
Statement::Statement(sqlite3* db, std::string_view sql) : m_db(db) {
    const int rc = sqliteCall(SQLITE_NOMEM, [&] {
        return sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &m_stmt, nullptr);
    });
    if (rc != SQLITE_OK) {
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
        fail(db, rc, "cannot prepare a statement");
    }
}

Statement::~Statement() {
    sqlite3_finalize(m_stmt);
}

// Leaves the source with a null handle, which sqlite3_finalize ignores, so the statement is
// finalized once.
Statement::Statement(Statement&& other) noexcept
    : m_db(other.m_db), m_stmt(std::exchange(other.m_stmt, nullptr)) {}

Statement& Statement::bind(int index, std::int64_t value) {
    if (const int rc = sqliteCall(SQLITE_NOMEM, [&] { return sqlite3_bind_int64(m_stmt, index, value); }); rc != SQLITE_OK) {
        fail(m_db, rc, "cannot bind a value");
    }
    return *this;
}

Statement& Statement::bind(int index, double value) {
    if (const int rc = sqliteCall(SQLITE_NOMEM, [&] { return sqlite3_bind_double(m_stmt, index, value); }); rc != SQLITE_OK) {
        fail(m_db, rc, "cannot bind a value");
    }
    return *this;
}

Statement& Statement::bind(int index, std::string_view value) {
    // An empty view may have no data pointer, which SQLite would store as NULL.
    const int rc = sqliteCall(SQLITE_NOMEM, [&] {
        // SQLITE_TRANSIENT makes SQLite copy the bytes, so the view's storage may go away once
        // bind returns.
        return sqlite3_bind_text(m_stmt, index, value.data() ? value.data() : "",
                                 static_cast<int>(value.size()), SQLITE_TRANSIENT);
    });
    if (rc != SQLITE_OK) {
        fail(m_db, rc, "cannot bind a value");
    }
    return *this;
}

Statement& Statement::bind(int index, Null) {
    if (const int rc = sqliteCall(SQLITE_NOMEM, [&] { return sqlite3_bind_null(m_stmt, index); }); rc != SQLITE_OK) {
        fail(m_db, rc, "cannot bind a value");
    }
    return *this;
}

bool Statement::step() {
    const int rc = sqliteCall(SQLITE_IOERR, [&] { return sqlite3_step(m_stmt); });
    if (rc == SQLITE_ROW) {
        return true;
    }
    if (rc == SQLITE_DONE) {
        return false;
    }
    fail(m_db, rc, "store query failed");
}

void Statement::run() {
    while (step()) {
    }
}

// Readies the statement for another run. Bindings survive sqlite3_reset, so they are cleared
// separately, and a parameter not bound again reads as NULL.
void Statement::reset() {
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
}

bool Statement::isNull(int column) const {
    return sqlite3_column_type(m_stmt, column) == SQLITE_NULL;
}

std::int64_t Statement::integer(int column) const {
    return sqlite3_column_int64(m_stmt, column);
}

double Statement::real(int column) const {
    return sqlite3_column_double(m_stmt, column);
}

// NULL and an empty text both come back as an empty string; isNull tells them apart.
std::string Statement::text(int column) const {
    const auto* bytes = sqlite3_column_text(m_stmt, column);
    if (bytes == nullptr) {
        return {};
    }
    // The length is asked for after sqlite3_column_text, as that call may convert the value and
    // change its size.
    return std::string(reinterpret_cast<const char*>(bytes),
                       static_cast<std::size_t>(sqlite3_column_bytes(m_stmt, column)));
}

// Must be called before SQLite is initialised, for example by the first open; after that
// sqlite3_config refuses and this returns false.
bool turnOffSqliteMemoryStatistics() {
    return sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) == SQLITE_OK;
}

Database::Database(const std::string& path, Mode mode) : m_path(path) {
    if (mode == Mode::OpenExisting) {
        std::error_code ec;
        if (!std::filesystem::is_regular_file(path, ec)) {
            throw StoreError("database file " + path + " does not exist");
        }
    }
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX |
                      (mode == Mode::CreateIfMissing ? SQLITE_OPEN_CREATE : 0);
    const int rc = sqliteCall(SQLITE_CANTOPEN,
                              [&] { return sqlite3_open_v2(path.c_str(), &m_db, flags, nullptr); });
    if (rc != SQLITE_OK) {
        // A failed open can still leave a handle, which must be closed here because the destructor
        // does not run when the constructor throws. The reason is read first, while the handle is
        // valid.
        const std::string reason = why(m_db, rc);
        sqlite3_close(m_db);
        m_db = nullptr;
        throw StoreError("cannot open database " + path + ": " + reason);
    }
    sqlite3_extended_result_codes(m_db, 1);
    // Concurrent jobs wait for each other's short transactions rather than failing.
    sqlite3_busy_timeout(m_db, 10000);
    // If the query throws, its temporary statement is finalized before the handler runs, so
    // sqlite3_close there finds none open.
    try {
        exec("PRAGMA foreign_keys = ON");
        // Reading the schema here makes a file that is not a database fail at open time.
        query("SELECT count(*) FROM sqlite_master").run();
    } catch (const StoreError& e) {
        sqlite3_close(m_db);
        m_db = nullptr;
        throw StoreError("cannot read database " + path + ": " + e.what());
    }
}

Database::~Database() {
    sqlite3_close(m_db);
}

void Database::exec(std::string_view sql) {
    // sqlite3_exec needs a terminating zero, which a view does not promise, hence the copy.
    const std::string text(sql);
    char* message = nullptr;
    const int rc = sqliteCall(
        SQLITE_IOERR, [&] { return sqlite3_exec(m_db, text.c_str(), nullptr, nullptr, &message); });
    if (rc != SQLITE_OK) {
        const std::string reason = message ? message : why(m_db, rc);
        sqlite3_free(message);
        throw StoreError("store command failed: " + reason);
    }
}

std::int64_t Database::lastInsertId() const {
    return sqlite3_last_insert_rowid(m_db);
}

int Database::changes() const {
    return sqlite3_changes(m_db);
}

Transaction::Transaction(Database& db) : m_db(db) {
    // IMMEDIATE takes the write lock up front, so two writers never deadlock on upgrade.
    m_db.exec("BEGIN IMMEDIATE");
}

Transaction::~Transaction() {
    if (!m_done) {
        try {
            m_db.exec("ROLLBACK");
        } catch (const StoreError&) {
            // Rolling back can only fail when the transaction is already gone.
        }
    }
}

void Transaction::commit() {
    m_db.exec("COMMIT");
    // Set only once COMMIT has succeeded; if it throws, the destructor still tries to roll back.
    m_done = true;
}

} // namespace tolvane::server
