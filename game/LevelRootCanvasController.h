#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Template.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/SceneTransitionController.h"
#include "game/WatchVideoPanelController.h"
#include "services/share/SharePanelController.h"
#include "ui/MessageAlertController.h"
#include "ui/SettingsController.h"

namespace Skyhop::Level {

// The level scene's widgets, set by the scene layout, on the scene's canvas. LevelController does all the
// wiring; this component only drops the listeners of its nine buttons when it goes.
class LevelRootCanvasController : public engine::Behaviour {
public:
    // Backdrop under the pause, finish and fail widgets and under the watch-video and share panels.
    engine::Ref<engine::SceneObject> PausePanel;
    // The on-screen controls.
    engine::Ref<engine::SceneObject> PlayerControlsPanel;
    engine::Ref<engine::Button> NextLevelButton;
    engine::Ref<engine::Button> ResumeButton;
    engine::Ref<engine::Button> RateGameButton;
    engine::Ref<engine::Button> RestartButton;
    engine::Ref<engine::Button> ShareButton;
    engine::Ref<engine::Button> MainMenuButton;
    engine::Ref<engine::Button> PauseButton;
    engine::Ref<engine::Button> CanNotPassLevelButton;
    engine::Ref<engine::Button> SettingsButton;
    engine::Ref<Skyhop::WatchVideoPanelController> WatchVideoPanelController;
    engine::Ref<engine::Text> StateText;
    engine::Ref<engine::Text> LoadingText;
    engine::Ref<engine::Text> LevelNameText;
    engine::Ref<Skyhop::SceneTransitionController> SceneTransitionController;
    engine::Ref<Skyhop::SharePanelController> SharePanelController;
    // Makes a message alert (instantiated under the canvas by LevelController).
    engine::Template<MessageAlertController> MessageAlertTemplate;
    engine::Ref<Skyhop::SettingsController> SettingsController;

    // Removes every click listener of the nine buttons.
    void OnDestroy() override;
};

}  // namespace Skyhop::Level
