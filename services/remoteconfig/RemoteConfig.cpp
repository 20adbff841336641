/*
 * Answers each property from the configuration the service holds at that moment, so a finished
 * fetch shows in the next read without any refresh here. Initialize makes the single instance and
 * asks the service for one fetch; instance runs it on demand. Both share a mutex with the reset
 * hook, which drops the instance so that a later call starts over. The upload and runs addresses
 * follow one rule, ServerAddress.
 */
#include "services/remoteconfig/RemoteConfig.h"

#include <memory>
#include <mutex>

#include "engine/core/Application.h"
#include "engine/core/StaticReset.h"
#include "engine/data/Format.h"
#include "services/common/PlatformSettings.h"

namespace Skyhop {

namespace {

constexpr const char* kDefaultLevelUploadFolderName = "2.1.0";
// Where the content server takes uploads, beside the root it serves.
constexpr const char* kUploadPath = "/api/uploads";

bool IsWebAddress(std::string_view url) {
    return url.starts_with("http://") || url.starts_with("https://");
}

// Recursive because instance holds it while calling Initialize, which locks it again.
std::recursive_mutex gMutex;
std::unique_ptr<RemoteConfig> gInstance;

}  // namespace

bool RemoteConfig::_initialized = false;

void RemoteConfig::Initialize() {
    static const engine::ResetHook resetHook([] {
        // Declared before the lock, so the old instance is destroyed after the mutex is released.
        std::unique_ptr<RemoteConfig> old;
        std::lock_guard lock(gMutex);
        old = std::move(gInstance);
        _initialized = false;
    });
    std::lock_guard lock(gMutex);
    if (_initialized) return;
    gInstance.reset(new RemoteConfig());
    RemoteConfigService::Get().FetchConfigs(gInstance->userAttributes, gInstance->appAttributes);
    // Set last: if the fetch call throws, the flag stays false and the next call tries again.
    _initialized = true;
}

bool RemoteConfig::IsInitialized() {
    std::lock_guard lock(gMutex);
    return _initialized;
}

RemoteConfig* RemoteConfig::instance() {
    std::lock_guard lock(gMutex);
    if (!_initialized) Initialize();
    return gInstance.get();
}

std::string RemoteConfig::LevelPacksPath() const {
    return RemoteConfigService::Get().appConfig().GetString(RemoteConfigKeys::LevelPacksPath, "");
}

std::string RemoteConfig::PrivacyPolicy() const {
    return RemoteConfigService::Get().appConfig().GetString(RemoteConfigKeys::PrivacyPolicy,
                                                            PlatformSettings::Current().PrivacyPolicyUrl);
}

int RemoteConfig::ActualPacksVersion() const {
    return RemoteConfigService::Get().appConfig().GetInt(RemoteConfigKeys::ActualPacksVersion, 0);
}

std::string RemoteConfig::LevelUploadFolderName() const {
    std::string folder = RemoteConfigService::Get().appConfig().GetString(
        RemoteConfigKeys::LevelUploadFolderName, kDefaultLevelUploadFolderName);
    // With the key absent the result is "2.1.0_" followed by the platform name, so each platform
    // has a folder of its own.
    return engine::FormatPattern("{0}_{1}", folder, engine::Application::platformName());
}

std::string RemoteConfig::LevelUploadUrl() const {
    // Both keys are read from this one copy, so they come from the same configuration even if a
    // fetch ends in between.
    RemoteAppConfig config = RemoteConfigService::Get().appConfig();
    return LevelUploadUrlFrom(config.GetString(RemoteConfigKeys::LevelUploadUrl, ""),
                              config.GetString(RemoteConfigKeys::LevelPacksPath, ""));
}

namespace {
// `set` when given (empty unless http(s)), else scheme://host[:port] of `packsPath` + `path`.
std::string ServerAddress(std::string_view set, std::string_view packsPath, const char* path) {
    // A set value that isn't http(s) gives empty and doesn't fall back to the packs address.
    if (!set.empty()) return IsWebAddress(set) ? std::string(set) : "";
    if (!IsWebAddress(packsPath)) return "";
    const std::size_t hostStart = packsPath.find("://") + 3;
    const std::size_t hostEnd = packsPath.find_first_of("/?#", hostStart);
    const std::string_view origin = packsPath.substr(0, hostEnd);
    if (origin.size() == hostStart) return "";
    return std::string(origin) + path;
}
}  // namespace

std::string RemoteConfig::LevelUploadUrlFrom(std::string_view levelUploadUrl,
                                             std::string_view levelPacksPath) {
    return ServerAddress(levelUploadUrl, levelPacksPath, kUploadPath);
}

std::string RemoteConfig::LevelRunsUrl() const {
    RemoteAppConfig config = RemoteConfigService::Get().appConfig();
    return ServerAddress(config.GetString(RemoteConfigKeys::LevelRunsUrl, ""),
                         config.GetString(RemoteConfigKeys::LevelPacksPath, ""), "/api/runs");
}

}  // namespace Skyhop
