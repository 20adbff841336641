#pragma once

#include <functional>
#include <memory>
#include <string>

#include "services/common/ConcurrentEvent.h"

// The banner and interstitial ad SDK as the game sees it. The desktop build plugs in the house-ad
// provider (HouseAdSdk.h); tests plug in a scripted one.

namespace Larkspur::Components::Ads {

// A request for one ad. Ours carry no keywords, test devices or extras.
struct AdRequest {
    class Builder {
    public:
        // The finished request.
        AdRequest Build() const { return AdRequest{}; }
    };
};

// Banner sizes the SDK knows; smart banner = full screen width, height picked by the SDK for the screen.
enum class AdSize { SmartBanner };
enum class AdPosition { Top, Bottom };

// What the SDK hands over with its events; ours carry nothing.
struct AdEventArgs {};
// The outcome of the SDK's initialisation.
struct InitializationStatus {
    bool ready = false;
};

class IBannerView;
class IInterstitialAd;

// The SDK entry point.
class IAdSdk {
public:
    virtual ~IAdSdk() = default;
    // Registers the application with the network; done runs once the SDK is ready.
    virtual void Initialize(std::function<void(const InitializationStatus&)> done) = 0;
    // A new banner for a unit id, size and position; it is neither loaded nor shown yet.
    virtual std::shared_ptr<IBannerView> CreateBanner(const std::string& unitId, AdSize size,
                                                      AdPosition position) = 0;
    // A new interstitial for a unit id; it is not loaded yet.
    virtual std::shared_ptr<IInterstitialAd> CreateInterstitial(const std::string& unitId) = 0;
};

// One banner object. A loaded banner is on screen unless it has been hidden.
class IBannerView {
public:
    virtual ~IBannerView() = default;
    // Requests an ad for the banner.
    virtual void LoadAd(const AdRequest& request) = 0;
    // Puts the banner on screen (once it has an ad).
    virtual void Show() = 0;
    // Takes the banner off screen.
    virtual void Hide() = 0;
    // Takes it off screen for good and frees what it holds; nothing works on it afterwards.
    virtual void Destroy() = 0;

    // Raised when an ad has been loaded, and when a load failed (with the network's message).
    Skyhop::ConcurrentEvent<IBannerView*, const AdEventArgs&> OnAdLoaded;
    Skyhop::ConcurrentEvent<IBannerView*, const std::string&> OnAdFailedToLoad;
};

// One interstitial object: loaded at most once, shown at most once.
class IInterstitialAd {
public:
    virtual ~IInterstitialAd() = default;
    // Requests an ad.
    virtual void LoadAd(const AdRequest& request) = 0;
    // True while the object holds a loaded ad that has not been shown.
    virtual bool IsLoaded() const = 0;
    // Shows the loaded ad full screen.
    virtual void Show() = 0;
    // Frees the object; nothing works on it afterwards.
    virtual void Destroy() = 0;

    Skyhop::ConcurrentEvent<IInterstitialAd*, const AdEventArgs&> OnAdLoaded;
    Skyhop::ConcurrentEvent<IInterstitialAd*, const std::string&> OnAdFailedToLoad;
    // Raised when the ad is on screen, and when the player has closed it.
    Skyhop::ConcurrentEvent<IInterstitialAd*, const AdEventArgs&> OnAdOpening;
    Skyhop::ConcurrentEvent<IInterstitialAd*, const AdEventArgs&> OnAdClosed;
};

// The ad SDK in use by this process.
class AdSdk {
public:
    // The installed SDK; the first call without one installs the desktop house-ad provider.
    static IAdSdk& Get();
    // Installs an SDK (tests install scripted ones); done before AdsController's first use.
    static void Install(std::shared_ptr<IAdSdk> sdk);
    // Drops the installed SDK (the test reset point).
    static void Reset();
};

}  // namespace Larkspur::Components::Ads
