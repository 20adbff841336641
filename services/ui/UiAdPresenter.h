#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "services/ads/AdPresenter.h"

namespace Skyhop::HouseAds {

// The words the ad presenter shows itself (the creatives bring their own); English unless the game passes
// others.
struct AdUiTexts {
    std::string adBadge = "Ad";
    std::string close = "Close";
    std::string skip = "Skip";
    std::string videoBadge = "Rewarded video";
};

// The house ads drawn with the game's UI on the service overlay (ServiceOverlay.h), above every screen:
//   Banner/AdBanner              the strip across the top, full width, smart-banner height; a tap opens
//                                the creative's store page
//   Interstitial/AdInterstitial  a full-screen card in the creative's colour with a CloseButton
//   Video/RewardedVideo          a full-screen "video": the creative, a pulsing countdown, a progress bar
//                                and a SkipButton
// What is on show is kept apart from the objects drawing it, so after a scene change the new scene gets
// the same banner (the banner outlives screens, as the SDK's own does). Main thread: calls from another
// thread are passed to it.
class UiAdPresenter : public IAdPresenter, public std::enable_shared_from_this<UiAdPresenter> {
public:
    using Texts = AdUiTexts;

    // A presenter that rebuilds what it shows whenever a scene loads.
    static std::shared_ptr<UiAdPresenter> Create(Texts texts = {});

    void ShowBanner(const HouseCreative& creative, BannerLayout layout,
                    std::function<void()> tapped) override;
    void HideBanner() override;
    void ShowInterstitial(const HouseCreative& creative, std::function<void()> close) override;
    void HideInterstitial() override;
    void ShowVideo(const HouseCreative& creative, float seconds, std::function<void()> skip) override;
    void UpdateVideo(float secondsLeft) override;
    void HideVideo() override;

    // Builds what is on show into the active scene where it is missing (a scene load calls it).
    void Rebuild();

    // True while each is on show (whether or not a scene is there to draw it).
    bool bannerShown() const { return mBanner.shown; }
    bool interstitialShown() const { return mInterstitial.shown; }
    bool videoShown() const { return mVideo.shown; }
    // The number the video's countdown shows now ("" when no video is drawn).
    std::string countdownText() const;

private:
    explicit UiAdPresenter(Texts texts) : mTexts(std::move(texts)) {}

    struct Slot {
        bool shown = false;
        HouseCreative creative;
        std::function<void()> action;  // tap / close / skip
        engine::Ref<engine::SceneObject> view;
    };

    // Runs f on the main thread: now when already there, else at the next drain of the queue.
    void OnMain(std::function<void(UiAdPresenter&)> f);
    void BuildBanner();
    void BuildInterstitial();
    void BuildVideo();
    void Drop(Slot& slot);
    void ApplyCountdown();

    Texts mTexts;
    BannerLayout mBannerLayout;
    Slot mBanner, mInterstitial, mVideo;
    float mVideoSeconds = 0, mVideoLeft = 0;
    engine::Ref<engine::Text> mCountdownText;
    engine::Ref<engine::RectTransform> mCountdownDisc, mProgressFill;
};

}  // namespace Skyhop::HouseAds

namespace Skyhop {

// Makes the house ads draw with the UI (UiAdPresenter) from now on. The app calls it at start-up; tests
// that want no UI simply do not, and keep the log presenter.
void InstallUiAdPresenter(HouseAds::AdUiTexts texts = {});

}  // namespace Skyhop
