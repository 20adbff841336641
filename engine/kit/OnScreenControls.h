#pragma once

#include <array>
#include <string>

#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"
#include "engine/kit/CircleImage.h"
#include "engine/kit/KitInput.h"
#include "engine/kit/OnScreenButton.h"
#include "engine/kit/OnScreenJoystick.h"
#include "engine/kit/OnScreenLookPad.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Text.h"

namespace engine {

// Sizes (canvas units at the 1280 × 720 reference) and labels of the on-screen controls. The labels are
// the caller's: the engine knows no language, the scenes pass localised ones.
struct OnScreenControlsStyle {
    // Indexed by KitButton.
    std::array<std::string, KitButtonCount> labels{"Run", "Jump", "Up", "Down", "Place", "Remove"};
    float joystickDiameter = 260;
    float handleDiameter = 120;
    float jumpDiameter = 180;
    float buttonDiameter = 136;
    // Distance of the joystick and the button cluster from the screen's edges.
    float margin = 40;
    int labelFontSize = 28;
    float lookScale = OnScreenLookPad::DefaultLookScale;
};

// The widgets BuildOnScreenControls made. Every field is a weak reference: the widgets belong to their
// scene.
//
// Object tree under the parent (names as the tests and screens find them):
//   PlayerControls                 fills the parent; show / hide it as the screen's controls panel
//     LookPad                      the right half of the screen, a clear image
//     Joystick / Handle            bottom left
//     RunButton JumpButton UpButton DownButton PlaceBlockButton DestroyBlockButton   bottom right
// Each button has a "Text" child with its label. All six are shown; screens hide the ones a mode lacks.
struct OnScreenControls {
    Ref<SceneObject> root;
    Ref<OnScreenJoystick> joystick;
    Ref<OnScreenLookPad> lookPad;
    std::array<Ref<OnScreenButton>, KitButtonCount> buttons;

    // The widget of one kit button (null when gone).
    OnScreenButton* button(KitButton b) const;
    // The object of one kit button (null when gone).
    SceneObject* buttonObject(KitButton b) const;
    // The jump button's object: its local scale is the "JumpButtonSize" setting.
    SceneObject* jumpButton() const { return buttonObject(KitButton::Jump); }
    // Shows or hides one button (hiding a held one releases it).
    void SetButtonVisible(KitButton b, bool visible) const;
    // True when the button's object is active.
    bool buttonVisible(KitButton b) const;
    // Sets the jump button's local scale to (size, size, size); 1 is its authored size.
    void SetJumpButtonSize(float size) const;
    // Points every widget at another input (a scene that makes its player after its canvas).
    void SetInput(KitInput* input) const;
};

// Builds the joystick, the look pad and the six buttons as a new "PlayerControls" object filling
// `parent` (a canvas, a safe area, or the screen's controls panel), driving `input` (may be null and set
// later with SetInput). Later siblings of the returned root draw and catch fingers above the controls, so
// add the screen's pause button after it.
OnScreenControls BuildOnScreenControls(SceneObject* parent, KitInput* input,
                                       const OnScreenControlsStyle& style = {});
// The same under a canvas's object.
OnScreenControls BuildOnScreenControls(Canvas* canvas, KitInput* input,
                                       const OnScreenControlsStyle& style = {});

}  // namespace engine
