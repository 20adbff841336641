/*
 * Tells listeners about each scene load before passing it to the engine; starting a level first
 * stores its info in a static.
 */
#include "game/SceneUtils.h"

#include "engine/core/Scene.h"
#include "engine/core/StaticReset.h"
#include "game/LevelController.h"

namespace Skyhop {

engine::Event<const std::string&>& SceneUtils::SceneLoadRequested() {
    static engine::Event<const std::string&> requested;
    // Built once, on the first call; its reset action drops the listeners.
    static const engine::ResetHook resetHook("SceneUtils.SceneLoadRequested", [] { requested.Clear(); });
    return requested;
}

void SceneUtils::LoadScene(const std::string& name) {
    SceneLoadRequested().Invoke(name);
    engine::SceneManager::LoadScene(name);
}

void SceneUtils::LoadLevelScene(std::shared_ptr<ILevelInfo> level) {
    Level::LevelController::CurrentLevelInfo = std::move(level);
    LoadScene(LevelScene);
}

}  // namespace Skyhop
