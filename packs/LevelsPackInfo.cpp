/*
 * Builds the list of shipped packs in two steps: the asset is read into plain records of names and
 * paths, then each path is resolved to a loaded levels list. The records live only during the
 * load.
 */
#include "packs/LevelsPackInfo.h"

#include <optional>
#include <tuple>

#include "engine/core/Log.h"
#include "engine/data/Json.h"
#include "engine/data/Resources.h"
#include "game/ConfigAssets.h"

namespace Skyhop {

namespace {

// Levels is still a resource path here; the field of the same name in LevelsPackInfo holds the
// loaded list.
struct PackRecord {
    std::string Name;
    std::string Levels;

    static constexpr auto JsonFields() {
        return std::make_tuple(engine::json::Field("Name", &PackRecord::Name),
                               engine::json::Field("Levels", &PackRecord::Levels));
    }
};

struct PacksRecord {
    std::vector<PackRecord> Packs;

    static constexpr auto JsonFields() {
        return std::make_tuple(engine::json::Field("Packs", &PacksRecord::Packs));
    }
};

}  // namespace

std::shared_ptr<LevelsPacksList> LevelsPacksList::LoadAsset(std::string_view path) {
    // A build without generated packs simply has none: not an error, the screen lists nothing.
    if (!engine::Resources::Exists(path)) return nullptr;
    std::optional<PacksRecord> record = engine::Resources::LoadRecord<PacksRecord>(path);
    if (!record) return nullptr;
    // From here on the result is not null: if no list loads, the caller gets an object with empty
    // Packs.
    auto packs = std::make_shared<LevelsPacksList>();
    for (const PackRecord& pack : record->Packs) {
        // Packs fail one by one: of three records with a bad path in the second, the first and
        // third remain, in that order.
        std::shared_ptr<LevelsList> levels = ConfigAssets::Load<LevelsList>(pack.Levels);
        if (!levels) {
            engine::Log::Error("Built-in packs " + std::string(path) + " leave out \"" + pack.Name +
                               "\": no levels list at " + pack.Levels);
            continue;
        }
        packs->Packs.push_back(LevelsPackInfo{pack.Name, std::move(levels)});
    }
    return packs;
}

}  // namespace Skyhop
