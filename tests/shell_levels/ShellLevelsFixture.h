#pragma once

#include <gtest/gtest.h>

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
#include "testing/CallRecord.h"
#include "testing/RecordingAnalytics.h"
#include "testing/RecordingVideoSdk.h"
#include "testing/TempFolder.h"
#include "testing/TestHarness.h"
#include "testing/UiTesting.h"

namespace shelltest {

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
        engine::Resources::SetRoot(mRoot.path());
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
    }

    // Writes a resource file (path with extension, relative to the scratch root).
    void Put(const std::string& path, const std::string& text) {
        std::filesystem::path file = mRoot / path;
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
    // The video and analytics calls, in order; readiness is a flag and the test ends each shown video.
    std::shared_ptr<Skyhop::Testing::CallRecord> record = std::make_shared<Skyhop::Testing::CallRecord>();
    std::shared_ptr<Skyhop::Testing::RecordingVideoSdk> video =
        std::make_shared<Skyhop::Testing::RecordingVideoSdk>(record);
    std::shared_ptr<Skyhop::Testing::RecordingAnalytics> analytics =
        std::make_shared<Skyhop::Testing::RecordingAnalytics>(record);
    std::vector<std::string> requested;
    std::vector<std::string> prefsWrites;

private:
    engine::TempFolder mRoot{"skyhop-shell"};
    int mPrefsToken = 0;
};

// The expected "Level <n>" title of an item.
inline std::string LevelTitle(int n) {
    return "Level " + std::to_string(n);
}

}  // namespace shelltest
