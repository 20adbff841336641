#pragma once

#include <memory>
#include <string>

#include "engine/async/Single.h"
#include "packs/LevelPackLoader.h"
#include "packs/LevelPackSaver.h"

namespace Skyhop {

// True while a DownloadAndStorePack of this pack id runs (main thread).
bool IsPackBeingStored(const std::string& packId);

// Downloads the pack, stores it and unlocks its first level: what the packs screen and `skyhop packs
// download` both do. storing gets 0..100 while the levels are written; downloading 0..1 (may be null).
// The result arrives on the main thread. loader and saver must outlive the stream.
engine::Single<LocalPackInfo> DownloadAndStorePack(const std::shared_ptr<ILevelPackLoader>& loader,
                                                   const std::shared_ptr<ILevelPackSaver>& saver,
                                                   const PackInfo& pack,
                                                   std::shared_ptr<ProgressNotifier> storing,
                                                   ILevelPackLoader::Progress downloading = {});

}  // namespace Skyhop
