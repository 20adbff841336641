#pragma once

#include "content/Catalogue.h"
#include "engine/async/Single.h"
#include "services/remoteconfig/RemoteConfig.h"

namespace Skyhop {

class ILevelPacksRepository {
public:
    virtual ~ILevelPacksRepository() = default;
    // One catalogue fetched from the server, delivered on the main thread.
    virtual engine::Single<PacksWrapper> GetPacks() = 0;
};

// Fetches the catalogue at the remote configuration's LevelPacksPath.
class LevelPacksRepository : public ILevelPacksRepository {
public:
    // The catalogue larger than this is refused (it is a list of names and addresses).
    static constexpr std::uint64_t MaxCatalogueBytes = 4u << 20;

    explicit LevelPacksRepository(IRemoteConfig* remoteConfig) : _remoteConfig(remoteConfig) {}
    // A GET of LevelPacksPath (read at subscribe) parsed as the catalogue; fails on a network or HTTP
    // error and on text that is not a catalogue.
    engine::Single<PacksWrapper> GetPacks() override;

private:
    IRemoteConfig* _remoteConfig;
};

}  // namespace Skyhop
