#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "services/ads/AdPresenter.h"
#include "services/ads/AdSdk.h"
#include "services/common/FrameTimers.h"
#include "services/common/PlatformSettings.h"

// The desktop's house ads: an ad "network" that fills from the shipped creatives after a load latency
// and with a fill rate, both settings. Timers run on the frame clock; events come on the main thread.

namespace Skyhop::HouseAds {

using Larkspur::Components::Ads::AdEventArgs;
using Larkspur::Components::Ads::AdPosition;
using Larkspur::Components::Ads::AdRequest;
using Larkspur::Components::Ads::AdSize;
using Larkspur::Components::Ads::IAdSdk;
using Larkspur::Components::Ads::IBannerView;
using Larkspur::Components::Ads::IInterstitialAd;
using Larkspur::Components::Ads::InitializationStatus;

// What a house provider works from.
struct HouseAdConfig {
    HouseAdSettings timing;
    std::vector<HouseCreative> creatives;
    // A number in [0, 1) per load; a load is filled when it is below the fill rate.
    std::function<double()> random;
    // Opens the store page of an ad's application id when the player taps it; the default opens the
    // StorePagePattern address through the application.
    std::function<void(const std::string& package)> openStorePage;
};

// The house config of this build: timings from the platform settings, creatives from the resources.
HouseAdConfig DesktopHouseAdConfig();

// Where a house ad object is in its life.
enum class HouseAdState { Empty, Loading, Loaded, Failed, Showing, Closed, Destroyed };

// Shared by the banner, the interstitial and the video: the config and the creative rotation.
class HouseAdNetwork {
public:
    explicit HouseAdNetwork(HouseAdConfig config);
    // The next creative of a filled load, or nullptr for no fill (no creatives, or the dice said no).
    const HouseCreative* Fill();
    const HouseAdConfig& config() const { return mConfig; }
    // Opens a creative's store page through the config's hook.
    void Open(const HouseCreative& creative) const;

private:
    HouseAdConfig mConfig;
    std::size_t mNext = 0;
};

class HouseBanner : public IBannerView, public std::enable_shared_from_this<HouseBanner> {
public:
    HouseBanner(std::shared_ptr<HouseAdNetwork> network, std::string unitId, AdPosition position);
    ~HouseBanner() override;
    void LoadAd(const AdRequest& request) override;
    void Show() override;
    void Hide() override;
    void Destroy() override;

    HouseAdState state() const { return mState; }
    // True while the strip is on screen: loaded and not hidden.
    bool onScreen() const { return mOnScreen; }
    const std::string& unitId() const { return mUnitId; }

    // Raised when the strip goes on and off screen.
    ConcurrentEvent<> OnShown;
    ConcurrentEvent<> OnHidden;

private:
    void LoadDone();
    void Refresh();

    std::shared_ptr<HouseAdNetwork> mNetwork;
    std::string mUnitId;
    AdPosition mPosition;
    HouseAdState mState = HouseAdState::Empty;
    HouseCreative mCreative;
    bool mHidden = false;
    bool mOnScreen = false;
    FrameTimers::Id mTimer = 0;
};

class HouseInterstitial : public IInterstitialAd, public std::enable_shared_from_this<HouseInterstitial> {
public:
    HouseInterstitial(std::shared_ptr<HouseAdNetwork> network, std::string unitId);
    ~HouseInterstitial() override;
    void LoadAd(const AdRequest& request) override;
    bool IsLoaded() const override { return mState == HouseAdState::Loaded; }
    void Show() override;
    void Destroy() override;

    // The player's close button (the presenter calls it; tests call it directly).
    void Close();
    HouseAdState state() const { return mState; }
    const std::string& unitId() const { return mUnitId; }

private:
    void LoadDone();

    std::shared_ptr<HouseAdNetwork> mNetwork;
    std::string mUnitId;
    HouseAdState mState = HouseAdState::Empty;
    HouseCreative mCreative;
    FrameTimers::Id mTimer = 0;
};

class HouseAdSdk : public IAdSdk {
public:
    explicit HouseAdSdk(HouseAdConfig config);
    void Initialize(std::function<void(const InitializationStatus&)> done) override;
    std::shared_ptr<IBannerView> CreateBanner(const std::string& unitId, AdSize size,
                                              AdPosition position) override;
    std::shared_ptr<IInterstitialAd> CreateInterstitial(const std::string& unitId) override;

    bool initialized() const { return mInitialized; }

private:
    std::shared_ptr<HouseAdNetwork> mNetwork;
    bool mInitialized = false;
};

// The ad SDK AdSdk::Get installs when none was: house ads from DesktopHouseAdConfig.
std::shared_ptr<IAdSdk> MakeDesktopAdSdk();

}  // namespace Skyhop::HouseAds
