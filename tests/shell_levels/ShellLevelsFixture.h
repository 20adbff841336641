#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/Scene.h"
#include "engine/data/Prefs.h"
#include "engine/data/Resources.h"
#include "engine/ui/Text.h"
#include "game/LevelInfoPanel.h"
#include "game/SceneUtils.h"
#include "scenes/CommunityLevelsPacksScene.h"
#include "scenes/CommunityLevelsScene.h"
#include "scenes/Levels2018Scene.h"
#include "services/analytics/AnalyticsService.h"
#include "services/video/RewardedVideo.h"
#include "services/video/RewardedVideoSdk.h"
#include "testing/TestHarness.h"
#include "testing/UiTesting.h"

namespace shelltest {

// A rewarded-video SDK the test drives: readiness is a flag, Show only counts, and Finish reports a result
// the way the network would.
class FakeVideoSdk : public Skyhop::IRewardedVideoSdk {
public:
    bool ready = true;
    int shows = 0;

    bool IsSupported() const override { return true; }
    bool IsInitialized() const override { return mInitialized; }
    void Initialize(const std::string&, bool) override { mInitialized = true; }
    void AddListener(Skyhop::IRewardedVideoListener* listener) override { mListeners.push_back(listener); }
    void RemoveListener(Skyhop::IRewardedVideoListener* listener) override {
        std::erase(mListeners, listener);
    }
    bool IsReady() const override { return ready; }
    void Show(const std::string&) override { ++shows; }

    // The shown video ended this way.
    void Finish(Skyhop::ShowResult result) {
        for (Skyhop::IRewardedVideoListener* l : mListeners)
            l->OnRewardedVideoFinish("rewardedVideo", result);
    }

private:
    bool mInitialized = false;
    std::vector<Skyhop::IRewardedVideoListener*> mListeners;
};

// Level-complete events as the analytics service received them: level id and the "Through" value.
class RecordingAnalytics : public Skyhop::IAnalyticsService {
public:
    struct Event {
        std::string level;
        std::int64_t through = 0;
    };
    std::vector<Event> events;

    void LevelComplete(const std::string& levelName, const Skyhop::AnalyticsEventData& data) override {
        Event e{levelName, -1};
        for (const auto& [key, value] : data)
            if (key == "Through" && std::holds_alternative<std::int64_t>(value))
                e.through = std::get<std::int64_t>(value);
        events.push_back(e);
    }
};

inline const char* kStrings = R"(<resources>
  <en>
    <string name="level">Level</string>
    <string name="levels">Levels</string>
    <string name="available">Available</string>
    <string name="not_available">Locked</string>
    <string name="level_name_short">Name</string>
    <string name="creator">Creator</string>
    <string name="back">Back</string>
    <string name="ok">OK</string>
    <string name="loading">Loading…</string>
    <string name="rewarded_video_unavailable">No video right now.</string>
    <string name="watch_video_unlock_level_question">Unlock with a video?</string>
    <string name="watch_video_unlock_level_done">Unlocked!</string>
    <string name="watch_video_unlock_community_level_question">Play it after a video?</string>
    <string name="watch_video_unlock_community_level_done">You can play it now!</string>
  </en>
</resources>)";

// A headless engine with scripted input on a phone-landscape screen, shipped resources from a scratch
// folder the test fills, the three level list scenes registered, a scripted rewarded video, recorded
// analytics (on a pretend phone) and the scene loads asked for.
class ShellLevelsTest : public ::testing::Test {
protected:
    ShellLevelsTest() {
        std::string pattern = (std::filesystem::temp_directory_path() / "skyhop-shell-XXXXXX").string();
        mRoot = mkdtemp(pattern.data()) ? pattern : std::string();
        engine::Resources::SetRoot(mRoot);
        Put("strings.xml", kStrings);
        Put("MainConfig.json", R"({"InitialLevelsIds": [], "PackRanges": []})");
        ui.SetScreenSize(1280, 720);
        Skyhop::RewardedVideoSdk::Install(video);
        Skyhop::RewardedVideo::Instance().Init();
        Skyhop::Analytics::Install(analytics);
        engine::Application::SetPlatformOverride(engine::RuntimePlatform::Android);
        engine::SceneManager::RegisterScene(Skyhop::SceneUtils::Levels2018Scene,
                                            Skyhop::BuildLevels2018Scene);
        engine::SceneManager::RegisterScene("CommunityLevelsScene", Skyhop::BuildCommunityLevelsScene);
        engine::SceneManager::RegisterScene("CommunityLevelsPacksScene",
                                            Skyhop::BuildCommunityLevelsPacksScene);
        Skyhop::SceneUtils::SceneLoadRequested().Subscribe(
            [this](const std::string& name) { requested.push_back(name); });
        mPrefsToken =
            engine::PlayerPrefs::AddListener([this](engine::PrefsChange change, const std::string& key) {
                if (change == engine::PrefsChange::Set) prefsWrites.push_back(key);
            });
    }
    ~ShellLevelsTest() override {
        engine::PlayerPrefs::RemoveListener(mPrefsToken);
        engine::Resources::SetRoot({});
        std::error_code ec;
        if (!mRoot.empty()) std::filesystem::remove_all(mRoot, ec);
    }

