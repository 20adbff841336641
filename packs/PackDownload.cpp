#include "packs/PackDownload.h"

#include "game/LevelsManagerUtils.h"

namespace Skyhop {

engine::Single<LocalPackInfo> DownloadAndStorePack(const std::shared_ptr<ILevelPackLoader>& loader,
                                                   const std::shared_ptr<ILevelPackSaver>& saver,
                                                   const PackInfo& pack,
                                                   std::shared_ptr<ProgressNotifier> storing,
                                                   ILevelPackLoader::Progress downloading) {
    return loader->Load(pack, std::move(downloading))
        .FlatMap([saver, pack, storing](std::shared_ptr<ILevelsList> levels) {
            return saver->SavePack(pack, std::move(levels), storing);
        })
        .ObserveOn(engine::Schedulers::MainThread())
        .Do([](const LocalPackInfo& stored) {
            if (!stored.InitialLevelId.empty()) LevelsManagerUtils::UnlockLevel(stored.InitialLevelId);
        });
}

}  // namespace Skyhop
