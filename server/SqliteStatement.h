/*
 * Wraps SQLite's C interface in two pieces: a class that owns one statement, and a function that
 * opens a database file and prepares it for use. The function hands back a raw connection, which
 * the caller owns and must close. Statements are then made on it, tested, bound, stepped and read,
 * and reset before the next round. Each must be gone before its connection closes, because
 * sqlite3_close refuses while a statement is open.
 */
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "engine/data/Result.h"

namespace Skyhop::Server {

// One prepared statement, finalised on every path out.
class SqliteStatement {
public:
    // SQL that does not compile leaves mStmt null, which the bool conversion reports.
    SqliteStatement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &mStmt, nullptr); }
    ~SqliteStatement() { sqlite3_finalize(mStmt); }
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;
    explicit operator bool() const { return mStmt != nullptr; }
    // Parameters count from 1, while the columns read below count from 0. SQLITE_TRANSIENT makes
    // SQLite copy the bytes, so the view may end before Step.
    void Bind(int i, std::string_view text) {
        sqlite3_bind_text(mStmt, i, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    }
    void BindBlob(int i, std::string_view bytes) {
        sqlite3_bind_blob(mStmt, i, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
    }
    void Bind(int i, std::int64_t value) { sqlite3_bind_int64(mStmt, i, value); }
    int Step() { return sqlite3_step(mStmt); }
    // sqlite3_reset alone keeps the old values; clearing them makes a parameter that is not bound
    // again NULL.
    void Reset() {
        sqlite3_reset(mStmt);
        sqlite3_clear_bindings(mStmt);
    }
    void Bind(int i, double value) { sqlite3_bind_double(mStmt, i, value); }
    std::int64_t Int(int col) { return sqlite3_column_int64(mStmt, col); }
    double Real(int col) { return sqlite3_column_double(mStmt, col); }
    // Read by length, so NUL bytes inside survive; a NULL column comes back as an empty string.
    // The copy is needed because SQLite's pointer ends with the next step or reset.
    std::string Text(int col) {
        const void* p = sqlite3_column_blob(mStmt, col);
        int n = sqlite3_column_bytes(mStmt, col);
        return p ? std::string(static_cast<const char*>(p), static_cast<std::size_t>(n)) : std::string();
    }

private:
    sqlite3_stmt* mStmt = nullptr;
};

// Opens (or makes) the store's database file in WAL mode and runs `schema`; `what` names the store in the
// message of a failure. The queue and the run board may share one file: a writer waits up to 5 s for the
// other rather than failing.
inline engine::Result<sqlite3*> OpenSqliteStore(const std::filesystem::path& file, const char* schema,
                                                const std::string& what) {
    using R = engine::Result<sqlite3*>;
    std::error_code ec;
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                        nullptr) != SQLITE_OK) {
        // A failed open can still give a handle, which holds the message and has to be closed.
        std::string why = db ? sqlite3_errmsg(db) : "out of memory";
        sqlite3_close(db);
        return R::Failure(what + " " + file.string() + ": " + why);
    }
    // Set before the setup below, which may itself need to wait for a lock.
    sqlite3_busy_timeout(db, 5000);
    char* err = nullptr;
    // The schema runs at every open, so it has to succeed on a file that already has its tables.
    const std::string setup = std::string("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;") + schema;
    if (int rc = sqlite3_exec(db, setup.c_str(), nullptr, nullptr, &err); rc != SQLITE_OK) {
        std::string why = err ? err : sqlite3_errmsg(db);
        sqlite3_free(err);
        sqlite3_close(db);
        if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
            why = "locked by another writer (" + why + "); try again when it is done";
        return R::Failure(what + " " + file.string() + ": " + why);
    }
    return db;
}

}  // namespace Skyhop::Server
