#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "services/ads/AdSdk.h"
#include "testing/CallRecord.h"

// The one ad-network double: every banner and interstitial call written to a CallRecord, passed on to a
// real network when one stands behind it (the house ads of a scripted run) or answered here as the
// test says. The record reads "ads initialize", "ads create banner <unit> smart top",
// "ads create interstitial <unit>", "banner #1 load" / "show" / "hide" / "destroy",
// "interstitial #1 load" / "shown" / "closed" / "destroy".

namespace Skyhop::Testing {

// How ads with no network behind them answer.
struct AdAnswers {
    bool fillInterstitials = false;  // a load fills at once; otherwise SetLoaded says when
    bool closeOnShow = false;        // the player closes a shown interstitial at once
};

class RecordingBanner : public Larkspur::Components::Ads::IBannerView {
public:
    RecordingBanner(std::shared_ptr<CallRecord> record, int serial,
                    std::shared_ptr<Larkspur::Components::Ads::IBannerView> inner);
    ~RecordingBanner() override;
    void LoadAd(const Larkspur::Components::Ads::AdRequest& request) override;
    void Show() override;
    void Hide() override;
    void Destroy() override;

private:
    std::shared_ptr<CallRecord> mRecord;
    int mSerial;
    std::shared_ptr<Larkspur::Components::Ads::IBannerView> mInner;
    // The inner ad's events passed on with this object as sender; ended before the inner ad is released.
    engine::Connections mForwarding;
};

class RecordingInterstitial : public Larkspur::Components::Ads::IInterstitialAd {
public:
    RecordingInterstitial(std::shared_ptr<CallRecord> record, int serial,
                          std::shared_ptr<Larkspur::Components::Ads::IInterstitialAd> inner,
                          AdAnswers answers);
    ~RecordingInterstitial() override;
    void LoadAd(const Larkspur::Components::Ads::AdRequest& request) override;
    bool IsLoaded() const override;
    void Show() override;
    void Destroy() override;

    // Without a network: whether an ad is loaded now.
    void SetLoaded(bool loaded) { mLoaded = loaded; }
    // Without a network: the player closes the ad (raised on the calling thread, as an SDK would).
    void Close();

private:
    std::shared_ptr<CallRecord> mRecord;
    int mSerial;
    std::shared_ptr<Larkspur::Components::Ads::IInterstitialAd> mInner;
    AdAnswers mAnswers;
    bool mLoaded = false;
    engine::Connections mForwarding;
};

class RecordingAdSdk : public Larkspur::Components::Ads::IAdSdk {
public:
    // `inner` null: the SDK answers itself (initialisation succeeds at once, ads as `answers` says).
    explicit RecordingAdSdk(std::shared_ptr<CallRecord> record,
                            std::shared_ptr<Larkspur::Components::Ads::IAdSdk> inner = nullptr,
                            AdAnswers answers = {});
    void Initialize(
        std::function<void(const Larkspur::Components::Ads::InitializationStatus&)> done) override;
    std::shared_ptr<Larkspur::Components::Ads::IBannerView> CreateBanner(
        const std::string& unitId, Larkspur::Components::Ads::AdSize size,
        Larkspur::Components::Ads::AdPosition position) override;
    std::shared_ptr<Larkspur::Components::Ads::IInterstitialAd> CreateInterstitial(
        const std::string& unitId) override;

    // The banners and interstitials made so far, in order (a test drives them).
    const std::vector<std::shared_ptr<RecordingBanner>>& banners() const { return mBanners; }
    const std::vector<std::shared_ptr<RecordingInterstitial>>& interstitials() const {
        return mInterstitials;
    }
    // Runs when the game initialises the SDK, before it is told the SDK is ready (a test notes what
    // held at that moment).
    std::function<void()> onInitialize;

private:
    std::shared_ptr<CallRecord> mRecord;
    std::shared_ptr<Larkspur::Components::Ads::IAdSdk> mInner;
    AdAnswers mAnswers;
    std::vector<std::shared_ptr<RecordingBanner>> mBanners;
    std::vector<std::shared_ptr<RecordingInterstitial>> mInterstitials;
};

}  // namespace Skyhop::Testing
