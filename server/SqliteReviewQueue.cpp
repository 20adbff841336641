// The review queue in one SQLite file (WAL). An upload is one row, the same file and map twice is one
// upload. Easy to get wrong: damage must be found when the file is opened (quick_check), or a list stops
// silently at the broken page; an empty file is a lost queue, not a new one.
#include "server/SqliteReviewQueue.h"

#include <sqlite3.h>

#include <system_error>

#include "server/SqliteStatement.h"
#include "server/TextUtils.h"

namespace Skyhop::Server {

namespace {

// The UNIQUE pair is what makes the same file name and map bytes one upload: a second insert of
// that pair meets the constraint, and Add turns this into an answer with the existing id. A new
// nick, description or folder does not make a new upload. IF NOT EXISTS lets the script run on
// each open, but it also means a column added here never reaches a table that exists already; such
// a column belongs in kLaterColumns.
constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS uploads (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    file_name TEXT NOT NULL,
    nick_name TEXT NOT NULL,
    level_name TEXT NOT NULL,
    description TEXT NOT NULL,
    folder TEXT NOT NULL,
    address TEXT NOT NULL,
    received_at INTEGER NOT NULL,
    size INTEGER NOT NULL,
    sha256 TEXT NOT NULL,
    state TEXT NOT NULL DEFAULT 'pending',
    why TEXT NOT NULL DEFAULT '',
    published_pack TEXT NOT NULL DEFAULT '',
    map BLOB NOT NULL,
    UNIQUE (file_name, sha256)
);
)sql";

// Columns added after the first queues were made: each is added when an older file lacks it.
constexpr const char* kLaterColumns[][2] = {
    {"verdict", "verdict TEXT NOT NULL DEFAULT 'unchecked'"},
    {"route_time", "route_time REAL NOT NULL DEFAULT 0"},
    {"route_jumps", "route_jumps INTEGER NOT NULL DEFAULT 0"},
    {"verdict_why", "verdict_why TEXT NOT NULL DEFAULT ''"},
};

// ReadRow reads these by position, so the order here and the indexes there must change together.
// The map is left out, which keeps lists from loading each blob; GetChecked appends it as the
// column after these.
constexpr const char* kColumns =
    "id, file_name, nick_name, level_name, description, folder, address, received_at, size, sha256, state, "
    "why, published_pack, verdict, route_time, route_jumps, verdict_why";

// Expects a statement that stands on a row and whose select list starts with kColumns. It leaves
// upload.map unfilled.
UploadRecord ReadRow(SqliteStatement& s) {
    UploadRecord r;
    r.id = s.Int(0);
    r.upload.fileName = s.Text(1);
    r.upload.nickName = s.Text(2);
    r.upload.levelName = s.Text(3);
    r.upload.description = s.Text(4);
    r.upload.folder = s.Text(5);
    r.upload.address = s.Text(6);
    r.receivedAt = s.Int(7);
    r.size = s.Int(8);
    r.sha256 = s.Text(9);
    // A word that is none of the known states reads as pending, so the row still shows up as
    // undecided and is not dropped. A filtered list compares the stored word itself, so such a row
    // is missing from a list of pending uploads.
    r.state = ParseUploadState(s.Text(10)).value_or(UploadState::Pending);
    r.why = s.Text(11);
    r.publishedPack = s.Text(12);
    r.verdict.verdict = ParseVerdict(s.Text(13)).value_or(Verdict::Unchecked);
    r.verdict.routeTime = s.Real(14);
    r.verdict.routeJumps = static_cast<int>(s.Int(15));
    r.verdict.why = s.Text(16);
    return r;
}

}  // namespace

// These words are stored in the state column and compared in SQL. Changing one would orphan the
// rows written with it: ParseUploadState would no longer know them and ReadRow would take them as
// pending. The word for Pending must also match the column's default in kSchema.
const char* ToString(UploadState state) {
    switch (state) {
        case UploadState::Pending: return "pending";
        case UploadState::Approved: return "approved";
        case UploadState::Rejected: return "rejected";
    }
    // Reached only by a value outside the enumerators, for instance one cast from a number.
    return "pending";
}

// The inverse of ToString, matching whole words in lower case; anything else gives nothing, and
// the caller picks the fallback.
std::optional<UploadState> ParseUploadState(std::string_view word) {
    if (word == "pending") return UploadState::Pending;
    if (word == "approved") return UploadState::Approved;
    if (word == "rejected") return UploadState::Rejected;
    return std::nullopt;
}

