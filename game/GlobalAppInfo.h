#pragma once

#include <string>

namespace Skyhop {

// Application constants. MinimumY is the one the game computes with; the rest are platform identifiers,
// read from the platform settings (Settings/platform), so each build carries its own.
class GlobalAppInfo {
public:
    // A player below this height has fallen out of the world; no block is placed at or below it.
    static constexpr float MinimumY = -100.0f;

    // The app's Android application id (its store page for rating).
    static const std::string& AppPackage();
    // The cross-promotion list requested at start-up: the host setting + "/ad/ads/compatibility/sky_hop.txt".
    static std::string MyAppsAdsUrl();
    // Banner, interstitial and ad-network ids of each platform.
    static const std::string& AndroidBannerUnitId();
    static const std::string& IosBannerUnitId();
    static const std::string& AndroidInterstitialUnitId();
    static const std::string& IosInterstitialUnitId();
    static const std::string& AndroidAdNetworkAppId();
    static const std::string& IosAdNetworkAppId();
    // The rewarded-video network's game ids.
    static const std::string& AndroidRewardedVideoGameId();
    static const std::string& IosRewardedVideoGameId();
    // The app's store id on iOS.
    static const std::string& IosAppId();
};

}  // namespace Skyhop
