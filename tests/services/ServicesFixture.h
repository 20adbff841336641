#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Threads.h"
#include "services/common/FrameTimers.h"
#include "services/common/PlatformSettings.h"
#include "testing/TestHarness.h"

namespace servicestest {

// Settings with recognisable values, so a test sees which one was used.
inline Skyhop::PlatformSettings TestSettings() {
    Skyhop::PlatformSettings s;
    s.AppPackage = "test.skyhop.app";
    s.StorePagePattern = "https://store.test/apps?id={0}";
    s.MyAppsAdsHost = "http://promo.test";
    s.AndroidBannerUnitId = "android-banner";
    s.IosBannerUnitId = "ios-banner";
    s.AndroidInterstitialUnitId = "android-interstitial";
    s.IosInterstitialUnitId = "ios-interstitial";
    s.AndroidAdNetworkAppId = "android-app";
    s.IosAdNetworkAppId = "ios-app";
    s.AndroidRewardedVideoGameId = "1001";
    s.IosRewardedVideoGameId = "1002";
    s.PlayerClass = "test.Player";
    s.UtilsPluginClass = "test.Utils";
    s.SharePluginClass = "test.Share";
    s.UploadPluginClass = "test.Upload";
    s.PrivacyPolicyUrl = "https://policy.test/privacy";
    s.HouseAds.BannerLoadSeconds = 0.5f;
    s.HouseAds.InterstitialLoadSeconds = 1.0f;
    s.HouseAds.VideoLoadSeconds = 2.0f;
    s.HouseAds.FillRate = 1.0f;
    s.HouseAds.VideoSeconds = 3.0f;
    return s;
}

// Fresh engine, folders and services per test, the test settings in force, and a hand-driven clock for
// the providers' frame timers.
class ServicesTest : public ::testing::Test {
protected:
    ServicesTest() {
        Skyhop::PlatformSettings::Set(TestSettings());
        Skyhop::FrameTimers::SetClock([this] { return mNow; });
    }

    // Moves the timers' clock on and runs one frame's worth of main-thread jobs.
    void Advance(double seconds) {
        mNow += seconds;
        engine::MainThreadQueue::Instance().Drain();
    }
    // Runs the main-thread jobs queued so far (one frame's worth).
    void Frame() { engine::MainThreadQueue::Instance().Drain(); }

    engine::TestHarness harness;
    double mNow = 0;
};

}  // namespace servicestest
