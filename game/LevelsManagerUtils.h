#pragma once

#include <string>

#include "game/LevelInfo.h"

namespace Skyhop {

// The player's progress: one preferences entry "level_" + id, value "{}", per unlocked level. Entries are
// only ever added; passing a level is recorded by unlocking the one after it.
class LevelsManagerUtils {
public:
    // The prefix of every progress key.
    static constexpr const char* LevelPrefix = "level_";

    // True when the level with this id is unlocked.
    static bool HasAvailable(const std::string& levelId);
    // True when this level is unlocked.
    static bool HasAvailable(const ILevelInfo& level);
    // Unlocks the level with this id; when that cannot be saved, the player is told once a run (a toast).
    static void UnlockLevel(const std::string& levelId);
    // Unlocks this level; throws std::invalid_argument("levelInfo is null") for a null level.
    static void UnlockLevel(const ILevelInfo* level);
    // Unlocks the id unless it is unlocked already (then nothing is written).
    static void InitIfNeed(const std::string& levelId);
    // Unlocks the level's next level when it has one.
    static void LevelWasPassed(const ILevelInfo& level);
};

}  // namespace Skyhop
