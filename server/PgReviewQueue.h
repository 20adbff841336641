#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "server/PgConnection.h"
#include "server/ReviewQueue.h"

namespace Skyhop::Server {

// The review queue in a PostgreSQL database, for several servers sharing one queue. One connection guarded
// by a mutex (the server's threads share it); publish's lock is a session advisory lock on a connection of
// its own, so it ends with the publishing process however that ends.
class PgReviewQueue : public IReviewQueue {
public:
    // Connects and makes the table where missing; why it failed otherwise.
    static engine::Result<std::shared_ptr<PgReviewQueue>> Open(const std::string& url);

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
    engine::Result<bool> MarkPublishedChecked(const std::vector<std::int64_t>& ids,
                                              const std::string& packId) override;
    engine::Result<std::unique_ptr<PublishHold>> HoldPublishLock() override;

private:
    PgReviewQueue(std::unique_ptr<PgConnection> db, std::string url)
        : mDb(std::move(db)), mUrl(std::move(url)) {}
    std::unique_ptr<PgConnection> mDb;
    std::string mUrl;
    std::mutex mMutex;
};

}  // namespace Skyhop::Server
