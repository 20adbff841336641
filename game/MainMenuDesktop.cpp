/*
 * Adds settings and quit controls to the main menu. The quit button quits directly, while
 * AskToQuit first puts up a yes/no question built by MakeAlert. mAlert holds the open question,
 * which keeps a second one from being stacked on it.
 */
#include "game/MainMenuDesktop.h"

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Slider.h"
#include "game/LevelInfoPanel.h"
#include "ui/ButtonExtentions.h"
#include "ui/SettingsUtils.h"

namespace Skyhop {

namespace {

void Quit() {
    if (engine::Runtime* app = engine::Runtime::current()) app->Quit();
}

}  // namespace

void MainMenuDesktop::Awake() {
    if (SettingsButton)
        SettingsButton->onClick.AddListener([this] {
            if (Settings) Settings->sceneObject()->SetActive(true);
        });
    if (QuitButton) QuitButton->onClick.AddListener([] { Quit(); });
    if (Settings && Settings->BackButton)
        Settings->BackButton->onClick.AddListener([this] {
            SettingsController* s = Settings.get();
            if (!s) return;
            // The sliders are read here, when the player goes back, and before the panel is
            // hidden; a slider that is not set leaves its stored setting alone.
            if (s->CameraSensitivitySlider) SettingsUtils::SetCameraSensitivity(s->CameraSensitivitySlider->value());
            if (s->JumpButtonSizeSlider) SettingsUtils::SetJumpButtonSize(s->JumpButtonSizeSlider->value());
            s->sceneObject()->SetActive(false);
        });
}

void MainMenuDesktop::AskToQuit() {
    // With a question already open, or no MakeAlert set, the call does nothing and the game keeps
    // running.
    if (mAlert || !MakeAlert) return;
    YesNoAlertController* alert = MakeAlert();
    if (!alert) return;
    mAlert = alert;
    if (alert->MessageText) alert->MessageText->SetText(LevelInfoPanel::Localised("quit_question"));
    if (alert->YesButton) alert->YesButton->onClick.AddListener([] { Quit(); });
    if (alert->NoButton)
        alert->NoButton->onClick.AddListener([this] {
            if (mAlert) engine::Object::Destroy(mAlert->sceneObject());
            // Emptied at once, so the next AskToQuit can open a new question.
            mAlert = nullptr;
        });
}

void MainMenuDesktop::OnDestroy() {
    ButtonExtentions::DisposeOnClick(SettingsButton);
    ButtonExtentions::DisposeOnClick(QuitButton);
}

}  // namespace Skyhop
