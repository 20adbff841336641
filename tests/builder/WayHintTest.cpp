// "Show me the way" while trying out a level in the builder.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "builder/BuildWayHint.h"
#include "engine/core/Threads.h"
#include "game/StringsManager.h"
#include "leveltools/LevelWorld.h"
#include "tests/builder/BuilderFixture.h"
#include "ui/Toast.h"
#include "voxel/VoxelUtils.h"

namespace buildertest {
namespace {

using Skyhop::BuildingGame::BuildWayHint;
using engine::Vector3;

struct WayHint : BuilderScene {
    void SwitchToPassingAndPause() {
        hint = h.FindObjectOfType<BuildWayHint>();
        ASSERT_NE(hint, nullptr);
        hint->Answered.Subscribe([this](bool found) { answer = found; });
        ASSERT_TRUE(ui.Tap("PauseButton"));
        EXPECT_FALSE(ui.Shown("ShowMeTheWayButton")) << "building shows no way";
        ASSERT_TRUE(ui.Tap("ToggleGameModeButton"));
        h.Step();
        ASSERT_TRUE(ui.Shown("ShowMeTheWayButton"));
    }
    bool WaitForAnswer() {
        for (int i = 0; i < 1200 && !answer; ++i) {
            h.Step();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return answer.has_value();
    }
    BuildWayHint* hint = nullptr;
    std::optional<bool> answer;
};

TEST_F(WayHint, AFigureWalksTheSolversRouteToTheFinishBesideThePlayer) {
    std::string map = Course();
    map.replace(map.find("\"FinishBlocks\":[]"), 17, R"("FinishBlocks":[{"id":21,"x":2,"y":1,"z":6}])");
    Open(NewLevel(map));
    SwitchToPassingAndPause();
    ASSERT_TRUE(ui.Tap("ShowMeTheWayButton"));
    ASSERT_TRUE(WaitForAnswer());
    ASSERT_EQ(*answer, true);
    EXPECT_EQ(controller->State(), UiState::GamePlay);
    Skyhop::Level::GhostFigure* figure = hint->WayGhost.get();
    ASSERT_TRUE(figure && figure->visible());
    Skyhop::LevelTools::LevelWorld world(Cubist::VoxelUtils::ReadMapFileObject(map));
    bool reached = false;
    for (int i = 0; i < figure->steps() / 2 + 60 && !reached; ++i) {
        h.Step();
        reached = world.Judge(figure->transform().position()) == Skyhop::LevelTools::StepVerdict::InFinish;
    }
    EXPECT_TRUE(reached);
    // Back to building: the figure goes.
    ASSERT_TRUE(ui.Tap("PauseButton"));
    ASSERT_TRUE(ui.Tap("ToggleGameModeButton"));
    h.Step();
    EXPECT_FALSE(figure->visible());
}

TEST_F(WayHint, ALevelWithoutAWayThroughSaysSo) {
    Open(NewLevel(Course()));  // no finish block
    SwitchToPassingAndPause();
    ASSERT_TRUE(ui.Tap("ShowMeTheWayButton"));
    ASSERT_TRUE(WaitForAnswer());
    EXPECT_EQ(*answer, false);
    EXPECT_EQ(ui.TextAt("Toast/Panel/Text"), "No way through this level was found. Keep trying!");
    EXPECT_FALSE(hint->WayGhost->visible());
}

TEST_F(WayHint, AnAnswerArrivingAfterSaveAndExitBeganIsDropped) {
    std::string map = Course();
    map.replace(map.find("\"FinishBlocks\":[]"), 17, R"("FinishBlocks":[{"id":21,"x":2,"y":1,"z":6}])");
    Open(NewLevel(map));
    SwitchToPassingAndPause();
    // Every worker of the pool busy: the solver's job waits until the player has chosen to leave.
    std::atomic<bool> release{false};
    std::atomic<int> busy{0};
    const std::size_t workers = engine::ThreadPool::Shared().Size();
    for (std::size_t i = 0; i < workers; ++i)
        engine::ThreadPool::Shared().Submit([&] {
            ++busy;
            while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        });
    while (busy < int(workers)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(ui.Tap("ShowMeTheWayButton"));
    ASSERT_TRUE(hint->solving());
    const Vector3 before = PlayerPosition();
    ASSERT_TRUE(ui.Tap("ExitAndSaveButton"));
    ASSERT_TRUE(ui.Tap("YesButton"));
    ASSERT_TRUE(controller->leaving());
    release = true;
    // The answer is queued while no frame runs, then lands in the next one, under the closing cover.
    for (int i = 0; i < 2000 && hint->solving(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (i % 200 == 199) h.Step();  // at most ten frames: the closing cover is still up
    }
    EXPECT_FALSE(hint->solving());
    EXPECT_NE(controller->State(), UiState::GamePlay) << "play must not resume while leaving";
    EXPECT_FALSE(answer.has_value());
    EXPECT_FALSE(hint->WayGhost->visible());
    EXPECT_EQ(PlayerPosition(), before);
    engine::ThreadPool::Shared().WaitIdle();
}

}  // namespace
}  // namespace buildertest

namespace buildertest {
namespace {

// Trying a level out says at once when the solver is sure no way leads to a finish (a finish only the
// body brushes does nothing, and nothing else would tell the maker); a level with a way says nothing, and
// neither does building.
TEST_F(BuilderScene, TryingOutSaysWhenNoWayLeadsToAFinish) {
    std::string reachable = Course();
    reachable.replace(reachable.find("\"FinishBlocks\":[]"), 17,
                      R"("FinishBlocks":[{"id":21,"x":2,"y":1,"z":6}])");
    std::string floating = Course();  // a finish high over the floor: there, but out of reach
    floating.replace(floating.find("\"FinishBlocks\":[]"), 17,
                     R"("FinishBlocks":[{"id":21,"x":2,"y":9,"z":6}])");
    const struct {
        const char* name;
        std::string map;
        bool noWay;
    } cases[] = {
        {"no finish", Course(), true}, {"finish out of reach", floating, true}, {"a way", reachable, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Open(NewLevel(c.map));
        auto* hint = h.FindObjectOfType<Skyhop::BuildingGame::BuildWayHint>();
        ASSERT_NE(hint, nullptr);
        EXPECT_FALSE(ui.Shown("GameModeText/NoWayText"));
        ui.TapKey(engine::KeyCode::F);
        ASSERT_EQ(controller->GameMode(), Mode::Passing);
        for (int i = 0; i < 3000 && hint->checkingWay(); ++i) {
            h.Step();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        ASSERT_FALSE(hint->checkingWay());
        EXPECT_EQ(ui.Shown("GameModeText/NoWayText"), c.noWay);
        if (c.noWay)
            EXPECT_EQ(ui.TextAt("GameModeText/NoWayText"),
                      Skyhop::StringsManager::Instance().GetString("no_way_to_finish"));
        ui.TapKey(engine::KeyCode::F);
        EXPECT_FALSE(ui.Shown("GameModeText/NoWayText")) << "building: the level may change";
    }
}

}  // namespace
}  // namespace buildertest
