// The best times in SQLite, beside the queue in the same file: one row per level and nick, the fastest
// kept. Easy to get wrong: the queue writes the same file, so a writer waits for the other (busy timeout)
// and a submission's read and write are one immediate transaction.
#include "server/SqliteRunBoard.h"

#include <sqlite3.h>

#include "server/SqliteStatement.h"

namespace Skyhop::Server {

namespace {

// One row per (level, nick); the index orders a level's board as it is shown. AUTOINCREMENT: ids are
// never reused, so a replaced best's new id also says it came later.
constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS runs (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    level TEXT NOT NULL,
    nick TEXT NOT NULL,
    steps INTEGER NOT NULL,
    map_sha256 TEXT NOT NULL,
    route TEXT NOT NULL,
    address TEXT NOT NULL,
    submitted_at INTEGER NOT NULL,
    UNIQUE (level, nick)
);
CREATE INDEX IF NOT EXISTS runs_board ON runs (level, steps, id);
)sql";

// ReadRun reads these by position, so both change together. The route is left out because it can
// be long; Route fetches it for one run.
constexpr const char* kColumns = "id, level, nick, steps, submitted_at, map_sha256, address";

// Needs a statement standing on a row selected with kColumns. The rank is not stored: it depends
// on the other rows, so callers work it out after this.
RunRecord ReadRun(SqliteStatement& s) {
    RunRecord r;
    r.id = s.Int(0);
    r.level = s.Text(1);
    r.nick = s.Text(2);
    r.steps = static_cast<long>(s.Int(3));
    r.submittedAt = s.Int(4);
    r.mapSha256 = s.Text(5);
    r.address = s.Text(6);
    return r;
}

}  // namespace

// The store applies the schema as it opens, and the new object then owns the connection until its
// destructor closes it.
engine::Result<std::shared_ptr<SqliteRunBoard>> SqliteRunBoard::Open(const std::filesystem::path& file) {
    using R = engine::Result<std::shared_ptr<SqliteRunBoard>>;
    engine::Result<sqlite3*> db = OpenSqliteStore(file, kSchema, "run board");
    if (!db.ok()) return R::Failure(db.error());
    return std::shared_ptr<SqliteRunBoard>(new SqliteRunBoard(db.value(), file.string()));
}

SqliteRunBoard::~SqliteRunBoard() {
    sqlite3_close(mDb);
}

// Must run with mMutex held and before the next statement on mDb, since SQLite keeps only the
// latest message per connection.
std::string SqliteRunBoard::Why(int code) const {
    std::string why = sqlite3_errmsg(mDb);
    if (code == SQLITE_BUSY || code == SQLITE_LOCKED)
        why = "locked by another writer (" + why + "); try again when it is done";
    else if (code == SQLITE_CORRUPT || code == SQLITE_NOTADB)
        why = "damaged (" + why + ")";
    return "run board " + mFile + ": " + why;
}

// Takes no lock itself; Submit and Place call it with mMutex held. The rank is one more than the
// number of runs ahead: those with fewer steps, and those with equal steps and a lower id. With
// runs of 100 steps (id 1), 120 (id 4) and 120 (id 7), the run with id 7 has two ahead and is
// third.
engine::Result<int> SqliteRunBoard::RankOf(const std::string& level, long steps, std::int64_t id) {
    using R = engine::Result<int>;
    SqliteStatement s(
        mDb, "SELECT COUNT(*) FROM runs WHERE level = ?1 AND (steps < ?2 OR (steps = ?2 AND id < ?3))");
    if (!s) return R::Failure(Why(sqlite3_errcode(mDb)));
    s.Bind(1, level);
    s.Bind(2, static_cast<std::int64_t>(steps));
    s.Bind(3, id);
    const int rc = s.Step();
    if (rc != SQLITE_ROW) return R::Failure(Why(rc));
    return static_cast<int>(s.Int(0)) + 1;
}

