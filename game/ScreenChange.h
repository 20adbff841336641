#pragma once

#include <string>

#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Text.h"
#include "game/SceneTransitionController.h"

// The screen change every menu screen makes: cover the screen, then show the loading text and load the
// next scene by name.
namespace Skyhop::ScreenChange {

// Plays the appear animation; when it is done shows `loadingText` and loads `sceneName` through
// SceneUtils::LoadScene. A scene this build does not have yet is logged (with `context`), and the screen
// uncovers again and stays. No overlay: an error, nothing happens.
void LoadSceneAfterTransition(const engine::Ref<SceneTransitionController>& transition,
                              const engine::Ref<engine::Text>& loadingText, const std::string& sceneName,
                              engine::SceneObject* context);

}  // namespace Skyhop::ScreenChange
