#pragma once

#include "engine/async/Single.h"
#include "packs/LevelPacksRepository.h"
#include "packs/LocalPacksDataStorage.h"
#include "services/remoteconfig/RemoteConfig.h"

namespace Skyhop {

class ILevelPacksListInteractor {
public:
    virtual ~ILevelPacksListInteractor() = default;
    // The catalogue to show: the cached one or a fresh one (decided anew at each subscribe).
    virtual engine::Single<PacksWrapper> GetPacks() = 0;
};

// Uses the cached catalogue while its version is not below the remote ActualPacksVersion; otherwise
// fetches, stores the new catalogue with that version, and falls back to the cache when the fetch fails.
class LevelPacksListInteractor : public ILevelPacksListInteractor {
public:
    // The three collaborators must outlive every stream this makes.
    LevelPacksListInteractor(ILevelPacksRepository* repository, IRemoteConfig* remoteConfig,
                             ILocalPacksDataStorage* storage)
        : _repository(repository), _remoteConfig(remoteConfig), _storage(storage) {}

    engine::Single<PacksWrapper> GetPacks() override;

private:
    ILevelPacksRepository* _repository;
    IRemoteConfig* _remoteConfig;
    ILocalPacksDataStorage* _storage;
};

}  // namespace Skyhop
