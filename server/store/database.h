#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

struct sqlite3;
struct sqlite3_stmt;

namespace tolvane::server {

// A failure of the store: the message names what failed, never the values involved.
class StoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct Null {};

// One prepared statement; values are always bound, never spliced into the text.
class Statement {
public:
    Statement(sqlite3* db, std::string_view sql);
    ~Statement();
    Statement(Statement&& other) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    Statement& operator=(Statement&&) = delete;

    Statement& bind(int index, std::int64_t value);
    Statement& bind(int index, int value) { return bind(index, static_cast<std::int64_t>(value)); }
    Statement& bind(int index, double value);
    Statement& bind(int index, std::string_view value);
    Statement& bind(int index, const std::string& value) {
        return bind(index, std::string_view(value));
    }
    Statement& bind(int index, const char* value) { return bind(index, std::string_view(value)); }
    Statement& bind(int index, Null);
    template <typename T> Statement& bind(int index, const std::optional<T>& value) {
        return value ? bind(index, *value) : bind(index, Null{});
    }

    template <typename... Args> Statement& bindAll(const Args&... args) {
        int index = 0;
        (bind(++index, args), ...);
        return *this;
    }

    // Steps once; true while there is a row.
    bool step();
    // Steps to the end (for statements that return no rows).
    void run();
    void reset();

    bool isNull(int column) const;
    std::int64_t integer(int column) const;
    double real(int column) const;
    std::string text(int column) const;

private:
    sqlite3* m_db;
    sqlite3_stmt* m_stmt = nullptr;
};

// Turns off SQLite's statistics of its own memory use; must run before the first connection
// opens. They are on by default and take one process-wide mutex on every allocation of every
// connection, which makes the jobs of a busy server wait for each other. False when too late.
bool turnOffSqliteMemoryStatistics();

// One connection to the store file. Each connection job opens its own.
class Database {
public:
    enum class Mode { OpenExisting, CreateIfMissing };
    Database(const std::string& path, Mode mode);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    void exec(std::string_view sql);
    Statement prepare(std::string_view sql) { return Statement(m_db, sql); }
    template <typename... Args> Statement query(std::string_view sql, const Args&... args) {
        Statement stmt(m_db, sql);
        stmt.bindAll(args...);
        return stmt;
    }
    template <typename... Args> void run(std::string_view sql, const Args&... args) {
        query(sql, args...).run();
    }
    std::int64_t lastInsertId() const;
    int changes() const;

    const std::string& path() const { return m_path; }
    // The connection itself, for what the statements do not cover (the online backup).
    sqlite3* handle() const { return m_db; }

private:
    sqlite3* m_db = nullptr;
    std::string m_path;
};

// Writes in one transaction; rolled back unless commit() is reached.
class Transaction {
public:
    explicit Transaction(Database& db);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit();

private:
    Database& m_db;
    bool m_done = false;
};

} // namespace tolvane::server
