#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace Skyhop::Server {

// One prepared statement, finalised on every path out.
class SqliteStatement {
public:
    SqliteStatement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &mStmt, nullptr); }
    ~SqliteStatement() { sqlite3_finalize(mStmt); }
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;
    explicit operator bool() const { return mStmt != nullptr; }
    void Bind(int i, std::string_view text) {
        sqlite3_bind_text(mStmt, i, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    }
    void BindBlob(int i, std::string_view bytes) {
        sqlite3_bind_blob(mStmt, i, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
    }
    void Bind(int i, std::int64_t value) { sqlite3_bind_int64(mStmt, i, value); }
    int Step() { return sqlite3_step(mStmt); }
    void Reset() {
        sqlite3_reset(mStmt);
        sqlite3_clear_bindings(mStmt);
    }
    void Bind(int i, double value) { sqlite3_bind_double(mStmt, i, value); }
    std::int64_t Int(int col) { return sqlite3_column_int64(mStmt, col); }
    double Real(int col) { return sqlite3_column_double(mStmt, col); }
    std::string Text(int col) {
        const void* p = sqlite3_column_blob(mStmt, col);
        int n = sqlite3_column_bytes(mStmt, col);
        return p ? std::string(static_cast<const char*>(p), static_cast<std::size_t>(n)) : std::string();
    }

private:
    sqlite3_stmt* mStmt = nullptr;
};

}  // namespace Skyhop::Server
