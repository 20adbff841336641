/*
 * Holds the process's one ad SDK behind a mutex; Get builds the desktop one when none is
 * installed.
 */
#include "services/ads/AdSdk.h"

#include <mutex>

#include "engine/core/StaticReset.h"
#include "services/ads/HouseAdSdk.h"

namespace Larkspur::Components::Ads {

namespace {

std::mutex gMutex;
std::shared_ptr<IAdSdk> gSdk;

void EnsureResetRegistered() {
    static const engine::ResetHook resetHook([] { AdSdk::Reset(); });
}

}  // namespace

IAdSdk& AdSdk::Get() {
    EnsureResetRegistered();
    std::lock_guard lock(gMutex);
    if (!gSdk) gSdk = Skyhop::HouseAds::MakeDesktopAdSdk();
    return *gSdk;
}

void AdSdk::Install(std::shared_ptr<IAdSdk> sdk) {
    EnsureResetRegistered();
    std::lock_guard lock(gMutex);
    gSdk = std::move(sdk);
}

void AdSdk::Reset() {
    // Declared before the lock and so destroyed after it: the mutex is already free if the SDK's
    // destructor runs here.
    std::shared_ptr<IAdSdk> old;
    std::lock_guard lock(gMutex);
    old = std::move(gSdk);
}

}  // namespace Larkspur::Components::Ads
