#pragma once

#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "engine/data/Json.h"

// What the house ads put on screen goes through this interface: the providers run the state machines
// and timers, a presenter draws. Until the UI layer brings a drawing presenter, the log presenter stands
// in and writes one line per change.

namespace Skyhop::HouseAds {

// One house-ad creative from the shipped list.
struct HouseCreative {
    std::string Id;
    std::string Title;
    std::string Text;
    // Background colour, "#RRGGBB".
    std::string Background;
    // Application id whose store page opens when the player taps the ad; empty: the tap does nothing.
    std::string Package;

    static constexpr auto JsonFields() {
        using engine::json::Field;
        return std::make_tuple(Field("Id", &HouseCreative::Id), Field("Title", &HouseCreative::Title),
                               Field("Text", &HouseCreative::Text),
                               Field("Background", &HouseCreative::Background),
                               Field("Package", &HouseCreative::Package));
    }
};

// The shipped creatives file: {"Creatives": [ ... ]}.
struct HouseCreativeList {
    std::vector<HouseCreative> Creatives;
    static constexpr auto JsonFields() {
        return std::make_tuple(engine::json::Field("Creatives", &HouseCreativeList::Creatives));
    }
};

// Where and how big the banner strip is: the smart-banner size is the full screen width and a height
// picked from the screen height.
struct BannerLayout {
    bool top = true;
    bool fullWidth = true;
};

// Smart-banner height in density-independent points for a screen height in the same unit.
int SmartBannerHeight(int screenHeightPoints);

class IAdPresenter {
public:
    virtual ~IAdPresenter() = default;
    // Puts the banner strip on screen with this creative; a tap calls tapped.
    virtual void ShowBanner(const HouseCreative& creative, BannerLayout layout,
                            std::function<void()> tapped) = 0;
    // Takes the banner strip off screen.
    virtual void HideBanner() = 0;
    // Shows the full-screen card; its close button calls close.
    virtual void ShowInterstitial(const HouseCreative& creative, std::function<void()> close) = 0;
    // Takes the card off screen (after close, or when the ad object is destroyed).
    virtual void HideInterstitial() = 0;
    // Shows the full-screen "video" with its countdown; its Skip button calls skip.
    virtual void ShowVideo(const HouseCreative& creative, float seconds, std::function<void()> skip) = 0;
    // Moves the countdown on; called every frame while the video runs.
    virtual void UpdateVideo(float secondsLeft) = 0;
    // Takes the video off screen.
    virtual void HideVideo() = 0;
};

// Writes what would be shown to the log. Nobody can press a close button in a run without a screen, so
// it closes each interstitial on the next frame; the video runs its countdown to the end.
class LogAdPresenter : public IAdPresenter {
public:
    void ShowBanner(const HouseCreative& creative, BannerLayout layout,
                    std::function<void()> tapped) override;
    void HideBanner() override;
    void ShowInterstitial(const HouseCreative& creative, std::function<void()> close) override;
    void HideInterstitial() override;
    void ShowVideo(const HouseCreative& creative, float seconds, std::function<void()> skip) override;
    void UpdateVideo(float secondsLeft) override;
    void HideVideo() override;
};

// The presenter the house ads use; the log presenter until one is set.
class AdPresenter {
public:
    // The presenter in use.
    static std::shared_ptr<IAdPresenter> Get();
    // Sets the presenter (the UI layer does at start; tests set recording ones).
    static void Set(std::shared_ptr<IAdPresenter> presenter);
};

}  // namespace Skyhop::HouseAds
