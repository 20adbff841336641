/*
 * Wires two buttons to one shared exit path, which hands the transition, the loading text and the
 * target scene to ScreenChange; Start plays the opposite animation on entry.
 */
#include "game/CompletePassingLevelSceneController.h"

#include "game/SceneUtils.h"
#include "game/ScreenChange.h"
#include "ui/ButtonExtentions.h"

namespace Skyhop {

void CompletePassingLevelSceneController::Awake() {
    // The listeners capture a bare `this`, so they must not outlive the component; OnDestroy
    // removes them for that reason.
    if (ContinueButton)
        ContinueButton->onClick.AddListener([this] { LoadSceneAfterTransition(SceneUtils::MainScene); });
    if (BuildYourLevelButton)
        BuildYourLevelButton->onClick.AddListener(
            [this] { LoadSceneAfterTransition(SceneUtils::BuildingGameMyLevelsScene); });
}

void CompletePassingLevelSceneController::Start() {
    if (SceneTransitionController) SceneTransitionController->PlayDisappearAnimation();
}

void CompletePassingLevelSceneController::OnDestroy() {
    ButtonExtentions::DisposeOnClick(ContinueButton);
    ButtonExtentions::DisposeOnClick(BuildYourLevelButton);
}

void CompletePassingLevelSceneController::LoadSceneAfterTransition(const std::string& sceneName) {
    ScreenChange::LoadSceneAfterTransition(SceneTransitionController, LoadingText, sceneName, sceneObject());
}

}  // namespace Skyhop
