#pragma once

#include <cstdint>
#include <string>

#include "engine/data/Json.h"
#include "voxel/MapFile.h"

namespace Skyhop::BuildingGame {

// One of the player's own levels, as its info file holds it.
class MyLevelInfo {
public:
    // The number in the level's title.
    std::int32_t LevelNumber = 0;
    // The map file's name in the my-levels folder (32 lowercase hex digits + ".map"); the stem of the
    // info and preview names too.
    std::string LevelFileName;
    // Where the player stood, and the heading, at the last save; zeros for a new level.
    Cubist::StartPositionInfo LastPositionInfo;
    // True once the level went up for review.
    bool Uploaded = false;

    static constexpr auto JsonFields() {
        return std::make_tuple(engine::json::Field("LevelNumber", &MyLevelInfo::LevelNumber),
                               engine::json::Field("LevelFileName", &MyLevelInfo::LevelFileName),
                               engine::json::Field("LastPositionInfo", &MyLevelInfo::LastPositionInfo),
                               engine::json::Field("Uploaded", &MyLevelInfo::Uploaded));
    }
};

}  // namespace Skyhop::BuildingGame
