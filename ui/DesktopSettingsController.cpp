/*
 * Connects a panel of sliders, toggle buttons and a name field to the stored settings. Awake
 * attaches the listeners and Start copies the stored values into the widgets and the three toggle
 * flags. Clicks change only those flags and their labels, so nothing is stored until the back
 * button runs Save, which writes the settings, applies them and redraws the toggles. Widgets the
 * layout left out are skipped.
 */
#include "ui/DesktopSettingsController.h"

#include <cmath>

#include "engine/audio/AudioSystem.h"
#include "engine/core/Application.h"
#include "engine/core/SceneObject.h"
#include "engine/data/Format.h"
#include "ui/ButtonExtentions.h"
#include "ui/SettingsUtils.h"
#include "ui/Toast.h"

namespace Skyhop {

namespace {

// The text without the spaces, tabs and line breaks around it.
std::string Trimmed(const std::string& text) {
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    // Blank text has no first character to cut from, and substr would throw on npos.
    if (first == std::string::npos) return {};
    // For " Ann " first is 1 and the last match is 3, so the length is 3 - 1 + 1 = 3.
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// Null for a missing button, so callers test the result before setting text.
engine::Text* LabelOf(const engine::Ref<engine::Button>& b) {
    return b ? b->sceneObject()->GetComponentInChildren<engine::Text>(true) : nullptr;
}

}  // namespace

void DesktopSettingsController::Awake() {
    if (FullscreenButton)
        FullscreenButton->onClick.AddListener([this] {
            mFullscreen = !mFullscreen;
            ShowToggles();
        });
    if (InvertMouseYButton)
        InvertMouseYButton->onClick.AddListener([this] {
            mInvert = !mInvert;
            ShowToggles();
        });
    if (ShareBestTimesButton)
        ShareBestTimesButton->onClick.AddListener([this] {
            mShare = !mShare;
            ShowToggles();
        });
    if (MasterVolumeSlider)
        MasterVolumeSlider->onValueChanged.AddListener([this](float v) {
            // Rounds rather than truncates: 0.756 shows as 76%, not 75%.
            if (MasterVolumeValue) MasterVolumeValue->SetText(std::to_string(int(std::lround(v * 100))) + "%");
        });
    if (FieldOfViewSlider)
        FieldOfViewSlider->onValueChanged.AddListener([this](float v) {
            if (FieldOfViewValue) FieldOfViewValue->SetText(std::to_string(int(std::lround(v))) + "\u00b0");
        });
    if (BackButton) BackButton->onClick.AddListener([this] { Save(); });
}

void DesktopSettingsController::Start() {
    mFullscreen = SettingsUtils::GetFullscreen();
    mInvert = SettingsUtils::GetInvertMouseY();
    mShare = SettingsUtils::GetShareBestTimes();
    if (OnlineNickField) OnlineNickField->SetText(SettingsUtils::GetOnlineNick());
    if (MasterVolumeSlider) MasterVolumeSlider->SetValue(SettingsUtils::GetMasterVolume());
    if (FieldOfViewSlider) FieldOfViewSlider->SetValue(SettingsUtils::GetFieldOfView());
    // Filled in directly, so the label is right whether or not SetValue raises onValueChanged.
    if (MasterVolumeValue && MasterVolumeSlider)
        MasterVolumeValue->SetText(std::to_string(int(std::lround(MasterVolumeSlider->value() * 100))) + "%");
    if (FieldOfViewValue && FieldOfViewSlider)
        FieldOfViewValue->SetText(std::to_string(int(std::lround(FieldOfViewSlider->value()))) + "\u00b0");
    ShowToggles();
}

void DesktopSettingsController::ShowToggles() {
    if (engine::Text* t = LabelOf(FullscreenButton)) t->SetText(mFullscreen ? OnText : OffText);
    if (engine::Text* t = LabelOf(InvertMouseYButton)) t->SetText(mInvert ? OnText : OffText);
    if (engine::Text* t = LabelOf(ShareBestTimesButton)) t->SetText(mShare ? OnText : OffText);
}

// Reads the stored settings, not the widgets, so it works before Start has run; Save must
// therefore store first.
void DesktopSettingsController::ApplyStored() {
    if (camera) camera->fieldOfView = SettingsUtils::GetFieldOfView();
    if (input) input->invertMouseY = SettingsUtils::GetInvertMouseY();
}

void DesktopSettingsController::Save() {
    if (MasterVolumeSlider) SettingsUtils::SetMasterVolume(MasterVolumeSlider->value());
    if (FieldOfViewSlider) SettingsUtils::SetFieldOfView(FieldOfViewSlider->value());
    SettingsUtils::SetInvertMouseY(mInvert);
    // Times go to the boards only under a name: sharing waits until one is typed.
    const std::string nick = OnlineNickField ? Trimmed(OnlineNickField->text()) : "";
    if (OnlineNickField) SettingsUtils::SetOnlineNick(nick);
    // Must come before the flag is stored, so that a nameless request is saved as off and the
    // toggle redraws to match.
    if (mShare && nick.empty()) {
        mShare = false;
        Toast::Show(NickNeededText);
    }
    SettingsUtils::SetShareBestTimes(mShare);
    engine::AudioSystem::SetMasterVolume(SettingsUtils::GetMasterVolume());
    // The window says what it did: a refused switch leaves the setting as the window is.
    if (mFullscreen != engine::Application::isFullscreen()) engine::Application::SetFullscreen(mFullscreen);
    // If switching is possible but refused, a wanted "on" becomes false || (true && false), which
    // is off. Where switching is impossible, the wanted "on" is kept.
    mFullscreen = engine::Application::isFullscreen() || (mFullscreen && !engine::Application::canSwitchFullscreen());
    SettingsUtils::SetFullscreen(mFullscreen);
    ShowToggles();
    ApplyStored();
}

void DesktopSettingsController::OnDestroy() {
    ButtonExtentions::DisposeOnClick(FullscreenButton);
    ButtonExtentions::DisposeOnClick(InvertMouseYButton);
    ButtonExtentions::DisposeOnClick(ShareBestTimesButton);
}

}  // namespace Skyhop
