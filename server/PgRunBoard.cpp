// The best times in PostgreSQL: one row per level and nick, the fastest kept. Easy to get wrong: two
// servers taking the same nick's runs must not both insert, so each submission holds a transaction-scoped
// advisory lock on (level, nick) before it reads the standing best.
#include "server/PgRunBoard.h"

namespace Skyhop::Server {

namespace {

// As the SQLite board: one row per (level, nick), a sequence that never reuses an id.
constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS runs (
    id BIGSERIAL PRIMARY KEY,
    level TEXT NOT NULL,
    nick TEXT NOT NULL,
    steps BIGINT NOT NULL,
    map_sha256 TEXT NOT NULL,
    route TEXT NOT NULL,
    address TEXT NOT NULL,
    submitted_at BIGINT NOT NULL,
    UNIQUE (level, nick)
)
)sql";
// The same order as Board's sorting and RankOf's comparison, so one index serves both.
constexpr const char* kIndex = "CREATE INDEX IF NOT EXISTS runs_board ON runs (level, steps, id)";

// Not the queue's keys: table making here waits only for another board being made.
constexpr const char* kSchemaLockKey = "7361796872756531";

// ReadRun reads these by position. The route is left out and fetched on its own by Route.
constexpr const char* kColumns = "id, level, nick, steps, submitted_at, map_sha256, address";

// Fills all but the rank, which is not stored and depends on the other rows; callers set it.
RunRecord ReadRun(const PgRows& rows, int i) {
    RunRecord r;
    r.id = rows.Int(i, 0);
    r.level = rows.Text(i, 1);
    r.nick = rows.Text(i, 2);
    r.steps = static_cast<long>(rows.Int(i, 3));
    r.submittedAt = rows.Int(i, 4);
    r.mapSha256 = rows.Text(i, 5);
    r.address = rows.Text(i, 6);
    return r;
}

}  // namespace

engine::Result<std::shared_ptr<PgRunBoard>> PgRunBoard::Open(const std::string& url) {
    using R = engine::Result<std::shared_ptr<PgRunBoard>>;
    auto conn = PgConnection::Connect(url, "run board");
    if (!conn) return R::Failure(conn.error());
    // Waits until another server making the tables is done. IF NOT EXISTS alone does not stop two
    // simultaneous creations from colliding.
    auto made = conn.value()->Exec(std::string("SELECT pg_advisory_lock(") + kSchemaLockKey + ")");
    if (made) made = conn.value()->Exec(kSchema);
    // Sent separately because Exec can carry just one statement.
    if (made) made = conn.value()->Exec(kIndex);
    // Tried even after a failure above, since the connection would otherwise keep the lock; the
    // first error is still the one reported.
    auto unlocked = conn.value()->Exec(std::string("SELECT pg_advisory_unlock(") + kSchemaLockKey + ")");
    if (!made) return R::Failure(made.error());
    if (!unlocked) return R::Failure(unlocked.error());
    return std::shared_ptr<PgRunBoard>(new PgRunBoard(std::move(conn).value()));
}

// Counts the rows ahead and adds one. With (steps, id) of (100, 4), (120, 5) and (120, 9), the
// last has two ahead and ranks 3: equal steps go to the lower id. Callers must already hold
// mMutex; locking it here would deadlock.
engine::Result<int> PgRunBoard::RankOf(const std::string& level, long steps, std::int64_t id) {
    using R = engine::Result<int>;
    auto rows =
        mDb->Exec("SELECT COUNT(*) FROM runs WHERE level = $1 AND (steps < $2 OR (steps = $2 AND id < $3))",
                  {PgParam::Text(level), PgParam::Int(steps), PgParam::Int(id)});
    if (!rows) return R::Failure(rows.error());
    return static_cast<int>(rows.value().Int(0, 0)) + 1;
}

