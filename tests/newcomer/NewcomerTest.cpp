// A newcomer's first session through the real scenes on the shipped levels of this build: start-up, the
// main series from its first level, a locked level bought with a video, a built-in pack to its second
// page and a level's detail, and the end of a pack. Every test starts on a fresh data folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/PlayScript.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/kit/KitInput.h"
#include "engine/ui/Text.h"
#include "game/LevelController.h"
#include "game/LevelInfoPanel.h"
#include "game/LevelsManagerUtils.h"
#include "game/SceneUtils.h"
#include "leveltools/LevelWorld.h"
#include "leveltools/RouteScript.h"
#include "leveltools/SolveCommand.h"
#include "leveltools/Solver.h"
#include "packs/LocalPackItem.h"
#include "services/video/RewardedVideoSdk.h"
#include "tests/shell_menu/ShellFixture.h"
#include "voxel/Chunk.h"

namespace {

using Skyhop::Level::LevelController;
using Skyhop::Level::LevelUiState;

constexpr const char* LevelsList1 = "Canvas/SafeArea/Levels_1_List";
constexpr const char* GroupPanel = "Canvas/SafeArea/Levels_1_List/WatchVideoPanel/Panel/";
constexpr const char* Detail = "Canvas/SafeArea/DetailCommunityLevel/Panel/";
constexpr const char* PackVideo = "Canvas/SafeArea/WatchVideoPanel/Panel/";

// The whole game as it ships: every scene registered, the build's assets, the start-up's services on
// scripted SDKs, a video the test finishes, synchronous chunk builds and no sound device.
class NewcomerTest : public shelltest::ShellTest {
protected:
    NewcomerTest() {
        engine::AudioSystem::SetDeviceDisabled(true);
        // A video is always ready; the test says how each shown one ends.
        video->ready = true;
        // Builds finish in the frame they start, so every run walks the same world.
        Cubist::Chunk::SetBuildRunner([](std::function<void()> job) { job(); });
        loadsToken = Skyhop::SceneUtils::SceneLoadRequested().Subscribe(
            [this](const std::string& name) { loads.push_back(name); });
    }
    ~NewcomerTest() override {
        Skyhop::SceneUtils::SceneLoadRequested().Unsubscribe(loadsToken);
        Cubist::Chunk::SetBuildRunner(nullptr);
    }

    void SetUp() override {
        if (!engine::Resources::Exists("Levels/2018/Lists/Group_1") ||
            !engine::Resources::Exists("Levels/Community/Packs"))
            GTEST_SKIP() << "this build ships no levels (" << SKYHOP_BUILD_DIR << "/assets/Levels)";
    }

    // Start-up from a fresh data folder to the main menu, uncovered.
    void StartUp() {
        ASSERT_TRUE(h.LoadScene(Skyhop::SceneUtils::InitialScene));
        h.Step();
        ASSERT_EQ(ActiveScene(), "MainScene") << "start-up should end on the main menu";
        h.StepSeconds(0.5);
    }
    // Taps the widget (a path or an object) and runs a second for a transition and a scene load.
    void Press(std::string_view path) {
        engine::SceneObject* widget = engine::ui::FindWidget(path);
        ASSERT_NE(widget, nullptr) << "no widget '" << path << "' in " << ActiveScene();
        Press(widget, std::string(path));
    }
    void Press(engine::SceneObject* widget, const std::string& what) {
        ASSERT_NE(widget, nullptr) << what << " is missing in " << ActiveScene();
        ASSERT_TRUE(widget->activeInHierarchy()) << what << " is not shown in " << ActiveScene();
        engine::ui::ScrollIntoView(widget);
        // A finger, as on the phone (in the level scene a captured mouse cursor points at nothing).
        ASSERT_TRUE(ui.Tap(widget)) << "can't tap " << what << " in " << ActiveScene();
        h.StepSeconds(1.0);
    }

