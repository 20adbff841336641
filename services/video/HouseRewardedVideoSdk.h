#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "services/ads/HouseAdSdk.h"
#include "services/video/RewardedVideoSdk.h"

namespace Skyhop::HouseAds {

// The desktop's rewarded "video": a full-screen creative with a countdown and a Skip button. A video is
// loaded after the load latency (and the fill rate); after each show the next one loads. Every
// notification comes on the main thread, from a frame timer or the presenter's Skip.
class HouseRewardedVideoSdk : public IRewardedVideoSdk,
                              public std::enable_shared_from_this<HouseRewardedVideoSdk> {
public:
    explicit HouseRewardedVideoSdk(HouseAdConfig config);
    ~HouseRewardedVideoSdk() override;

    bool IsSupported() const override { return true; }
    bool IsInitialized() const override { return mInitialized; }
    void Initialize(const std::string& gameId, bool testMode) override;
    void AddListener(IRewardedVideoListener* listener) override;
    void RemoveListener(IRewardedVideoListener* listener) override;
    bool IsReady() const override { return mState == HouseAdState::Loaded; }
    void Show(const std::string& placementId) override;

    // The player's Skip button (the presenter calls it; tests call it directly).
    void Skip();
    HouseAdState state() const { return mState; }
    // Seconds left of the running video; 0 when none runs.
    float secondsLeft() const { return mSecondsLeft; }

    // The placement the ready notification names: the network's only one.
    static constexpr const char* DefaultPlacement = "video";

private:
    void StartLoad(double delaySeconds);
    void LoadDone();
    bool TickVideo();
    void EndVideo(ShowResult result);
    std::vector<IRewardedVideoListener*> listeners() const;

    HouseAdNetwork mNetwork;
    bool mInitialized = false;
    HouseAdState mState = HouseAdState::Empty;
    HouseCreative mCreative;
    std::string mPlacement;
    double mVideoEnd = 0;
    float mSecondsLeft = 0;
    // Failed loads retry with a growing wait, as ad networks do.
    double mRetryDelay = 0;
    FrameTimers::Id mTimer = 0;
    mutable std::mutex mListenersMutex;
    std::vector<IRewardedVideoListener*> mListeners;
};

// The rewarded-video SDK RewardedVideoSdk::Get installs when none was.
std::shared_ptr<IRewardedVideoSdk> MakeDesktopRewardedVideoSdk();

}  // namespace Skyhop::HouseAds
