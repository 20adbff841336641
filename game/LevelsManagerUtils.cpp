/*
 * Keeps each unlocked level as a preferences key whose presence alone means unlocked; the stored
 * value is not read here. The id overload of UnlockLevel does the write and then checks that it
 * was saved, and the other unlocking methods go through it, so a failed save is reported from one
 * place.
 */
#include "game/LevelsManagerUtils.h"

#include <stdexcept>

#include "engine/core/Log.h"
#include "engine/core/StaticReset.h"
#include "engine/data/Prefs.h"
#include "game/LevelInfoPanel.h"
#include "ui/Toast.h"

namespace Skyhop {

namespace {
std::string Key(const std::string& levelId) {
    // The id 2018_1 gives the key level_2018_1.
    return LevelsManagerUtils::LevelPrefix + levelId;
}

bool& ToldProgressNotSaved() {
    static bool told = false;
    static const engine::ResetHook resetHook("LevelsManagerUtils", [] { told = false; });
    return told;
}

// The store logs every failed write; the player hears of it once a run, or a run of failures would bury
// the screen in the same message.
void TellIfNotSaved(const std::string& levelId) {
    // LastSetSaved speaks of the latest write, so this has to run right after SetString, with no
    // other write between them.
    if (engine::PlayerPrefs::LastSetSaved() || ToldProgressNotSaved()) return;
    engine::Log::Warning("LevelsManagerUtils: the unlock of level " + levelId + " was not saved");
    std::string text = LevelInfoPanel::Localised("progress_not_saved");
    if (text.empty()) text = "Your progress could not be saved.";
    // The flag is set only when the toast was really shown; otherwise the next failed save tries
    // to tell the player again.
    if (Toast::Show(text)) ToldProgressNotSaved() = true;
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
    TellIfNotSaved(levelId);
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
