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
#include "testing/TestHarness.h"
#include "testing/UiTesting.h"
#include "voxel/Chunk.h"

namespace leveltest {

namespace Ads = Larkspur::Components::Ads;
using Skyhop::Level::LevelController;
using Skyhop::Level::LevelUiState;

// What the scene did to the services, in one ordered list: "banner show", "banner hide",
// "interstitial shown", "video ready?", "video show", "prefs <key>", "state <name>".
struct Timeline {
    std::vector<std::string> events;
    void Add(std::string e) { events.push_back(std::move(e)); }
    int Count(const std::string& e) const { return int(std::count(events.begin(), events.end(), e)); }
    // Index of the first `e`, or -1.
    int IndexOf(const std::string& e) const {
        auto it = std::find(events.begin(), events.end(), e);
        return it == events.end() ? -1 : int(it - events.begin());
    }
};

class FakeBanner : public Ads::IBannerView {
public:
    explicit FakeBanner(Timeline& t) : mTimeline(t) {}
    void LoadAd(const Ads::AdRequest&) override {}
    void Show() override { mTimeline.Add("banner show"); }
    void Hide() override { mTimeline.Add("banner hide"); }
    void Destroy() override {}

private:
    Timeline& mTimeline;
};

// Fills every load at once; closed as soon as it is shown.
class FakeInterstitial : public Ads::IInterstitialAd {
public:
    explicit FakeInterstitial(Timeline& t) : mTimeline(t) {}
    void LoadAd(const Ads::AdRequest&) override { mLoaded = true; }
    bool IsLoaded() const override { return mLoaded; }
    void Show() override {
        mLoaded = false;
        mTimeline.Add("interstitial shown");
        // The player closes it at once; the controller then makes and loads the next one.
        OnAdClosed.Invoke(this, {});
    }
    void Destroy() override {}

private:
    Timeline& mTimeline;
    bool mLoaded = false;
};

class FakeAdSdk : public Ads::IAdSdk {
public:
    explicit FakeAdSdk(Timeline& t) : mTimeline(t) {}
    void Initialize(std::function<void(const Ads::InitializationStatus&)> done) override {
        if (done) done({true});
    }
    std::shared_ptr<Ads::IBannerView> CreateBanner(const std::string&, Ads::AdSize,
                                                   Ads::AdPosition) override {
        return std::make_shared<FakeBanner>(mTimeline);
    }
    std::shared_ptr<Ads::IInterstitialAd> CreateInterstitial(const std::string&) override {
        return std::make_shared<FakeInterstitial>(mTimeline);
    }

private:
    Timeline& mTimeline;
};

// A rewarded-video network the test answers for: ready or not, and how a shown video ends.
class FakeVideoSdk : public Skyhop::IRewardedVideoSdk {
public:
    explicit FakeVideoSdk(Timeline& t) : mTimeline(t) {}
    bool ready = true;
    int shows = 0;
    bool IsSupported() const override { return true; }
    bool IsInitialized() const override { return mInitialized; }
    void Initialize(const std::string&, bool) override { mInitialized = true; }
    void AddListener(Skyhop::IRewardedVideoListener* l) override { mListeners.push_back(l); }
    void RemoveListener(Skyhop::IRewardedVideoListener* l) override { std::erase(mListeners, l); }
    bool IsReady() const override {
        mTimeline.Add("video ready?");
        return ready;
    }
    void Show(const std::string&) override {
        ++shows;
        mTimeline.Add("video show");
    }
    // The shown video ends this way.
    void End(Skyhop::ShowResult result) {
        for (auto* l : std::vector(mListeners)) l->OnRewardedVideoFinish("rewardedVideo", result);
    }

private:
    Timeline& mTimeline;
    bool mInitialized = false;
    std::vector<Skyhop::IRewardedVideoListener*> mListeners;
};

struct AnalyticsEvent {
    std::string level;
    std::int64_t through = 0;
};

class RecordingAnalytics : public Skyhop::IAnalyticsService {
public:
    std::vector<AnalyticsEvent> events;
    void LevelComplete(const std::string& levelName, const Skyhop::AnalyticsEventData& data) override {
        AnalyticsEvent e{levelName, -1};
        for (const auto& [key, value] : data)
            if (key == "Through" && std::holds_alternative<std::int64_t>(value))
                e.through = std::get<std::int64_t>(value);
        events.push_back(e);
    }
};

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

        Ads::AdSdk::Install(std::make_shared<FakeAdSdk>(timeline));
        video = std::make_shared<FakeVideoSdk>(timeline);
        Skyhop::RewardedVideoSdk::Install(video);
        analytics = std::make_shared<RecordingAnalytics>();
        Skyhop::Analytics::Install(analytics);
        // What start-up does before any level: the banner loaded and hidden, the video service started.
        Ads::AdsController::Instance().LoadBanner();
        Ads::AdsController::Instance().HideBanner();
        Skyhop::RewardedVideo::Instance().Init();
        timeline.events.clear();

        // Builds finish in the frame they start, so every run of a test is the same.
        Cubist::Chunk::SetBuildRunner([](std::function<void()> job) { job(); });
        prefsToken =
            engine::PlayerPrefs::AddListener([this](engine::PrefsChange change, const std::string& key) {
                if (change != engine::PrefsChange::Set) return;
                prefsWritten.push_back(key);
                timeline.Add("prefs " + key);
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
                [this](LevelUiState s) { timeline.Add("state " + std::string(Skyhop::Level::ToString(s))); });
    }

    LevelUiState State() const { return controller->State(); }
    engine::Vector3 PlayerPosition() const { return player->transform().position(); }
    // Whether the widget at path (FindWidget) is active in the hierarchy.
    bool Shown(const char* path) const {
        engine::SceneObject* o = engine::ui::FindWidget(path);
        return o && o->activeInHierarchy();
    }
    std::string TextAt(const char* path) { return ui.TextOf(path).value_or("<none>"); }
    // Taps the widget at path as a finger would (two frames); false when it is missing or not placeable.
    bool Tap(const char* path) { return ui.Tap(engine::ui::FindWidget(path)); }
    // Runs frames for the transition's clip and a little more.
    void StepTransition() { h.StepSeconds(0.4); }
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

    // Declared before the harness: the scene's teardown still reports to them.
    Timeline timeline;
    std::vector<std::string> prefsWritten;
    std::vector<std::string> requested;
    std::vector<std::string> storePages;
    engine::TestHarness h;
    engine::ui::UiTestDriver ui{h};
    std::shared_ptr<FakeVideoSdk> video;
    std::shared_ptr<RecordingAnalytics> analytics;
    int prefsToken = 0;
    engine::SubscriptionToken sceneLoads;

    LevelController* controller = nullptr;
    engine::SceneObject* player = nullptr;
    engine::KitInput* input = nullptr;
    engine::FirstPersonMovement* movement = nullptr;
    engine::CameraLook* look = nullptr;
};

}  // namespace leveltest
