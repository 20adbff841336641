/*
 * Answers each request for a platform identifier by reading the current platform settings at that
 * moment, so this class holds no copy that could go stale.
 */
#include "game/GlobalAppInfo.h"

#include "services/common/PlatformSettings.h"

namespace Skyhop {

namespace {
// The getters below return references into this object, so a caller that keeps one depends on the
// settings staying in place.
const PlatformSettings& S() {
    return PlatformSettings::Current();
}
}  // namespace

const std::string& GlobalAppInfo::AppPackage() {
    return S().AppPackage;
}
// Returned by value, unlike its neighbours, because the settings give it through a function call
// and not as a field.
std::string GlobalAppInfo::MyAppsAdsUrl() {
    return S().MyAppsAdsUrl();
}
const std::string& GlobalAppInfo::AndroidBannerUnitId() {
    return S().AndroidBannerUnitId;
}
const std::string& GlobalAppInfo::IosBannerUnitId() {
    return S().IosBannerUnitId;
}
const std::string& GlobalAppInfo::AndroidInterstitialUnitId() {
    return S().AndroidInterstitialUnitId;
}
const std::string& GlobalAppInfo::IosInterstitialUnitId() {
    return S().IosInterstitialUnitId;
}
const std::string& GlobalAppInfo::AndroidAdNetworkAppId() {
    return S().AndroidAdNetworkAppId;
}
const std::string& GlobalAppInfo::IosAdNetworkAppId() {
    return S().IosAdNetworkAppId;
}
const std::string& GlobalAppInfo::AndroidRewardedVideoGameId() {
    return S().AndroidRewardedVideoGameId;
}
const std::string& GlobalAppInfo::IosRewardedVideoGameId() {
    return S().IosRewardedVideoGameId;
}
const std::string& GlobalAppInfo::IosAppId() {
    return S().IosAppId;
}

}  // namespace Skyhop