    // Writes a resource file (path with extension, relative to the scratch root).
    void Put(const std::string& path, const std::string& text) {
        std::filesystem::path file = std::filesystem::path(mRoot) / path;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
    }
    // A level info asset "Levels/<folder>/Info/<id>" and its JSON.
    std::string PutLevelInfo(const std::string& folder, const std::string& id, int number,
                             const std::string& next = "", const std::string& name = "",
                             const std::string& creator = "") {
        const std::string path = "Levels/" + folder + "/Info/" + id;
        std::string json = R"({"Type": "CommunityLevelInfo", "Id": ")" + id + R"(", "Number": )" +
                           std::to_string(number) + R"(, "Name": ")" + name + R"(", "CreatorName": ")" +
                           creator + "\"";
        if (!next.empty()) json += R"(, "NextLevel": ")" + next + "\"";
        Put(path + ".json", json + "}");
        return path;
    }
    // A levels list asset at `path` naming the given info assets.
    void PutList(const std::string& path, const std::vector<std::string>& infos) {
        std::string json = R"({"Levels": [)";
        for (std::size_t i = 0; i < infos.size(); ++i) json += (i ? ", \"" : "\"") + infos[i] + "\"";
        Put(path + ".json", json + "]}");
    }
    // A community pack of `count` levels "<series>_1" … numbered 1.., named "Course <n>" by "Maker <n>";
    // returns the list's path.
    std::string PutPack(const std::string& series, int count) {
        std::vector<std::string> infos;
        for (int n = 1; n <= count; ++n) {
            const std::string id = series + "_" + std::to_string(n);
            const std::string next =
                n < count ? "Levels/Community/Info/" + series + "_" + std::to_string(n + 1) : "";
            infos.push_back(PutLevelInfo("Community", id, n, next, "Course " + std::to_string(n),
                                         "Maker " + std::to_string(n)));
        }
        const std::string list = "Levels/Community/Lists/" + series;
        PutList(list, infos);
        return list;
    }

    // Loads a scene by name and lets its opening transition finish.
    void Open(const std::string& scene) {
        ASSERT_TRUE(harness.LoadScene(scene));
        harness.StepSeconds(0.5);
    }
    // The text of the Text at `path` (or below it); "<none>" when there is none.
    std::string TextAt(std::string_view path) { return ui.TextOf(path).value_or("<none>"); }
    // True when the object at `path` exists and is active in the hierarchy.
    bool Shown(std::string_view path) {
        engine::SceneObject* o = engine::ui::FindWidget(path);
        return o && o->activeInHierarchy();
    }
    // The live level items of the active scene, in hierarchy order.
    std::vector<Skyhop::LevelInfoPanel*> Items() {
        return harness.scene() ? harness.scene()->FindObjectsOfType<Skyhop::LevelInfoPanel>()
                               : std::vector<Skyhop::LevelInfoPanel*>{};
    }
    // The titles of the live items.
    std::vector<std::string> ItemTitles() {
        std::vector<std::string> titles;
        for (Skyhop::LevelInfoPanel* item : Items())
            titles.push_back(item->TitleText ? item->TitleText->text() : "");
        return titles;
    }
    // Clicks an object and lets a transition it starts run to its end.
    void ClickAndSettle(engine::SceneObject* widget) {
        ASSERT_TRUE(ui.Click(widget));
        harness.StepSeconds(0.5);
    }
    void ClickAndSettle(std::string_view path) { ClickAndSettle(engine::ui::FindWidget(path)); }

    engine::TestHarness harness;
    engine::ui::UiTestDriver ui{harness};
    std::shared_ptr<FakeVideoSdk> video = std::make_shared<FakeVideoSdk>();
    std::shared_ptr<RecordingAnalytics> analytics = std::make_shared<RecordingAnalytics>();
    std::vector<std::string> requested;
    std::vector<std::string> prefsWrites;

private:
    std::string mRoot;
    int mPrefsToken = 0;
};

// The expected "Level <n>" title of an item.
inline std::string LevelTitle(int n) {
    return "Level " + std::to_string(n);
}

}  // namespace shelltest
