#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/data/Result.h"

// The queue of uploaded levels waiting for review. Only this interface is seen by the server and the
// review commands, so a store other than SQLite (PostgreSQL, once one machine is outgrown) can stand in.

namespace Skyhop::Server {

enum class UploadState { Pending, Approved, Rejected };

// "pending", "approved", "rejected".
const char* ToString(UploadState state);
// The state of a word, or nothing.
std::optional<UploadState> ParseUploadState(std::string_view word);

// What the solver found for an upload: Unchecked until it has run; NotProven is for the reviewer to
// judge (the solver finds no route where none exists, but it may miss one that does).
enum class Verdict { Unchecked, Proven, NotProven };

// "unchecked", "proven", "not_proven".
const char* ToString(Verdict verdict);
// The verdict of a word, or nothing.
std::optional<Verdict> ParseVerdict(std::string_view word);

// The solver's verdict on one map.
struct UploadVerdict {
    Verdict verdict = Verdict::Unchecked;
    double routeTime = 0;  // Proven: seconds from the start to the finish on the route found
    int routeJumps = 0;    // Proven: jumps on that route
    std::string why;       // NotProven: why the search stopped
};

// What an upload brings, as the form sent it (checked before it reaches the queue).
struct NewUpload {
    std::string map;  // the map file bytes
    std::string fileName;
    std::string nickName;
    std::string levelName;
    std::string description;
    std::string folder;
    std::string address;  // the sender's address, for the reviewer
};

// One upload in the queue.
struct UploadRecord {
    std::int64_t id = 0;
    NewUpload upload;
    std::int64_t receivedAt = 0;  // seconds since 1970, UTC
    std::int64_t size = 0;        // bytes of the map
    std::string sha256;           // of the map bytes
    UploadState state = UploadState::Pending;
    std::string why;            // the reviewer's reason, when given
    std::string publishedPack;  // the pack it went into, empty while unpublished
    UploadVerdict verdict;
};

// The outcome of adding: the id, and whether an identical upload was already queued.
struct AddedUpload {
    std::int64_t id = 0;
    bool duplicate = false;
};

// Held while one publish runs; dropping it lets the next one in.
class PublishHold {
public:
    virtual ~PublishHold() = default;
};

class IReviewQueue {
public:
    virtual ~IReviewQueue() = default;
    // Stores an upload as pending; the same file name with the same bytes again gives the first one's id.
    virtual engine::Result<AddedUpload> Add(const NewUpload& upload, std::int64_t receivedAt) = 0;
    // Uploads in id order, without their map bytes; only those in state and with verdict when given.
    virtual std::vector<UploadRecord> List(std::optional<UploadState> state = std::nullopt,
                                           std::optional<Verdict> verdict = std::nullopt) = 0;
    // One upload with its map bytes, or nothing.
    virtual std::optional<UploadRecord> Get(std::int64_t id) = 0;
    // Sets the state (and the reason); false when there is no such upload.
    virtual bool SetState(std::int64_t id, UploadState state, const std::string& why) = 0;
    // Records the solver's verdict; false when there is no such upload.
    virtual bool SetVerdict(std::int64_t id, const UploadVerdict& verdict) = 0;
    // Records that these uploads went into a pack.
    virtual bool MarkPublished(const std::vector<std::int64_t>& ids, const std::string& packId) = 0;
    // How many uploads are stored.
    virtual std::int64_t Count() = 0;

    // The checked forms the review commands and publish use: a queue that cannot be read or written
    // (damaged, locked by another writer, not a queue) is a failure that says so, never a short list or
    // "no such upload".
    virtual engine::Result<std::vector<UploadRecord>> ListChecked(std::optional<UploadState> state = std::nullopt,
                                                                  std::optional<Verdict> verdict = std::nullopt) = 0;
    // Nothing inside: there is no such upload.
    virtual engine::Result<std::optional<UploadRecord>> GetChecked(std::int64_t id) = 0;
    // False inside: there is no such upload.
    virtual engine::Result<bool> SetStateChecked(std::int64_t id, UploadState state, const std::string& why) = 0;
    virtual engine::Result<bool> MarkPublishedChecked(const std::vector<std::int64_t>& ids, const std::string& packId) = 0;
    // Takes the publish lock every server sharing this queue sees, without waiting: nothing inside when
    // another publish holds it.
    virtual engine::Result<std::unique_ptr<PublishHold>> HoldPublishLock() = 0;
};

}  // namespace Skyhop::Server
