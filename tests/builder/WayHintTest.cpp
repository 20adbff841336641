// "Show me the way" while trying out a level in the builder.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "builder/BuildWayHint.h"
#include "levels/LevelWorld.h"
#include "tests/builder/BuilderFixture.h"
#include "ui/Toast.h"
#include "voxel/VoxelUtils.h"

namespace buildertest {
namespace {

using Skyhop::BuildingGame::BuildWayHint;

// Takes an opened level into pause in passing mode, where the hint button is available. Tests call
// Open first, then SwitchToPassingAndPause, tap the button and wait for the answer.
struct WayHint : BuilderScene {
    void SwitchToPassingAndPause() {
        hint = h.FindObjectOfType<BuildWayHint>();
        ASSERT_NE(hint, nullptr);
        // Subscribed before the button is tapped, so an early answer is not missed.
        hint->Answered.Subscribe([this](bool found) { answer = found; });
        ASSERT_TRUE(Tap("PauseButton"));
        EXPECT_FALSE(Shown("ShowMeTheWayButton")) << "building shows no way";
        ASSERT_TRUE(Tap("ToggleGameModeButton"));
        h.Step();
        ASSERT_TRUE(Shown("ShowMeTheWayButton"));
    }
    bool WaitForAnswer() {
        // The search needs real time, not just frames. 1200 rounds with a 2 ms sleep allow at
        // least 2.4 seconds, and the loop ends as soon as an answer arrives.
        for (int i = 0; i < 1200 && !answer; ++i) {
            h.Step();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return answer.has_value();
    }
    BuildWayHint* hint = nullptr;
    // Empty means no answer yet, while false means the search ended without finding a way.
    std::optional<bool> answer;
};

TEST_F(WayHint, AFigureWalksTheSolversRouteToTheFinishBesideThePlayer) {
    std::string map = Course();
    // 17 is the length of the text being replaced, from the opening quote to the closing bracket,
    // so the comma after it stays.
    map.replace(map.find("\"FinishBlocks\":[]"), 17, R"("FinishBlocks":[{"id":21,"x":2,"y":1,"z":6}])");
    Open(NewLevel(map));
    SwitchToPassingAndPause();
    ASSERT_TRUE(Tap("ShowMeTheWayButton"));
    ASSERT_TRUE(WaitForAnswer());
    ASSERT_EQ(*answer, true);
    EXPECT_EQ(controller->State(), UiState::GamePlay);
    Skyhop::Level::GhostFigure* figure = hint->WayGhost.get();
    ASSERT_TRUE(figure && figure->visible());
    // A second world built from the same map judges the figure's position, independently of the
    // code that moves it.
    Skyhop::Levels::LevelWorld world(Cubist::VoxelUtils::ReadMapFileObject(map));
    bool reached = false;
    // Allows half as many frames as the figure has steps, plus 60 spare: 200 steps would give 160
    // frames.
    for (int i = 0; i < figure->steps() / 2 + 60 && !reached; ++i) {
        h.Step();
        reached = world.Judge(figure->transform().position()) == Skyhop::Levels::StepVerdict::InFinish;
    }
    EXPECT_TRUE(reached);
    // Back to building: the figure goes.
    ASSERT_TRUE(Tap("PauseButton"));
    ASSERT_TRUE(Tap("ToggleGameModeButton"));
    h.Step();
    // The figure is hidden, not destroyed, so the pointer taken earlier can still be used.
    EXPECT_FALSE(figure->visible());
}

TEST_F(WayHint, ALevelWithoutAWayThroughSaysSo) {
    Open(NewLevel(Course()));  // no finish block
    SwitchToPassingAndPause();
    ASSERT_TRUE(Tap("ShowMeTheWayButton"));
    ASSERT_TRUE(WaitForAnswer());
    EXPECT_EQ(*answer, false);
    EXPECT_EQ(TextAt("Toast/Panel/Text"), "No way through this level was found. Keep trying!");
    // The ghost object exists even when no way was found; it just stays invisible.
    EXPECT_FALSE(hint->WayGhost->visible());
}

}  // namespace
}  // namespace buildertest
