/*
 * Checks how a run is recorded and replayed one step at a time. RecordableStep turns a movement
 * input and a heading into key directions, or refuses it, and SceneYaw gives the heading as the
 * scene reads it back. The last test goes the other way: it solves a small map, expands the route
 * into steps and simulates them, so recording, solver and simulation must agree on what one step
 * means.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/core/Math.h"
#include "levels/GhostPath.h"
#include "levels/Solver.h"
#include "voxel/VoxelUtils.h"

namespace {

using Skyhop::Levels::RecordableStep;
using Skyhop::Levels::SceneYaw;

TEST(GhostPath, KeyMovesAreRecordedAndAHalfPushedStickIsNot) {
    struct Case {
        const char* what;
        engine::Vector3 move;
        bool recordable;
        int x, z;
    };
    // About 0.7071 on each axis: holding two keys gives this once the move is cut to length 1, and
    // it must still be read as (1, 1).
    const float d = engine::Vector3{1, 0, 1}.normalized().x;
    const Case cases[] = {
        {"standing", {0, 0, 0}, true, 0, 0},     {"forward", {0, 0, 1}, true, 0, 1},
        {"back left", {-1, 0, -1}, true, -1, -1}, {"a diagonal cut to length 1", {d, 0, d}, true, 1, 1},
        {"half forward", {0, 0, 0.5f}, false, 0, 0}, {"a slanted stick", {0.3f, 0, 0.95f}, false, 0, 0},
    };
    for (const Case& c : cases) {
        engine::MovementInput in{c.move, true, false};
        std::optional<Skyhop::Levels::StepInput> s = RecordableStep(in, 90.0f);
        ASSERT_EQ(s.has_value(), c.recordable) << c.what;
        // A refused move has no step to look into, so the key checks are for accepted cases only.
        if (!s) continue;
        EXPECT_EQ(s->moveX, c.x) << c.what;
        EXPECT_EQ(s->moveZ, c.z) << c.what;
        EXPECT_TRUE(s->run) << c.what;
    }
}

TEST(GhostPath, EveryHeadingReadBackIsWrittenSoThatItComesBackTheSame) {
    // Headings as the player's rotation reports them, the whole way round in odd steps.
    for (float raw = -720.0f; raw < 720.0f; raw += 0.037f) {
        // SceneYaw brings raw angles from several turns into one, for example -90 to 270. The
        // comparison below is exact, because a tiny change in heading would bend the replayed
        // path.
        const float heading = SceneYaw(raw);
        std::optional<Skyhop::Levels::StepInput> s = RecordableStep({{0, 0, 1}, false, false}, heading);
        ASSERT_TRUE(s) << heading;
        EXPECT_EQ(SceneYaw(s->yaw), heading) << raw;
    }
}

TEST(GhostPath, ThePathIsWhereTheReplayOfTheSameInputsEnds) {
    const std::string map =
        R"({"CommonBlocks":[{"id":1,"x":0,"y":0,"z":0},{"id":1,"x":0,"y":0,"z":1},{"id":1,"x":0,"y":0,"z":2},)"
        R"({"id":1,"x":0,"y":0,"z":3},{"id":1,"x":0,"y":0,"z":4},{"id":1,"x":0,"y":0,"z":5}],)"
        R"("FinishBlocks":[{"id":7,"x":0,"y":1,"z":5}],"HurtBlocks":[],)"
        R"("StartPositionInfo":{"posX":0.5,"posY":2,"posZ":0.5,"rotY":0}})";
    Skyhop::Levels::LevelWorld world(Cubist::VoxelUtils::ReadMapFileObject(map));
    Skyhop::Levels::SolveResult solved = Skyhop::Levels::Solve(world);
    ASSERT_TRUE(solved.passable) << solved.reason;
    const auto steps = Skyhop::Levels::ExpandRoute(solved.route, world.startYaw());
    const auto path = Skyhop::Levels::SimulatePath(world, steps);
    // One position per step, so path.back() is where the body stands after the last input.
    ASSERT_EQ(path.size(), steps.size());
    EXPECT_EQ(world.Judge(path.back()), Skyhop::Levels::StepVerdict::InFinish);
    // The expected index is worked out separately here: the first step that moves or jumps, or
    // steps.size() if none does.
    EXPECT_EQ(Skyhop::Levels::FirstActiveStep(steps),
              std::size_t(std::find_if(steps.begin(), steps.end(),
                                       [](const auto& s) { return s.moveX || s.moveZ || s.jump; }) -
                          steps.begin()));
}

}  // namespace
