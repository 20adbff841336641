#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/Scene.h"
#include "engine/data/Json.h"
#include "engine/data/Prefs.h"
#include "engine/data/Resources.h"
#include "game/SceneUtils.h"
#include "scenes/SceneRegistry.h"
#include "services/ads/AdSdk.h"
#include "services/bridge/NativeBridge.h"
#include "services/common/PlatformSettings.h"
#include "services/remoteconfig/RemoteConfigService.h"
#include "services/video/RewardedVideoSdk.h"
#include "testing/CallRecord.h"
#include "testing/RecordingAds.h"
#include "testing/RecordingVideoSdk.h"
#include "testing/TempFolder.h"
#include "testing/TestHarness.h"
#include "testing/UiTesting.h"

namespace shelltest {

using Calls = std::vector<std::string>;

using Skyhop::Testing::CallRecord;

// Remote configuration that records its fetch and serves a fixed document.
class ScriptedRemoteConfig : public Skyhop::IRemoteConfigService {
public:
    ScriptedRemoteConfig(CallRecord& log, const std::string& json) : log(log) {
        auto parsed = engine::json::Read<engine::json::Value>(json);
        if (parsed.ok()) values = std::make_shared<engine::json::Value>(std::move(parsed).value());
    }
    void FetchConfigs(const Skyhop::RemoteUserAttributes&, const Skyhop::RemoteAppAttributes&) override {
        log.Add("remoteconfig.Fetch", "");
    }
    Skyhop::RemoteAppConfig appConfig() const override { return Skyhop::RemoteAppConfig(values); }

    CallRecord& log;
    std::shared_ptr<const engine::json::Value> values;
};

inline Skyhop::PlatformSettings TestSettings() {
    Skyhop::PlatformSettings s;
    s.AppPackage = "test.skyhop.app";
    s.StorePagePattern = "https://store.test/apps?id={0}";
    s.MyAppsAdsHost = "http://promo.test";
    s.AndroidBannerUnitId = "android-banner";
    s.AndroidInterstitialUnitId = "android-interstitial";
    s.AndroidRewardedVideoGameId = "1001";
    s.PlayerClass = "test.Player";
    s.UtilsPluginClass = "test.Utils";
    s.SharePluginClass = "test.Share";
    s.UploadPluginClass = "test.Upload";
    s.PrivacyPolicyUrl = "https://policy.test/default";
    return s;
}

// A resource root for one test: the build's shipped resources, with one file (MainConfig unless named)
// replaced.
class ScratchAssets {
public:
    explicit ScratchAssets(const std::string& mainConfigJson)
        : ScratchAssets("MainConfig.json", mainConfigJson) {}
    ScratchAssets(const std::string& fileName, const std::string& text) : mRoot("skyhop-shell") {
        if (!mRoot) return;
        const std::filesystem::path shipped = std::filesystem::path(SKYHOP_BUILD_DIR) / "assets";
        for (const auto& entry : std::filesystem::directory_iterator(shipped))
            if (entry.path().filename() != fileName)
                std::filesystem::create_symlink(std::filesystem::canonical(entry.path()),
                                                mRoot / entry.path().filename());
        std::ofstream(mRoot / fileName) << text;
        engine::Resources::SetRoot(mRoot.path());
    }
    ~ScratchAssets() { engine::Resources::SetRoot(std::filesystem::path(SKYHOP_BUILD_DIR) / "assets"); }
    ScratchAssets(const ScratchAssets&) = delete;
    ScratchAssets& operator=(const ScratchAssets&) = delete;

private:
    engine::TempFolder mRoot;
};

// Clean engine and services, scripted SDKs and plug-ins that all write into one call log, the game's
// scenes registered, a 1280 x 720 screen driven by scripted input.
class ShellTest : public ::testing::Test {
protected:
    ShellTest() {
        engine::Resources::SetRoot(std::filesystem::path(SKYHOP_BUILD_DIR) / "assets");
        Skyhop::PlatformSettings::Set(TestSettings());
        // Ads never load; the ad SDK notes the frame rate it starts at (set before its first use).
        auto ads = std::make_shared<Skyhop::Testing::RecordingAdSdk>(record);
        ads->onInitialize = [this] {
            log.Add("frame rate", std::to_string(engine::Application::targetFrameRate()));
        };
        Larkspur::Components::Ads::AdSdk::Install(ads);
        video->ready = false;
        Skyhop::RewardedVideoSdk::Install(video);
        Skyhop::RemoteConfigService::Install(std::make_shared<ScriptedRemoteConfig>(log, remoteConfigJson));
        RegisterPlugins();
        engine::Application::SetOpenUrlHook([this](const std::string& url) { log.Add("openURL", url); });
        mPrefsToken =
            engine::PlayerPrefs::AddListener([this](engine::PrefsChange change, const std::string& key) {
                if (change == engine::PrefsChange::Set)
                    log.Add("prefs", key + " = " + engine::PlayerPrefs::GetString(key, "?"));
            });
        Skyhop::SceneUtils::SceneLoadRequested().Subscribe(
            [this](const std::string& name) { log.Add("load", name); });
        Skyhop::RegisterAllScenes();
        ui.SetScreenSize(1280, 720);
    }
    ~ShellTest() override {
        engine::PlayerPrefs::RemoveListener(mPrefsToken);
        engine::Resources::SetRoot({});
    }

