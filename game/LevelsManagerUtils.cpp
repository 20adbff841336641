#include "game/LevelsManagerUtils.h"

#include <stdexcept>

#include "engine/data/Prefs.h"

namespace Skyhop {

namespace {
std::string Key(const std::string& levelId) {
    return LevelsManagerUtils::LevelPrefix + levelId;
}
}  // namespace

bool LevelsManagerUtils::HasAvailable(const std::string& levelId) {
    return engine::PlayerPrefs::HasKey(Key(levelId));
}

bool LevelsManagerUtils::HasAvailable(const ILevelInfo& level) {
    return HasAvailable(level.id());
}

void LevelsManagerUtils::UnlockLevel(const std::string& levelId) {
    engine::PlayerPrefs::SetString(Key(levelId), "{}");
}

void LevelsManagerUtils::UnlockLevel(const ILevelInfo* level) {
    if (!level) throw std::invalid_argument("levelInfo is null");
    UnlockLevel(level->id());
}

void LevelsManagerUtils::InitIfNeed(const std::string& levelId) {
    if (!HasAvailable(levelId)) UnlockLevel(levelId);
}

void LevelsManagerUtils::LevelWasPassed(const ILevelInfo& level) {
    std::shared_ptr<ILevelInfo> next = level.nextLevel();
    if (next) UnlockLevel(next.get());
}

}  // namespace Skyhop
