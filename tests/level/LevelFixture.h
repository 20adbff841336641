#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "engine/audio/AudioSystem.h"
#include "engine/core/Application.h"
#include "engine/core/Scene.h"
#include "engine/data/Prefs.h"
#include "engine/data/Resources.h"
#include "engine/kit/CameraLook.h"
#include "engine/kit/FirstPersonMovement.h"
#include "engine/kit/KitInput.h"
#include "engine/ui/Canvas.h"
#include "game/LevelController.h"
#include "game/PlayableLevels.h"
#include "game/SceneUtils.h"
#include "scenes/SceneRegistry.h"
#include "services/ads/AdSdk.h"
#include "services/ads/AdsController.h"
#include "services/analytics/AnalyticsService.h"
#include "services/bridge/NativeBridge.h"
#include "services/common/PlatformSettings.h"
#include "services/video/RewardedVideo.h"
#include "services/video/RewardedVideoSdk.h"
#include "testing/CallRecord.h"
#include "testing/RecordingAds.h"
#include "testing/RecordingAnalytics.h"
#include "testing/RecordingVideoSdk.h"
#include "testing/TestHarness.h"
#include "testing/UiTesting.h"
#include "voxel/Chunk.h"

namespace leveltest {

namespace Ads = Larkspur::Components::Ads;
using Skyhop::Level::LevelController;
using Skyhop::Level::LevelUiState;

using Skyhop::Testing::CallRecord;

// Map text of a flat stone walkway x 0..2, z 0..length-1 at y 0, the start above (1.5, 2, 1.5) facing +z,
// plus extra blocks per layer ("x,y,z" cells).
inline std::string Walkway(int length, std::vector<std::array<int, 3>> finish = {},
                           std::vector<std::array<int, 3>> hurt = {}, float startY = 2.0f) {
    auto list = [](const std::vector<std::array<int, 3>>& cells, int id) {
        std::string s;
        for (const auto& c : cells) {
            if (!s.empty()) s += ",";
            s += "{\"id\":" + std::to_string(id) + ",\"x\":" + std::to_string(c[0]) +
                 ",\"y\":" + std::to_string(c[1]) + ",\"z\":" + std::to_string(c[2]) + "}";
        }
        return s;
    };
    std::vector<std::array<int, 3>> floor;
    for (int x = 0; x <= 2; ++x)
        for (int z = 0; z < length; ++z) floor.push_back({x, 0, z});
    return "{\"CommonBlocks\":[" + list(floor, 2) + "],\"FinishBlocks\":[" + list(finish, 21) +
           "],\"HurtBlocks\":[" + list(hurt, 18) +
           "],\"StartPositionInfo\":{\"posX\":1.5,\"posY\":" + std::to_string(startY) +
           ",\"posZ\":1.5,\"rotY\":0}}";
}

// The hurt and fall sounds among `sounds`, in order (the play sounds and clicks left out).
inline std::vector<std::string> OnlyHazards(const std::vector<std::string>& sounds) {
    std::vector<std::string> hazards;
    for (const std::string& n : sounds)
        if (n == "FizzSound" || n == "FallsSound") hazards.push_back(n);
    return hazards;
}

// The level scene on the real shipped resources, with fake ad and video networks, a recording analytics
// service, an English device, synchronous chunk builds and a UI driver.
class LevelScene : public ::testing::Test {
protected:
    LevelScene() {
        engine::Resources::SetRoot({});
        engine::AudioSystem::SetDeviceDisabled(true);
        Skyhop::PlatformSettings settings = Skyhop::PlatformSettings::Current();
        settings.UtilsPluginClass = "test.Utils";
        settings.SharePluginClass = "test.Share";
        settings.PlayerClass = "test.Player";
        Skyhop::PlatformSettings::Set(settings);
        auto utils = std::make_shared<Skyhop::NativePlugin>("test.Utils");
        utils->AddMethod("getLanguage",
                         [](const Skyhop::NativeArgs&) { return Skyhop::NativeValue(std::string("en")); });
        utils->AddMethod("openInGooglePlay", [this](const Skyhop::NativeArgs& a) {
            storePages.push_back(a.empty() ? "" : std::get<std::string>(a[0]));
            return Skyhop::NativeValue{};
        });
        Skyhop::NativeBridge::Register(utils);
        auto player = std::make_shared<Skyhop::NativePlugin>("test.Player");
        player->AddField("currentActivity", Skyhop::NativeValue(Skyhop::NativeObjectPtr(
                                                std::make_shared<Skyhop::PlatformObject>("test.Activity"))));
        Skyhop::NativeBridge::Register(player);
        auto share = std::make_shared<Skyhop::NativePlugin>("test.Share");
        share->AddMethod("isSocialAvailable",
                         [](const Skyhop::NativeArgs&) { return Skyhop::NativeValue(false); });
        share->AddMethod("Share", [](const Skyhop::NativeArgs&) { return Skyhop::NativeValue{}; });
        Skyhop::NativeBridge::Register(share);

        // Interstitials fill at once and the player closes them as soon as they show.
        Ads::AdSdk::Install(std::make_shared<Skyhop::Testing::RecordingAdSdk>(
            record, nullptr, Skyhop::Testing::AdAnswers{.fillInterstitials = true, .closeOnShow = true}));
        Skyhop::RewardedVideoSdk::Install(video);
        Skyhop::Analytics::Install(analytics);
        // What start-up does before any level: the banner loaded and hidden, the video service started.
        Ads::AdsController::Instance().LoadBanner();
        Ads::AdsController::Instance().HideBanner();
        Skyhop::RewardedVideo::Instance().Init();
        timeline.Clear();

        // Builds finish in the frame they start, so every run of a test is the same.
        Cubist::Chunk::SetBuildRunner([](std::function<void()> job) { job(); });
        prefsToken =
            engine::PlayerPrefs::AddListener([this](engine::PrefsChange change, const std::string& key) {
                if (change != engine::PrefsChange::Set) return;
                prefsWritten.push_back(key);
                timeline.Add("prefs", key);
            });
        sceneLoads = Skyhop::SceneUtils::SceneLoadRequested().Subscribe(
            [this](const std::string& name) { requested.push_back(name); });
        Skyhop::RegisterAllScenes();
    }
    ~LevelScene() override {
        Cubist::Chunk::SetBuildRunner(nullptr);
        engine::PlayerPrefs::RemoveListener(prefsToken);
        Skyhop::SceneUtils::SceneLoadRequested().Unsubscribe(sceneLoads);
        engine::Application::SetPlatformOverride(std::nullopt);
    }

