/*
 * Runs a pack's download and storing as one stream and keeps a mark for each run under way.
 * DownloadAndStorePack sets the mark at subscribe and registers its removal, then Store loads the
 * levels, saves them and unlocks the first. IsPackBeingStored only looks at the marks, and a
 * second run of the same pack is not refused here, so callers must ask first, on the main thread
 * where marks are removed.
 */
#include "packs/PackDownload.h"

#include <set>

#include "game/LevelsManagerUtils.h"

namespace Skyhop {

namespace {

// Two writers of one pack folder would delete each other's files: the screen asks before it starts one.
std::multiset<std::string>& InFlight() {
    // A multiset, so overlapping runs of one pack hold a mark each.
    static std::multiset<std::string> packs;
    return packs;
}

engine::Single<LocalPackInfo> Store(const std::shared_ptr<ILevelPackLoader>& loader,
                                    const std::shared_ptr<ILevelPackSaver>& saver, const PackInfo& pack,
                                    std::shared_ptr<ProgressNotifier> storing,
                                    ILevelPackLoader::Progress downloading) {
    // Saving starts only after the load has succeeded, and a failure in either step skips the
    // unlock and goes on to the subscriber.
    return loader->Load(pack, std::move(downloading))
        .FlatMap([saver, pack, storing](std::shared_ptr<ILevelsList> levels) {
            return saver->SavePack(pack, std::move(levels), storing);
        })
        .ObserveOn(engine::Schedulers::MainThread())
        .Do([](const LocalPackInfo& stored) {
            if (!stored.InitialLevelId.empty()) LevelsManagerUtils::UnlockLevel(stored.InitialLevelId);
        });
}

}  // namespace

bool IsPackBeingStored(const std::string& packId) {
    return InFlight().count(packId) > 0;
}

engine::Single<LocalPackInfo> DownloadAndStorePack(const std::shared_ptr<ILevelPackLoader>& loader,
                                                   const std::shared_ptr<ILevelPackSaver>& saver,
                                                   const PackInfo& pack,
                                                   std::shared_ptr<ProgressNotifier> storing,
                                                   ILevelPackLoader::Progress downloading) {
    return engine::Single<LocalPackInfo>::Create(
        [loader, saver, pack, storing, downloading](engine::Emitter<LocalPackInfo> out) {
            InFlight().insert(pack.id);
            // Runs once the result is delivered or the subscriber gives up, on the main thread.
            out.SetCancel([id = pack.id] {
                auto it = InFlight().find(id);
                // Erasing by iterator takes away one mark; erasing by id would clear them all.
                // With two runs the count goes from 2 to 1.
                if (it != InFlight().end()) InFlight().erase(it);
            });
            // Subscribed after the mark and its removal are in place, so even a stream that ends
            // during this call finds both set.
            engine::Subscription inner =
                Store(loader, saver, pack, storing, downloading)
                    .Subscribe([out](LocalPackInfo info) { out.OnSuccess(std::move(info)); },
                               [out](engine::Error error) { out.OnError(std::move(error)); });
            out.SetDisposable(inner);
        });
}

}  // namespace Skyhop
