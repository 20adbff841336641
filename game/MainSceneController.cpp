/*
 * Wires the main menu's buttons to scene changes, to the share panel and to calls that leave the
 * game. Awake attaches the listeners and Start then plays the animation that uncovers the screen.
 * Scene buttons all go through LoadSceneAfterTransition, which hands the transition and the
 * loading text to ScreenChange. The share panel and the menu widgets are switched against each
 * other, so one takes the place of the other.
 */
#include "game/MainSceneController.h"

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "game/SceneUtils.h"
#include "game/ScreenChange.h"
#include "services/bridge/AndroidUtils.h"
#include "services/bridge/NativeBridge.h"
#include "services/remoteconfig/RemoteConfig.h"
#include "ui/ButtonExtentions.h"
#include "ui/Shown.h"

namespace Skyhop {

namespace {

// A button the layout left unset is skipped without a log line, and the rest of the menu is still
// wired.
void OnClick(const engine::Ref<engine::Button>& button, std::function<void()> action) {
    if (button) button->onClick.AddListener(std::move(action));
}

}  // namespace

void MainSceneController::Awake() {
    // The panel starts closed whatever state the layout saved it in.
    if (SharePanelController)
        SharePanelController->sceneObject()->SetActive(false);
    else
        engine::Log::Error("MainSceneController: no share panel", sceneObject());

    OnClick(LevelsButton, [this] { LoadSceneAfterTransition(SceneUtils::Levels2018Scene); });
    OnClick(BuildingGameButton, [this] { LoadSceneAfterTransition(SceneUtils::BuildingGameMyLevelsScene); });
    // This button loads no scene itself: it opens the chooser, whose own two buttons below lead to
    // the local or the external packs.
    OnClick(CommunityLevelsButton, [this] {
        if (LevelsAlert) LevelsAlert->SetActive(true);
    });
    OnClick(CloseLevelsAlertButton, [this] {
        if (LevelsAlert) LevelsAlert->SetActive(false);
    });
    OnClick(LocalLevelsButton, [this] { LoadSceneAfterTransition(SceneUtils::CommunityLevelsPacksScene); });
    OnClick(ExternalLevelsButton,
            [this] { LoadSceneAfterTransition(SceneUtils::ExternalCommunityLevelsManagerScene); });
    OnClick(AnotherGamesButton, [this] { LoadSceneAfterTransition(SceneUtils::AnotherGamesScene); });
    OnClick(ShareButton, [this] { ShowSharePanel(); });
    // The back button belongs to the panel, so the panel has to be tested before its button can
    // be.
    if (SharePanelController && SharePanelController->BackButton)
        SharePanelController->BackButton->AddListener([this] { HideSharePanel(); });
    OnClick(RateGameButton, [this] {
        // The bridge raises when the plug-in is missing; a button press must not take the frame with it.
        try {
            CompatUtils::RateApp();
        } catch (const NativeBridgeError& e) {
            engine::Log::Error(std::string("Could not open the store page: ") + e.what(), sceneObject());
        }
    });
    OnClick(PrivacyPolicyButton, [this] { OpenPrivacyPolicy(); });

    if (VersionText) VersionText->SetText(engine::Application::version());
}

void MainSceneController::Start() {
    if (SceneTransitionController) SceneTransitionController->PlayDisappearAnimation();
}

void MainSceneController::OnDestroy() {
    ButtonExtentions::DisposeOnClick(LevelsButton);
    ButtonExtentions::DisposeOnClick(CommunityLevelsButton);
    ButtonExtentions::DisposeOnClick(BuildingGameButton);
    ButtonExtentions::DisposeOnClick(ShareButton);
    ButtonExtentions::DisposeOnClick(RateGameButton);
    ButtonExtentions::DisposeOnClick(AnotherGamesButton);
}

void MainSceneController::LoadSceneAfterTransition(const std::string& sceneName) {
    ScreenChange::LoadSceneAfterTransition(SceneTransitionController, LoadingText, sceneName, sceneObject());
}

// Hiding and showing share this one list so the two can't drift apart. A new menu widget has to be
// added here, or it stays visible behind the share panel, as VersionText does.
void MainSceneController::SetMenuWidgetsActive(bool active) {
    SetShown(ShareButton, active);
    SetShown(LevelsButton, active);
    SetShown(BuildingGameButton, active);
    SetShown(TitleText, active);
    SetShown(RateGameButton, active);
    SetShown(CommunityLevelsButton, active);
    SetShown(AnotherGamesButton, active);
    SetShown(PrivacyPolicyButton, active);
}

void MainSceneController::ShowSharePanel() {
    SetMenuWidgetsActive(false);
    if (SharePanelController) SharePanelController->sceneObject()->SetActive(true);
}

void MainSceneController::HideSharePanel() {
    SetMenuWidgetsActive(true);
    if (SharePanelController) SharePanelController->sceneObject()->SetActive(false);
}

void MainSceneController::OpenPrivacyPolicy() {
    // The address is read at each press and not kept from Awake, so a value that changes while the
    // menu is open is used.
    const std::string address = RemoteConfig::instance()->PrivacyPolicy();
    if (address.empty()) {
        engine::Log::Warning("MainSceneController: no privacy-policy address is configured", sceneObject());
        return;
    }
    engine::Application::OpenURL(address);
}

}  // namespace Skyhop
