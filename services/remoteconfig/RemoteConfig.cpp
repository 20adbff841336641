#include "services/remoteconfig/RemoteConfig.h"

#include <memory>
#include <mutex>

#include "engine/core/Application.h"
#include "engine/core/Services.h"
#include "engine/data/Format.h"
#include "services/common/PlatformSettings.h"

namespace Skyhop {

namespace {

constexpr const char* kLevelPacksPathKey = "LevelPacksPath";
constexpr const char* kActualPacksVersionKey = "ActualPacksVersion";
constexpr const char* kPrivacyPolicyKey = "PrivacyPolicyAndroid";
constexpr const char* kLevelUploadFolderNameKey = "LevelUploadFolderName";
constexpr const char* kDefaultLevelUploadFolderName = "2.1.0";

std::recursive_mutex gMutex;
std::unique_ptr<RemoteConfig> gInstance;

}  // namespace

bool RemoteConfig::_initialized = false;

void RemoteConfig::Initialize() {
    static const engine::ResetHook resetHook([] {
        std::unique_ptr<RemoteConfig> old;
        std::lock_guard lock(gMutex);
        old = std::move(gInstance);
        _initialized = false;
    });
    std::lock_guard lock(gMutex);
    if (_initialized) return;
    gInstance.reset(new RemoteConfig());
    RemoteConfigService::Get().FetchConfigs(gInstance->userAttributes, gInstance->appAttributes);
    _initialized = true;
}

RemoteConfig* RemoteConfig::instance() {
    std::lock_guard lock(gMutex);
    if (!_initialized) Initialize();
    return gInstance.get();
}

std::string RemoteConfig::LevelPacksPath() const {
    return RemoteConfigService::Get().appConfig().GetString(kLevelPacksPathKey, "");
}

std::string RemoteConfig::PrivacyPolicy() const {
    return RemoteConfigService::Get().appConfig().GetString(kPrivacyPolicyKey,
                                                            PlatformSettings::Current().PrivacyPolicyUrl);
}

int RemoteConfig::ActualPacksVersion() const {
    return RemoteConfigService::Get().appConfig().GetInt(kActualPacksVersionKey, 0);
}

std::string RemoteConfig::LevelUploadFolderName() const {
    std::string folder = RemoteConfigService::Get().appConfig().GetString(kLevelUploadFolderNameKey,
                                                                          kDefaultLevelUploadFolderName);
    return engine::FormatPattern("{0}_{1}", folder, engine::Application::platformName());
}

}  // namespace Skyhop
