/*
 * Turns the configured address into a GET whose body is parsed as the catalogue; an empty address
 * or a malformed body ends the Single in an error.
 */
#include "packs/LevelPacksRepository.h"

#include <chrono>

#include "engine/net/WebRequest.h"

namespace Skyhop {

engine::Single<PacksWrapper> LevelPacksRepository::GetPacks() {
    IRemoteConfig* config = _remoteConfig;
    return engine::Single<PacksWrapper>::Defer([config] {
        // A null config and an empty path end alike, before any request is made.
        const std::string path = config ? config->LevelPacksPath() : std::string();
        if (path.empty())
            return engine::Single<PacksWrapper>::Fail(
                engine::Error("no pack catalogue address is configured"));
        return engine::WebRequest::Get(path)
            .SetTimeout(std::chrono::seconds(20))
            .SetMaxBytes(MaxCatalogueBytes)
            .SendOrFail()
            .Map([](engine::WebResponse response) {
                engine::Result<PacksWrapper> parsed = ParsePacksWrapper(response.body);
                // The mapping function returns a plain catalogue, so a parse failure has to leave
                // it as an exception.
                if (!parsed) throw std::runtime_error("the pack catalogue is malformed: " + parsed.error());
                return std::move(parsed).value();
            });
    });
}

}  // namespace Skyhop
