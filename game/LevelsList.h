#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "game/CommunityLevelInfo.h"
#include "game/LevelInfo.h"

namespace Skyhop {

// A list of built-in levels, a configuration asset. Its JSON form names each level info by resource path:
//   { "Levels": ["Levels/2018/Info/2018_1", "Levels/2018/Info/2018_2"] }
class LevelsList : public ILevelsList {
public:
    std::vector<std::shared_ptr<CommunityLevelInfo>> Levels;

    // A new array holding the same objects in the same order.
    std::vector<std::shared_ptr<ICommunityLevelInfo>> levels() const override;

    // Reads the list at a resource path, each entry through ConfigAssets (the same objects NextLevel
    // links find). An entry that cannot be loaded is logged and left out; a missing or broken list is null.
    static std::shared_ptr<LevelsList> LoadAsset(std::string_view path);
};

}  // namespace Skyhop
