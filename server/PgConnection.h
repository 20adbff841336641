#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/data/Result.h"

struct pg_conn;
struct pg_result;

namespace Skyhop::Server {

// True for a database address the PostgreSQL stores take (postgresql://… or postgres://…).
bool IsPostgresUrl(std::string_view db);
// The address with any password replaced by "***", for messages and logs.
std::string RedactedUrl(std::string_view url);

// One parameter of a statement: text, bytes (sent binary, for bytea) or NULL.
struct PgParam {
    std::optional<std::string> value;
    bool binary = false;
    static PgParam Text(std::string text) { return {std::move(text), false}; }
    static PgParam Int(std::int64_t v) { return {std::to_string(v), false}; }
    static PgParam Bytes(std::string bytes) { return {std::move(bytes), true}; }
    static PgParam Null() { return {std::nullopt, false}; }
};

// The rows a statement gave, in text form.
class PgRows {
public:
    explicit PgRows(pg_result* result);
    int Count() const;
    std::string Text(int row, int col) const;
    std::int64_t Int(int row, int col) const;
    double Real(int row, int col) const;
    // A bytea column's bytes.
    std::string Bytes(int row, int col) const;
    // Rows changed by an INSERT, UPDATE or DELETE.
    std::int64_t Changed() const;

private:
    std::shared_ptr<pg_result> mResult;
};

// One libpq connection. Values always travel as parameters, never inside the SQL text.
class PgConnection {
public:
    // Connects; what names the store in messages ("review queue").
    static engine::Result<std::unique_ptr<PgConnection>> Connect(const std::string& url, std::string what);
    ~PgConnection();
    PgConnection(const PgConnection&) = delete;
    PgConnection& operator=(const PgConnection&) = delete;

    // Runs one statement; a connection found broken is reopened first (a restarted server is not fatal).
    engine::Result<PgRows> Exec(const std::string& sql, const std::vector<PgParam>& params = {});
    // "review queue postgresql://…: " and what went wrong.
    std::string Why(const std::string& detail) const;

private:
    PgConnection(pg_conn* conn, std::string url, std::string what)
        : mConn(conn), mUrl(std::move(url)), mWhat(std::move(what)) {}
    pg_conn* mConn;
    std::string mUrl, mWhat;
};

}  // namespace Skyhop::Server
