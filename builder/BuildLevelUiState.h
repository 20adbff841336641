#pragma once

#include <cstdint>
#include <string_view>

namespace Skyhop::BuildingGame {

// What the building scene shows over its game mode.
enum class BuildingLevelUiState : std::int32_t {
    GamePlay = 0,  // the player moves or builds
    Pause = 1,     // the pause menu
    Help = 2,      // the help slides
    Blocks = 3,    // the block palette
    Finish = 4,    // handled exactly like Fail
    Fail = 5,      // the cover while the player goes back to the start
};

// Building: flying and editing; Passing: trying the level out as a player.
enum class BuildLevelGameMode : std::int32_t { Building = 0, Passing = 1 };

// The state's name ("GamePlay", ...); "Unknown" for other values.
constexpr std::string_view ToString(BuildingLevelUiState state) {
    switch (state) {
        case BuildingLevelUiState::GamePlay:
            return "GamePlay";
        case BuildingLevelUiState::Pause:
            return "Pause";
        case BuildingLevelUiState::Help:
            return "Help";
        case BuildingLevelUiState::Blocks:
            return "Blocks";
        case BuildingLevelUiState::Finish:
            return "Finish";
        case BuildingLevelUiState::Fail:
            return "Fail";
    }
    return "Unknown";
}

// The mode's name ("Building", "Passing"); "Unknown" for other values.
constexpr std::string_view ToString(BuildLevelGameMode mode) {
    switch (mode) {
        case BuildLevelGameMode::Building:
            return "Building";
        case BuildLevelGameMode::Passing:
            return "Passing";
    }
    return "Unknown";
}

}  // namespace Skyhop::BuildingGame
