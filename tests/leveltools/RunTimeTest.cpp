// The time of a run in fixed steps, and why a run that does not finish does not.
#include <gtest/gtest.h>

#include "leveltools/RunTime.h"
#include "tests/leveltools/LevelTestMaps.h"

namespace {

using levels_test::MapMaker;
using Skyhop::LevelTools::ExpandRoute;
using Skyhop::LevelTools::LevelWorld;
using Skyhop::LevelTools::ParseRouteScript;
using Skyhop::LevelTools::TimeRun;

// A floor z 0..11 at y 0, the start standing above (0.5, 1.9, 0.5) facing +z; extra blocks per case.
MapMaker Floor() {
    MapMaker m;
    m.Common({0, 0, 0}, {0, 0, 11}).Start(0.5f, 1.9f, 0.5f);
    return m;
}

TEST(RunTime, CountsTheStepsFromTheFirstMoveToTheFirstStepInAFinish) {
    struct Case {
        const char* name;
        MapMaker map;
        const char* script;
        bool finished;
        const char* failure;  // a part of the reason
    };
    const std::vector<Case> cases = {
        {"walked in", Floor().Finish({0, 1, 6}, {0, 1, 6}), "at 0.5 hold forward\nat 4 end\n", true, ""},
        {"a jump starts the clock", Floor().Finish({0, 1, 6}, {0, 1, 6}),
         "at 0.2 press jump\nat 1 hold forward\nat 4 end\n", true, ""},
        {"a finish in a hazard cell still finishes",
         Floor().Finish({0, 1, 6}, {0, 1, 6}).Hurt({0, 1, 6}, {0, 1, 6}), "at 0 hold forward\nat 4 end\n",
         true, ""},
        {"a hazard on the way", Floor().Finish({0, 1, 8}, {0, 1, 8}).Hurt({0, 1, 4}, {0, 1, 4}),
         "at 0 hold forward\nat 4 end\n", false, "hazard"},
        {"off the end of the world", Floor().Finish({0, 5, 6}, {0, 5, 6}), "at 0 hold forward\nat 30 end\n",
         false, "falls"},
        {"short of the finish", Floor().Finish({0, 1, 10}, {0, 1, 10}), "at 0 hold forward\nat 1 end\n",
         false, "never reaches"},
    };
    for (const Case& c : cases) {
        const LevelWorld world(c.map.map);
        const auto script = ParseRouteScript(c.script);
        ASSERT_TRUE(script.ok()) << c.name;
        const auto steps = ExpandRoute(script.value(), world.startYaw());
        const Skyhop::LevelTools::RunTiming t = TimeRun(world, steps);
        EXPECT_EQ(t.finished, c.finished) << c.name << ": " << t.failure;
        EXPECT_NE(t.failure.find(c.failure), std::string::npos) << c.name << ": " << t.failure;
        if (!c.finished) continue;
        // The pivot stands in the finish at the finish step and not one step before.
        Skyhop::LevelTools::Body b{world.startPosition(), {}};
        for (long n = 0; n <= t.finishStep; ++n) {
            world.Step(b, steps[std::size_t(n)].ToMovementInput(),
                       Skyhop::LevelTools::SceneYaw(steps[std::size_t(n)].yaw));
            EXPECT_EQ(world.IsFinish(LevelWorld::CellOf(b.pos)), n == t.finishStep)
                << c.name << " at step " << n;
        }
        EXPECT_EQ(t.firstActive, long(Skyhop::LevelTools::StepIndex(script.value().commands.front().time)))
            << c.name;
        EXPECT_NEAR(t.seconds, double(t.finishStep - t.firstActive + 1) / 120.0, 1e-6) << c.name;
    }
}

// A replay bounded by a deadline stops once it has passed and says so; one with time to spare gives the
// unbounded replay's timing.
TEST(RunTime, AReplayPastItsDeadlineGivesUpWithoutAVerdict) {
    const LevelWorld world(Floor().Finish({0, 1, 6}, {0, 1, 6}).map);
    const auto script = ParseRouteScript("at 0.5 hold forward\nat 4 end\n");
    ASSERT_TRUE(script.ok());
    const auto steps = ExpandRoute(script.value(), world.startYaw());
    const auto unbounded = TimeRun(world, steps);
    ASSERT_TRUE(unbounded.finished) << unbounded.failure;

    const auto late = TimeRun(world, steps, std::chrono::steady_clock::now() - std::chrono::seconds(1));
    EXPECT_TRUE(late.timedOut);
    EXPECT_FALSE(late.finished);
    EXPECT_NE(late.failure.find("ran out of time"), std::string::npos) << late.failure;

    const auto inTime = TimeRun(world, steps, std::chrono::steady_clock::now() + std::chrono::hours(1));
    EXPECT_FALSE(inTime.timedOut);
    EXPECT_TRUE(inTime.finished) << inTime.failure;
    EXPECT_EQ(inTime.finishStep, unbounded.finishStep);
    EXPECT_EQ(inTime.firstActive, unbounded.firstActive);
}

}  // namespace
