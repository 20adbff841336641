#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/kit/KitInput.h"
#include "engine/render/MeshComponents.h"
#include "engine/ui/Button.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"

namespace Skyhop {

// The settings panel's desktop pages beside the camera and jump button pages: master volume, field of
// view, fullscreen, inverted mouse look and sharing best times online under a name. It shows the stored values when the panel first opens, and
// the panel's back button saves and applies them (volume and fullscreen at once; field of view and mouse
// look on the camera and input it is given, in the level scene).
class DesktopSettingsController : public engine::Behaviour {
public:
    // Set by the scene layout.
    engine::Ref<engine::Button> BackButton;
    engine::Ref<engine::Slider> MasterVolumeSlider;
    engine::Ref<engine::Text> MasterVolumeValue;
    engine::Ref<engine::Slider> FieldOfViewSlider;
    engine::Ref<engine::Text> FieldOfViewValue;
    engine::Ref<engine::Button> FullscreenButton;
    engine::Ref<engine::Button> InvertMouseYButton;
    // Sharing best times with the online boards, and the name they go under (asked for when sharing is
    // turned on without one).
    engine::Ref<engine::Button> ShareBestTimesButton;
    engine::Ref<engine::InputField> OnlineNickField;
    std::string OnText = "On", OffText = "Off";
    std::string NickNeededText = "Type the name your times go under first";
    // What the saved values apply to (unset on the menus).
    engine::Ref<engine::Camera> camera;
    engine::Ref<engine::KitInput> input;

    // The toggles as shown now (saved on back).
    bool fullscreen() const { return mFullscreen; }
    bool invertMouseY() const { return mInvert; }
    bool shareBestTimes() const { return mShare; }

    // Applies the stored field of view and mouse look to the camera and input (after a save; the level
    // scene's layout applies them at its start, as the panel wakes only when first shown).
    void ApplyStored();
    // Stores what the panel shows and applies it.
    void Save();

    // Wires the toggles, the sliders' value texts and the back button.
    void Awake() override;
    // Shows the stored values.
    void Start() override;
    // Drops its listeners.
    void OnDestroy() override;

private:
    void ShowToggles();

    bool mFullscreen = false, mInvert = false, mShare = false;
};

}  // namespace Skyhop
