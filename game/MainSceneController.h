#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/SceneTransitionController.h"
#include "services/share/SharePanelController.h"

namespace Skyhop {

// The main menu ("MainScene"): leads to the level screens, the builder, the pack screens and the other
// games, and offers sharing, rating and the privacy policy. Sits on the menu's canvas; the scene layout
// sets every field.
class MainSceneController : public engine::Behaviour {
public:
    engine::Ref<engine::Button> LevelsButton;
    engine::Ref<engine::Button> CommunityLevelsButton;
    engine::Ref<engine::Button> BuildingGameButton;
    engine::Ref<engine::Button> ShareButton;
    engine::Ref<engine::Button> RateGameButton;
    engine::Ref<engine::Button> AnotherGamesButton;
    engine::Ref<engine::Button> PrivacyPolicyButton;
    engine::Ref<Skyhop::SceneTransitionController> SceneTransitionController;
    engine::Ref<engine::Text> TitleText;
    engine::Ref<engine::Text> LoadingText;
    engine::Ref<engine::Text> VersionText;
    engine::Ref<Skyhop::SharePanelController> SharePanelController;
    // The chooser between the built-in community packs and the downloadable ones.
    engine::Ref<engine::SceneObject> LevelsAlert;
    engine::Ref<engine::Button> LocalLevelsButton;
    engine::Ref<engine::Button> ExternalLevelsButton;
    engine::Ref<engine::Button> CloseLevelsAlertButton;

    // Hides the share panel, wires every button and puts the application version into VersionText.
    void Awake() override;
    // Uncovers the screen (the disappear animation, no callback).
    void Start() override;
    // Removes the click listeners of the levels, community, building, share, rate and other-games buttons.
    void OnDestroy() override;

    // Covers the screen, then shows LoadingText and loads `sceneName`. A scene this build does not have
    // yet is logged, and the menu uncovers again and stays.
    void LoadSceneAfterTransition(const std::string& sceneName);
    // Hides the eight menu widgets and shows the share panel.
    void ShowSharePanel();
    // Shows the eight menu widgets again and hides the share panel.
    void HideSharePanel();
    // Opens RemoteConfig's privacy-policy address in the system browser.
    void OpenPrivacyPolicy();

private:
    // The eight widgets the share panel takes the place of, in the order they are hidden.
    void SetMenuWidgetsActive(bool active);
};

}  // namespace Skyhop