    // The live level item of the active screen showing the level `id`.
    engine::SceneObject* ItemOf(const std::string& id) {
        for (Skyhop::LevelInfoPanel* item : h.scene()->FindObjectsOfType<Skyhop::LevelInfoPanel>())
            if (item->LevelInfo && item->LevelInfo->id() == id) return item->sceneObject();
        return nullptr;
    }
    std::vector<std::string> ItemIds() {
        std::vector<std::string> ids;
        for (Skyhop::LevelInfoPanel* item : h.scene()->FindObjectsOfType<Skyhop::LevelInfoPanel>())
            ids.push_back(item->LevelInfo ? item->LevelInfo->id() : "<none>");
        return ids;
    }
    std::string StatusOf(const std::string& id) {
        for (Skyhop::LevelInfoPanel* item : h.scene()->FindObjectsOfType<Skyhop::LevelInfoPanel>())
            if (item->LevelInfo && item->LevelInfo->id() == id && item->AvailableStatusText)
                return item->AvailableStatusText->text();
        return "<no item>";
    }

    // Waits for the level scene to load `id` (the player can move from the next fixed step on); the
    // controller then, or null.
    LevelController* WaitForLevel(const std::string& id) {
        LevelController* c = h.FindObjectOfType<LevelController>();
        for (int i = 0; i < 600 && !(c && c->loadEnded()); ++i) {
            h.Step();
            c = h.FindObjectOfType<LevelController>();
        }
        EXPECT_EQ(ActiveScene(), "LevelScene");
        if (!c || !c->loadEnded()) {
            ADD_FAILURE() << "the level scene never finished loading " << id;
            return nullptr;
        }
        EXPECT_EQ(c->levelInfo() ? c->levelInfo()->id() : "<none>", id)
            << "the level scene plays another level";
        EXPECT_EQ(c->State(), LevelUiState::GamePlay);
        EXPECT_TRUE(h.errors().empty()) << h.errors().front();
        return c;
    }

    // Plays the solver's route for the shipped map of `id` until the level is passed.
    void PassWithTheSolversRoute(LevelController& c, const std::string& id) {
        engine::Result<Cubist::MapFileObject> map = Skyhop::LevelTools::LoadMapArgument(id);
        ASSERT_TRUE(map.ok()) << map.error();
        const Skyhop::LevelTools::LevelWorld world(map.value());
        const Skyhop::LevelTools::SolveResult solved = Skyhop::LevelTools::Solve(world);
        ASSERT_TRUE(solved.passable) << id << " has no route: " << solved.reason;
        // The load has just ended: the player is at the map's start, at rest, and time 0 is its next step,
        // played by the same runner as `skyhop play --input`.
        engine::ScriptedInput keys;
        Skyhop::Cli::PlayScriptRunner runner(h.app(), nullptr, &keys, solved.route, 2.0,
                                             std::make_shared<Skyhop::Testing::CallRecord>());
        runner.Attach();
        const int frames = int((solved.route.Duration() + 2.0) * 60);
        for (int i = 0; i < frames && c.State() != LevelUiState::Finish; ++i) h.Step();
        const engine::Vector3 at = c.Player->transform().position();
        ASSERT_EQ(std::string(Skyhop::Level::ToString(c.State())), "Finish")
            << id << ": the route (" << solved.route.Duration() << " s) ended at (" << at.x << ", " << at.y
            << ", " << at.z << ") in state " << Skyhop::Level::ToString(c.State());
    }

