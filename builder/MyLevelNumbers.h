#pragma once

#include <cstdint>

namespace Skyhop::BuildingGame {

// How the player's levels are numbered and how many fit.
class MyLevelNumbers {
public:
    // The preference holding the number the next new level gets (1 when unset); it only ever rises.
    static constexpr const char* LevelIncrementKey = "my_level_increment";
    // The most levels the my-levels folder keeps.
    static constexpr int MaxLevels = 10;
    // The text shown when there is no room for another level (not localised).
    static constexpr const char* MaxLevelsText = "Max 10";

    // The number the next new level gets.
    static std::int32_t Next();
    // Records that `number` was used: the next one is number + 1.
    static void Used(std::int32_t number);
};

}  // namespace Skyhop::BuildingGame
