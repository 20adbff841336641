#include "services/ads/AdsController.h"

#include "engine/core/StaticReset.h"
#include "services/common/PlatformSettings.h"

namespace Larkspur::Components::Ads {

namespace {

// Instance() is called from the main thread; the lock only keeps a reset from a test's helper thread
// from tearing the instance down half made. Recursive because Init talks to SDKs that may call back.
std::recursive_mutex gInstanceMutex;
std::unique_ptr<AdsController> gInstance;

void ResetInstance() {
    std::unique_ptr<AdsController> old;
    {
        // Only the move happens under the lock; the controller's destructor runs when old goes out
        // of scope.
        std::lock_guard lock(gInstanceMutex);
        old = std::move(gInstance);
    }
}

}  // namespace

AdsController& AdsController::Instance() {
    static const engine::ResetHook resetHook(ResetInstance);
    std::lock_guard lock(gInstanceMutex);
    if (!gInstance) {
        // Stored before Init so that a callback reaching Instance() on this thread gets this
        // object instead of building a second one.
        gInstance.reset(new AdsController());
        gInstance->Init();
    }
    return *gInstance;
}

// Only a test reset gets here; mClosed cuts our handler off the interstitial the SDK may still hold.
AdsController::~AdsController() = default;

std::shared_ptr<IBannerView> AdsController::bannerView() const {
    std::lock_guard lock(mMutex);
    return _bannerView;
}

std::shared_ptr<IInterstitialAd> AdsController::interstitial() const {
    std::lock_guard lock(mMutex);
    return _interstitial;
}

void AdsController::ShowBanner() {
    if (auto banner = bannerView()) banner->Show();
}

void AdsController::HideBanner() {
    if (auto banner = bannerView()) banner->Hide();
}

void AdsController::LoadBanner() {
    // Destroyed before its replacement is made, so the two banners don't compete for the one
    // strip.
    if (auto old = bannerView()) old->Destroy();
    InitBanner();
    if (auto banner = bannerView()) banner->LoadAd(GetDefaultAdRequest());
}

void AdsController::LoadInterstitial() {
    auto ad = interstitial();
    if (ad && !ad->IsLoaded()) ad->LoadAd(GetDefaultAdRequest());
}

void AdsController::ShowInterstitial() {
    auto ad = interstitial();
    if (ad && ad->IsLoaded()) ad->Show();
}

void AdsController::HandleInterstitialClosed(IInterstitialAd*, const AdEventArgs&) {
    // The new object must be in the slot before the load, and both come before the event so that
    // subscribers find the next ad already requested.
    InitInterstitial();
    LoadInterstitial();
    if (AdsWasShownEvent.HasSubscribers()) AdsWasShownEvent.Invoke();
}

std::string AdsController::GetBannerUnitId() const {
    return Skyhop::PlatformSettings::Current().BannerUnitId();
}

std::string AdsController::GetInterstitialUnitId() const {
    return Skyhop::PlatformSettings::Current().InterstitialUnitId();
}

std::string AdsController::GetAdNetworkAppId() const {
    return Skyhop::PlatformSettings::Current().AdNetworkAppId();
}

void AdsController::Init() {
    AdSdk::Get().Initialize([](const InitializationStatus&) {});
    InitInterstitial();
}

void AdsController::InitBanner() {
    auto banner = AdSdk::Get().CreateBanner(GetBannerUnitId(), AdSize::SmartBanner, AdPosition::Top);
    std::lock_guard lock(mMutex);
    _bannerView = std::move(banner);
}

void AdsController::InitInterstitial() {
    std::shared_ptr<IInterstitialAd> old;
    engine::Connection oldClosed;
    {
        std::lock_guard lock(mMutex);
        old = std::move(_interstitial);
        oldClosed = std::move(mClosed);
    }
    // The old ad says nothing more once it is going.
    oldClosed.Disconnect();
    if (old) old->Destroy();
    auto fresh = AdSdk::Get().CreateInterstitial(GetInterstitialUnitId());
    if (!fresh) return;
    engine::Connection closed = fresh->OnAdClosed.Connect(
        [this](IInterstitialAd* sender, const AdEventArgs& args) { HandleInterstitialClosed(sender, args); });
    std::lock_guard lock(mMutex);
    _interstitial = std::move(fresh);
    mClosed = std::move(closed);
}

AdRequest AdsController::GetDefaultAdRequest() const {
    return AdRequest::Builder().Build();
}

}  // namespace Larkspur::Components::Ads
