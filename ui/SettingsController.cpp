/*
 * Edits two stored settings with sliders and pages through a list of slides. Awake attaches the
 * listeners before Start sets the sliders, so a change made by SetValue can already reach the
 * texts. The page buttons go through ChangeSlide, which keeps the index, to DisplaySlideByIndex,
 * which switches the objects. Moving a slider changes only its text; the settings are written when
 * the owner calls StoreSliderValues.
 */
#include "ui/SettingsController.h"

#include "engine/core/SceneObject.h"
#include "engine/data/Format.h"
#include "engine/ui/Button.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "ui/ButtonExtentions.h"
#include "ui/SettingsUtils.h"

namespace Skyhop {

namespace {

std::string F2(float value) {
    return engine::FormatFixed(value, 2);
}

void SetText(const engine::Ref<engine::Text>& text, float value) {
    if (text) text->SetText(F2(value));
}

}  // namespace

void SettingsController::Awake() {
    if (NextButton) NextButton->onClick.AddListener([this] { ChangeSlide(1); });
    if (PreviousButton) PreviousButton->onClick.AddListener([this] { ChangeSlide(-1); });
    if (CameraSensitivitySlider)
        CameraSensitivitySlider->onValueChanged.AddListener(
            [this](float v) { SetText(SensitivityValueText, v); });
    if (JumpButtonSizeSlider)
        JumpButtonSizeSlider->onValueChanged.AddListener(
            [this](float v) { SetText(JumpButtonSizeValue, v); });
}

void SettingsController::Start() {
    const float sensitivity = SettingsUtils::GetCameraSensitivity();
    const float jumpSize = SettingsUtils::GetJumpButtonSize();
    // Text first, then the slider: a slider that has to clamp the value rewrites the text itself.
    SetText(SensitivityValueText, sensitivity);
    if (CameraSensitivitySlider) CameraSensitivitySlider->SetValue(sensitivity);
    SetText(JumpButtonSizeValue, jumpSize);
    if (JumpButtonSizeSlider) JumpButtonSizeSlider->SetValue(jumpSize);
    DisplaySlideByIndex(0);
}

// The index also advances while ShowAllPages is on, although the display then stays the same.
void SettingsController::ChangeSlide(int direction) {
    _currentSlide = SettingsUtils::StepPage(_currentSlide, direction, int(Slides.size()));
    DisplaySlideByIndex(_currentSlide);
}

// Works from the index given and leaves _currentSlide alone; only ChangeSlide moves that.
void SettingsController::DisplaySlideByIndex(int index) {
    if (ShowAllPages) {
        for (const auto& slide : Slides)
            if (slide) slide->SetActive(true);
        return;
    }
    for (const auto& slide : Slides)
        if (slide) slide->SetActive(false);
    // An index out of range or an unset slot leaves every page hidden. The test for a negative
    // index has to precede the cast to std::size_t, which would turn -1 into a huge position.
    if (index >= 0 && index < int(Slides.size()) && Slides[std::size_t(index)])
        Slides[std::size_t(index)]->SetActive(true);
}

bool SettingsController::StoreSliderValues(float& cameraSensitivity, float& jumpButtonSize) const {
    // Both sliders are tested before anything is written, so on false the caller's two variables
    // keep their values.
    if (!CameraSensitivitySlider || !JumpButtonSizeSlider) return false;
    cameraSensitivity = CameraSensitivitySlider->value();
    jumpButtonSize = JumpButtonSizeSlider->value();
    SettingsUtils::SetCameraSensitivity(cameraSensitivity);
    SettingsUtils::SetJumpButtonSize(jumpButtonSize);
    return true;
}

// BackButton gets no listener in Awake but is cleared as well, which takes off what the owning
// scene added to it.
void SettingsController::OnDestroy() {
    ButtonExtentions::DisposeOnClick(BackButton);
    ButtonExtentions::DisposeOnClick(PreviousButton);
    ButtonExtentions::DisposeOnClick(NextButton);
}

}  // namespace Skyhop
