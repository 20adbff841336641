#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "engine/core/Event.h"
#include "services/ads/AdSdk.h"
#include "services/common/ConcurrentEvent.h"

namespace Larkspur::Components::Ads {

// The process-wide owner of the banner and the interstitial. Start-up loads the banner and hides it;
// the level scene shows it while playing and offers an interstitial on every finish.
class AdsController {
public:
    // The single instance; the first call makes it, which initialises the SDK once per process.
    static AdsController& Instance();

    // Shows the banner if there is one.
    void ShowBanner();
    // Hides the banner if there is one.
    void HideBanner();
    // Destroys the current banner, makes a new one and asks it to load.
    void LoadBanner();
    // Asks the interstitial to load unless it already holds an ad.
    void LoadInterstitial();
    // Shows the interstitial if it holds an ad; never requests a load.
    void ShowInterstitial();
    // Closed-event handler of every interstitial: a fresh object, its load, then AdsWasShownEvent.
    void HandleInterstitialClosed(IInterstitialAd* sender, const AdEventArgs& args);

    // The banner unit id setting.
    std::string GetBannerUnitId() const;
    // The interstitial unit id setting.
    std::string GetInterstitialUnitId() const;
    // The ad network application id setting.
    std::string GetAdNetworkAppId() const;

    // Raised after the player has closed an interstitial.
    Skyhop::ConcurrentEvent<> AdsWasShownEvent;

    ~AdsController();
    AdsController(const AdsController&) = delete;
    AdsController& operator=(const AdsController&) = delete;

private:
    AdsController() = default;
    void Init();
    void InitBanner();
    void InitInterstitial();
    AdRequest GetDefaultAdRequest() const;

    // The closed event may come from an SDK thread while the main thread loads or shows, so the two
    // object slots are guarded; SDK calls are made outside the lock.
    std::shared_ptr<IBannerView> bannerView() const;
    std::shared_ptr<IInterstitialAd> interstitial() const;

    mutable std::mutex mMutex;
    std::shared_ptr<IBannerView> _bannerView;
    std::shared_ptr<IInterstitialAd> _interstitial;
    // Our closed handler on _interstitial; the SDK may still hold that ad when we go, and this ends it.
    engine::Connection mClosed;
};

}  // namespace Larkspur::Components::Ads
