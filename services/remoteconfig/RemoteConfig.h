#pragma once

#include <string>
#include <string_view>

#include "services/remoteconfig/RemoteConfigService.h"

namespace Skyhop {

// The values the server decides: where the pack catalogue lies and its version, the privacy policy, and
// the folder uploads go to.
class IRemoteConfig {
public:
    virtual ~IRemoteConfig() = default;
    // Address of the pack catalogue JSON.
    virtual std::string LevelPacksPath() const = 0;
    // Address of the privacy-policy page.
    virtual std::string PrivacyPolicy() const = 0;
    // The current catalogue version.
    virtual int ActualPacksVersion() const = 0;
    // The folder player levels are uploaded into.
    virtual std::string LevelUploadFolderName() const = 0;
};

// The game's one reader of remote configuration. Each property reads its key from the service's current
// configuration at the moment of the call, with the default while the key is absent.
class RemoteConfig : public IRemoteConfig {
public:
    // The single instance (made by Initialize; a read before it initialises first).
    static RemoteConfig* instance();

    // "LevelPacksPath", default "".
    std::string LevelPacksPath() const override;
    // "PrivacyPolicyAndroid", default the PrivacyPolicyUrl setting.
    std::string PrivacyPolicy() const override;
    // "ActualPacksVersion", default 0.
    int ActualPacksVersion() const override;
    // "LevelUploadFolderName" (default "2.1.0") and the platform name joined by "{0}_{1}".
    std::string LevelUploadFolderName() const override;
    // Where the desktop upload plug-in posts levels: "LevelUploadUrl", else the origin of LevelPacksPath
    // + "/api/uploads"; empty when neither is an http(s) address.
    std::string LevelUploadUrl() const;
    // The rule of LevelUploadUrl: levelUploadUrl when set (empty unless http(s)), else scheme://host[:port]
    // of levelPacksPath + "/api/uploads".
    static std::string LevelUploadUrlFrom(std::string_view levelUploadUrl, std::string_view levelPacksPath);
    // Where best runs go and boards come from: "LevelRunsUrl", else the origin of LevelPacksPath +
    // "/api/runs" (the same rule as LevelUploadUrl); empty when neither is an http(s) address.
    std::string LevelRunsUrl() const;

    // The application-load hook: once per process, makes the instance and starts one fetch, never waiting
    // for it. The app's start-up runs it; game code does not.
    static void Initialize();
    // True once Initialize has run (a command that installs its own service then fetches by itself).
    static bool IsInitialized();

private:
    RemoteConfig() = default;
    static bool _initialized;
    RemoteUserAttributes userAttributes;
    RemoteAppAttributes appAttributes;
};

}  // namespace Skyhop
