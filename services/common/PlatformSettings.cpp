/*
 * Holds one process-wide set of platform settings behind a mutex and derives store,
 * cross-promotion and per-platform values from whichever set it is called on. The first Current
 * loads the resource unless Set came earlier. The engine's reset empties the set and clears the
 * loaded mark, so the next Current reads the resource again.
 */
#include "services/common/PlatformSettings.h"

#include <mutex>

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/core/StaticReset.h"
#include "engine/data/Format.h"
#include "engine/data/Resources.h"

namespace Skyhop {

namespace {

constexpr const char* kSettingsResource = "Settings/platform";
// The fixed path of the cross-promotion list under its host.
constexpr const char* kMyAppsAdsPath = "/ad/ads/compatibility/sky_hop.txt";

struct State {
    std::mutex mutex;
    PlatformSettings settings;
    bool loaded = false;
};

State& TheState() {
    static State state;
    static const engine::ResetHook resetHook([] {
        State& s = TheState();
        std::lock_guard lock(s.mutex);
        s.settings = PlatformSettings{};
        s.loaded = false;
    });
    return state;
}

bool IsIos() {
    return engine::Application::platform() == engine::RuntimePlatform::IPhonePlayer;
}

}  // namespace

std::string PlatformSettings::StorePageUrl(std::string_view package) const {
    if (StorePagePattern.empty()) return {};
    return engine::FormatPattern(StorePagePattern, package);
}

std::string PlatformSettings::MyAppsAdsUrl() const {
    if (MyAppsAdsHost.empty()) return {};
    std::string host = MyAppsAdsHost;
    while (!host.empty() && host.back() == '/') host.pop_back();
    return host + kMyAppsAdsPath;
}

namespace {
// "http://host:8780" of "http://host:8780/remote-config.json"; empty when the text has no scheme.
std::string Origin(std::string_view url) {
    const std::size_t scheme = url.find("://");
    if (scheme == std::string_view::npos || scheme == 0) return {};
    // The search starts behind "://" so the scheme's own slashes don't end the origin. With no
    // path, npos makes substr keep the whole text.
    const std::size_t path = url.find_first_of("/?#", scheme + 3);
    return std::string(url.substr(0, path));
}
}  // namespace

void PlatformSettings::MoveRemoteConfigTo(const std::string& url) {
    // Both origins are taken before RemoteConfigUrl is overwritten, since the old address decides
    // what moves.
    const std::string from = Origin(RemoteConfigUrl), to = Origin(url);
    RemoteConfigUrl = url;
    // Without this check an empty old origin would equal that of a host without a scheme, and the
    // new origin would be put in front of it.
    if (from.empty() || to.empty()) return;
    if (Origin(MyAppsAdsHost) == from) MyAppsAdsHost = to + MyAppsAdsHost.substr(from.size());
}

const std::string& PlatformSettings::BannerUnitId() const {
    return IsIos() ? IosBannerUnitId : AndroidBannerUnitId;
}

const std::string& PlatformSettings::InterstitialUnitId() const {
    return IsIos() ? IosInterstitialUnitId : AndroidInterstitialUnitId;
}

const std::string& PlatformSettings::AdNetworkAppId() const {
    return IsIos() ? IosAdNetworkAppId : AndroidAdNetworkAppId;
}

const std::string& PlatformSettings::RewardedVideoGameId() const {
    return IsIos() ? IosRewardedVideoGameId : AndroidRewardedVideoGameId;
}

engine::Result<PlatformSettings> PlatformSettings::Parse(std::string_view json) {
    return engine::json::Read<PlatformSettings>(json);
}

const PlatformSettings& PlatformSettings::Current() {
    State& s = TheState();
    std::lock_guard lock(s.mutex);
    if (!s.loaded) {
        // Marked before the read, so a missing or broken resource is logged once and not tried
        // again on each call.
        s.loaded = true;
        auto text = engine::Resources::LoadText(kSettingsResource);
        if (!text) {
            engine::Log::Error(std::string("Platform settings: resource ") + kSettingsResource +
                               " not found; platform identifiers are empty");
        } else if (auto parsed = Parse(*text); !parsed) {
            engine::Log::Error(std::string("Platform settings: ") + kSettingsResource + ": " +
                               parsed.error());
        } else {
            s.settings = std::move(parsed).value();
        }
    }
    return s.settings;
}

void PlatformSettings::Set(PlatformSettings settings) {
    State& s = TheState();
    std::lock_guard lock(s.mutex);
    s.settings = std::move(settings);
    // Counts as loaded, so Current doesn't replace these settings with the resource.
    s.loaded = true;
}

}  // namespace Skyhop
