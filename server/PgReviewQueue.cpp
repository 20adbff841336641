// The review queue in PostgreSQL, with the SQLite queue's contract, for several servers at once. Easy to
// get wrong: the publish lock is an advisory lock that lives as long as its own connection, so it is held
// on a connection of its own and ends with the hold, or with the process.
#include "server/PgReviewQueue.h"

#include <cstdio>

#include "server/TextUtils.h"

namespace Skyhop::Server {

namespace {

// The SQLite queue's table, in PostgreSQL's types.
constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS uploads (
    id BIGSERIAL PRIMARY KEY,
    file_name TEXT NOT NULL,
    nick_name TEXT NOT NULL,
    level_name TEXT NOT NULL,
    description TEXT NOT NULL,
    folder TEXT NOT NULL,
    address TEXT NOT NULL,
    received_at BIGINT NOT NULL,
    size BIGINT NOT NULL,
    sha256 TEXT NOT NULL,
    state TEXT NOT NULL DEFAULT 'pending',
    why TEXT NOT NULL DEFAULT '',
    published_pack TEXT NOT NULL DEFAULT '',
    map BYTEA NOT NULL,
    verdict TEXT NOT NULL DEFAULT 'unchecked',
    route_time DOUBLE PRECISION NOT NULL DEFAULT 0,
    route_jumps INTEGER NOT NULL DEFAULT 0,
    verdict_why TEXT NOT NULL DEFAULT '',
    UNIQUE (file_name, sha256)
)
)sql";

// Any constant both sides agree on: every publisher on the database asks for this one advisory lock.
constexpr const char* kPublishLockKey = "7361796870756231";

// ReadRow reads these by position, so the two must change together. The map is left out to keep
// listings light; GetChecked adds it at the end.
constexpr const char* kColumns =
    "id, file_name, nick_name, level_name, description, folder, address, received_at, size, sha256, state, "
    "why, published_pack, verdict, route_time, route_jumps, verdict_why";

// Turns row i of a kColumns query into a record, without the map. A state or verdict text that
// does not parse becomes Pending or Unchecked instead of failing the whole read.
UploadRecord ReadRow(const PgRows& rows, int i) {
    UploadRecord r;
    r.id = rows.Int(i, 0);
    r.upload.fileName = rows.Text(i, 1);
    r.upload.nickName = rows.Text(i, 2);
    r.upload.levelName = rows.Text(i, 3);
    r.upload.description = rows.Text(i, 4);
    r.upload.folder = rows.Text(i, 5);
    r.upload.address = rows.Text(i, 6);
    r.receivedAt = rows.Int(i, 7);
    r.size = rows.Int(i, 8);
    r.sha256 = rows.Text(i, 9);
    r.state = ParseUploadState(rows.Text(i, 10)).value_or(UploadState::Pending);
    r.why = rows.Text(i, 11);
    r.publishedPack = rows.Text(i, 12);
    r.verdict.verdict = ParseVerdict(rows.Text(i, 13)).value_or(Verdict::Unchecked);
    r.verdict.routeTime = rows.Real(i, 14);
    r.verdict.routeJumps = static_cast<int>(rows.Int(i, 15));
    r.verdict.why = rows.Text(i, 16);
    return r;
}

// The advisory lock lives as long as its own connection.
class PgPublishHold : public PublishHold {
public:
    explicit PgPublishHold(std::unique_ptr<PgConnection> conn) : mConn(std::move(conn)) {}

private:
    // No statement is run on it after the lock is taken, so Exec never reopens it into a session
    // without the lock. Destroying the hold closes the session, and the server then drops the
    // lock.
    std::unique_ptr<PgConnection> mConn;
};

}  // namespace

// Makes the table under a session lock whose key is one above the publish key, so starting a
// server does not wait for a running publish. The url is kept because HoldPublishLock opens
// further connections with it.
engine::Result<std::shared_ptr<PgReviewQueue>> PgReviewQueue::Open(const std::string& url) {
    using R = engine::Result<std::shared_ptr<PgReviewQueue>>;
    auto conn = PgConnection::Connect(url, "review queue");
    if (!conn) return R::Failure(conn.error());
    // Two servers starting at once must not both try to make the table.
    auto made = conn.value()->Exec(std::string("SELECT pg_advisory_lock(") + kPublishLockKey + " + 1)");
    if (made) made = conn.value()->Exec(kSchema);
    // Runs even when the table could not be made, as the lock belongs to the session and would
    // otherwise stay held while the connection lives. The table's error is reported ahead of the
    // unlock's.
    auto unlocked = conn.value()->Exec(std::string("SELECT pg_advisory_unlock(") + kPublishLockKey + " + 1)");
    if (!made) return R::Failure(made.error());
    if (!unlocked) return R::Failure(unlocked.error());
    return std::shared_ptr<PgReviewQueue>(new PgReviewQueue(std::move(conn).value(), url));
}

