#pragma once

#include <filesystem>
#include <memory>
#include <mutex>

#include "server/RunBoard.h"

struct sqlite3;

namespace Skyhop::Server {

// The run board in the review queue's SQLite file (its own table and connection; WAL lets both share the
// file). Statements are prepared with bound values only.
class SqliteRunBoard : public IRunBoard {
public:
    // Opens the database (made by the queue or new) and adds the runs table where missing; why it failed
    // otherwise.
    static engine::Result<std::shared_ptr<SqliteRunBoard>> Open(const std::filesystem::path& file);
    ~SqliteRunBoard() override;
    SqliteRunBoard(const SqliteRunBoard&) = delete;
    SqliteRunBoard& operator=(const SqliteRunBoard&) = delete;

    engine::Result<RunSubmission> Submit(const NewRun& run, std::int64_t submittedAt) override;
    engine::Result<std::vector<RunRecord>> Board(const std::string& level, int limit) override;
    engine::Result<std::optional<RunRecord>> Place(const std::string& level,
                                                   const std::string& nick) override;
    engine::Result<std::optional<std::string>> Route(std::int64_t id) override;
    engine::Result<bool> Remove(std::int64_t id) override;

private:
    SqliteRunBoard(sqlite3* db, std::string file) : mDb(db), mFile(std::move(file)) {}
    // "run board FILE: " and what SQLite says went wrong.
    std::string Why(int code) const;
    // The rank of a stored run (mMutex held).
    engine::Result<int> RankOf(const std::string& level, long steps, std::int64_t id);
    sqlite3* mDb;
    std::string mFile;
    std::mutex mMutex;
};

}  // namespace Skyhop::Server
