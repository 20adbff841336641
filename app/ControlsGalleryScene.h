#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Scene.h"
#include "engine/kit/OnScreenControls.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "scenes/CommonTemplates.h"
#include "services/ads/AdPresenter.h"
#include "services/share/SharePanelController.h"

namespace Skyhop {

// "ControlsGallery": the on-screen controls, the share panel and the house ads on one screen, to look
// at them and try them by hand (mouse or fingers) or in tests. Objects:
//   Player                            KitInput + CameraLook (+ Camera child), driven by the controls
//   Canvas/SafeArea/PlayerControls    the kit's joystick, look pad and six buttons, all shown
//   Canvas/SafeArea/SharePanel        the share panel template, without its backdrop, scaled to fit
//   Canvas/SafeArea/InterstitialButton, VideoButton   show the house interstitial card and video
//   Canvas/SafeArea/Readout           what the input holds now (move, look, held buttons)
// The ad banner (the first shipped creative) is on the service overlay at the top.
void BuildControlsGallery(engine::Scene& scene);

// Runs the gallery: the readout, the ad buttons, the share panel's back button (hides it).
class ControlsGalleryController : public engine::Behaviour {
public:
    CommonTemplates::ScreenCanvas screen;
    engine::OnScreenControls controls;
    engine::Ref<engine::KitInput> input;
    engine::Ref<SharePanelController> sharePanel;
    engine::Ref<engine::Button> InterstitialButton;
    engine::Ref<engine::Button> VideoButton;
    engine::Ref<engine::Text> Readout;
    // What the banner, the card and the video show: the first shipped creative.
    HouseAds::HouseCreative creative;

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    // Seconds left of the gallery's own video run; < 0 when none runs.
    float mVideoLeft = -1;
};

}  // namespace Skyhop
