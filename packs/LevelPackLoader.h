#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>

#include "content/Catalogue.h"
#include "engine/async/Single.h"
#include "game/LevelInfo.h"

namespace Skyhop {

class ILevelPackLoader {
public:
    // Download progress, 0..1, on the main thread.
    using Progress = std::function<void(float)>;
    virtual ~ILevelPackLoader() = default;
    // Downloads the pack's archive and yields its levels, checked as a whole; on the main thread.
    virtual engine::Single<std::shared_ptr<ILevelsList>> Load(const PackInfo& pack, Progress progress) = 0;
    // The same without progress.
    engine::Single<std::shared_ptr<ILevelsList>> Load(const PackInfo& pack) { return Load(pack, {}); }
};

// Fetches archives through the download cache in "PackArchives" of the cache folder, keyed by the
// archive's address and the pack's version, so raising the version always fetches the new content.
class LevelPackLoader : public ILevelPackLoader {
public:
    // The largest archive accepted, as downloaded.
    static constexpr std::uint64_t MaxArchiveBytes = 64ull << 20;
    static constexpr const char* CacheFolderName = "PackArchives";

    using ILevelPackLoader::Load;
    // Fails for a pack id that cannot name a folder, a download failure (HTTP, network, timeout, more than
    // MaxArchiveBytes), a "sha256" mismatch, or an archive PackArchive::Read refuses; a refused archive
    // is dropped from the cache.
    engine::Single<std::shared_ptr<ILevelsList>> Load(const PackInfo& pack, Progress progress) override;

    // Limits for downloads started from now on (tests shorten them).
    void SetTimeouts(std::chrono::milliseconds connect, std::chrono::milliseconds total);

private:
    std::chrono::milliseconds _connectTimeout{10000};
    std::chrono::milliseconds _timeout{180000};
};

}  // namespace Skyhop
