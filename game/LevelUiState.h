#pragma once

#include <string_view>

namespace Skyhop::Level {

// What the level scene is showing: playing, the pause menu, the level passed or the level failed.
enum class LevelUiState { GamePlay = 0, Pause = 1, Finish = 2, Fail = 3 };

// The state's name ("GamePlay", "Pause", "Finish", "Fail"); "Unknown" for other values.
constexpr std::string_view ToString(LevelUiState state) {
    switch (state) {
        case LevelUiState::GamePlay:
            return "GamePlay";
        case LevelUiState::Pause:
            return "Pause";
        case LevelUiState::Finish:
            return "Finish";
        case LevelUiState::Fail:
            return "Fail";
    }
    return "Unknown";
}

}  // namespace Skyhop::Level
