#pragma once

#include <filesystem>
#include <memory>
#include <mutex>

#include "server/ReviewQueue.h"

struct sqlite3;

namespace Skyhop::Server {

// The review queue in one SQLite file (WAL, one connection guarded by a mutex: the server's threads
// share it). Statements are prepared with bound values only.
class SqliteReviewQueue : public IReviewQueue {
public:
    // Opens or creates the database (and its folder); why it failed otherwise: a file that is not a
    // queue, an empty file (a truncated queue is not taken as a new one), damage found by a quick check.
    static engine::Result<std::shared_ptr<SqliteReviewQueue>> Open(const std::filesystem::path& file);
    ~SqliteReviewQueue() override;

    engine::Result<AddedUpload> Add(const NewUpload& upload, std::int64_t receivedAt) override;
    std::vector<UploadRecord> List(std::optional<UploadState> state,
                                   std::optional<Verdict> verdict = std::nullopt) override;
    std::optional<UploadRecord> Get(std::int64_t id) override;
    bool SetState(std::int64_t id, UploadState state, const std::string& why) override;
    bool SetVerdict(std::int64_t id, const UploadVerdict& verdict) override;
    bool MarkPublished(const std::vector<std::int64_t>& ids, const std::string& packId) override;
    std::int64_t Count() override;
    engine::Result<std::vector<UploadRecord>> ListChecked(std::optional<UploadState> state,
                                                          std::optional<Verdict> verdict) override;
    engine::Result<std::optional<UploadRecord>> GetChecked(std::int64_t id) override;
    engine::Result<bool> SetStateChecked(std::int64_t id, UploadState state, const std::string& why) override;
    engine::Result<bool> MarkPublishedChecked(const std::vector<std::int64_t>& ids, const std::string& packId) override;
    // One machine's file: the root's publish lock already keeps publishes apart, so this holds nothing.
    engine::Result<std::unique_ptr<PublishHold>> HoldPublishLock() override;

private:
    SqliteReviewQueue(sqlite3* db, std::string file) : mDb(db), mFile(std::move(file)) {}
    // "review queue FILE: " and what SQLite says went wrong (damaged, locked, ...).
    std::string Why(int code) const;
    sqlite3* mDb;
    std::string mFile;
    std::mutex mMutex;
};

}  // namespace Skyhop::Server