// An upload counts as a duplicate when both file name and map digest match; the same name with
// another map is a new row. The flag in the answer is true when the row was already there, and the
// id is then the existing one.
engine::Result<AddedUpload> PgReviewQueue::Add(const NewUpload& u, std::int64_t receivedAt) {
    using R = engine::Result<AddedUpload>;
    // Hashed before the mutex is taken, so a large map does not hold up other threads.
    const std::string digest = Sha256Hex(u.map);
    std::lock_guard lock(mMutex);
    // Looked up first: a conflicting insert would use up an id, leaving gaps a reviewer would wonder about.
    auto find = [&]() {
        return mDb->Exec("SELECT id FROM uploads WHERE file_name = $1 AND sha256 = $2",
                         {PgParam::Text(u.fileName), PgParam::Text(digest)});
    };
    auto found = find();
    if (!found) return R::Failure(found.error());
    if (found.value().Count() == 1) return AddedUpload{found.value().Int(0, 0), true};
    // The lookup above and this insert are separate statements, so another server may add the same
    // upload between them. ON CONFLICT then skips the insert and RETURNING gives no row, which is
    // how the count below tells the two cases apart.
    auto inserted = mDb->Exec(
        "INSERT INTO uploads (file_name, nick_name, level_name, description, folder, address, received_at, "
        "size, "
        "sha256, map) VALUES ($1,$2,$3,$4,$5,$6,$7,$8,$9,$10) ON CONFLICT (file_name, sha256) DO NOTHING "
        "RETURNING id",
        {PgParam::Text(u.fileName), PgParam::Text(u.nickName), PgParam::Text(u.levelName),
         PgParam::Text(u.description), PgParam::Text(u.folder), PgParam::Text(u.address),
         PgParam::Int(receivedAt), PgParam::Int(static_cast<std::int64_t>(u.map.size())),
         PgParam::Text(digest), PgParam::Bytes(u.map)});
    if (!inserted) return R::Failure(inserted.error());
    if (inserted.value().Count() == 1) return AddedUpload{inserted.value().Int(0, 0), false};
    // Another server added it in between.
    found = find();
    if (!found) return R::Failure(found.error());
    // Reached when the conflicting row was gone again by the second lookup.
    if (found.value().Count() != 1) return R::Failure(mDb->Why("the upload was neither added nor found"));
    return AddedUpload{found.value().Int(0, 0), true};
}

engine::Result<std::vector<UploadRecord>> PgReviewQueue::ListChecked(std::optional<UploadState> state,
                                                                     std::optional<Verdict> verdict) {
    using R = engine::Result<std::vector<UploadRecord>>;
    std::lock_guard lock(mMutex);
    // A NULL parameter switches its condition off: with state pending and no verdict, the second
    // bracket is true for every row and only the state filters. The casts name the type, since
    // Exec sends none. Ordering by id lists uploads in the order their ids were given out.
    auto rows = mDb->Exec(std::string("SELECT ") + kColumns +
                              " FROM uploads WHERE ($1::text IS NULL OR state = $1) AND ($2::text IS NULL OR "
                              "verdict = $2) ORDER BY id",
                          {state ? PgParam::Text(ToString(*state)) : PgParam::Null(),
                           verdict ? PgParam::Text(ToString(*verdict)) : PgParam::Null()});
    if (!rows) return R::Failure(rows.error());
    std::vector<UploadRecord> out;
    for (int i = 0; i < rows.value().Count(); ++i) out.push_back(ReadRow(rows.value(), i));
    return out;
}

std::vector<UploadRecord> PgReviewQueue::List(std::optional<UploadState> state,
                                              std::optional<Verdict> verdict) {
    // A database failure looks like an empty queue here; callers that must tell them apart use
    // ListChecked. The mutex is taken in there and is not recursive, so this wrapper must not lock
    // it as well.
    auto listed = ListChecked(state, verdict);
    return listed ? std::move(listed).value() : std::vector<UploadRecord>();
}

engine::Result<std::optional<UploadRecord>> PgReviewQueue::GetChecked(std::int64_t id) {
    using R = engine::Result<std::optional<UploadRecord>>;
    std::lock_guard lock(mMutex);
    auto rows =
        mDb->Exec(std::string("SELECT ") + kColumns + ", map FROM uploads WHERE id = $1", {PgParam::Int(id)});
    if (!rows) return R::Failure(rows.error());
    // An unknown id is a success holding nothing, unlike a database error, which is a failure.
    if (rows.value().Count() == 0) return std::optional<UploadRecord>();
    UploadRecord r = ReadRow(rows.value(), 0);
    // kColumns fills columns 0 to 16, so the appended map is column 17. Adding a column to
    // kColumns moves it.
    r.upload.map = rows.value().Bytes(0, 17);
    return std::optional<UploadRecord>(std::move(r));
}

