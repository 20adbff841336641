#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "engine/data/Json.h"
#include "engine/data/Result.h"

namespace Skyhop {

// Timings and odds of the desktop's own house ads, which stand in for an ad network.
struct HouseAdSettings {
    float BannerLoadSeconds = 0;
    float InterstitialLoadSeconds = 0;
    float VideoLoadSeconds = 0;
    // How long a shown interstitial waits before its card covers the screen, so the moment that earned
    // it (a level's finish burst) is seen first.
    float InterstitialLeadInSeconds = 0;
    // Chance in [0, 1] that a load request is filled; the rest fail like an empty ad network.
    float FillRate = 1;
    // Length of the rewarded "video" countdown.
    float VideoSeconds = 0;
    // Resource path (no extension) of the creatives list.
    std::string Creatives;

    static constexpr auto JsonFields() {
        using engine::json::Field;
        return std::make_tuple(Field("BannerLoadSeconds", &HouseAdSettings::BannerLoadSeconds),
                               Field("InterstitialLoadSeconds", &HouseAdSettings::InterstitialLoadSeconds),
                               Field("VideoLoadSeconds", &HouseAdSettings::VideoLoadSeconds),
                               Field("InterstitialLeadInSeconds", &HouseAdSettings::InterstitialLeadInSeconds),
                               Field("FillRate", &HouseAdSettings::FillRate),
                               Field("VideoSeconds", &HouseAdSettings::VideoSeconds),
                               Field("Creatives", &HouseAdSettings::Creatives));
    }
};

// Platform identifiers and service addresses: the values of Settings/platform.json. Nothing here has a
// value in code; an absent member is empty (or zero).
struct PlatformSettings {
    std::string AppPackage;
    std::string IosAppId;
    // Store page address with "{0}" where the application id goes.
    std::string StorePagePattern;
    // Host (scheme and authority) of the cross-promotion list.
    std::string MyAppsAdsHost;

    std::string AndroidBannerUnitId, IosBannerUnitId;
    std::string AndroidInterstitialUnitId, IosInterstitialUnitId;
    std::string AndroidAdNetworkAppId, IosAdNetworkAppId;
    std::string AndroidRewardedVideoGameId, IosRewardedVideoGameId;

    // Fully qualified names of the platform classes the bridges call.
    std::string PlayerClass;
    std::string UtilsPluginClass;
    std::string SharePluginClass;
    std::string UploadPluginClass;

    // Privacy-policy page while remote configuration has no "PrivacyPolicyAndroid".
    std::string PrivacyPolicyUrl;
    // Where the remote configuration document is fetched from; empty means never fetched.
    std::string RemoteConfigUrl;
    float RemoteConfigTimeoutSeconds = 0;
    // Longest wait for the desktop upload plug-in's request, start to answer; 0 means 60 s.
    float UploadTimeoutSeconds = 0;
    // Where analytics lines are posted; empty means only the local file.
    std::string AnalyticsPostUrl;
    // Application ids the desktop reports as installed.
    std::vector<std::string> DesktopInstalledApplications;

    HouseAdSettings HouseAds;

    static constexpr auto JsonFields() {
        using engine::json::Field;
        using S = PlatformSettings;
        return std::make_tuple(
            Field("AppPackage", &S::AppPackage), Field("IosAppId", &S::IosAppId),
            Field("StorePagePattern", &S::StorePagePattern), Field("MyAppsAdsHost", &S::MyAppsAdsHost),
            Field("AndroidBannerUnitId", &S::AndroidBannerUnitId),
            Field("IosBannerUnitId", &S::IosBannerUnitId),
            Field("AndroidInterstitialUnitId", &S::AndroidInterstitialUnitId),
            Field("IosInterstitialUnitId", &S::IosInterstitialUnitId),
            Field("AndroidAdNetworkAppId", &S::AndroidAdNetworkAppId),
            Field("IosAdNetworkAppId", &S::IosAdNetworkAppId),
            Field("AndroidRewardedVideoGameId", &S::AndroidRewardedVideoGameId),
            Field("IosRewardedVideoGameId", &S::IosRewardedVideoGameId),
            Field("PlayerClass", &S::PlayerClass), Field("UtilsPluginClass", &S::UtilsPluginClass),
            Field("SharePluginClass", &S::SharePluginClass),
            Field("UploadPluginClass", &S::UploadPluginClass),
            Field("PrivacyPolicyUrl", &S::PrivacyPolicyUrl), Field("RemoteConfigUrl", &S::RemoteConfigUrl),
            Field("RemoteConfigTimeoutSeconds", &S::RemoteConfigTimeoutSeconds),
            Field("UploadTimeoutSeconds", &S::UploadTimeoutSeconds),
            Field("AnalyticsPostUrl", &S::AnalyticsPostUrl),
            Field("DesktopInstalledApplications", &S::DesktopInstalledApplications),
            Field("HouseAds", &S::HouseAds));
    }

    // The store page address of an application id, from StorePagePattern; empty (and logged) if the
    // pattern is broken.
    std::string StorePageUrl(std::string_view package) const;
    // The game's own store page: the share panel's link.
    std::string StorePageLink() const { return StorePageUrl(AppPackage); }
    // The cross-promotion list address: the host and the list's fixed path.
    std::string MyAppsAdsUrl() const;
    // Points the remote configuration at `url`; the other services the game asks that lived at the same
    // origin (scheme, host and port) as the old address move to the new one with it, so a game sent to
    // another server never talks to the default one. Hosts set apart from it stay as they are.
    void MoveRemoteConfigTo(const std::string& url);

    // The running platform's identifiers (the iOS ones on iOS, the Android ones everywhere else).
    const std::string& BannerUnitId() const;
    const std::string& InterstitialUnitId() const;
    const std::string& AdNetworkAppId() const;
    const std::string& RewardedVideoGameId() const;

    // Reads settings from JSON text.
    static engine::Result<PlatformSettings> Parse(std::string_view json);
    // The settings in force: those set by Set, else Settings/platform from the resources (read once; a
    // missing or broken file is logged and leaves everything empty).
    static const PlatformSettings& Current();
    // Puts settings in force (tests, the command line).
    static void Set(PlatformSettings settings);
};

}  // namespace Skyhop
