/*
 * Plays the ad network locally: banners and interstitials wait on frame timers, draw a creative
 * from a shared HouseAdNetwork and go on screen through AdPresenter. Each object is a small state
 * machine, Loading to Loaded or Failed, with an interstitial going on to Showing and Closed; a
 * timer callback acts only if the state still fits. Callbacks hold weak pointers, so timers and
 * presenters don't keep an ad alive, and the objects must be owned by a shared_ptr, as the Create
 * methods arrange.
 */
#include "services/ads/HouseAdSdk.h"

#include <random>

#include "engine/core/Log.h"

namespace Skyhop::HouseAds {

namespace {

std::function<double()> DefaultRandom() {
    // The generator is shared so that copies of the function continue one sequence; draws are at
    // least 0 and below 1.
    auto engine = std::make_shared<std::mt19937>(std::random_device{}());
    return [engine] { return std::uniform_real_distribution<double>(0.0, 1.0)(*engine); };
}

}  // namespace

HouseAdNetwork::HouseAdNetwork(HouseAdConfig config) : mConfig(std::move(config)) {
    if (!mConfig.random) mConfig.random = DefaultRandom();
}

const HouseCreative* HouseAdNetwork::Fill() {
    if (mConfig.creatives.empty()) return nullptr;
    // A rate of 1 fills each request and 0 none; at 0.25 a draw of 0.2 fills and one of 0.25
    // doesn't. A refused request leaves the rotation where it was.
    if (!(mConfig.random() < mConfig.timing.FillRate)) return nullptr;
    // With three creatives, mNext 4 picks index 1. The pointer refers into mConfig, so callers
    // copy the creative.
    const HouseCreative* creative = &mConfig.creatives[mNext % mConfig.creatives.size()];
    ++mNext;
    return creative;
}

void HouseAdNetwork::Open(const HouseCreative& creative) const {
    if (creative.Package.empty() || !mConfig.openStorePage) return;
    mConfig.openStorePage(creative.Package);
}

HouseBanner::HouseBanner(std::shared_ptr<HouseAdNetwork> network, std::string unitId, AdPosition position)
    : mNetwork(std::move(network)), mUnitId(std::move(unitId)), mPosition(position) {}

HouseBanner::~HouseBanner() {
    FrameTimers::Cancel(mTimer);
    if (mOnScreen) AdPresenter::Get()->HideBanner();
}

void HouseBanner::LoadAd(const AdRequest&) {
    if (mState == HouseAdState::Destroyed) {
        engine::Log::Warning("House ad banner: load on a destroyed banner ignored");
        return;
    }
    // A repeated load restarts the wait, leaving one pending timer; Refresh then takes down an ad
    // already on screen until the new one arrives.
    FrameTimers::Cancel(mTimer);
    mState = HouseAdState::Loading;
    Refresh();
    std::weak_ptr<HouseBanner> weak = weak_from_this();
    mTimer = FrameTimers::After(mNetwork->config().timing.BannerLoadSeconds, [weak] {
        if (auto self = weak.lock()) self->LoadDone();
    });
}

void HouseBanner::LoadDone() {
    mTimer = 0;
    if (mState != HouseAdState::Loading) return;
    // A handler may drop the last outside reference; self keeps the object alive to the end.
    auto self = shared_from_this();
    if (const HouseCreative* creative = mNetwork->Fill()) {
        mCreative = *creative;
        mState = HouseAdState::Loaded;
        // Raised before Refresh so that a handler can call Hide or Destroy and the banner never
        // appears.
        OnAdLoaded.Invoke(this, AdEventArgs{});
        Refresh();
    } else {
        mState = HouseAdState::Failed;
        OnAdFailedToLoad.Invoke(this, "No fill");
    }
}

void HouseBanner::Show() {
    mHidden = false;
    Refresh();
}

void HouseBanner::Hide() {
    mHidden = true;
    Refresh();
}

void HouseBanner::Destroy() {
    FrameTimers::Cancel(mTimer);
    mTimer = 0;
    mState = HouseAdState::Destroyed;
    Refresh();
}

void HouseBanner::Refresh() {
    bool want = mState == HouseAdState::Loaded && !mHidden;
    if (want == mOnScreen) return;
    // Recorded before the presenter and events are called, so a handler that leads back into
    // Refresh sees the current state.
    mOnScreen = want;
    if (want) {
        std::weak_ptr<HouseBanner> weak = weak_from_this();
        BannerLayout layout;
        layout.top = mPosition == AdPosition::Top;
        AdPresenter::Get()->ShowBanner(mCreative, layout, [weak] {
            if (auto self = weak.lock()) self->mNetwork->Open(self->mCreative);
        });
        OnShown.Invoke();
    } else {
        AdPresenter::Get()->HideBanner();
        OnHidden.Invoke();
    }
}

HouseInterstitial::HouseInterstitial(std::shared_ptr<HouseAdNetwork> network, std::string unitId)
    : mNetwork(std::move(network)), mUnitId(std::move(unitId)) {}

HouseInterstitial::~HouseInterstitial() {
    FrameTimers::Cancel(mTimer);
    if (mState == HouseAdState::Showing) AdPresenter::Get()->HideInterstitial();
}

void HouseInterstitial::LoadAd(const AdRequest&) {
    switch (mState) {
        case HouseAdState::Empty:
        // A failed object may be loaded again, so the next LoadInterstitial retries after a
        // no-fill.
        case HouseAdState::Failed:
            break;
        case HouseAdState::Showing:
        case HouseAdState::Closed:
            engine::Log::Warning("House ad interstitial: an ad object is shown once; load ignored");
            return;
        default:
            return;  // loading, loaded or destroyed: nothing to do
    }
    mState = HouseAdState::Loading;
    std::weak_ptr<HouseInterstitial> weak = weak_from_this();
    mTimer = FrameTimers::After(mNetwork->config().timing.InterstitialLoadSeconds, [weak] {
        if (auto self = weak.lock()) self->LoadDone();
    });
}

void HouseInterstitial::LoadDone() {
    mTimer = 0;
    if (mState != HouseAdState::Loading) return;
    auto self = shared_from_this();
    if (const HouseCreative* creative = mNetwork->Fill()) {
        mCreative = *creative;
        mState = HouseAdState::Loaded;
        OnAdLoaded.Invoke(this, AdEventArgs{});
    } else {
        mState = HouseAdState::Failed;
        OnAdFailedToLoad.Invoke(this, "No fill");
    }
}

void HouseInterstitial::Show() {
    if (mState != HouseAdState::Loaded) {
        engine::Log::Warning("House ad interstitial: show without a loaded ad ignored");
        return;
    }
    auto self = shared_from_this();
    // Set before the lead-in so that a second Show is refused while the card is still to come.
    mState = HouseAdState::Showing;
    std::weak_ptr<HouseInterstitial> weak = self;
    auto present = [weak] {
        auto ad = weak.lock();
        // Destroy during the lead-in changes the state, and the card is then not shown.
        if (!ad || ad->mState != HouseAdState::Showing) return;
        ad->mTimer = 0;
        AdPresenter::Get()->ShowInterstitial(ad->mCreative, [weak] {
            if (auto shown = weak.lock()) shown->Close();
        });
    };
    const float leadIn = mNetwork->config().timing.InterstitialLeadInSeconds;
    if (leadIn > 0)
        mTimer = FrameTimers::After(leadIn, present);
    else
        present();
    OnAdOpening.Invoke(this, AdEventArgs{});
}

void HouseInterstitial::Close() {
    if (mState != HouseAdState::Showing) return;
    FrameTimers::Cancel(mTimer);
    mTimer = 0;
    // The closed handler usually destroys this object; keep it alive until the raise is over.
    auto self = shared_from_this();
    AdPresenter::Get()->HideInterstitial();
    // Closed is set before the raise, so a handler's Destroy doesn't hide the card a second time.
    mState = HouseAdState::Closed;
    OnAdClosed.Invoke(this, AdEventArgs{});
}

void HouseInterstitial::Destroy() {
    FrameTimers::Cancel(mTimer);
    mTimer = 0;
    // Showing is also the state during the lead-in, so a presenter can get this call before
    // ShowInterstitial. No OnAdClosed is raised.
    if (mState == HouseAdState::Showing) AdPresenter::Get()->HideInterstitial();
    mState = HouseAdState::Destroyed;
}

HouseAdSdk::HouseAdSdk(HouseAdConfig config)
    : mNetwork(std::make_shared<HouseAdNetwork>(std::move(config))) {}

void HouseAdSdk::Initialize(std::function<void(const InitializationStatus&)> done) {
    mInitialized = true;
    if (!done) return;
    // Deferred so that done doesn't run inside Initialize, while AdsController::Instance still
    // holds its lock.
    FrameTimers::After(0, [done = std::move(done)] { done(InitializationStatus{true}); });
}

std::shared_ptr<IBannerView> HouseAdSdk::CreateBanner(const std::string& unitId, AdSize,
                                                      AdPosition position) {
    return std::make_shared<HouseBanner>(mNetwork, unitId, position);
}

std::shared_ptr<IInterstitialAd> HouseAdSdk::CreateInterstitial(const std::string& unitId) {
    return std::make_shared<HouseInterstitial>(mNetwork, unitId);
}

std::shared_ptr<IAdSdk> MakeDesktopAdSdk() {
    return std::make_shared<HouseAdSdk>(DesktopHouseAdConfig());
}

}  // namespace Skyhop::HouseAds
