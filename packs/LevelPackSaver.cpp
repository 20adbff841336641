/*
 * Stores a downloaded pack as files: a map and an info file per level, then the pack's own
 * info.json. SavePack checks the input, clears the old pack and starts Step, which writes one
 * level and queues itself for the next, so a long pack does not hold up the main thread. The
 * shared WriteJob carries everything from step to step and reports progress, failure or success to
 * the subscriber.
 */
#include "packs/LevelPackSaver.h"

#include <system_error>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Threads.h"
#include "engine/data/Files.h"

namespace Skyhop {

namespace {

// Holds all that the steps need, with shared ownership, so the writing does not depend on the
// saver still existing.
struct WriteJob {
    PackInfo packInfo;
    std::filesystem::path folder;
    std::vector<std::shared_ptr<ICommunityLevelInfo>> levels;
    std::shared_ptr<ProgressNotifier> progress;
    std::shared_ptr<ILocalLevelPacksManager> manager;
    engine::Emitter<LocalPackInfo> out;

    void Report(float value) const {
        if (progress) progress->Report(value);
    }
    void Fail(const std::string& why) const {
        engine::Log::Warning("pack " + packInfo.id + ": storing failed: " + why);
        out.OnError(engine::Error(why));
    }
};

// Writes both files of a level under the same name in two folders. On false, error says why, and
// files already written stay where they are.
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
    // The last level has no successor, which is stored as an empty next id.
    ExternalLevelInfo info{level.id(), level.number(), next ? next->id() : std::string(), level.levelName(),
                           level.creatorName()};
    if (!engine::Files::WriteFileAtomic(job.folder / ExternalCommunityLevelUtils::InfoFolderName / file,
                                        engine::json::ToJson(info, true))) {
        error = "could not write the info of level " + level.id();
        return false;
    }
    return true;
}

// Writes level `index`, then asks for the next frame; after the last one, "info.json".
void Step(std::shared_ptr<const WriteJob> job, std::size_t index) {
    // Checked at each step, so dropping the subscription stops the writing between two levels.
    if (job->out.IsDisposed()) return;
    const std::size_t total = job->levels.size();
    if (index < total) {
        std::string error;
        if (!WriteLevel(*job, *job->levels[index], error)) return job->Fail(error);
        // Four levels report 0, 25, 50 and 75, and 100 follows after the last one. An empty pack
        // goes straight to 100, so total is never 0 in this division.
        job->Report(static_cast<float>(index * 100) / static_cast<float>(total));
        engine::MainThreadQueue::Instance().Post([job, index] { Step(job, index + 1); });
        return;
    }
    job->Report(100.0f);
    LocalPackInfo info{job->packInfo.version, job->packInfo.initialLevelId};
    if (!job->manager->WriteLocalPackInfo(info, job->folder)) return job->Fail("could not write info.json");
    // Success is declared on what can be read back from disk, and the subscriber gets that copy
    // rather than the one just written.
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
        // Created before the checks, with folder and levels still empty, so that early failures
        // are also logged and reported through Fail.
        auto job = std::make_shared<WriteJob>(WriteJob{packInfo, {}, {}, progress, manager, out});
        std::optional<std::filesystem::path> folder = manager->GetFolderOfPackPath(packInfo.id);
        if (!folder) return job->Fail("the pack id is not valid");
        if (!pack) return job->Fail("there are no levels to store");
        job->folder = *folder;
        job->levels = pack->levels();
        // Every id becomes a file name: all are checked before anything is touched.
        for (const auto& level : job->levels)
            if (!level || !IsValidContentId(level->id())) return job->Fail("a level id is not valid");
        // Comes after the checks, so a refused pack leaves the stored one intact, and before the
        // writing, so levels dropped from the new version do not linger.
        manager->DeletePack(packInfo.id);
        std::error_code ec;
        std::filesystem::create_directories(job->folder / ExternalCommunityLevelUtils::DataFolderName, ec);
        // Skipped after a failure, because a second call would overwrite the error code of the
        // first.
        if (!ec)
            std::filesystem::create_directories(job->folder / ExternalCommunityLevelUtils::InfoFolderName,
                                                ec);
        if (ec) return job->Fail("could not create the pack folder: " + ec.message());
        Step(job, 0);
    });
}

}  // namespace Skyhop
