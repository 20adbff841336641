#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Text.h"
#include "game/LevelInfo.h"
#include "game/SceneTransitionController.h"

// The one way a screen is left: cover it with the transition overlay, then show the loading text and
// load what comes next.
namespace Skyhop::ScreenChange {

// Plays the appear animation; when it is done shows `loadingText` and runs `load`, unless `context` (the
// object of the screen that asked) is gone by then. Without an overlay it shows the text and loads at once.
void LeaveAfterTransition(const engine::Ref<SceneTransitionController>& transition,
                          const engine::Ref<engine::Text>& loadingText, engine::SceneObject* context,
                          std::function<void()> load);

// Leaves for scene `sceneName` (SceneUtils::LoadScene). A scene this build does not have yet is logged
// (with `context`), and the screen uncovers again and stays.
void LoadSceneAfterTransition(const engine::Ref<SceneTransitionController>& transition,
                              const engine::Ref<engine::Text>& loadingText, const std::string& sceneName,
                              engine::SceneObject* context);

// Leaves for the level scene playing `level` (SceneUtils::LoadLevelScene).
void LoadLevelAfterTransition(const engine::Ref<SceneTransitionController>& transition,
                              const engine::Ref<engine::Text>& loadingText, std::shared_ptr<ILevelInfo> level,
                              engine::SceneObject* context);

}  // namespace Skyhop::ScreenChange
