#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {
class Button;
class SceneObject;
class Slider;
class Text;
}  // namespace engine

namespace Skyhop {

// The settings panel of the pause menus: two sliders with their values beside them, and pages. It only
// shows and edits; the owning scene reads the sliders, saves and applies when BackButton is pressed.
class SettingsController : public engine::Behaviour {
public:
    engine::Ref<engine::Button> BackButton;
    engine::Ref<engine::Button> PreviousButton;
    engine::Ref<engine::Button> NextButton;
    engine::Ref<engine::Text> SensitivityValueText;
    engine::Ref<engine::Text> JumpButtonSizeValue;
    engine::Ref<engine::Slider> CameraSensitivitySlider;
    engine::Ref<engine::Slider> JumpButtonSizeSlider;
    // The panel's pages.
    std::vector<engine::Ref<engine::SceneObject>> Slides;
    // Every page at once, as one list (the desktop's, where page arrows read as value steppers); off, one
    // page at a time as a phone shows them.
    bool ShowAllPages = false;

    // Steps the page by direction, wrapping at both ends, and shows it.
    void ChangeSlide(int direction);
    // Hides every page, then shows the one at index.
    void DisplaySlideByIndex(int index);
    // The page shown.
    int currentSlide() const { return _currentSlide; }
    // Stores the two sliders' values as the settings and hands them back (what both pause menus do when
    // the panel closes); false, storing nothing, when a slider is missing.
    bool StoreSliderValues(float& cameraSensitivity, float& jumpButtonSize) const;

    // Wires the page buttons and the sliders' value texts.
    void Awake() override;
    // Shows the stored values and page 0.
    void Start() override;
    // Removes every listener of the three buttons.
    void OnDestroy() override;

private:
    int _currentSlide = 0;
};

}  // namespace Skyhop
