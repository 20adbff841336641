// One libpq connection with typed parameters and results, and the PostgreSQL address as messages may show
// it. Easy to get wrong: a password can sit in the address's user part or in a password= parameter, and
// neither may reach a log line.
#include "server/PgConnection.h"

#include <libpq-fe.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>

namespace Skyhop::Server {

namespace {

// libpq ends its error messages with a newline, which would otherwise land inside the parentheses
// and one-line errors built here.
std::string Trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text;
}

}  // namespace

bool IsPostgresUrl(std::string_view db) {
    return db.starts_with("postgresql://") || db.starts_with("postgres://");
}

std::string RedactedUrl(std::string_view url) {
    std::string out(url);
    const auto scheme = out.find("://");
    if (scheme == std::string::npos) return out;
    const auto authorityEnd = out.find_first_of("/?", scheme + 3);
    const auto at = out.rfind('@', authorityEnd);
    const auto colon = out.find(':', scheme + 3);
    if (at != std::string::npos && at > scheme + 3 && colon != std::string::npos && colon < at)
        out.replace(colon + 1, at - colon - 1, "***");
    // A password may also come as a parameter.
    const auto query = out.find('?');
    if (query == std::string::npos) return out;
    // The search starts at the '?', so p is past it and out[p - 1] exists. Each replacement
    // changes the length, so the next search runs on the rewritten text from p + 1.
    for (auto p = out.find("password=", query); p != std::string::npos; p = out.find("password=", p + 1)) {
        if (out[p - 1] != '?' && out[p - 1] != '&') continue;
        const auto end = std::min(out.find('&', p), out.size());
        out.replace(p + 9, end - p - 9, "***");
    }
    return out;
}

// The result is freed by PQclear when the last copy of this PgRows goes; copies share it.
PgRows::PgRows(pg_result* result) : mResult(result, PQclear) {}

int PgRows::Count() const {
    return PQntuples(mResult.get());
}

std::string PgRows::Text(int row, int col) const {
    return std::string(PQgetvalue(mResult.get(), row, col),
                       static_cast<std::size_t>(PQgetlength(mResult.get(), row, col)));
}

// A NULL or non-numeric column reads as 0, because from_chars leaves v alone when it finds no
// digits.
std::int64_t PgRows::Int(int row, int col) const {
    const char* p = PQgetvalue(mResult.get(), row, col);
    std::int64_t v = 0;
    std::from_chars(p, p + PQgetlength(mResult.get(), row, col), v);
    return v;
}

double PgRows::Real(int row, int col) const {
    return std::strtod(PQgetvalue(mResult.get(), row, col), nullptr);
}

std::string PgRows::Bytes(int row, int col) const {
    std::size_t n = 0;
    // The text form of a bytea is escaped; libpq decodes it into a buffer of its own, which
    // PQfreemem must release. The length n matters, since the bytes may contain zeros.
    unsigned char* raw =
        PQunescapeBytea(reinterpret_cast<const unsigned char*>(PQgetvalue(mResult.get(), row, col)), &n);
    if (!raw) return {};
    std::string out(reinterpret_cast<const char*>(raw), n);
    PQfreemem(raw);
    return out;
}

std::int64_t PgRows::Changed() const {
    const char* n = PQcmdTuples(mResult.get());
    std::int64_t v = 0;
    std::from_chars(n, n + std::char_traits<char>::length(n), v);
    return v;
}

engine::Result<std::unique_ptr<PgConnection>> PgConnection::Connect(const std::string& url,
                                                                    std::string what) {
    using R = engine::Result<std::unique_ptr<PgConnection>>;
    // Defaults the address may override: a database that stops answering is an error within a minute,
    // never a request (and the queue's mutex) held for ever.
    const char* keywords[] = {"connect_timeout",  "keepalives_idle", "keepalives_interval",
                              "keepalives_count", "dbname",          nullptr};
    // With the final argument 1, libpq expands dbname as a full address, and its settings override
    // the entries before it, so the address must stay last. An idle connection to a silent server
    // is given up after 30 + 3 * 10 = 60 seconds.
    const char* values[] = {"10", "30", "10", "3", url.c_str(), nullptr};
    pg_conn* conn = PQconnectdbParams(keywords, values, 1);
    if (!conn) return R::Failure(what + " " + RedactedUrl(url) + ": out of memory");
    if (PQstatus(conn) != CONNECTION_OK) {
        // Copied before PQfinish, which frees the message.
        std::string why = Trimmed(PQerrorMessage(conn));
        PQfinish(conn);
        return R::Failure(what + " " + RedactedUrl(url) + ": cannot connect (" + why + ")");
    }
    // Notices (a table that already exists, ...) are no news for the operator.
    PQsetNoticeProcessor(
        conn, [](void*, const char*) {}, nullptr);
    return std::unique_ptr<PgConnection>(new PgConnection(conn, url, std::move(what)));
}

PgConnection::~PgConnection() {
    PQfinish(mConn);
}

std::string PgConnection::Why(const std::string& detail) const {
    return mWhat + " " + RedactedUrl(mUrl) + ": " + detail;
}

engine::Result<PgRows> PgConnection::Exec(const std::string& sql, const std::vector<PgParam>& params) {
    using R = engine::Result<PgRows>;
    // The break is noticed here, before sending. A statement that itself meets the break fails
    // without being repeated, and the next call reopens the connection. Reopening starts a new
    // session, without the old one's advisory locks.
    if (PQstatus(mConn) != CONNECTION_OK) {
        PQreset(mConn);
        if (PQstatus(mConn) != CONNECTION_OK)
            return R::Failure(Why("the database is unreachable (" + Trimmed(PQerrorMessage(mConn)) + ")"));
    }
    std::vector<const char*> values;
    std::vector<int> lengths, formats;
    for (const PgParam& p : params) {
        // These pointers borrow from params, which outlives the call. A null pointer is sent as
        // SQL NULL.
        values.push_back(p.value ? p.value->data() : nullptr);
        lengths.push_back(p.value ? static_cast<int>(p.value->size()) : 0);
        formats.push_back(p.binary ? 1 : 0);
    }
    // No parameter types are given, so the server infers them from the SQL. The final 0 asks for
    // text results, which the PgRows readers depend on. PQexecParams accepts a single statement
    // per call.
    pg_result* result = PQexecParams(mConn, sql.c_str(), static_cast<int>(params.size()), nullptr,
                                     values.data(), lengths.data(), formats.data(), 0);
    // Wrapped before the status check so that the failure path frees the result too.
    PgRows rows(result);
    const ExecStatusType status = result ? PQresultStatus(result) : PGRES_FATAL_ERROR;
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        return R::Failure(Why(Trimmed(result ? PQresultErrorMessage(result) : PQerrorMessage(mConn))));
    return rows;
}

}  // namespace Skyhop::Server
