/*
 * Turns a level id into a scene change, or into false when nothing can be opened. OpenAfterStartUp
 * parks the id in a single static slot, and OpenPending empties the slot and hands the id to Open.
 * Open then picks the level scene, the main series list or a refusal from the player's progress.
 */
#include "game/LevelLink.h"

#include <utility>

#include "engine/core/Log.h"
#include "engine/core/StaticReset.h"
#include "game/BestTimes.h"
#include "game/Levels2018Navigation.h"
#include "game/LevelsManagerUtils.h"
#include "game/MainSeriesLists.h"
#include "game/PlayableLevels.h"
#include "game/SceneUtils.h"

namespace Skyhop {

namespace {

// Holds one id, so a later link replaces an earlier one. The reset hook is registered on first
// use.
std::string& Pending() {
    static std::string pending;
    static const engine::ResetHook resetHook("LevelLink.pending", [] { Pending().clear(); });
    return pending;
}

bool InMainSeries(const std::string& levelId) {
    for (const auto& list : MainSeriesGroupLists())
        if (list)
            for (const auto& level : list->Levels)
                if (level && level->id() == levelId) return true;
    return false;
}

}  // namespace

void LevelLink::OpenAfterStartUp(std::string levelId) {
    Pending() = std::move(levelId);
}

bool LevelLink::OpenPending() {
    // The slot is emptied before the attempt, so an id that fails to open is not tried again.
    const std::string id = std::exchange(Pending(), std::string());
    return !id.empty() && Open(id);
}

bool LevelLink::Open(const std::string& levelId) {
    // Ids only: a link comes from outside, and must not name a file on this device.
    std::shared_ptr<ILevelInfo> level =
        levelId == PlayableLevels::DemoId ? PlayableLevels::Demo() : PlayableLevels::ById(levelId);
    if (!level) {
        engine::Log::Warning("Level link: no level " + levelId + " to open");
        return false;
    }
    // The built-in demo sits outside every series: nothing to unlock.
    const bool open = levelId == PlayableLevels::DemoId || LevelsManagerUtils::HasAvailable(*level) ||
                      BestTimes::Get(levelId).has_value();
    // A stored best time is enough by itself, so a level passed before stays open even if its
    // progress entry says locked.
    if (open) {
        SceneUtils::LoadLevelScene(std::move(level));
        return true;
    }
    if (InMainSeries(levelId)) {
        // Set before the scene load so that the list can find it when it starts.
        Levels2018Navigation::LevelToShow = levelId;
        SceneUtils::LoadScene(SceneUtils::Levels2018Scene);
        return true;
    }
    engine::Log::Warning("Level link: " + levelId + " is locked and has no list to show it in");
    return false;
}

}  // namespace Skyhop
