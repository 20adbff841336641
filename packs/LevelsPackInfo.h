#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "game/LevelsList.h"

namespace Skyhop {

// A community pack shipped with the game, as the built-in packs screen lists it.
struct LevelsPackInfo {
    // The name shown to the player.
    std::string Name;
    // The pack's levels (a LevelsList configuration asset).
    std::shared_ptr<LevelsList> Levels;
};

// The built-in packs, a configuration asset naming each pack's list by resource path:
//   { "Packs": [ { "Name": "Sunny Isles", "Levels": "Levels/Community/Lists/1_30" } ] }
class LevelsPacksList {
public:
    // Where the shipped packs asset lives.
    static constexpr const char* ResourcePath = "Levels/Community/Packs";

    std::vector<LevelsPackInfo> Packs;

    // Reads the asset at a resource path, each list through ConfigAssets. A pack whose list cannot be
    // loaded is logged and left out; a missing or broken asset is null (logged when broken).
    static std::shared_ptr<LevelsPacksList> LoadAsset(std::string_view path);
};

}  // namespace Skyhop
