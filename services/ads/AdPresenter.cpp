#include "services/ads/AdPresenter.h"

#include <mutex>

#include "engine/core/Log.h"
#include "engine/core/StaticReset.h"
#include "services/common/FrameTimers.h"

namespace Skyhop::HouseAds {

namespace {

std::mutex gMutex;
std::shared_ptr<IAdPresenter> gPresenter;

void EnsureResetRegistered() {
    // A function-local static is built once, so the hook is registered once however often Get and
    // Set run.
    static const engine::ResetHook resetHook([] { AdPresenter::Set(nullptr); });
}

}  // namespace

int SmartBannerHeight(int screenHeightPoints) {
    // The usual smart-banner steps: small phones in landscape get the thin strip.
    if (screenHeightPoints <= 400) return 32;
    // Bounds are inclusive: 720 gives 50, 721 gives 90.
    if (screenHeightPoints <= 720) return 50;
    return 90;
}

void LogAdPresenter::ShowBanner(const HouseCreative& creative, BannerLayout layout, std::function<void()>) {
    engine::Log::Info("House ad banner shown (" + std::string(layout.top ? "top" : "bottom") +
                      ", full width): " + creative.Title);
}

void LogAdPresenter::HideBanner() {
    engine::Log::Info("House ad banner hidden");
}

void LogAdPresenter::ShowInterstitial(const HouseCreative& creative, std::function<void()> close) {
    engine::Log::Info("House ad interstitial shown: " + creative.Title +
                      " (closed on the next frame, no screen)");
    // The timer calls close later, so the caller's code is not re-entered from inside this call.
    FrameTimers::After(0, std::move(close));
}

void LogAdPresenter::HideInterstitial() {
    engine::Log::Info("House ad interstitial closed");
}

void LogAdPresenter::ShowVideo(const HouseCreative& creative, float seconds, std::function<void()>) {
    engine::Log::Info("House rewarded video started: " + creative.Title + ", " + std::to_string(seconds) +
                      " s");
}

void LogAdPresenter::UpdateVideo(float) {}

void LogAdPresenter::HideVideo() {
    engine::Log::Info("House rewarded video ended");
}

std::shared_ptr<IAdPresenter> AdPresenter::Get() {
    EnsureResetRegistered();
    std::lock_guard lock(gMutex);
    if (!gPresenter) gPresenter = std::make_shared<LogAdPresenter>();
    return gPresenter;
}

void AdPresenter::Set(std::shared_ptr<IAdPresenter> presenter) {
    EnsureResetRegistered();
    std::lock_guard lock(gMutex);
    gPresenter = std::move(presenter);
}

}  // namespace Skyhop::HouseAds