    std::vector<std::string> loads;
    engine::SubscriptionToken loadsToken;
};

// Start-up, the first level passed on its route, the next one, back to the menu, then a locked level
// bought with a video.
TEST_F(NewcomerTest, FirstLevelsOfTheMainSeriesAndALockedOneUnlockedWithAVideo) {
    ASSERT_NO_FATAL_FAILURE(StartUp());
    for (const char* id : {"2018_1", "community_1", "community_25", "community_55"})
        EXPECT_TRUE(Skyhop::LevelsManagerUtils::HasAvailable(id)) << id << " should be open from the start";
    EXPECT_FALSE(Skyhop::LevelsManagerUtils::HasAvailable("2018_2"));

    Press("Canvas/SafeArea/Menu/LevelsButton");
    ASSERT_EQ(ActiveScene(), "Levels2018Scene");
    Press("Chooser/Groups/Viewport/Content/Levels_1_Group_Button");
    ASSERT_TRUE(engine::ui::FindWidget(LevelsList1) &&
                engine::ui::FindWidget(LevelsList1)->activeInHierarchy())
        << "group 1 should open its list";
    EXPECT_EQ(ItemIds().size(), 99u);
    EXPECT_EQ(StatusOf("2018_1"), "Available");
    EXPECT_EQ(StatusOf("2018_2"), "Locked");

    Press(ItemOf("2018_1"), "the item of 2018_1");
    LevelController* level = WaitForLevel("2018_1");
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(ui.TextAt("LevelNameText"), "№: 1");

    ASSERT_NO_FATAL_FAILURE(PassWithTheSolversRoute(*level, "2018_1"));
    EXPECT_TRUE(Skyhop::LevelsManagerUtils::HasAvailable("2018_2")) << "passing 2018_1 should open 2018_2";
    Press("NextLevelButton");
    level = WaitForLevel("2018_2");
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(ui.TextAt("LevelNameText"), "№: 2");

    h.StepSeconds(0.5);  // the cover lifts off the level
    Press("PauseButton");
    Press("MainMenuButton");
    ASSERT_EQ(ActiveScene(), "MainScene");

    Press("Canvas/SafeArea/Menu/LevelsButton");
    Press("Chooser/Groups/Viewport/Content/Levels_1_Group_Button");
    EXPECT_EQ(StatusOf("2018_2"), "Available");
    ASSERT_EQ(StatusOf("2018_3"), "Locked");
    loads.clear();
    Press(ItemOf("2018_3"), "the item of 2018_3");
    EXPECT_TRUE(loads.empty()) << "a locked level must not open: " << loads.front();
    ASSERT_TRUE(engine::ui::FindWidget(std::string(GroupPanel) + "YesButton")->activeInHierarchy())
        << "a locked level should offer the video";
    Press(std::string(GroupPanel) + "YesButton");
    EXPECT_EQ(int(video->shown().size()), 1);
    video->Finish(Skyhop::ShowResult::Finished);
    EXPECT_EQ(StatusOf("2018_3"), "Available") << "a finished video should unlock the level at once";
    EXPECT_TRUE(Skyhop::LevelsManagerUtils::HasAvailable("2018_3"));
    Press(std::string(GroupPanel) + "OkButton");
    EXPECT_TRUE(loads.empty()) << "the video unlocks, it does not open";
    Press(ItemOf("2018_3"), "the item of 2018_3");
    ASSERT_NE(WaitForLevel("2018_3"), nullptr);
    EXPECT_EQ(loads, std::vector<std::string>{"LevelScene"});
}

// From the menu to a built-in pack, its second page, a level's detail, the video it asks for, and play.
TEST_F(NewcomerTest, ABuiltInPackToItsSecondPageToALevelsDetailToPlay) {
    ASSERT_NO_FATAL_FAILURE(StartUp());
    Press("Canvas/SafeArea/Menu/CommunityLevelsButton");
    Press("Canvas/SafeArea/LevelsAlert/Panel/LocalLevelsButton");
    ASSERT_EQ(ActiveScene(), "CommunityLevelsPacksScene");
    const auto packs = h.scene()->FindObjectsOfType<Skyhop::LocalPackItem>();
    ASSERT_FALSE(packs.empty()) << "the built-in packs screen lists no pack";
    Press(packs[0]->sceneObject(), "the first pack");
    ASSERT_EQ(ActiveScene(), "CommunityLevelsScene");

    const std::vector<std::string> first = ItemIds();
    ASSERT_EQ(first.size(), 9u) << "nine levels to a page";
    EXPECT_EQ(first.front(), "community_1");
    EXPECT_EQ(ui.TextAt("Canvas/SafeArea/PageText"), "1 / 3");
    Press("Canvas/SafeArea/NextButton");
    EXPECT_EQ(ui.TextAt("Canvas/SafeArea/PageText"), "2 / 3");
    const std::vector<std::string> second = ItemIds();
    ASSERT_EQ(second.size(), 9u);
    EXPECT_EQ(second.front(), "community_10");
    EXPECT_EQ(second.back(), "community_18");

    Press(ItemOf("community_12"), "the item of community_12");
    EXPECT_EQ(ui.TextAt(std::string(Detail) + "TitleText"), "Level 12");
    EXPECT_EQ(ui.TextAt(std::string(Detail) + "AvailableStatusText"), "Locked");
    loads.clear();
    Press(std::string(Detail) + "PlayButton");
    EXPECT_TRUE(loads.empty()) << "a locked pack level must not open: " << loads.front();
    Press(std::string(PackVideo) + "YesButton");
    EXPECT_EQ(int(video->shown().size()), 1);
    video->Finish(Skyhop::ShowResult::Finished);
    h.Step();
    EXPECT_EQ(ui.TextAt(std::string(Detail) + "AvailableStatusText"), "Available");
    Press(std::string(PackVideo) + "OkButton");
    Press(std::string(Detail) + "PlayButton");
    ASSERT_NE(WaitForLevel("community_12"), nullptr);
    EXPECT_EQ(loads, std::vector<std::string>{"LevelScene"});
}

// The last level of a pack passed: its next-level button opens the pack-complete screen, whose buttons
// lead to the menu and to the player's own levels.
TEST_F(NewcomerTest, AfterThePacksLastLevelTheCompleteScreenLeadsOn) {
    ASSERT_NO_FATAL_FAILURE(StartUp());
    // As a player who has come through the first pack up to its last level.
    Skyhop::LevelsManagerUtils::UnlockLevel("community_24");
    Press("Canvas/SafeArea/Menu/CommunityLevelsButton");
    Press("Canvas/SafeArea/LevelsAlert/Panel/LocalLevelsButton");
    const auto packs = h.scene()->FindObjectsOfType<Skyhop::LocalPackItem>();
    ASSERT_FALSE(packs.empty()) << "the built-in packs screen lists no pack";
    Press(packs[0]->sceneObject(), "the first pack");
    Press("Canvas/SafeArea/PreviousButton");  // wraps round to the last page
    ASSERT_EQ(ItemIds().back(), "community_24");
    Press(ItemOf("community_24"), "the item of community_24");
    EXPECT_EQ(ui.TextAt(std::string(Detail) + "AvailableStatusText"), "Available");
    Press(std::string(Detail) + "PlayButton");
    LevelController* level = WaitForLevel("community_24");
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->levelInfo()->nextLevel(), nullptr) << "community_24 should end its pack";

    ASSERT_NO_FATAL_FAILURE(PassWithTheSolversRoute(*level, "community_24"));
    Press("NextLevelButton");
    ASSERT_EQ(ActiveScene(), "CompletePassingLevelScene");

    // The builder's screen comes in a later build: a stand-in takes its place (registrations outlive the
    // harness, so the unregistered case can't be told apart from a repeated run here).
    RegisterStub(Skyhop::SceneUtils::BuildingGameMyLevelsScene);
    loads.clear();
    Press("Canvas/SafeArea/Panel/ContinueButton");
    EXPECT_EQ(loads, std::vector<std::string>{"MainScene"});
    EXPECT_EQ(ActiveScene(), "MainScene");

    // Back on the complete screen, the other button asks for the player's own levels.
    ASSERT_TRUE(h.LoadScene(Skyhop::SceneUtils::CompletePassingLevelScene));
    h.StepSeconds(0.5);
    loads.clear();
    Press("Canvas/SafeArea/Panel/BuildYourLevelButton");
    EXPECT_EQ(loads, std::vector<std::string>{"BuildingGameMyLevelsScene"});
    EXPECT_EQ(ActiveScene(), "BuildingGameMyLevelsScene");
}

}  // namespace
