// Stores a downloaded pack one level per frame into a fresh folder, then swaps it in for the old one.
// Easy to get wrong: the swap is one rename, so a kill before it leaves the old pack and one after it the
// new; a half-written copy carries the leftover prefix and is cleared at the next start.
#include "packs/LevelPackSaver.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <vector>

#include "content/PackArchive.h"
#include "engine/core/Log.h"
#include "engine/core/Threads.h"
#include "engine/data/Files.h"
#include "packs/PackArchive.h"

namespace Skyhop {

namespace {

struct WriteJob {
    PackInfo packInfo;
    std::filesystem::path folder;  // the staging folder being written
    std::filesystem::path target;  // the pack folder it replaces whole at the end
    std::vector<std::shared_ptr<ICommunityLevelInfo>> levels;
    std::shared_ptr<ProgressNotifier> progress;
    std::shared_ptr<ILocalLevelPacksManager> manager;
    engine::Emitter<LocalPackInfo> out;

    void Report(float value) const {
        if (progress) progress->Report(value);
    }
    void Fail(const std::string& why) const {
        engine::Log::Warning("pack " + packInfo.id + ": storing failed: " + why);
        // The stored pack, if any, was never touched; only the half-written copy goes.
        if (!folder.empty()) {
            std::error_code ec;
            std::filesystem::remove_all(folder, ec);
        }
        out.OnError(engine::Error(why));
    }
};

std::atomic<unsigned> gStagingCounter{0};

// A folder beside the pack folders for writing one pack; its name starts with the leftover prefix, so a
// copy left by a killed run is cleared at the next start.
std::filesystem::path StagingFolderFor(const std::filesystem::path& target, const std::string& packId) {
    return target.parent_path() / (std::string(ExternalCommunityLevelUtils::StagingPrefix) + packId + "-" +
                                   std::to_string(::getpid()) + "-" + std::to_string(gStagingCounter++));
}

void SyncFolder(const std::filesystem::path& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// Swaps two paths in one step (0), or -1 with errno; ENOSYS where the system has no such call (the
// browser's file system).
int ExchangePaths(const std::filesystem::path& a, const std::filesystem::path& b) {
#if defined(RENAME_EXCHANGE) && !defined(__EMSCRIPTEN__)
    return ::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE);
#else
    (void)a;
    (void)b;
    errno = ENOSYS;
    return -1;
#endif
}

// Puts the written copy in the pack folder's place in one step: a kill before it leaves the old pack, one
// after it the new. The old copy, swapped out, is removed afterwards.
bool SwapIn(const std::filesystem::path& staging, const std::filesystem::path& target, std::string& error) {
    SyncFolder(staging);
    std::error_code ec;
    if (std::filesystem::exists(target, ec)) {
        if (ExchangePaths(staging, target) != 0) {
            if (errno != EINVAL && errno != ENOSYS) {
                error = std::string("could not put the new copy in place: ") + std::strerror(errno);
                return false;
            }
            // A file system without the exchange: the old copy steps aside first. A kill between the two
            // renames leaves it under the leftover name, and no pack until it is downloaded again.
            const std::filesystem::path aside = staging.string() + "-old";
            if (::rename(target.c_str(), aside.c_str()) != 0 || ::rename(staging.c_str(), target.c_str()) != 0) {
                error = std::string("could not put the new copy in place: ") + std::strerror(errno);
                return false;
            }
            SyncFolder(target.parent_path());
            std::filesystem::remove_all(aside, ec);
            return true;
        }
        SyncFolder(target.parent_path());
        std::filesystem::remove_all(staging, ec);  // now the old copy
        if (ec) engine::Log::Warning("pack: the old copy " + staging.string() + " stays: " + ec.message());
        return true;
    }
    if (::rename(staging.c_str(), target.c_str()) != 0) {
        error = std::string("could not put the pack in place: ") + std::strerror(errno);
        return false;
    }
    SyncFolder(target.parent_path());
    return true;
}

bool WriteLevel(const WriteJob& job, const ICommunityLevelInfo& level, std::string& error) {
    const std::string file = level.id() + ".json";
    std::optional<std::string> map = level.levelData();
    if (!map) {
        error = "level " + level.id() + " has no map";
        return false;
    }
    if (!engine::Files::WriteFileAtomic(job.folder / ExternalCommunityLevelUtils::DataFolderName / file,
                                        *map)) {
        error = "could not write the map of level " + level.id();
        return false;
    }
    std::shared_ptr<ILevelInfo> next = level.nextLevel();
    ExternalLevelInfo info{level.id(), level.number(), next ? next->id() : std::string(), level.levelName(),
                           level.creatorName()};
    if (!engine::Files::WriteFileAtomic(job.folder / ExternalCommunityLevelUtils::InfoFolderName / file,
                                        engine::json::ToJson(info, true))) {
        error = "could not write the info of level " + level.id();
        return false;
    }
    if (std::optional<std::string> picture = level.pictureBytes()) {
        const std::string extension = PackArchive::PictureExtension(*picture);
        if (!extension.empty() &&
            !engine::Files::WriteFileAtomic(
                job.folder / ExternalCommunityLevelUtils::PicturesFolderName / (level.id() + extension), *picture)) {
            error = "could not write the picture of level " + level.id();
            return false;
        }
    }
    return true;
}

// Writes level `index`, then asks for the next frame; after the last one, "info.json".
void Step(std::shared_ptr<const WriteJob> job, std::size_t index) {
    if (job->out.IsDisposed()) return;
    const std::size_t total = job->levels.size();
    if (index < total) {
        std::string error;
        if (!WriteLevel(*job, *job->levels[index], error)) return job->Fail(error);
        job->Report(static_cast<float>(index * 100) / static_cast<float>(total));
        engine::MainThreadQueue::Instance().Post([job, index] { Step(job, index + 1); });
        return;
    }
    job->Report(100.0f);
    LocalPackInfo info{job->packInfo.version, job->packInfo.initialLevelId};
    if (!job->manager->WriteLocalPackInfo(info, job->folder)) return job->Fail("could not write info.json");
    std::string swapError;
    if (!SwapIn(job->folder, job->target, swapError)) return job->Fail(swapError);
    std::optional<LocalPackInfo> stored = job->manager->GetLocalPackInfo(job->packInfo.id);
    if (!stored) return job->Fail("info.json cannot be read back");
    job->out.OnSuccess(*stored);
}

}  // namespace

engine::Single<LocalPackInfo> LevelPackSaver::SavePack(const PackInfo& packInfo,
                                                       std::shared_ptr<ILevelsList> pack,
                                                       std::shared_ptr<ProgressNotifier> progress) {
    auto manager = _manager;
    return engine::Single<LocalPackInfo>::Create([packInfo, pack, progress,
                                                  manager](engine::Emitter<LocalPackInfo> out) {
        auto job = std::make_shared<WriteJob>(WriteJob{packInfo, {}, {}, {}, progress, manager, out});
        std::optional<std::filesystem::path> folder = manager->GetFolderOfPackPath(packInfo.id);
        if (!folder) return job->Fail("the pack id is not valid");
        if (!pack) return job->Fail("there are no levels to store");
        job->target = *folder;
        job->levels = pack->levels();
        // Every id becomes a file name: all are checked before anything is touched.
        for (const auto& level : job->levels)
            if (!level || !Content::IsValidId(level->id())) return job->Fail("a level id is not valid");
        // The new copy is written beside the stored one and swapped in whole at the end: an update that
        // fails or is killed part-way leaves the old pack as it was, playable.
        job->folder = StagingFolderFor(*folder, packInfo.id);
        std::error_code ec;
        std::filesystem::create_directories(job->folder / ExternalCommunityLevelUtils::DataFolderName, ec);
        if (!ec)
            std::filesystem::create_directories(job->folder / ExternalCommunityLevelUtils::InfoFolderName,
                                                ec);
        if (ec) return job->Fail("could not create the pack folder: " + ec.message());
        Step(job, 0);
    });
}

}  // namespace Skyhop