    // Replaces the remote configuration document (before the start-up reads it).
    void ServeRemoteConfig(const std::string& json) {
        Skyhop::RemoteConfigService::Install(std::make_shared<ScriptedRemoteConfig>(log, json));
    }
    // Registers a scene that holds one object named after it, so a test sees that it was loaded.
    static void RegisterStub(const std::string& name) {
        engine::SceneManager::RegisterScene(name,
                                            [name](engine::Scene& s) { s.CreateObject("Stub " + name); });
    }
    // Loads a scene by name and runs its first frame.
    void Open(const std::string& name) {
        ASSERT_TRUE(h.LoadScene(name));
        h.Step();
    }
    std::string ActiveScene() const { return h.scene() ? h.scene()->name() : ""; }

    // Before the harness: the SDKs and plug-ins write here until the harness's reset drops them. Every
    // call the start-up and the menus make into the outside world, in one ordered list.
    std::shared_ptr<CallRecord> record = std::make_shared<CallRecord>();
    CallRecord& log = *record;
    // A video network that is supported and starts when asked; no video is ready unless a test says so.
    std::shared_ptr<Skyhop::Testing::RecordingVideoSdk> video =
        std::make_shared<Skyhop::Testing::RecordingVideoSdk>(record);
    std::string remoteConfigJson = "{}";
    // What the utilities plug-in answers as the device language.
    std::string language = "en";
    engine::TestHarness h;
    engine::ui::UiTestDriver ui{h};

private:
    void RegisterPlugins() {
        using Skyhop::NativeArgs;
        using Skyhop::NativeValue;
        auto text = [](const NativeArgs& args, std::size_t i) {
            const auto* s = i < args.size() ? std::get_if<std::string>(&args[i]) : nullptr;
            return s ? *s : std::string("?");
        };
        auto player = std::make_shared<Skyhop::NativePlugin>("test.Player");
        player->AddField("currentActivity",
                         Skyhop::NativeObjectPtr(std::make_shared<Skyhop::PlatformObject>("TestActivity")));
        Skyhop::NativeBridge::Register(player);

        auto utils = std::make_shared<Skyhop::NativePlugin>("test.Utils");
        utils->AddMethod("getLanguage", [this](const NativeArgs&) -> NativeValue { return language; });
        utils->AddMethod("openInGooglePlay", [this, text](const NativeArgs& a) -> NativeValue {
            log.Add("utils.openInGooglePlay", text(a, 0));
            return std::monostate{};
        });
        utils->AddMethod("startAdMyAppsRequest", [this, text](const NativeArgs& a) -> NativeValue {
            log.Add("utils.startAdMyAppsRequest", text(a, 0));
            return std::monostate{};
        });
        Skyhop::NativeBridge::Register(utils);

        auto share = std::make_shared<Skyhop::NativePlugin>("test.Share");
        share->AddMethod("isSocialAvailable", [](const NativeArgs&) -> NativeValue { return false; });
        share->AddMethod("Share", [this, text](const NativeArgs& a) -> NativeValue {
            log.Add("share.Share", text(a, 1));
            return std::monostate{};
        });
        Skyhop::NativeBridge::Register(share);

        auto upload = std::make_shared<Skyhop::NativePlugin>("test.Upload");
        upload->AddMethod("init", [this](const NativeArgs& a) -> NativeValue {
            const auto* activity = a.empty() ? nullptr : std::get_if<Skyhop::NativeObjectPtr>(&a[0]);
            log.Add("upload.init", activity && *activity ? (*activity)->className() : "null");
            return std::monostate{};
        });
        Skyhop::NativeBridge::Register(upload);
    }

    int mPrefsToken = 0;
};

}  // namespace shelltest