std::optional<UploadRecord> PgReviewQueue::Get(std::int64_t id) {
    auto got = GetChecked(id);
    // Unknown id and database failure both come out as nothing.
    return got ? std::move(got).value() : std::nullopt;
}

engine::Result<bool> PgReviewQueue::SetStateChecked(std::int64_t id, UploadState state,
                                                    const std::string& why) {
    using R = engine::Result<bool>;
    std::lock_guard lock(mMutex);
    // The reason is overwritten along with the state, so an empty why clears an earlier one.
    auto rows = mDb->Exec("UPDATE uploads SET state = $1, why = $2 WHERE id = $3",
                          {PgParam::Text(ToString(state)), PgParam::Text(why), PgParam::Int(id)});
    if (!rows) return R::Failure(rows.error());
    // PostgreSQL counts matched rows, even when the new values equal the old, so false means that
    // no upload has this id.
    return rows.value().Changed() == 1;
}

bool PgReviewQueue::SetState(std::int64_t id, UploadState state, const std::string& why) {
    auto set = SetStateChecked(id, state, why);
    return set && set.value();
}

bool PgReviewQueue::SetVerdict(std::int64_t id, const UploadVerdict& v) {
    std::lock_guard lock(mMutex);
    char time[32];
    // 17 significant digits bring a double back exactly: 0.1 is sent as 0.10000000000000001 and
    // reads back as the same value. The longest finite result is 24 characters, so the buffer
    // suffices.
    std::snprintf(time, sizeof time, "%.17g", v.routeTime);
    auto rows = mDb->Exec(
        "UPDATE uploads SET verdict = $1, route_time = $2, route_jumps = $3, verdict_why = $4 WHERE id = $5",
        {PgParam::Text(ToString(v.verdict)), PgParam::Text(time), PgParam::Int(v.routeJumps),
         PgParam::Text(v.why), PgParam::Int(id)});
    return rows && rows.value().Changed() == 1;
}

engine::Result<bool> PgReviewQueue::MarkPublishedChecked(const std::vector<std::int64_t>& ids,
                                                         const std::string& packId) {
    using R = engine::Result<bool>;
    // Builds a PostgreSQL array literal, so any number of ids fits in one parameter: 3 and 7 give
    // "{3,7}". The comma test is size > 1 because the opening brace is already there. No ids give
    // "{}", which matches no row and still succeeds.
    std::string list = "{";
    for (std::int64_t id : ids) list += (list.size() > 1 ? "," : "") + std::to_string(id);
    list += "}";
    std::lock_guard lock(mMutex);
    // One statement: every id is marked or none is.
    auto rows = mDb->Exec("UPDATE uploads SET published_pack = $1 WHERE id = ANY($2::bigint[])",
                          {PgParam::Text(packId), PgParam::Text(list)});
    if (!rows) return R::Failure(rows.error());
    // True says that the statement ran; the number of rows changed is not looked at.
    return true;
}

bool PgReviewQueue::MarkPublished(const std::vector<std::int64_t>& ids, const std::string& packId) {
    auto marked = MarkPublishedChecked(ids, packId);
    return marked && marked.value();
}

std::int64_t PgReviewQueue::Count() {
    std::lock_guard lock(mMutex);
    auto rows = mDb->Exec("SELECT COUNT(*) FROM uploads");
    // Also 0 when the query fails.
    return rows && rows.value().Count() == 1 ? rows.value().Int(0, 0) : 0;
}

engine::Result<std::unique_ptr<PublishHold>> PgReviewQueue::HoldPublishLock() {
    using R = engine::Result<std::unique_ptr<PublishHold>>;
    // A session may take the same advisory lock again and succeed, so two threads asking through
    // mDb would both get it. A new connection for each attempt makes them compete. mDb is not
    // touched, so the mutex is not needed.
    auto conn = PgConnection::Connect(mUrl, "review queue");
    if (!conn) return R::Failure(conn.error());
    // The try form answers at once instead of waiting for the current publisher.
    auto taken = conn.value()->Exec(std::string("SELECT pg_try_advisory_lock(") + kPublishLockKey + ")");
    if (!taken) return R::Failure(taken.error());
    // A boolean arrives as "t" or "f" in text form. A null hold inside a success means that
    // someone else is publishing; a failure means that the database could not be asked.
    if (taken.value().Text(0, 0) != "t") return std::unique_ptr<PublishHold>();
    return std::unique_ptr<PublishHold>(new PgPublishHold(std::move(conn).value()));
}

}  // namespace Skyhop::Server
