/*
 * Writes each ad call to the shared CallRecord first and then hands it to the inner network
 * object, or answers it from AdAnswers when there is none. RecordingAdSdk makes the banners and
 * interstitials, numbers them and keeps them alive for as long as it lives itself. Events travel
 * the other way: the wrappers connect to the inner ad and raise the same event with themselves as
 * sender, so the game deals with the wrapper alone.
 */
#include "testing/RecordingAds.h"

namespace Skyhop::Testing {

namespace Ads = Larkspur::Components::Ads;

RecordingBanner::RecordingBanner(std::shared_ptr<CallRecord> record, int serial,
                                 std::shared_ptr<Ads::IBannerView> inner)
    : mRecord(std::move(record)), mSerial(serial), mInner(std::move(inner)) {
    // Without an inner banner there is nothing to forward, and this class raises no load events of
    // its own.
    if (!mInner) return;
    mForwarding += mInner->OnAdLoaded.Connect(
        [this](Ads::IBannerView*, const Ads::AdEventArgs& a) { OnAdLoaded.Invoke(this, a); });
    mForwarding += mInner->OnAdFailedToLoad.Connect(
        [this](Ads::IBannerView*, const std::string& m) { OnAdFailedToLoad.Invoke(this, m); });
}

// The forwarding handlers capture this and hang on the inner ad. Members are destroyed in reverse
// order of declaration, so mForwarding has to stay declared after mInner.
RecordingBanner::~RecordingBanner() = default;

void RecordingBanner::LoadAd(const Ads::AdRequest& request) {
    mRecord->Add("banner", "load", mSerial);
    if (mInner) mInner->LoadAd(request);
}

void RecordingBanner::Show() {
    mRecord->Add("banner", "show", mSerial);
    if (mInner) mInner->Show();
}

void RecordingBanner::Hide() {
    mRecord->Add("banner", "hide", mSerial);
    if (mInner) mInner->Hide();
}

void RecordingBanner::Destroy() {
    mRecord->Add("banner", "destroy", mSerial);
    if (mInner) mInner->Destroy();
}

RecordingInterstitial::RecordingInterstitial(std::shared_ptr<CallRecord> record, int serial,
                                             std::shared_ptr<Ads::IInterstitialAd> inner, AdAnswers answers)
    : mRecord(std::move(record)), mSerial(serial), mInner(std::move(inner)), mAnswers(answers) {
    if (!mInner) return;
    // The network's events reach the game with this object as their sender.
    mForwarding += mInner->OnAdLoaded.Connect(
        [this](Ads::IInterstitialAd*, const Ads::AdEventArgs& a) { OnAdLoaded.Invoke(this, a); });
    mForwarding += mInner->OnAdFailedToLoad.Connect(
        [this](Ads::IInterstitialAd*, const std::string& m) { OnAdFailedToLoad.Invoke(this, m); });
    mForwarding += mInner->OnAdOpening.Connect(
        [this](Ads::IInterstitialAd*, const Ads::AdEventArgs& a) { OnAdOpening.Invoke(this, a); });
    mForwarding += mInner->OnAdClosed.Connect([this](Ads::IInterstitialAd*, const Ads::AdEventArgs& a) {
        // With a network the close is recorded here, when the inner ad reports it; without one,
        // Close does it. Recording before the event puts whatever the game does in response after
        // "closed".
        mRecord->Add("interstitial", "closed", mSerial);
        OnAdClosed.Invoke(this, a);
    });
}

RecordingInterstitial::~RecordingInterstitial() = default;

void RecordingInterstitial::LoadAd(const Ads::AdRequest& request) {
    mRecord->Add("interstitial", "load", mSerial);
    if (mInner)
        mInner->LoadAd(request);
    else if (mAnswers.fillInterstitials)
        mLoaded = true;
}

bool RecordingInterstitial::IsLoaded() const {
    return mInner ? mInner->IsLoaded() : mLoaded;
}

void RecordingInterstitial::Show() {
    mRecord->Add("interstitial", "shown", mSerial);
    if (mInner) {
        mInner->Show();
        return;
    }
    // Cleared before Close, because a handler of OnAdClosed may call LoadAd at once. With both
    // answers on, that reload sets mLoaded again, and clearing it afterwards would lose the new
    // fill.
    mLoaded = false;
    if (mAnswers.closeOnShow) Close();
}

void RecordingInterstitial::Destroy() {
    mRecord->Add("interstitial", "destroy", mSerial);
    if (mInner) mInner->Destroy();
}

void RecordingInterstitial::Close() {
    mRecord->Add("interstitial", "closed", mSerial);
    OnAdClosed.Invoke(this, Ads::AdEventArgs{});
}

RecordingAdSdk::RecordingAdSdk(std::shared_ptr<CallRecord> record, std::shared_ptr<Ads::IAdSdk> inner,
                               AdAnswers answers)
    : mRecord(std::move(record)), mInner(std::move(inner)), mAnswers(answers) {}

void RecordingAdSdk::Initialize(std::function<void(const Ads::InitializationStatus&)> done) {
    mRecord->Add("ads", "initialize");
    // Runs before the inner SDK is started and before `done`. Without a network `done` is called
    // before Initialize returns.
    if (onInitialize) onInitialize();
    if (mInner)
        mInner->Initialize(std::move(done));
    else if (done)
        done(Ads::InitializationStatus{true});
}

std::shared_ptr<Ads::IBannerView> RecordingAdSdk::CreateBanner(const std::string& unitId, Ads::AdSize size,
                                                               Ads::AdPosition position) {
    mRecord->Add("ads", "create banner " + unitId + (size == Ads::AdSize::SmartBanner ? " smart" : " other") +
                            (position == Ads::AdPosition::Top ? " top" : " bottom"));
    std::shared_ptr<Ads::IBannerView> inner;
    // A null from the network is passed on as null. The "create banner" entry is already written
    // by then, but no wrapper is kept and no serial is used up.
    if (mInner && !(inner = mInner->CreateBanner(unitId, size, position))) return nullptr;
    mBanners.push_back(
        std::make_shared<RecordingBanner>(mRecord, int(mBanners.size()) + 1, std::move(inner)));
    return mBanners.back();
}

std::shared_ptr<Ads::IInterstitialAd> RecordingAdSdk::CreateInterstitial(const std::string& unitId) {
    mRecord->Add("ads", "create interstitial " + unitId);
    std::shared_ptr<Ads::IInterstitialAd> inner;
    if (mInner && !(inner = mInner->CreateInterstitial(unitId))) return nullptr;
    // The serial is the list size plus one, so after two interstitials the next is #3. Banners
    // count separately in their own list.
    mInterstitials.push_back(std::make_shared<RecordingInterstitial>(mRecord, int(mInterstitials.size()) + 1,
                                                                     std::move(inner), mAnswers));
    return mInterstitials.back();
}

}  // namespace Skyhop::Testing
