/*
 * Keeps the process's one SDK in a slot guarded by a mutex: Shared fills an empty slot with the
 * desktop house SDK, Install replaces what is there, and Reset empties it.
 */
#include "services/video/RewardedVideoSdk.h"

#include <mutex>

#include "engine/core/StaticReset.h"
#include "services/video/HouseRewardedVideoSdk.h"

namespace Skyhop {

namespace {

std::mutex gMutex;
std::shared_ptr<IRewardedVideoSdk> gSdk;

void EnsureResetRegistered() {
    static const engine::ResetHook resetHook([] { RewardedVideoSdk::Reset(); });
}

}  // namespace

IRewardedVideoSdk& RewardedVideoSdk::Get() {
    return *Shared();
}

std::shared_ptr<IRewardedVideoSdk> RewardedVideoSdk::Shared() {
    EnsureResetRegistered();
    std::lock_guard lock(gMutex);
    if (!gSdk) gSdk = HouseAds::MakeDesktopRewardedVideoSdk();
    return gSdk;
}

void RewardedVideoSdk::Install(std::shared_ptr<IRewardedVideoSdk> sdk) {
    EnsureResetRegistered();
    std::lock_guard lock(gMutex);
    gSdk = std::move(sdk);
}

void RewardedVideoSdk::Reset() {
    // Declared before the lock, so it is destroyed after the unlock: an SDK destructor run from
    // here does not hold gMutex.
    std::shared_ptr<IRewardedVideoSdk> old;
    std::lock_guard lock(gMutex);
    old = std::move(gSdk);
}

}  // namespace Skyhop
