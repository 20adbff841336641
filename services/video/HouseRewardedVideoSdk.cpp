/*
 * Plays a simulated rewarded video on frame timers, with mState moving from loading to loaded to
 * showing and back to loading. Initialize starts the first load, LoadDone either makes the video
 * ready or schedules a retry, and Show hands the creative to the presenter while TickVideo counts
 * down. Running out of time and Skip both end in EndVideo, which starts the next load. One mTimer
 * serves both the load and the countdown, so the two never overlap.
 */
#include "services/video/HouseRewardedVideoSdk.h"

#include <algorithm>

#include "engine/core/Log.h"

namespace Skyhop::HouseAds {

namespace {
constexpr double kMaxRetryDelaySeconds = 60;
}

HouseRewardedVideoSdk::HouseRewardedVideoSdk(HouseAdConfig config) : mNetwork(std::move(config)) {}

HouseRewardedVideoSdk::~HouseRewardedVideoSdk() {
    FrameTimers::Cancel(mTimer);
    if (mState == HouseAdState::Showing) AdPresenter::Get()->HideVideo();
}

void HouseRewardedVideoSdk::Initialize(const std::string&, bool) {
    if (mInitialized) return;
    mInitialized = true;
    mRetryDelay = std::max(1.0, double(mNetwork.config().timing.VideoLoadSeconds));
    StartLoad(mNetwork.config().timing.VideoLoadSeconds);
}

void HouseRewardedVideoSdk::AddListener(IRewardedVideoListener* listener) {
    std::lock_guard lock(mListenersMutex);
    if (listener) mListeners.push_back(listener);
}

void HouseRewardedVideoSdk::RemoveListener(IRewardedVideoListener* listener) {
    std::lock_guard lock(mListenersMutex);
    // Erases every entry equal to the pointer, so a listener added twice is gone after one call.
    std::erase(mListeners, listener);
}

std::vector<IRewardedVideoListener*> HouseRewardedVideoSdk::listeners() const {
    // Callers loop over this copy with the mutex released, so a callback may add or remove
    // listeners without deadlocking or upsetting the loop.
    std::lock_guard lock(mListenersMutex);
    return mListeners;
}

void HouseRewardedVideoSdk::StartLoad(double delaySeconds) {
    FrameTimers::Cancel(mTimer);
    mState = HouseAdState::Loading;
    // The timer holds only a weak pointer, so a pending load doesn't keep the SDK alive. The
    // object must already be owned by a shared_ptr, or the load would never complete.
    std::weak_ptr<HouseRewardedVideoSdk> weak = weak_from_this();
    mTimer = FrameTimers::After(delaySeconds, [weak] {
        if (auto self = weak.lock()) self->LoadDone();
    });
}

void HouseRewardedVideoSdk::LoadDone() {
    mTimer = 0;
    if (const HouseCreative* creative = mNetwork.Fill()) {
        mCreative = *creative;
        mState = HouseAdState::Loaded;
        mRetryDelay = std::max(1.0, double(mNetwork.config().timing.VideoLoadSeconds));
        for (auto* l : listeners()) l->OnRewardedVideoReady(DefaultPlacement);
        return;
    }
    mState = HouseAdState::Failed;
    for (auto* l : listeners()) l->OnRewardedVideoError("No fill");
    // This failure waits the current delay and the next one waits double, up to the cap: starting
    // from 2 seconds the waits are 2, 4, 8, 16, 32, 60, 60. A successful load resets the delay.
    double wait = mRetryDelay;
    mRetryDelay = std::min(kMaxRetryDelaySeconds, mRetryDelay * 2);
    StartLoad(wait);
}

void HouseRewardedVideoSdk::Show(const std::string& placementId) {
    // This also catches a call made while a video is running: that call fails and the running
    // video carries on.
    if (mState != HouseAdState::Loaded) {
        // Like a network with nothing to show: an error, then a failed finish, on the next frame.
        std::weak_ptr<HouseRewardedVideoSdk> weak = weak_from_this();
        FrameTimers::After(0, [weak, placementId] {
            auto self = weak.lock();
            if (!self) return;
            for (auto* l : self->listeners()) l->OnRewardedVideoError("No video ready for " + placementId);
            for (auto* l : self->listeners()) l->OnRewardedVideoFinish(placementId, ShowResult::Failed);
        });
        return;
    }
    mState = HouseAdState::Showing;
    mPlacement = placementId;
    float seconds = std::max(0.0f, mNetwork.config().timing.VideoSeconds);
    mVideoEnd = FrameTimers::Now() + seconds;
    mSecondsLeft = seconds;
    std::weak_ptr<HouseRewardedVideoSdk> weak = weak_from_this();
    AdPresenter::Get()->ShowVideo(mCreative, seconds, [weak] {
        if (auto self = weak.lock()) self->Skip();
    });
    for (auto* l : listeners()) l->OnRewardedVideoStart(placementId);
    mTimer = FrameTimers::EveryFrame([weak] {
        auto self = weak.lock();
        return self && self->TickVideo();
    });
}

bool HouseRewardedVideoSdk::TickVideo() {
    if (mState != HouseAdState::Showing) return false;
    mSecondsLeft = float(std::max(0.0, mVideoEnd - FrameTimers::Now()));
    AdPresenter::Get()->UpdateVideo(mSecondsLeft);
    if (mSecondsLeft > 0) return true;
    // Cleared before EndVideo, because EndVideo stores the next load's timer id here and clearing
    // it afterwards would lose that id.
    mTimer = 0;
    EndVideo(ShowResult::Finished);
    return false;
}

void HouseRewardedVideoSdk::Skip() {
    if (mState != HouseAdState::Showing) return;
    FrameTimers::Cancel(mTimer);
    mTimer = 0;
    EndVideo(ShowResult::Skipped);
}

void HouseRewardedVideoSdk::EndVideo(ShowResult result) {
    // Keeps the object alive to the end of the function even if a listener drops the last outside
    // reference.
    auto keep = shared_from_this();
    AdPresenter::Get()->HideVideo();
    mSecondsLeft = 0;
    std::string placement = std::move(mPlacement);
    // The next video starts loading before the listeners run, so a listener sees the true readiness.
    StartLoad(mNetwork.config().timing.VideoLoadSeconds);
    for (auto* l : listeners()) l->OnRewardedVideoFinish(placement, result);
}

std::shared_ptr<IRewardedVideoSdk> MakeDesktopRewardedVideoSdk() {
    return std::make_shared<HouseRewardedVideoSdk>(DesktopHouseAdConfig());
}

}  // namespace Skyhop::HouseAds
