/*
 * Passes the game's rewarded-video calls to the installed SDK and turns the end of a video into
 * one of two events. Init has to run first, since it registers this object as the listener through
 * which the result arrives. The single instance is made on first use and destroyed by the reset
 * hook.
 */
#include "services/video/RewardedVideo.h"

#include <memory>
#include <mutex>

#include "engine/core/StaticReset.h"
#include "services/common/PlatformSettings.h"

namespace Skyhop {

namespace {

std::recursive_mutex gInstanceMutex;
std::unique_ptr<RewardedVideo> gInstance;

void ResetInstance() {
    // Outlives the lock, so the destructor, which calls into the SDK, runs after the mutex is
    // released.
    std::unique_ptr<RewardedVideo> old;
    std::lock_guard lock(gInstanceMutex);
    old = std::move(gInstance);
}

}  // namespace

RewardedVideo& RewardedVideo::Instance() {
    static const engine::ResetHook resetHook(ResetInstance);
    std::lock_guard lock(gInstanceMutex);
    if (!gInstance) gInstance.reset(new RewardedVideo());
    return *gInstance;
}

RewardedVideo::~RewardedVideo() {
    // Only a test reset gets here; the SDK must not call a listener that is gone.
    if (auto sdk = mListeningTo.lock()) sdk->RemoveListener(this);
}

void RewardedVideo::Init() {
    auto sdk = RewardedVideoSdk::Shared();
    // An SDK that is already initialized is left alone, so repeated calls do not add the listener
    // twice.
    if (sdk->IsSupported() && !sdk->IsInitialized()) {
        sdk->Initialize(GetGameId(), false);
        sdk->AddListener(this);
        // Remembers which SDK was joined, so the destructor leaves that one even if another has
        // been installed since.
        mListeningTo = sdk;
    }
}

bool RewardedVideo::IsReady() const {
    return RewardedVideoSdk::Get().IsReady();
}

void RewardedVideo::Show() {
    RewardedVideoSdk::Get().Show(PlacementId);
}

void RewardedVideo::OnRewardedVideoReady(const std::string&) {}
void RewardedVideo::OnRewardedVideoError(const std::string&) {}
void RewardedVideo::OnRewardedVideoStart(const std::string&) {}

void RewardedVideo::OnRewardedVideoFinish(const std::string&, ShowResult result) {
    HandleShowResult(result);
}

std::string RewardedVideo::GetGameId() const {
    return PlatformSettings::Current().RewardedVideoGameId();
}

void RewardedVideo::HandleShowResult(ShowResult result) {
    // Any result other than Finished raises the failed event.
    ConcurrentEvent<>& chosen =
        result == ShowResult::Finished ? ShowResultFinishedEvent : ShowResultFailedEvent;
    if (chosen.HasSubscribers()) chosen.Invoke();
}

}  // namespace Skyhop