// Keeps the run only when it beats the nick's stored one, and answers with the best that stands
// afterwards, along with its rank. Reading, replacing and ranking share one transaction, so a
// failure at any step leaves the old best in place.
engine::Result<RunSubmission> SqliteRunBoard::Submit(const NewRun& run, std::int64_t submittedAt) {
    using R = engine::Result<RunSubmission>;
    std::lock_guard lock(mMutex);
    // IMMEDIATE takes the write lock before the read. A plain BEGIN would take it only at the
    // first write, and another connection could change the file between the two.
    if (int rc = sqlite3_exec(mDb, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr); rc != SQLITE_OK)
        return R::Failure(Why(rc));
    auto fail = [&](int rc) {
        // The message has to be built before the ROLLBACK runs, as that overwrites it.
        const std::string why = Why(rc);
        sqlite3_exec(mDb, "ROLLBACK", nullptr, nullptr, nullptr);
        return R::Failure(why);
    };
    RunSubmission out;
    std::optional<RunRecord> stored;
    {
        std::string sql = std::string("SELECT ") + kColumns + " FROM runs WHERE level = ? AND nick = ?";
        SqliteStatement find(mDb, sql.c_str());
        if (!find) return fail(sqlite3_errcode(mDb));
        find.Bind(1, run.level);
        find.Bind(2, run.nick);
        const int rc = find.Step();
        if (rc == SQLITE_ROW)
            stored = ReadRun(find);
        else if (rc != SQLITE_DONE)
            return fail(rc);
    }
    // An equal time does not replace the stored one, so whoever sets a time keeps its place.
    // Against a stored 5400 steps, 5400 is answered with the old record and 5399 replaces it.
    if (stored && stored->steps <= run.steps) {
        out.best = *stored;
    } else {
        // The old row goes first because (level, nick) is unique. Inserting anew, and not
        // updating, gives the run a higher id, which places it behind runs that reached the same
        // steps earlier.
        if (stored) {
            SqliteStatement remove(mDb, "DELETE FROM runs WHERE id = ?");
            if (!remove) return fail(sqlite3_errcode(mDb));
            remove.Bind(1, stored->id);
            if (int rc = remove.Step(); rc != SQLITE_DONE) return fail(rc);
        }
        SqliteStatement insert(
            mDb,
            "INSERT INTO runs (level, nick, steps, map_sha256, route, address, submitted_at) "
            "VALUES (?,?,?,?,?,?,?)");
        if (!insert) return fail(sqlite3_errcode(mDb));
        insert.Bind(1, run.level);
        insert.Bind(2, run.nick);
        insert.Bind(3, static_cast<std::int64_t>(run.steps));
        insert.Bind(4, run.mapSha256);
        insert.Bind(5, run.route);
        insert.Bind(6, run.address);
        insert.Bind(7, submittedAt);
        if (int rc = insert.Step(); rc != SQLITE_DONE) return fail(rc);
        out.stored = true;
        // The rank starts at 0 as a placeholder and is filled in below.
        out.best = RunRecord{sqlite3_last_insert_rowid(mDb),
                             run.level,
                             run.nick,
                             run.steps,
                             submittedAt,
                             run.mapSha256,
                             run.address,
                             0};
    }
    // Counted after the change and before the commit, so it fits the board exactly as this
    // submission leaves it.
    auto rank = RankOf(out.best.level, out.best.steps, out.best.id);
    if (!rank) {
        sqlite3_exec(mDb, "ROLLBACK", nullptr, nullptr, nullptr);
        // RankOf has already put its error into words, so it is passed on as it is and not through
        // fail, which would build a second message.
        return R::Failure(rank.error());
    }
    out.best.rank = rank.value();
    if (int rc = sqlite3_exec(mDb, "COMMIT", nullptr, nullptr, nullptr); rc != SQLITE_OK) return fail(rc);
    return out;
}

// Sorts by steps and then id, the same order RankOf counts in, so a run has the same rank here and
// in Place. The runs_board index holds this order.
engine::Result<std::vector<RunRecord>> SqliteRunBoard::Board(const std::string& level, int limit) {
    using R = engine::Result<std::vector<RunRecord>>;
    std::lock_guard lock(mMutex);
    std::string sql =
        std::string("SELECT ") + kColumns + " FROM runs WHERE level = ? ORDER BY steps, id LIMIT ?";
    SqliteStatement s(mDb, sql.c_str());
    if (!s) return R::Failure(Why(sqlite3_errcode(mDb)));
    s.Bind(1, level);
    // A negative LIMIT means no limit in SQLite, so a limit of 0 or less returns the whole board.
    s.Bind(2, static_cast<std::int64_t>(limit > 0 ? limit : -1));
    std::vector<RunRecord> out;
    int rc;
    while ((rc = s.Step()) == SQLITE_ROW) {
        out.push_back(ReadRun(s));
        // The list starts at the top of the board, so the size after adding a run is its rank: the
        // first gets 1.
        out.back().rank = static_cast<int>(out.size());
    }
    if (rc != SQLITE_DONE) return R::Failure(Why(rc));
    return out;
}

// At most one row can match, as level and nick are unique together. A nick without a run on the
// level gives an empty optional, not an error.
engine::Result<std::optional<RunRecord>> SqliteRunBoard::Place(const std::string& level,
                                                               const std::string& nick) {
    using R = engine::Result<std::optional<RunRecord>>;
    std::lock_guard lock(mMutex);
    std::string sql = std::string("SELECT ") + kColumns + " FROM runs WHERE level = ? AND nick = ?";
    SqliteStatement s(mDb, sql.c_str());
    if (!s) return R::Failure(Why(sqlite3_errcode(mDb)));
    s.Bind(1, level);
    s.Bind(2, nick);
    const int rc = s.Step();
    if (rc == SQLITE_DONE) return std::optional<RunRecord>();
    if (rc != SQLITE_ROW) return R::Failure(Why(rc));
    RunRecord r = ReadRun(s);
    auto rank = RankOf(r.level, r.steps, r.id);
    if (!rank) return R::Failure(rank.error());
    r.rank = rank.value();
    return std::optional<RunRecord>(std::move(r));
}

// An unknown id gives an empty optional. Ids change when a nick improves, so an id from an older
// board may no longer be found.
engine::Result<std::optional<std::string>> SqliteRunBoard::Route(std::int64_t id) {
    using R = engine::Result<std::optional<std::string>>;
    std::lock_guard lock(mMutex);
    SqliteStatement s(mDb, "SELECT route FROM runs WHERE id = ?");
    if (!s) return R::Failure(Why(sqlite3_errcode(mDb)));
    s.Bind(1, id);
    const int rc = s.Step();
    if (rc == SQLITE_DONE) return std::optional<std::string>();
    if (rc != SQLITE_ROW) return R::Failure(Why(rc));
    return std::optional<std::string>(s.Text(0));
}

// True when a row was deleted, false when no run has the id. The nick's earlier, slower runs were
// not kept, so nothing takes the removed one's place until a new submission.
engine::Result<bool> SqliteRunBoard::Remove(std::int64_t id) {
    using R = engine::Result<bool>;
    std::lock_guard lock(mMutex);
    SqliteStatement s(mDb, "DELETE FROM runs WHERE id = ?");
    if (!s) return R::Failure(Why(sqlite3_errcode(mDb)));
    s.Bind(1, id);
    const int rc = s.Step();
    if (rc != SQLITE_DONE) return R::Failure(Why(rc));
    return sqlite3_changes(mDb) == 1;
}

}  // namespace Skyhop::Server
