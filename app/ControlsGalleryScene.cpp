/*
 * Builds a screen for trying the on-screen controls, the share panel and the house ads, and runs
 * it. BuildControlsGallery sets the text lookup and the ad presenter first, then makes the
 * objects, and finally hands their references to the controller. Awake connects the buttons,
 * Update counts down a video and writes the readout, and OnDestroy ends a video still running.
 * These share mVideoLeft: the video button sets it, Update lowers it, and a negative value means
 * that no video is running.
 */
#include "app/ControlsGalleryScene.h"

#include <cstdio>

#include "engine/core/Time.h"
#include "engine/kit/CameraLook.h"
#include "engine/ui/UiFactory.h"
#include "game/StringsManager.h"
#include "scenes/PlayerControls.h"
#include "scenes/SharePanelTemplate.h"
#include "services/ads/HouseAdSdk.h"
#include "services/common/ServiceStrings.h"
#include "services/ui/ShareToast.h"
#include "services/ui/UiAdPresenter.h"
#include "ui/ButtonExtentions.h"

namespace Skyhop {

namespace {

constexpr float GalleryVideoSeconds = 5;

// Without configured creatives it returns a built-in one, so the banner and both ad buttons still
// have something to show.
HouseAds::HouseCreative FirstCreative() {
    HouseAds::HouseAdConfig config = HouseAds::DesktopHouseAdConfig();
    if (!config.creatives.empty()) return config.creatives.front();
    return HouseAds::HouseCreative{"none", "No house creatives", "assets/Ads/HouseAds.json is missing",
                                   "#444444", ""};
}

// snprintf stays within the 48 bytes and cuts longer text short; (0.5, -1) gives "(0.50, -1.00)".
std::string Format(engine::Vector2 v) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "(%.2f, %.2f)", double(v.x), double(v.y));
    return buf;
}

}  // namespace

void BuildControlsGallery(engine::Scene& scene) {
    const engine::Theme& theme = engine::Theme::Get();
    // The panel's texts come from the game's table, as start-up will set it for the real screens.
    ServiceStrings::SetLookup(
        [](const std::string& key) { return StringsManager::Instance().GetString(key, key); });
    // The app installs the UI presenter at start; a test harness starts with the log one.
    if (!std::dynamic_pointer_cast<HouseAds::UiAdPresenter>(HouseAds::AdPresenter::Get())) InstallServiceUi();

    engine::SceneObject* player = scene.CreateObject("Player");
    player->CreateChild("Camera");
    auto* input = player->AddComponent<engine::KitInput>();
    player->AddComponent<engine::CameraLook>();

    CommonTemplates::ScreenCanvas screen = CommonTemplates::CreateScreenCanvas("Canvas");
    engine::SceneObject* canvas = screen.canvas->sceneObject();
    // A sky over a meadow, so the translucent controls are seen over something like the game's world.
    engine::Image* sky = engine::ui::CreateImage(canvas, "Sky", {0.53f, 0.74f, 0.93f, 1});
    // The safe area is already on the canvas, so the sky must move to first place to be drawn
    // behind the controls.
    sky->transform().SetAsFirstSibling();
    sky->raycastTarget = false;
    engine::Image* ground = engine::ui::CreateImage(sky->sceneObject(), "Ground", {0.36f, 0.55f, 0.27f, 1});
    // The ground is a child of the sky and covers its full width and the lowest 42 percent of its
    // height.
    ground->rectTransform()->SetAnchors({0, 0}, {1, 0.42f});
    ground->raycastTarget = false;
    engine::SceneObject* safe = screen.safeArea->sceneObject();

    engine::OnScreenControls controls = BuildPlayerControls(safe, input);

    SharePanelController* share = SharePanelTemplate::SharePanel().Instantiate(safe);
    share->sceneObject()->Find("Backdrop")->SetActive(false);
    share->transform().SetLocalScale({0.72f, 0.72f, 1});

    auto smallButton = [&](const char* name, const char* label, float x) {
        engine::Button* b = engine::ui::CreateButton(safe, name, label);
        b->rectTransform()->Place({0, 1}, {x, -72}, {250, 84});
        return b;
    };
    engine::Button* interstitial = smallButton("InterstitialButton", "Interstitial", 24);
    // The two buttons are 266 apart in x and 250 wide, which leaves a gap of 16 between them.
    engine::Button* video = smallButton("VideoButton", "Video", 290);

    engine::Text* readout = engine::ui::CreateText(safe, "Readout", "", theme.fontSizes.small,
                                                   engine::TextAnchor::MiddleCenter, theme.colors.text);
    readout->rectTransform()->Place({1, 1}, {-150, -72}, {560, 84});

    auto* controller = canvas->AddComponent<ControlsGalleryController>();
    // Awake connects only the references it finds set, so these have to be assigned before it
    // runs.
    controller->screen = screen;
    controller->controls = controls;
    controller->input = input;
    controller->sharePanel = share;
    controller->InterstitialButton = interstitial;
    controller->VideoButton = video;
    controller->Readout = readout;
    controller->creative = FirstCreative();

    HouseAds::AdPresenter::Get()->ShowBanner(controller->creative, HouseAds::BannerLayout{}, [] {});
}

