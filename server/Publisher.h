#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/data/Result.h"
#include "server/ReviewQueue.h"

// Turning approved uploads into a published pack: the archive, the catalogue entry and a raised
// ActualPacksVersion, so the game fetches the new catalogue on its next start.

namespace Skyhop::Server {

inline constexpr const char* RemoteConfigFile = "remote-config.json";
inline constexpr const char* CatalogueFile = "packs/catalogue.json";
// Pack ids leave room for "_<number>" in their level ids.
inline constexpr std::size_t MaxPublishedPackId = 48;

struct PublishRequest {
    std::string packId;
    std::string name;
    std::vector<std::int64_t> from;  // empty: every approved upload not yet in a pack
    std::string baseUrl;             // empty: the one LevelPacksPath in remote-config.json was made from
    // Called before each file is renamed in ("archive", "catalogue", "remote-config"); tests end the
    // process there to show what a crash leaves.
    std::function<void(std::string_view step)> beforeRename;
};

struct PublishResult {
    int version = 0;               // the pack's new version
    std::string archive;           // the archive's address
    std::int64_t actualPacksVersion = 0;
    std::size_t levels = 0;        // levels in the pack now
    std::size_t added = 0;         // of them, from this publish
    std::string recovered;         // set when an interrupted publish was finished first
};

// Publishes into root. The new files are written aside (hidden names) and renamed in one by one: the
// archive, then the catalogue, then the remote configuration, so a crash at any point leaves every
// file whole and a client never sees a raised version before the catalogue that goes with it. Once the
// hidden files are whole a journal names them; a publish that finds one finishes that earlier publish
// first.
engine::Result<PublishResult> Publish(const std::filesystem::path& root, IReviewQueue& queue,
                                      const PublishRequest& request);

// Makes the root's remote configuration and an empty catalogue where they are missing; files that exist
// are kept. Returns the files written.
engine::Result<std::vector<std::string>> InitRoot(const std::filesystem::path& root, const std::string& baseUrl,
                                                  const std::string& privacyPolicyUrl);

// Writes bytes next to target under a hidden name and syncs it; Commit renames it over target.
class StagedFile {
public:
    // neverReplace: Commit fails when target exists (archives are immutable under their names).
    explicit StagedFile(std::filesystem::path target, bool neverReplace = false);
    ~StagedFile();
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;
    // Writes and syncs the hidden file; why not on failure.
    engine::Result<bool> Write(std::string_view bytes);
    // Renames it over the target and syncs the folder.
    engine::Result<bool> Commit();
    // Leaves the hidden file in place even when Commit never comes (a journal names it now).
    void Keep() { mWritten = false; }
    // The hidden name a target is written under.
    static std::filesystem::path TempFor(const std::filesystem::path& target);

private:
    std::filesystem::path mTarget, mTemp;
    bool mNeverReplace = false;
    bool mWritten = false;
};

}  // namespace Skyhop::Server
