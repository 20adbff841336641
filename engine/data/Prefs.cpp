// The preferences store, an SQLite file. Easy to get wrong: a damaged file is never overwritten: what still
// reads goes into a fresh file and the damaged one (with its WAL) is kept beside it for inspection.
#include "engine/data/Prefs.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstring>
#include <ctime>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/StaticReset.h"
#include "engine/data/Files.h"

namespace engine {

namespace fs = std::filesystem;

namespace {

// These numbers are written to the type column of the file, so renumbering them would make
// existing entries read back as another type.
enum ValueType : int { kInt = 0, kFloat = 1, kString = 2 };

// sqlite3_close_v2 accepts null, and with statements still unfinalized it puts off the real close
// until the last one is gone. That is why Store::Reset drops its statements first.
struct DbCloser {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct StmtFinalizer {
    void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using Db = std::unique_ptr<sqlite3, DbCloser>;
using Stmt = std::unique_ptr<sqlite3_stmt, StmtFinalizer>;

// Resets a statement when the step that used it is done, whatever way it ends.
class StmtUse {
public:
    explicit StmtUse(sqlite3_stmt* s) : _s(s) {}
    ~StmtUse() {
        // A reset keeps the bindings, so they are cleared separately; otherwise the next use could
        // see an old key or value. The reset also ends the read that a statement stopped on a row
        // would hold open.
        sqlite3_reset(_s);
        sqlite3_clear_bindings(_s);
    }
    sqlite3_stmt* get() const { return _s; }

private:
    sqlite3_stmt* _s;
};

// One value as Get found it. Just the field that matches type is filled in; null is kept apart
// because a stored NULL under kFloat stands for NaN, which is not the same as a missing key.
struct Entry {
    int type = kInt;
    int64_t i = 0;
    double d = 0;
    bool null = false;
    std::string s;
};

// SQLite's extended codes carry the primary code in the low byte: SQLITE_CORRUPT_VTAB is 267, and
// 267 & 0xff gives 11, SQLITE_CORRUPT.
bool IsCorruption(int rc) {
    int primary = rc & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

struct ValueFree {
    void operator()(sqlite3_value* v) const { sqlite3_value_free(v); }
};

// One stored entry as read from a file that is not (or no longer) the store's own.
struct Row {
    std::string key;
    int type = kInt;
    std::unique_ptr<sqlite3_value, ValueFree> value;
};

// A file: URI for path, so that a name with '?' or '#' still means that file.
std::string FileUri(const fs::path& path) {
    static const char* hex = "0123456789ABCDEF";
    std::string out = "file:";
    // The bytes are taken as unsigned because a negative char would be invalid for isalnum and
    // would give a wrong index into hex. For example '?' is 0x3F, so it becomes "%3F" and cannot
    // start the query part that ReadRows appends.
    for (unsigned char c : path.string()) {
        if (std::isalnum(c) || std::strchr("/-._~", c)) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// Every row of the file's table that can still be read, touching nothing on disk. Damaged pages are
// stepped over: the scan resumes past them, further each time.
std::vector<Row> ReadRows(const fs::path& path) {
    std::vector<Row> rows;
    if (!Files::Exists(path)) return rows;
    // Read-only first (sees a WAL's last changes); immutable when even that needs to write (no -shm).
    for (const char* mode : {"?mode=ro", "?immutable=1"}) {
        sqlite3* raw = nullptr;
        int rc = sqlite3_open_v2((FileUri(path) + mode).c_str(), &raw,
                                 SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr);
        // SQLite can hand back a handle even when opening fails, so it gets an owner before rc is
        // looked at.
        Db db(raw);
        if (rc != SQLITE_OK) continue;
        sqlite3_stmt* raw2 = nullptr;
        if (sqlite3_prepare_v2(db.get(),
                               "SELECT rowid, key, type, value FROM prefs WHERE rowid > ?1 ORDER BY rowid",
                               -1, &raw2, nullptr) != SQLITE_OK) {
            Stmt failed(raw2);
            continue;
        }
        Stmt scan(raw2);
        // Rowids may be negative, so the scan starts from the smallest value instead of 0.
        int64_t after = std::numeric_limits<int64_t>::min();
        int64_t skip = 1;
        for (int failures = 0; failures < 64;) {
            sqlite3_reset(scan.get());
            sqlite3_bind_int64(scan.get(), 1, after);
            while ((rc = sqlite3_step(scan.get())) == SQLITE_ROW) {
                // Noted before the row is judged, so that after a failure the scan resumes behind
                // the last row seen, even if that row was dropped for having no key.
                after = sqlite3_column_int64(scan.get(), 0);
                const auto* key = reinterpret_cast<const char*>(sqlite3_column_text(scan.get(), 1));
                if (!key) continue;
                Row row;
                // The byte count is asked for after the text, so it is the length of the UTF-8
                // form, and a key with a zero byte inside is kept whole.
                row.key.assign(key, static_cast<std::size_t>(sqlite3_column_bytes(scan.get(), 1)));
                row.type = sqlite3_column_int(scan.get(), 2);
                // A column value is valid only until the next step, so it is duplicated. The copy
                // keeps its storage class, which lets InsertRows put back a NULL or a number
                // unchanged.
                row.value.reset(sqlite3_value_dup(sqlite3_column_value(scan.get(), 3)));
                if (row.value) rows.push_back(std::move(row));
            }
            if (rc == SQLITE_DONE) break;
            ++failures;
            // Stops before the addition below could overflow the signed rowid.
            if (after > std::numeric_limits<int64_t>::max() - skip) break;
            // If the first failure comes after rowid 10, the scan resumes behind 11, then 13, then
            // 17 for as long as it keeps failing. The doubling gets across a wide damaged range
            // within the 64 tries.
            after += skip;
            if (skip < (int64_t{1} << 61)) skip *= 2;
        }
        // The second mode is tried only when the first could not open or query the file, or failed
        // without giving a single row. A clean scan of an empty table counts as an answer.
        if (!rows.empty() || rc == SQLITE_DONE) break;
    }
    return rows;
}

bool Accessible(const fs::path& path, int mode) {
    // AT_EACCESS checks with the effective user and group, the same ones that opening a file uses.
    return ::faccessat(AT_FDCWD, path.c_str(), mode, AT_EACCESS) == 0;
}

// What keeps the store from using path in folder, in the player's terms; nullopt when nothing is seen.
// Before opening, only what makes opening pointless is checked.
std::optional<std::string> PlaceProblem(const fs::path& folder, const fs::path& path, bool before) {
    for (const auto& part : path) {
        if (part.string().size() > NAME_MAX)
            return "the path is too long (a name of " + std::to_string(part.string().size()) +
                   " characters; at most " + std::to_string(NAME_MAX) + ")";
    }
    // PATH_MAX counts the terminating zero, so a path of exactly that length is already too long.
    if (path.string().size() >= PATH_MAX)
        return "the path is too long (" + std::to_string(path.string().size()) + " characters)";
    std::error_code ec;
    if (fs::exists(folder, ec) && !fs::is_directory(folder, ec)) return folder.string() + " is not a folder";
    // SQLite makes the names of its side files by adding these suffixes to the database name, so a
    // folder with such a name stands in its way.
    for (const char* suffix : {"-wal", "-shm"}) {
        fs::path side = path.string() + suffix;
        if (fs::is_directory(side, ec))
            return side.filename().string() + " is a folder, not a file; move it away to save progress again";
    }
    // The checks below explain an open that has already failed. Before opening, the folder may
    // simply not exist yet, and OpenFolder is about to create it.
    if (before) return std::nullopt;
    if (!Accessible(folder, X_OK)) return "no permission to enter the folder " + folder.string();
    const bool exists = Files::Exists(path);
    if (exists && !Accessible(path, R_OK)) return "no permission to read the file";
    struct statvfs fsInfo {};
    // Asked before the write checks, because on a read-only disk those fail too and would blame
    // the file or the folder instead.
    if (::statvfs(folder.c_str(), &fsInfo) == 0 && (fsInfo.f_flag & ST_RDONLY))
        return "the disk is read-only";
    if (exists && !Accessible(path, W_OK)) return "the file is read-only";
    // A writable file is not enough: SQLite creates the -wal and -shm files beside it.
    if (!Accessible(folder, W_OK)) return "the folder " + folder.string() + " is read-only";
    return std::nullopt;
}

// The one connection with its prepared statements. The methods take no lock themselves: callers
// hold mutex, which is also what serializes SQLite here, since the connection is opened with
// NOMUTEX. The statements are declared after db so that they are destroyed before it.
struct Store {
    std::mutex mutex;
    Db db;
    fs::path file;  // empty when in memory
    Stmt get, set, del, delAll;
    // Changed by Set and ResetForTests; deletes, Close and reopening leave it as it was.
    bool lastSetSaved = true;

    int nextToken = 1;
    // Kept apart from the database state: Reset leaves the listeners alone, so they stay
    // registered when the store is closed or reopened.
    std::map<int, PlayerPrefs::Listener> listeners;

    void Reset() {
        // Statements go before the connection; with one left, the old file would stay open while
        // SalvageAndReplace reads and renames it.
        get.reset();
        set.reset();
        del.reset();
        delAll.reset();
        db.reset();
        file.clear();
    }

    // Opens the database at path (":memory:" for none) and prepares everything; the error text on failure.
    std::optional<std::string> OpenAt(const std::string& path, int* code) {
        // Whatever was open is dropped first, and each failure below ends in Reset too. After an
        // error db is therefore null and file empty, and code holds the SQLite result; on success
        // code is not written.
        Reset();
        sqlite3* raw = nullptr;
        int rc = sqlite3_open_v2(path.c_str(), &raw,
                                 SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
        db.reset(raw);  // closed on every path, even when open failed
        // SQLite quietly opens a file it may not write read-only; every later save would fail.
        if (rc == SQLITE_OK && sqlite3_db_readonly(db.get(), "main") == 1) {
            *code = SQLITE_READONLY;
            Reset();
            return std::string("attempt to write a readonly database");
        }
        auto failure = [&](int rc2) -> std::optional<std::string> {
            *code = rc2;
            // The message belongs to the connection, so it is copied before Reset closes it.
            // Without a handle, the text has to come from the code alone.
            std::string text = db ? sqlite3_errmsg(db.get()) : sqlite3_errstr(rc2);
            Reset();
            return text;
        };
        if (rc != SQLITE_OK) return failure(rc);
        // A lock held by another connection is waited for up to two seconds before SQLITE_BUSY
        // comes back, which OpenFolder then treats apart from damage.
        sqlite3_busy_timeout(db.get(), 2000);
        // Opening does not read the file yet, so content that is no database shows up when this
        // runs. The value column has no declared type, so SQLite stores integers, reals, text and
        // NULL as they were bound, without converting them.
        const char* setup =
            "PRAGMA journal_mode=WAL;"
            "PRAGMA synchronous=FULL;"
            "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value);";
        if ((rc = sqlite3_exec(db.get(), setup, nullptr, nullptr, nullptr)) != SQLITE_OK) return failure(rc);

        // A file that opens may still be damaged inside; quick_check reads every page once (prefs are small).
        Stmt check;
        if ((rc = Prepare("PRAGMA quick_check", check)) != SQLITE_OK) return failure(rc);
        rc = sqlite3_step(check.get());
        if (rc != SQLITE_ROW) return failure(rc);
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(check.get(), 0));
        // Copied because finalizing the check on the next line frees the text.
        std::string verdict = text ? text : "";
        check.reset();
        if (verdict != "ok") {
            *code = SQLITE_CORRUPT;
            Reset();
            // The verdict lists every bad page; its first real line says enough.
            std::size_t start = verdict.rfind("***\n", 200);
            start = start == std::string::npos ? 0 : start + 4;
            std::size_t end = std::min<std::size_t>(verdict.find('\n', start), start + 120);
            return "integrity check failed: " + verdict.substr(start, end - start);
        }

        // The key is parameter 1 in each statement that takes one, as BindKey relies on. Saving is
        // an upsert, so one statement serves both new and existing keys.
        if ((rc = Prepare("SELECT type, value FROM prefs WHERE key = ?1", get)) != SQLITE_OK ||
            (rc = Prepare("INSERT INTO prefs (key, type, value) VALUES (?1, ?2, ?3) "
                          "ON CONFLICT(key) DO UPDATE SET type = excluded.type, value = excluded.value",
                          set)) != SQLITE_OK ||
            (rc = Prepare("DELETE FROM prefs WHERE key = ?1", del)) != SQLITE_OK ||
            (rc = Prepare("DELETE FROM prefs", delAll)) != SQLITE_OK) {
            return failure(rc);
        }
        // Set last, so a non-empty file means a fully prepared store on disk. Set and Run use that
        // to tell it from one in memory.
        if (path != ":memory:") file = path;
        return std::nullopt;
    }

    int Prepare(const char* sql, Stmt& out) {
        sqlite3_stmt* s = nullptr;
        // The persistent flag tells SQLite that the statement will be kept and reused for a long
        // time.
        int rc = sqlite3_prepare_v3(db.get(), sql, -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr);
        out.reset(s);
        return rc;
    }

    // Moves a damaged database (and its WAL) aside so it is kept for inspection, not overwritten.
    static std::optional<fs::path> MoveAside(const fs::path& file) {
        char stamp[32];
        std::time_t now = std::time(nullptr);
        std::tm tm{};
        gmtime_r(&now, &tm);
        std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
        fs::path aside = file.string() + ".corrupt-" + stamp;
        // The stamp is exact to the second, and a rename would replace an existing file. A second
        // damaged file within the same second therefore gets "-2", the next one "-3".
        for (int n = 2; Files::Exists(aside); ++n)
            aside = file.string() + ".corrupt-" + stamp + "-" + std::to_string(n);
        std::error_code ec;
        fs::rename(file, aside, ec);
        if (ec) {
            Log::Error("PlayerPrefs: cannot move " + file.string() + " aside: " + ec.message());
            return std::nullopt;
        }
        const fs::path wal = file.string() + "-wal";
        // A WAL left under the old name would sit beside the fresh database. Renamed to match the
        // moved file, it still belongs to it when that is opened. If there is no WAL, the rename
        // just fails and ec is ignored.
        if (fs::is_regular_file(wal, ec) && fs::file_size(wal, ec) == 0) {
            fs::remove(wal, ec);  // nothing in it worth keeping
        } else {
            fs::rename(wal, aside.string() + "-wal", ec);
        }
        // The -shm file is only an index that SQLite can rebuild from the WAL, so it is dropped
        // instead of kept.
        fs::remove(file.string() + "-shm", ec);
        return aside;
    }

    // Puts rows read elsewhere into the open database.
    void InsertRows(const std::vector<Row>& rows) {
        Stmt insert;
        if (Prepare("INSERT OR REPLACE INTO prefs (key, type, value) VALUES (?1, ?2, ?3)", insert) !=
            SQLITE_OK)
            return;
        // With synchronous=FULL each separate insert would wait for the disk; in one transaction
        // they share a single commit.
        sqlite3_exec(db.get(), "BEGIN", nullptr, nullptr, nullptr);
        // Damage can leave two rows with the same key. They come in rowid order and the insert
        // replaces, so the one with the higher rowid wins.
        for (const Row& row : rows) {
            StmtUse use(insert.get());
            BindKey(use.get(), row.key);
            sqlite3_bind_int(use.get(), 2, row.type);
            sqlite3_bind_value(use.get(), 3, row.value.get());
            sqlite3_step(use.get());
        }
        sqlite3_exec(db.get(), "COMMIT", nullptr, nullptr, nullptr);
    }

    // A damaged file: what still reads goes into a fresh file, the damaged one is kept beside it.
    bool SalvageAndReplace(const fs::path& path) {
        Reset();
        // The rows are read while the file and its WAL are still under their own names; after
        // MoveAside this path would give nothing.
        std::vector<Row> rows = ReadRows(path);
        auto aside = MoveAside(path);
        int code = SQLITE_OK;
        std::optional<std::string> error;
        // With the damaged file out of the way, this creates a new one at the same path. It is
        // skipped when the move failed, so the damaged file is not opened for writing again.
        if (aside) error = OpenAt(path.string(), &code);
        if (!aside || error) {
            Log::Error("PlayerPrefs: cannot replace the damaged " + path.string() +
                       (error ? " (" + *error + ")" : std::string()) +
                       "; preferences are kept in memory for this run only");
            // The salvaged rows still serve this run from memory; false tells the caller that
            // changes will not reach the disk.
            OpenAt(":memory:", &code);
            InsertRows(rows);
            return false;
        }
        InsertRows(rows);
        Log::Warning("PlayerPrefs: the preferences file was damaged; kept it as " + aside->string() +
                     " and started a fresh one with the " + std::to_string(rows.size()) +
                     " entries that still read");
        return true;
    }

    // Opens the store in folder, or falls back to memory. True means that changes go to a file,
    // false that they last for this run. Damage leads to salvage, a lock held elsewhere to an
    // empty store in memory, and other trouble to a copy in memory of what can be read.
    bool OpenFolder(const fs::path& folder) {
        fs::path path = folder / PlayerPrefs::FileName;
        if (auto problem = PlaceProblem(folder, path, /*before=*/true)) return OpenInMemory(path, *problem);
        std::error_code ec;
        // An error here is not checked: without the folder OpenAt fails as well, and PlaceProblem
        // then looks for the reason.
        fs::create_directories(folder, ec);
        int code = SQLITE_OK;
        auto error = OpenAt(path.string(), &code);
        if (!error) return true;
        int primary = code & 0xff;
        if (IsCorruption(code) && Files::Exists(path)) {
            Log::Warning("PlayerPrefs: cannot use " + path.string() + ": " + *error);
            return SalvageAndReplace(path);
        }
        if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED) {
            Log::Error("PlayerPrefs: cannot open " + path.string() + " (" + *error +
                       "); preferences are kept in memory for this run only");
            OpenAt(":memory:", &code);
            return false;
        }
        // Not damage: the file or its folder cannot be written or read. The file stays as it is.
        return OpenInMemory(path, PlaceProblem(folder, path, false).value_or(*error));
    }

    // Reads what the file at path still gives into a store in memory, saying why the file itself is not used.
    bool OpenInMemory(const fs::path& path, const std::string& problem) {
        // ReadRows opens the file read-only, so entries can still be shown from a file that cannot
        // be written. With the store in memory, file stays empty and Set reports its changes as
        // not saved.
        std::vector<Row> rows = ReadRows(path);
        int code = SQLITE_OK;
        OpenAt(":memory:", &code);
        InsertRows(rows);
        if (rows.empty()) {
            Log::Error("PlayerPrefs: cannot use " + path.string() + ": " + problem +
                       "; preferences are kept in memory for this run only");
        } else {
            Log::Error("PlayerPrefs: cannot save to " + path.string() + ": " + problem + "; its " +
                       std::to_string(rows.size()) +
                       " entries were read, and changes are kept in memory for this run only");
        }
        return false;
    }

    void EnsureOpen() {
        // The first access opens the default folder if Open was not called. The same happens after
        // Close, even if Open had been given another folder.
        if (!db) OpenFolder(Files::DataDir());
    }

    // Runs one step of a statement; on corruption found mid-run, recovers the file once and retries.
    template <class Bind, class OnRow>
    bool Run(Stmt Store::*which, const Bind& bind, const OnRow& onRow, const char* what) {
        // The statement is passed as a pointer to member because recovery replaces the statements:
        // the second attempt has to fetch the new one. For the same reason bind may run twice and
        // must be repeatable.
        EnsureOpen();
        for (int attempt = 0; attempt < 2; ++attempt) {
            if (!db || !(this->*which)) return false;
            int rc;
            {
                // The inner block ends this use before recovery starts. SalvageAndReplace
                // finalizes the statement, and resetting it after that would touch freed memory.
                StmtUse use((this->*which).get());
                bind(use.get());
                rc = sqlite3_step(use.get());
                if (rc == SQLITE_ROW) {
                    // At most one row is handed over, which is enough for a lookup by primary key.
                    onRow(use.get());
                    return true;
                }
                // Finishing without a row is also success: it is the normal end of a write, and
                // for Get it means that the key does not exist.
                if (rc == SQLITE_DONE) return true;
            }
            std::string message = sqlite3_errmsg(db.get());
            // A store in memory has no file to salvage, and a second failure is reported instead
            // of starting another recovery.
            if (attempt == 0 && IsCorruption(rc) && !file.empty()) {
                // Copied because Reset clears file, and SalvageAndReplace takes its path by
                // reference.
                fs::path damaged = file;
                Log::Warning("PlayerPrefs: " + damaged.string() + " is damaged: " + message);
                SalvageAndReplace(damaged);
                continue;
            }
            Log::Error(std::string("PlayerPrefs: ") + what + " failed: " + message);
            return false;
        }
        return false;
    }

    std::optional<Entry> Get(std::string_view key) {
        // Stays empty both for a missing key and for a failed read, so the getters return their
        // default in either case.
        std::optional<Entry> found;
        Run(
            &Store::get, [&](sqlite3_stmt* s) { BindKey(s, key); },
            [&](sqlite3_stmt* s) {
                Entry e;
                e.type = sqlite3_column_int(s, 0);
                // The type is asked for before the value is read, because SQLite leaves it
                // undefined once a column has been converted.
                e.null = sqlite3_column_type(s, 1) == SQLITE_NULL;
                // Read at full width so that GetInt can see a value outside the range of int
                // instead of a truncated one.
                if (e.type == kInt) e.i = sqlite3_column_int64(s, 1);
                if (e.type == kFloat) e.d = sqlite3_column_double(s, 1);
                if (e.type == kString) {
                    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, 1));
                    e.s.assign(text ? text : "", static_cast<std::size_t>(sqlite3_column_bytes(s, 1)));
                }
                found = std::move(e);
            },
            "reading a key");
        return found;
    }

    template <class BindValue>
    void Set(std::string_view key, int type, const BindValue& bindValue) {
        lastSetSaved = Run(
            &Store::set,
            [&](sqlite3_stmt* s) {
                BindKey(s, key);
                sqlite3_bind_int(s, 2, type);
                bindValue(s);
            },
            [](sqlite3_stmt*) {}, "saving a key");
        // A write to memory succeeds but is gone after this run. This is checked after Run, which
        // may have opened the store or moved it to memory on the way.
        lastSetSaved = lastSetSaved && !file.empty();
    }

    static void BindKey(sqlite3_stmt* s, std::string_view key) {
        // A string_view need not end in a zero, so the length is passed; SQLITE_TRANSIENT makes
        // SQLite take its own copy.
        sqlite3_bind_text(s, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    }
};

Store& store() {
    static Store s;
    // Each test starts with the store closed, so it reopens in that test's own data folder.
    static const engine::ResetHook resetHook("PlayerPrefs", [] { PlayerPrefs::ResetForTests(); });
    return s;
}

void Notify(PrefsChange change, std::string_view key) {
    std::map<int, PlayerPrefs::Listener> listeners;
    {
        std::lock_guard lock(store().mutex);
        // The listeners are copied under the lock and called without it, so a listener may itself
        // read, write or unregister; the mutex is not recursive and would block otherwise. A
        // listener removed by another one during the round is still called from the copy.
        listeners = store().listeners;
    }
    std::string k(key);
    for (auto& [token, listener] : listeners) listener(change, k);
}

}  // namespace

bool PlayerPrefs::Open(const fs::path& folder) {
    std::lock_guard lock(store().mutex);
    // Replaces any store already open. False means that preferences are kept in memory for this
    // run.
    return store().OpenFolder(folder);
}

void PlayerPrefs::Close() {
    std::lock_guard lock(store().mutex);
    store().Reset();
}

bool PlayerPrefs::IsOpen() {
    std::lock_guard lock(store().mutex);
    // Unlike the getters, this does not open the store.
    return store().db != nullptr;
}

fs::path PlayerPrefs::FilePath() {
    std::lock_guard lock(store().mutex);
    return store().file;
}

bool PlayerPrefs::HasKey(std::string_view key) {
    std::lock_guard lock(store().mutex);
    // True for an entry of any type, including one whose value is NULL.
    return store().Get(key).has_value();
}

int PlayerPrefs::GetInt(std::string_view key, int defaultValue) {
    std::lock_guard lock(store().mutex);
    auto e = store().Get(key);
    // There is no conversion between types: a float stored under this key gives the default. So
    // does an integer such as 5000000000, which does not fit an int.
    if (!e || e->type != kInt || e->null || e->i < std::numeric_limits<int>::min() ||
        e->i > std::numeric_limits<int>::max()) {
        return defaultValue;
    }
    return static_cast<int>(e->i);
}

float PlayerPrefs::GetFloat(std::string_view key, float defaultValue) {
    std::lock_guard lock(store().mutex);
    auto e = store().Get(key);
    if (!e || e->type != kFloat) return defaultValue;
    // SQLite keeps no NaN: it was stored as NULL.
    if (e->null) return std::numeric_limits<float>::quiet_NaN();
    return static_cast<float>(e->d);
}

std::string PlayerPrefs::GetString(std::string_view key, std::string_view defaultValue) {
    std::lock_guard lock(store().mutex);
    auto e = store().Get(key);
    if (!e || e->type != kString) return std::string(defaultValue);
    return e->s;
}

void PlayerPrefs::SetInt(std::string_view key, int value) {
    {
        // The block releases the lock before Notify, which takes it again. The listeners are told
        // whether or not the value was saved; LastSetSaved gives that answer.
        std::lock_guard lock(store().mutex);
        store().Set(key, kInt, [&](sqlite3_stmt* s) { sqlite3_bind_int64(s, 3, value); });
    }
    Notify(PrefsChange::Set, key);
}

void PlayerPrefs::SetFloat(std::string_view key, float value) {
    {
        std::lock_guard lock(store().mutex);
        store().Set(key, kFloat, [&](sqlite3_stmt* s) {
            if (std::isnan(value)) {
                sqlite3_bind_null(s, 3);
            } else {
                // Each float fits a double exactly, so the cast back in GetFloat gives the same
                // value.
                sqlite3_bind_double(s, 3, value);
            }
        });
    }
    Notify(PrefsChange::Set, key);
}

void PlayerPrefs::SetString(std::string_view key, std::string_view value) {
    {
        std::lock_guard lock(store().mutex);
        store().Set(key, kString, [&](sqlite3_stmt* s) {
            sqlite3_bind_text(s, 3, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
        });
    }
    Notify(PrefsChange::Set, key);
}

void PlayerPrefs::DeleteKey(std::string_view key) {
    {
        std::lock_guard lock(store().mutex);
        // Deleting a key that does not exist also succeeds, and the listeners are told of it all
        // the same.
        store().Run(
            &Store::del, [&](sqlite3_stmt* s) { Store::BindKey(s, key); }, [](sqlite3_stmt*) {},
            "deleting a key");
    }
    Notify(PrefsChange::Delete, key);
}

void PlayerPrefs::DeleteAll() {
    {
        std::lock_guard lock(store().mutex);
        store().Run(
            &Store::delAll, [](sqlite3_stmt*) {}, [](sqlite3_stmt*) {}, "deleting all keys");
    }
    Notify(PrefsChange::DeleteAll, "");
}

// Nothing is left to flush: each change is committed by its own statement as it is made.
void PlayerPrefs::Save() {}

bool PlayerPrefs::LastSetSaved() {
    std::lock_guard lock(store().mutex);
    return store().lastSetSaved;
}

int PlayerPrefs::AddListener(Listener listener) {
    std::lock_guard lock(store().mutex);
    // Tokens count up from 1 and are not handed out again. As the map is sorted by token,
    // listeners are called in the order they were added.
    int token = store().nextToken++;
    store().listeners.emplace(token, std::move(listener));
    return token;
}

void PlayerPrefs::RemoveListener(int token) {
    std::lock_guard lock(store().mutex);
    // An unknown or already removed token has no effect.
    store().listeners.erase(token);
}

void PlayerPrefs::ResetForTests() {
    std::lock_guard lock(store().mutex);
    store().Reset();
    // nextToken is left as it is, so a token kept from an earlier test cannot remove a listener
    // added in a later one.
    store().listeners.clear();
    store().lastSetSaved = true;
}

}  // namespace engine