// Stored in the verdict column under the same rule as the state words: they must stay in step with
// ParseVerdict and with the 'unchecked' default in kLaterColumns.
const char* ToString(Verdict verdict) {
    switch (verdict) {
        case Verdict::Unchecked: return "unchecked";
        case Verdict::Proven: return "proven";
        case Verdict::NotProven: return "not_proven";
    }
    return "unchecked";
}

std::optional<Verdict> ParseVerdict(std::string_view word) {
    if (word == "unchecked") return Verdict::Unchecked;
    if (word == "proven") return Verdict::Proven;
    if (word == "not_proven") return Verdict::NotProven;
    return std::nullopt;
}

// Works in a fixed order: turn away an empty file, open and apply the schema, add the columns that
// are missing, check for damage, and only then hand out a queue. The other methods can therefore
// rely on each column in kColumns being there.
engine::Result<std::shared_ptr<SqliteReviewQueue>> SqliteReviewQueue::Open(const std::filesystem::path& file) {
    using R = engine::Result<std::shared_ptr<SqliteReviewQueue>>;
    std::error_code ec;
    // This has to come before the open, because SQLite takes a file of zero bytes as a new
    // database and would fill in the schema. A path that does not exist skips the size test and
    // goes on to be created.
    if (std::filesystem::exists(file, ec) && std::filesystem::is_regular_file(file, ec) &&
        std::filesystem::file_size(file, ec) == 0 && !ec)
        return R::Failure("review queue " + file.string() +
                          " is an empty file, not a queue (a truncated copy?); restore it, or remove it to start a "
                          "new queue");
    engine::Result<sqlite3*> opened = OpenSqliteStore(file, kSchema, "review queue");
    if (!opened.ok()) return R::Failure(opened.error());
    // The raw connection belongs to this function until the queue object takes it over at the end.
    sqlite3* db = opened.value();
    char* err = nullptr;
    for (const auto& [name, definition] : kLaterColumns) {
        bool present = false;
        {
            // SQLite has no ADD COLUMN IF NOT EXISTS, so the table is asked first. A brand new
            // file goes through this too, since kSchema does not name these columns. The inner
            // block ends the look-up before the table is altered.
            SqliteStatement info(db, "SELECT 1 FROM pragma_table_info('uploads') WHERE name = ?");
            info.Bind(1, std::string_view(name));
            present = info && info.Step() == SQLITE_ROW;
        }
        if (present) continue;
        // A column definition cannot be a bound value, so the text is joined from the constants
        // above. SQLite accepts a NOT NULL column on an existing table only with a default that is
        // not null; older rows then read as that default, such as 'unchecked'.
        std::string alter = std::string("ALTER TABLE uploads ADD COLUMN ") + definition;
        if (sqlite3_exec(db, alter.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
            // The message is copied before sqlite3_free and sqlite3_close, which end the life of
            // the text it comes from.
            std::string why = err ? err : sqlite3_errmsg(db);
            sqlite3_free(err);
            sqlite3_close(db);
            return R::Failure("review queue " + file.string() + ": " + why);
        }
    }
    // Damage anywhere in the file is found now, not as a list that silently stops at the broken page.
    {
        // A sound file gives a single row, "ok"; otherwise the first row describes the first
        // problem found. Heavy damage can also make the step itself fail without a row, and then
        // the connection's own message is used.
        SqliteStatement check(db, "PRAGMA quick_check");
        std::string first;
        int rc = check ? check.Step() : sqlite3_errcode(db);
        if (rc == SQLITE_ROW) first = check.Text(0);
        if (rc != SQLITE_ROW || first != "ok") {
            std::string why = rc == SQLITE_ROW ? first : sqlite3_errmsg(db);
            sqlite3_close(db);
            return R::Failure("review queue " + file.string() + " is damaged (" + why + ")");
        }
    }
    // The constructor is private, so make_shared cannot reach it. From here the object owns the
    // connection and its destructor closes it.
    return std::shared_ptr<SqliteReviewQueue>(new SqliteReviewQueue(db, file.string()));
}

SqliteReviewQueue::~SqliteReviewQueue() {
    sqlite3_close(mDb);
}

// Inserts first and looks for a duplicate only when nothing was inserted, so there is no gap
// between a check and the write. The digest is worked out before the lock is taken, so hashing a
// large map does not hold up other threads.
engine::Result<AddedUpload> SqliteReviewQueue::Add(const NewUpload& u, std::int64_t receivedAt) {
    using R = engine::Result<AddedUpload>;
    const std::string digest = Sha256Hex(u.map);
    std::lock_guard lock(mMutex);
    SqliteStatement insert(mDb,
                     "INSERT INTO uploads (file_name, nick_name, level_name, description, folder, address, "
                     "received_at, size, sha256, map) VALUES (?,?,?,?,?,?,?,?,?,?) "
                     "ON CONFLICT (file_name, sha256) DO NOTHING");
    if (!insert) return R::Failure(std::string("review queue: ") + sqlite3_errmsg(mDb));
    insert.Bind(1, u.fileName);
    insert.Bind(2, u.nickName);
    insert.Bind(3, u.levelName);
    insert.Bind(4, u.description);
    insert.Bind(5, u.folder);
    insert.Bind(6, u.address);
    insert.Bind(7, receivedAt);
    insert.Bind(8, static_cast<std::int64_t>(u.map.size()));
    insert.Bind(9, digest);
    insert.BindBlob(10, u.map);
    if (insert.Step() != SQLITE_DONE) return R::Failure(std::string("review queue: ") + sqlite3_errmsg(mDb));
    // DO NOTHING still ends in SQLITE_DONE, so the change count tells the cases apart: 1 is a new
    // row, 0 a known upload. In the second case last_insert_rowid would still name some earlier
    // insert, so the id is looked up by the unique pair.
    if (sqlite3_changes(mDb) == 1) return AddedUpload{sqlite3_last_insert_rowid(mDb), false};
    SqliteStatement find(mDb, "SELECT id FROM uploads WHERE file_name = ? AND sha256 = ?");
    find.Bind(1, u.fileName);
    find.Bind(2, digest);
    if (find.Step() != SQLITE_ROW) return R::Failure(std::string("review queue: ") + sqlite3_errmsg(mDb));
    return AddedUpload{find.Int(0), true};
}

// Reads the connection's latest message, so call it with mMutex held and before another statement
// runs on mDb. The code only chooses the wording around that message.
std::string SqliteReviewQueue::Why(int code) const {
    std::string why = sqlite3_errmsg(mDb);
    if (code == SQLITE_BUSY || code == SQLITE_LOCKED)
        why = "locked by another writer (" + why + "); try again when it is done";
    else if (code == SQLITE_CORRUPT || code == SQLITE_NOTADB)
        why = "damaged (" + why + ")";
    return "review queue " + mFile + ": " + why;
}

engine::Result<std::vector<UploadRecord>> SqliteReviewQueue::ListChecked(std::optional<UploadState> state,
                                                                         std::optional<Verdict> verdict) {
    using R = engine::Result<std::vector<UploadRecord>>;
    std::lock_guard lock(mMutex);
    // Each filter parameter is used twice, hence the numbers. One that is left unbound is NULL in
    // SQLite, which makes its half of the condition true: with only a state given, the verdict
    // does not matter.
    std::string sql = std::string("SELECT ") + kColumns + " FROM uploads WHERE (?1 IS NULL OR state = ?1) " +
                      "AND (?2 IS NULL OR verdict = ?2) ORDER BY id";
    SqliteStatement s(mDb, sql.c_str());
    if (!s) return R::Failure(Why(sqlite3_errcode(mDb)));
    if (state) s.Bind(1, std::string_view(ToString(*state)));
    if (verdict) s.Bind(2, std::string_view(ToString(*verdict)));
    std::vector<UploadRecord> out;
    int rc;
    while ((rc = s.Step()) == SQLITE_ROW) out.push_back(ReadRow(s));
    // The loop also ends on an error, so only SQLITE_DONE proves that the list is complete. Rows
    // read before an error are discarded.
    if (rc != SQLITE_DONE) return R::Failure(Why(rc));
    return out;
}

// A failure looks the same as an empty list here; use ListChecked where that matters.
std::vector<UploadRecord> SqliteReviewQueue::List(std::optional<UploadState> state, std::optional<Verdict> verdict) {
    auto listed = ListChecked(state, verdict);
    return listed ? std::move(listed).value() : std::vector<UploadRecord>();
}

// Three outcomes: a record with its map, an empty optional when no row has the id, or a failure.
engine::Result<std::optional<UploadRecord>> SqliteReviewQueue::GetChecked(std::int64_t id) {
    using R = engine::Result<std::optional<UploadRecord>>;
    std::lock_guard lock(mMutex);
    std::string sql = std::string("SELECT ") + kColumns + ", map FROM uploads WHERE id = ?";
    SqliteStatement s(mDb, sql.c_str());
    if (!s) return R::Failure(Why(sqlite3_errcode(mDb)));
    s.Bind(1, id);
    const int rc = s.Step();
    if (rc == SQLITE_DONE) return std::optional<UploadRecord>();
    if (rc != SQLITE_ROW) return R::Failure(Why(rc));
    UploadRecord r = ReadRow(s);
    // kColumns fills 0 to 16, so the appended map is 17. Adding a column there moves this index.
    r.upload.map = s.Text(17);
    // Corruption that the connection has reported by the time the columns are read fails the call,
    // so the record is not handed out.
    if (sqlite3_errcode(mDb) == SQLITE_CORRUPT) return R::Failure(Why(SQLITE_CORRUPT));
    return std::optional<UploadRecord>(std::move(r));
}

std::optional<UploadRecord> SqliteReviewQueue::Get(std::int64_t id) {
    auto got = GetChecked(id);
    return got ? std::move(got).value() : std::nullopt;
}

engine::Result<bool> SqliteReviewQueue::SetStateChecked(std::int64_t id, UploadState state, const std::string& why) {
    using R = engine::Result<bool>;
    std::lock_guard lock(mMutex);
    SqliteStatement s(mDb, "UPDATE uploads SET state = ?, why = ? WHERE id = ?");
    if (!s) return R::Failure(Why(sqlite3_errcode(mDb)));
    s.Bind(1, std::string_view(ToString(state)));
    s.Bind(2, why);
    s.Bind(3, id);
    const int rc = s.Step();
    if (rc != SQLITE_DONE) return R::Failure(Why(rc));
    // SQLite counts matched rows even when the values stay the same, so setting the same state
    // twice is true both times; false means there is no such id.
    return sqlite3_changes(mDb) == 1;
}

bool SqliteReviewQueue::SetState(std::int64_t id, UploadState state, const std::string& why) {
    auto set = SetStateChecked(id, state, why);
    return set && set.value();
}

bool SqliteReviewQueue::SetVerdict(std::int64_t id, const UploadVerdict& v) {
    std::lock_guard lock(mMutex);
    SqliteStatement s(mDb, "UPDATE uploads SET verdict = ?, route_time = ?, route_jumps = ?, verdict_why = ? WHERE id = ?");
    if (!s) return false;
    s.Bind(1, std::string_view(ToString(v.verdict)));
    s.Bind(2, v.routeTime);
    s.Bind(3, static_cast<std::int64_t>(v.routeJumps));
    s.Bind(4, v.why);
    s.Bind(5, id);
    return s.Step() == SQLITE_DONE && sqlite3_changes(mDb) == 1;
}

// Marks all the ids or none, in one transaction. An id without a row changes nothing and is not an
// error.
engine::Result<bool> SqliteReviewQueue::MarkPublishedChecked(const std::vector<std::int64_t>& ids,
                                                              const std::string& packId) {
    using R = engine::Result<bool>;
    std::lock_guard lock(mMutex);
    if (int rc = sqlite3_exec(mDb, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr); rc != SQLITE_OK)
        return R::Failure(Why(rc));
    SqliteStatement s(mDb, "UPDATE uploads SET published_pack = ? WHERE id = ?");
    // From here SQLITE_DONE stands for "no failure so far", which lets an empty id list go
    // straight to the commit.
    int rc = s ? SQLITE_DONE : sqlite3_errcode(mDb);
    for (std::int64_t id : ids) {
        if (rc != SQLITE_DONE) break;
        s.Bind(1, packId);
        s.Bind(2, id);
        rc = s.Step();
        // A stepped statement must be reset before new values can be bound for the next id.
        s.Reset();
    }
    if (rc == SQLITE_DONE) rc = sqlite3_exec(mDb, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK ? SQLITE_DONE : sqlite3_errcode(mDb);
    if (rc != SQLITE_DONE) {
        // Taken before the ROLLBACK, which would replace the connection's message.
        const std::string why = Why(rc);
        sqlite3_exec(mDb, "ROLLBACK", nullptr, nullptr, nullptr);
        return R::Failure(why);
    }
    return true;
}

bool SqliteReviewQueue::MarkPublished(const std::vector<std::int64_t>& ids, const std::string& packId) {
    auto marked = MarkPublishedChecked(ids, packId);
    return marked && marked.value();
}

engine::Result<std::unique_ptr<PublishHold>> SqliteReviewQueue::HoldPublishLock() {
    return std::make_unique<PublishHold>();
}

// Gives 0 on a failed query as well as on an empty queue.
std::int64_t SqliteReviewQueue::Count() {
    std::lock_guard lock(mMutex);
    SqliteStatement s(mDb, "SELECT COUNT(*) FROM uploads");
    return s && s.Step() == SQLITE_ROW ? s.Int(0) : 0;
}

}  // namespace Skyhop::Server