// Stores the run if it beats the nick's standing best, and answers with the best that now stands
// and its rank. The chr(1) in the lock key separates the two texts, so level "ab" with nick "c"
// does not share a key with "a" and "bc".
engine::Result<RunSubmission> PgRunBoard::Submit(const NewRun& run, std::int64_t submittedAt) {
    using R = engine::Result<RunSubmission>;
    // Held for the whole transaction, because BEGIN and COMMIT belong to the connection: another
    // thread's statement in between would become part of it.
    std::lock_guard lock(mMutex);
    if (auto begun = mDb->Exec("BEGIN"); !begun) return R::Failure(begun.error());
    // Every failure after BEGIN must leave through here. Otherwise the transaction stays open on
    // the shared connection, along with its advisory lock. The rollback's own result is dropped in
    // favour of the error that led to it.
    auto fail = [&](const std::string& why) {
        (void)mDb->Exec("ROLLBACK");
        return R::Failure(why);
    };
    // Held to the end of the transaction: another server's run of this nick waits here.
    if (auto held = mDb->Exec("SELECT pg_advisory_xact_lock(hashtextextended($1 || chr(1) || $2, 0))",
                              {PgParam::Text(run.level), PgParam::Text(run.nick)});
        !held)
        return fail(held.error());
    // Read after the lock is granted, so at PostgreSQL's default isolation level it sees what the
    // previous holder committed.
    auto found = mDb->Exec(std::string("SELECT ") + kColumns + " FROM runs WHERE level = $1 AND nick = $2",
                           {PgParam::Text(run.level), PgParam::Text(run.nick)});
    if (!found) return fail(found.error());
    RunSubmission out;
    std::optional<RunRecord> stored;
    if (found.value().Count() == 1) stored = ReadRun(found.value(), 0);
    // A tie keeps the standing run: with 500 stored, another 500 changes nothing and 499 replaces
    // it.
    if (stored && stored->steps <= run.steps) {
        out.best = *stored;
    } else {
        // Replaced, not updated, so that the run gets a fresh id and ranks behind earlier runs
        // with equal steps. If A has 300 with id 4 and B improves from 320 with id 2 to 300,
        // keeping id 2 would put B ahead of A. The delete comes first because (level, nick) is
        // unique.
        if (stored) {
            if (auto removed = mDb->Exec("DELETE FROM runs WHERE id = $1", {PgParam::Int(stored->id)});
                !removed)
                return fail(removed.error());
        }
        auto inserted = mDb->Exec(
            "INSERT INTO runs (level, nick, steps, map_sha256, route, address, submitted_at) "
            "VALUES ($1,$2,$3,$4,$5,$6,$7) RETURNING id",
            {PgParam::Text(run.level), PgParam::Text(run.nick), PgParam::Int(run.steps),
             PgParam::Text(run.mapSha256), PgParam::Text(run.route), PgParam::Text(run.address),
             PgParam::Int(submittedAt)});
        if (!inserted) return fail(inserted.error());
        out.stored = true;
        out.best = RunRecord{inserted.value().Int(0, 0),
                             run.level,
                             run.nick,
                             run.steps,
                             submittedAt,
                             run.mapSha256,
                             run.address,
                             0};
    }
    // Counted inside the transaction, so a row just inserted is already visible. A failure here
    // undoes the insert as well.
    auto rank = RankOf(out.best.level, out.best.steps, out.best.id);
    if (!rank) return fail(rank.error());
    out.best.rank = rank.value();
    if (auto committed = mDb->Exec("COMMIT"); !committed) return fail(committed.error());
    return out;
}

engine::Result<std::vector<RunRecord>> PgRunBoard::Board(const std::string& level, int limit) {
    using R = engine::Result<std::vector<RunRecord>>;
    std::lock_guard lock(mMutex);
    // A limit of zero or less is sent as NULL, which PostgreSQL takes as no limit.
    auto rows = mDb->Exec(
        std::string("SELECT ") + kColumns + " FROM runs WHERE level = $1 ORDER BY steps, id LIMIT $2",
        {PgParam::Text(level), limit > 0 ? PgParam::Int(limit) : PgParam::Null()});
    if (!rows) return R::Failure(rows.error());
    std::vector<RunRecord> out;
    for (int i = 0; i < rows.value().Count(); ++i) {
        out.push_back(ReadRun(rows.value(), i));
        // The list starts at the top in RankOf's order, so the position is the rank: the first row
        // pushed gets 1.
        out.back().rank = static_cast<int>(out.size());
    }
    return out;
}

engine::Result<std::optional<RunRecord>> PgRunBoard::Place(const std::string& level,
                                                           const std::string& nick) {
    using R = engine::Result<std::optional<RunRecord>>;
    std::lock_guard lock(mMutex);
    auto rows = mDb->Exec(std::string("SELECT ") + kColumns + " FROM runs WHERE level = $1 AND nick = $2",
                          {PgParam::Text(level), PgParam::Text(nick)});
    if (!rows) return R::Failure(rows.error());
    // No run by this nick is a success holding nothing, not a failure.
    if (rows.value().Count() == 0) return std::optional<RunRecord>();
    RunRecord r = ReadRun(rows.value(), 0);
    // Runs under the lock taken above, as RankOf requires.
    auto rank = RankOf(r.level, r.steps, r.id);
    if (!rank) return R::Failure(rank.error());
    r.rank = rank.value();
    return std::optional<RunRecord>(std::move(r));
}

// An id names one stored run, not a nick: once Submit replaces that run, its old id finds nothing.
engine::Result<std::optional<std::string>> PgRunBoard::Route(std::int64_t id) {
    using R = engine::Result<std::optional<std::string>>;
    std::lock_guard lock(mMutex);
    auto rows = mDb->Exec("SELECT route FROM runs WHERE id = $1", {PgParam::Int(id)});
    if (!rows) return R::Failure(rows.error());
    if (rows.value().Count() == 0) return std::optional<std::string>();
    return std::optional<std::string>(rows.value().Text(0, 0));
}

// Slower runs are not kept, so removal leaves the nick with no time on the level, and the next run
// submitted is stored whatever its steps.
engine::Result<bool> PgRunBoard::Remove(std::int64_t id) {
    using R = engine::Result<bool>;
    std::lock_guard lock(mMutex);
    auto rows = mDb->Exec("DELETE FROM runs WHERE id = $1", {PgParam::Int(id)});
    if (!rows) return R::Failure(rows.error());
    // False means that no run had this id.
    return rows.value().Changed() == 1;
}

}  // namespace Skyhop::Server
