/*
 * Decides at each subscribe whether the stored catalogue is recent enough, and otherwise chains a
 * fetch, a store and a fallback to the copy that was read before the fetch.
 */
#include "packs/LevelPacksListInteractor.h"

#include "engine/core/Log.h"

namespace Skyhop {

engine::Single<PacksWrapper> LevelPacksListInteractor::GetPacks() {
    // The lambda captures these pointers and not this, so the stream does not need the interactor
    // itself to stay alive.
    ILevelPacksRepository* repository = _repository;
    IRemoteConfig* remoteConfig = _remoteConfig;
    ILocalPacksDataStorage* storage = _storage;
    return engine::Single<PacksWrapper>::Defer([repository, remoteConfig, storage] {
        std::optional<PacksWrapper> cached = storage->LoadedPack();
        // Without a remote config the wanted version is 0, so a readable stored copy with version
        // 0 is served and nothing is fetched.
        const int actual = remoteConfig ? remoteConfig->ActualPacksVersion() : 0;
        if (cached && storage->Version() >= actual) return engine::Single<PacksWrapper>::Just(*cached);
        return repository->GetPacks()
            .Do([storage, actual](const PacksWrapper& packs) {
                storage->SetLoadedPack(packs);
                storage->SetVersion(actual);
            })
            .Catch([cached](engine::Error error) {
                if (!cached) return engine::Single<PacksWrapper>::Fail(std::move(error));
                engine::Log::Warning("pack catalogue: fetch failed, using the stored copy: " + error.message);
                return engine::Single<PacksWrapper>::Just(*cached);
            });
    });
}

}  // namespace Skyhop
