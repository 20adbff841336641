/*
 * Builds a level list from a JSON resource in two stages: the file is read into a plain record of
 * paths, then each path is resolved to a level object.
 */
#include "game/LevelsList.h"

#include <string>
#include <tuple>

#include "engine/core/Log.h"
#include "engine/data/Json.h"
#include "engine/data/Resources.h"
#include "game/ConfigAssets.h"

namespace Skyhop {

namespace {

struct LevelsListRecord {
    std::vector<std::string> Levels;

    static constexpr auto JsonFields() {
        return std::make_tuple(engine::json::Field("Levels", &LevelsListRecord::Levels));
    }
};

}  // namespace

// Vectors of different pointer types do not convert, so the range constructor converts each
// element to the interface pointer, sharing ownership.
std::vector<std::shared_ptr<ICommunityLevelInfo>> LevelsList::levels() const {
    return std::vector<std::shared_ptr<ICommunityLevelInfo>>(Levels.begin(), Levels.end());
}

std::shared_ptr<LevelsList> LevelsList::LoadAsset(std::string_view path) {
    std::optional<LevelsListRecord> record = engine::Resources::LoadRecord<LevelsListRecord>(path);
    if (!record) {
        // Only absence is logged here; a resource that exists but yields no record returns null
        // without a message from this function.
        if (!engine::Resources::Exists(path))
            engine::Log::Error("Levels list not found: " + std::string(path));
        return nullptr;
    }
    auto list = std::make_shared<LevelsList>();
    list->Levels.reserve(record->Levels.size());
    for (const std::string& entry : record->Levels) {
        std::shared_ptr<CommunityLevelInfo> info = ConfigAssets::Load<CommunityLevelInfo>(entry);
        // Later entries close the gap: if the second of three fails, the third ends up at index 1.
        if (info) {
            list->Levels.push_back(std::move(info));
        } else {
            engine::Log::Error("Levels list " + std::string(path) + " leaves out " + entry);
        }
    }
    return list;
}

}  // namespace Skyhop