    // Loads "LevelScene" for `level` (may be null) and runs frames until its load has ended.
    void Play(std::shared_ptr<Skyhop::ILevelInfo> level) {
        LevelController::CurrentLevelInfo = std::move(level);
        ASSERT_TRUE(h.LoadScene("LevelScene"));
        Refind();
        for (int i = 0; i < 240 && !(controller && controller->loadEnded()); ++i) h.Step();
        ASSERT_TRUE(controller && controller->loadEnded());
        // Let the overlay finish uncovering.
        h.StepSeconds(0.5);
    }
    // Plays a level made from a map text.
    void PlayMap(std::string map, std::string id = "2018_12", int number = 12,
                 std::shared_ptr<Skyhop::ILevelInfo> next = nullptr) {
        Play(std::make_shared<Skyhop::TextLevelInfo>(std::move(id), number, std::move(map), std::move(next)));
    }
    // Looks the scene's parts up again (after a scene load).
    void Refind() {
        controller = h.FindObjectOfType<LevelController>();
        player = h.Find("Player");
        input = player ? player->GetComponent<engine::KitInput>() : nullptr;
        movement = player ? player->GetComponent<engine::FirstPersonMovement>() : nullptr;
        look = player ? player->GetComponent<engine::CameraLook>() : nullptr;
        if (controller)
            controller->StateChanged.Subscribe(
                [this](LevelUiState s) { timeline.Add("state", std::string(Skyhop::Level::ToString(s))); });
    }

    LevelUiState State() const { return controller->State(); }
    engine::Vector3 PlayerPosition() const { return player->transform().position(); }
    // The names of every sound played so far.
    std::vector<std::string> Sounds() const {
        std::vector<std::string> names;
        for (const auto& r : engine::AudioSystem::playedLog()) names.push_back(r.clipName);
        return names;
    }
    // The hurt and fall sounds among them, in order (the play sounds left out).
    std::vector<std::string> HazardSounds() const { return OnlyHazards(Sounds()); }
    // Walks forward (joystick fully up) until `done` holds or `seconds` pass; true when it held.
    template <class F>
    bool WalkUntil(F done, double seconds) {
        input->SetJoystick({0, 1});
        const int frames = int(seconds * 60);
        for (int i = 0; i < frames && !done(); ++i) h.Step();
        input->SetJoystick({0, 0});
        return done();
    }
    engine::SceneObject* Overlay() const { return h.Find("Canvas/SceneTransition"); }
    float OverlayAlpha() const {
        engine::SceneObject* o = Overlay();
        auto* group = o ? o->GetComponent<engine::CanvasGroup>() : nullptr;
        return group ? group->alpha : -1;
    }
    // Error lines that mention a scene that could not be loaded.
    bool LoadRefused(const std::string& scene) const {
        return h.HasError("Scene '" + scene + "' couldn't be loaded");
    }

    // Declared before the harness: the scene's teardown still reports to them. What the scene did to the
    // services, in order: banner and interstitial calls, video calls, "prefs <key>", "state <name>".
    std::shared_ptr<CallRecord> record = std::make_shared<CallRecord>();
    CallRecord& timeline = *record;
    std::vector<std::string> prefsWritten;
    std::vector<std::string> requested;
    std::vector<std::string> storePages;
    engine::TestHarness h;
    engine::ui::UiTestDriver ui{h};
    std::shared_ptr<Skyhop::Testing::RecordingVideoSdk> video =
        std::make_shared<Skyhop::Testing::RecordingVideoSdk>(record);
    std::shared_ptr<Skyhop::Testing::RecordingAnalytics> analytics =
        std::make_shared<Skyhop::Testing::RecordingAnalytics>(record);
    int prefsToken = 0;
    engine::SubscriptionToken sceneLoads;

    LevelController* controller = nullptr;
    engine::SceneObject* player = nullptr;
    engine::KitInput* input = nullptr;
    engine::FirstPersonMovement* movement = nullptr;
    engine::CameraLook* look = nullptr;
};

}  // namespace leveltest
