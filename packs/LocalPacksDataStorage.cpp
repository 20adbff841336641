/*
 * Keeps the catalogue and its version as two separate preference entries, the catalogue as JSON
 * text that is parsed again at each read. Neither setter touches the other's entry, so a caller
 * that replaces the catalogue must set the version too.
 */
#include "packs/LocalPacksDataStorage.h"

#include "engine/core/Log.h"
#include "engine/data/Prefs.h"

namespace Skyhop {

std::optional<PacksWrapper> LocalPacksDataStorage::LoadedPack() const {
    // Tells a catalogue never stored from an unreadable one, so a first run logs no warning.
    if (!engine::PlayerPrefs::HasKey(LoadedPackKey)) return std::nullopt;
    engine::Result<PacksWrapper> parsed = ParsePacksWrapper(engine::PlayerPrefs::GetString(LoadedPackKey));
    if (!parsed) {
        // Treated as never stored: the next fetch replaces it.
        engine::Log::Warning(std::string("pack catalogue: the stored copy is unreadable: ") + parsed.error());
        return std::nullopt;
    }
    return std::move(parsed).value();
}

void LocalPacksDataStorage::SetLoadedPack(const PacksWrapper& packs) {
    engine::PlayerPrefs::SetString(LoadedPackKey, engine::json::ToJson(packs));
}

int LocalPacksDataStorage::Version() const {
    return engine::PlayerPrefs::GetInt(VersionKey, 0);
}

void LocalPacksDataStorage::SetVersion(int version) {
    engine::PlayerPrefs::SetInt(VersionKey, version);
}

}  // namespace Skyhop
