#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/SceneTransitionController.h"

namespace Skyhop {

// The screen after the last level of a series ("CompletePassingLevelScene"): back to the main menu, or
// on to the player's own levels.
class CompletePassingLevelSceneController : public engine::Behaviour {
public:
    engine::Ref<Skyhop::SceneTransitionController> SceneTransitionController;
    engine::Ref<engine::Button> ContinueButton;
    engine::Ref<engine::Button> BuildYourLevelButton;
    engine::Ref<engine::Text> LoadingText;

    // ContinueButton leads to "MainScene", BuildYourLevelButton to "BuildingGameMyLevelsScene", each
    // behind the appear animation.
    void Awake() override;
    // Uncovers the screen (the disappear animation, no callback).
    void Start() override;
    // Removes the click listeners of both buttons.
    void OnDestroy() override;

    // Covers the screen, then shows LoadingText and loads `sceneName`. A scene this build does not have
    // yet is logged, and the screen uncovers again and stays.
    void LoadSceneAfterTransition(const std::string& sceneName);
};

}  // namespace Skyhop
