// The remote configuration document as the server sends it, and the values the game reads from it.
#include <cstdlib>
#include <memory>

#include "fuzz/FuzzInput.h"
#include "services/remoteconfig/RemoteConfigService.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto doc = Skyhop::HttpRemoteConfigService::ParseDocument(fuzzing::Text(data, size));
    if (!doc) return 0;
    Skyhop::RemoteAppConfig config(std::make_shared<const engine::json::Value>(std::move(doc).value()));
    (void)config.GetString(Skyhop::RemoteConfigKeys::LevelPacksPath, "");
    (void)config.GetInt(Skyhop::RemoteConfigKeys::ActualPacksVersion, 0);
    // A kept copy is written back and read again at the next start.
    if (!Skyhop::HttpRemoteConfigService::ParseDocument(engine::json::Write(config.values(), true)))
        std::abort();
    return 0;
}