void ControlsGalleryController::Awake() {
    if (sharePanel && sharePanel->BackButton) {
        engine::Ref<SharePanelController> panel = sharePanel;
        // The captured Ref can be tested when the button is pressed, in case the panel is gone by
        // then.
        sharePanel->BackButton->AddListener([panel] {
            if (panel) panel->sceneObject()->SetActive(false);
        });
    }
    if (InterstitialButton)
        InterstitialButton->onClick.AddListener([this] {
            // The closing callback captures nothing from the gallery, so it can still hide the
            // card after the gallery is gone.
            HouseAds::AdPresenter::Get()->ShowInterstitial(
                creative, [] { HouseAds::AdPresenter::Get()->HideInterstitial(); });
        });
    if (VideoButton)
        VideoButton->onClick.AddListener([this] {
            // Starts the countdown that Update runs; pressing the button again during a video
            // starts it over from 5 seconds.
            mVideoLeft = GalleryVideoSeconds;
            // The presenter outlives this screen; its Skip must not reach a gallery that is gone.
            engine::Ref<ControlsGalleryController> self(this);
            HouseAds::AdPresenter::Get()->ShowVideo(creative, GalleryVideoSeconds, [self] {
                // Stopping the countdown keeps Update from sending times to a video that was
                // skipped. The video is hidden even if the gallery no longer exists.
                if (self) self->mVideoLeft = -1;
                HouseAds::AdPresenter::Get()->HideVideo();
            });
        });
}

void ControlsGalleryController::Start() {
    if (screen.transition) screen.transition->PlayDisappearAnimation();
}

void ControlsGalleryController::Update() {
    if (mVideoLeft >= 0) {
        // Unscaled time keeps the countdown going while game time is paused. With frames of 0.5 s,
        // nine updates report 4.5 down to 0.5, and the tenth reaches 0 and hides the video.
        mVideoLeft -= engine::Time::unscaledDeltaTime();
        if (mVideoLeft > 0) {
            HouseAds::AdPresenter::Get()->UpdateVideo(mVideoLeft);
        } else {
            // Exactly 0 still counts as running, so without this reset the next frame could hide
            // the video a second time.
            mVideoLeft = -1;
            HouseAds::AdPresenter::Get()->HideVideo();
        }
    }
    engine::KitInput* in = input.get();
    // This return comes after the countdown, so a video still ends on time when the input or the
    // readout is gone.
    if (!in || !Readout) return;
    const engine::Vector3 move = in->movementInput();
    std::string held;
    for (std::size_t i = 0; i < engine::KitButtonCount; ++i)
        if (in->held(engine::KitButton(i)))
            held += (held.empty() ? "" : " ") + std::string(engine::KitButtonName(engine::KitButton(i)));
    // Without a look pad the readout shows a look of (0.00, 0.00).
    const engine::Vector2 look = controls.lookPad ? controls.lookPad->totalLook() : engine::Vector2{};
    Readout->SetText("Move " + Format({move.x, move.z}) + "  Look " + Format(look) +
                     "\nHeld: " + (held.empty() ? "none" : held));
}

void ControlsGalleryController::OnDestroy() {
    // The gallery runs its own countdown: a video it started goes with it.
    if (mVideoLeft >= 0) HouseAds::AdPresenter::Get()->HideVideo();
    // The click handlers of these two buttons capture this, so they must not be called once the
    // controller is gone.
    ButtonExtentions::DisposeOnClick(InterstitialButton);
    ButtonExtentions::DisposeOnClick(VideoButton);
}

}  // namespace Skyhop
