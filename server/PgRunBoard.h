#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "server/PgConnection.h"
#include "server/RunBoard.h"

namespace Skyhop::Server {

// The run board in the review queue's PostgreSQL database (its own table and connection). A submission
// takes a transaction lock on its (level, nick), so two servers cannot both keep a run of one nick.
class PgRunBoard : public IRunBoard {
public:
    // Connects and makes the runs table where missing; why it failed otherwise.
    static engine::Result<std::shared_ptr<PgRunBoard>> Open(const std::string& url);

    engine::Result<RunSubmission> Submit(const NewRun& run, std::int64_t submittedAt) override;
    engine::Result<std::vector<RunRecord>> Board(const std::string& level, int limit) override;
    engine::Result<std::optional<RunRecord>> Place(const std::string& level,
                                                   const std::string& nick) override;
    engine::Result<std::optional<std::string>> Route(std::int64_t id) override;
    engine::Result<bool> Remove(std::int64_t id) override;

private:
    explicit PgRunBoard(std::unique_ptr<PgConnection> db) : mDb(std::move(db)) {}
    // The rank of a stored run (mMutex held).
    engine::Result<int> RankOf(const std::string& level, long steps, std::int64_t id);
    std::unique_ptr<PgConnection> mDb;
    std::mutex mMutex;
};

}  // namespace Skyhop::Server
