/*
 * Tests that a live run can be recorded as steps and replayed to the same positions, for keys and
 * for analogue sticks. RecordableStep keeps a move as keys, as raw stick values or not at all, and
 * ToMovementInput gives it back to the movement. The long test takes a run through compression,
 * text, parsing and expansion, then compares each simulated position with the one lived through.
 * All of this relies on exact floats: a lost bit in an input could grow into a different path.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "engine/core/Math.h"
#include "leveltools/GhostPath.h"
#include "leveltools/Solver.h"
#include "voxel/VoxelUtils.h"

namespace {

using Skyhop::LevelTools::RecordableStep;
using Skyhop::LevelTools::SceneYaw;

TEST(GhostPath, KeyMovesAreRecordedAsKeysAndAnyOtherStickAsTheMovementGotIt) {
    // Keys are stored as whole directions, a stick as its own values, and a refused move gives no
    // step.
    enum class As { Keys, Stick, Refused };
    struct Case {
        const char* what;
        engine::Vector3 move;
        As as;
        int x, z;  // the keys, when recorded as keys
    };
    // The length-1 diagonal that two keys produce, about 0.7071 on each axis, which has to be
    // recognised as keys and not kept as a stick.
    const float d = engine::Vector3{1, 0, 1}.normalized().x;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {"standing", {0, 0, 0}, As::Keys, 0, 0},
        {"forward", {0, 0, 1}, As::Keys, 0, 1},
        {"back left", {-1, 0, -1}, As::Keys, -1, -1},
        {"a diagonal cut to length 1", {d, 0, d}, As::Keys, 1, 1},
        {"half forward", {0, 0, 0.5f}, As::Stick, 0, 0},
        {"a slanted stick", {0.3f, 0, 0.95f}, As::Stick, 0, 0},
        {"a hair short of a full stick", {0, 0, std::nextafter(1.0f, 0.0f)}, As::Stick, 0, 0},
        // Longer than 1: the movement cuts it itself, so it is kept as it came.
        {"a stick past length 1", {0.9f, 0, 0.9f}, As::Stick, 0, 0},
        {"past 1 on an axis", {1.5f, 0, 0}, As::Refused, 0, 0},
        {"not a number", {nan, 0, 0.5f}, As::Refused, 0, 0},
    };
    for (const Case& c : cases) {
        engine::MovementInput in{c.move, true, false};
        std::optional<Skyhop::LevelTools::StepInput> s = RecordableStep(in, 90.0f);
        ASSERT_EQ(s.has_value(), c.as != As::Refused) << c.what;
        if (!s) continue;
        // A stick step leaves the key fields at 0, which is why the stick cases list 0, 0.
        EXPECT_EQ(s->stick, c.as == As::Stick) << c.what;
        EXPECT_EQ(s->moveX, c.x) << c.what;
        EXPECT_EQ(s->moveZ, c.z) << c.what;
        EXPECT_TRUE(s->run) << c.what;
        if (c.as == As::Stick) {
            const engine::MovementInput back = s->ToMovementInput();
            // Comparing bits is stricter than ==, which would take -0 for 0. The values must come
            // back with no rounding at all.
            EXPECT_EQ(std::bit_cast<std::uint32_t>(back.move.x), std::bit_cast<std::uint32_t>(c.move.x))
                << c.what;
            EXPECT_EQ(std::bit_cast<std::uint32_t>(back.move.z), std::bit_cast<std::uint32_t>(c.move.z))
                << c.what;
        }
    }
}

// A run as the movement got it, on keys and a stick at every push, recorded, written, read back and
// replayed from the start: the body passes through exactly the same places.
TEST(GhostPath, ARecordedStickRunReplaysFromItsTextExactly) {
    // A floor 9 cells wide and 40 long, 360 blocks in all, with room for the slanted phases. A
    // comma goes before each cell but the first, as JSON allows none at the end.
    std::string cells;
    for (int x = -4; x <= 4; ++x)
        for (int z = 0; z < 40; ++z)
            cells += std::string(cells.empty() ? "" : ",") + R"({"id":1,"x":)" + std::to_string(x) +
                     R"(,"y":0,"z":)" + std::to_string(z) + "}";
    const std::string map = R"({"CommonBlocks":[)" + cells +
                            R"(],"FinishBlocks":[],"HurtBlocks":[],)"
                            R"("StartPositionInfo":{"posX":0.5,"posY":2,"posZ":0.5,"rotY":0}})";
    Skyhop::LevelTools::LevelWorld world(Cubist::VoxelUtils::ReadMapFileObject(map));
    struct Phase {
        int steps;
        engine::Vector3 move;
        bool run, jump;
        float heading;
    };
    // 391 steps in all. The odd fractions and the 1e-7 need many digits in the text, the one-step
    // phase is a jump in mid-run, and the standing phases at both ends check that idle time is
    // kept.
    const Phase phases[] = {
        {30, {0, 0, 0}, false, false, 0},
        {120, {0, 0, 0.6f}, false, false, 0},
        {40, {0.3f, 0, 0.5f}, true, false, 0},
        {1, {0.3f, 0, 0.5f}, true, true, 0},
        {60, {-0.3333f, 0, 0.70710677f}, false, false, 12.5f},
        {50, {0, 0, 1}, true, false, 12.5f},
        {30, {0.9f, 0, 0.9f}, false, false, 350.25f},
        {20, {1e-7f, 0, -0.25f}, false, false, 350.25f},
        {40, {0, 0, 0}, false, false, 350.25f},
    };
    Skyhop::LevelTools::Body body{world.startPosition(), {}};
    std::vector<engine::Vector3> lived;
    std::vector<Skyhop::LevelTools::StepInput> recorded;
    for (const Phase& p : phases)
        for (int i = 0; i < p.steps; ++i) {
            // Passed through SceneYaw first, as the live movement gets the heading that the scene
            // reads back.
            const float heading = SceneYaw(p.heading);
            const engine::MovementInput in{p.move, p.run, p.jump};
            std::optional<Skyhop::LevelTools::StepInput> s = RecordableStep(in, heading);
            ASSERT_TRUE(s) << "phase with " << p.move.x << "," << p.move.z;
            recorded.push_back(*s);
            // The live body moves by the original input, not by the recorded step, so anything
            // lost in recording shows up as a difference in the replay.
            world.Step(body, in, heading);
            // Stored after the step, so entry n is the position after step n, the same as in the
            // replayed path.
            lived.push_back(body.pos);
        }
    const std::string text =
        Skyhop::LevelTools::FormatRouteScript(Skyhop::LevelTools::CompressRoute(recorded));
    // 0.6 is written with the few digits that read back as the same float, not as 0.60000002.
    EXPECT_NE(text.find("stick 0 0.6\n"), std::string::npos) << text;
    engine::Result<Skyhop::LevelTools::RouteScript> back = Skyhop::LevelTools::ParseRouteScript(text);
    ASSERT_TRUE(back.ok()) << back.error();
    std::vector<Skyhop::LevelTools::StepInput> steps =
        Skyhop::LevelTools::ExpandRoute(back.value(), world.startYaw());
    // The script's end decides how many steps come out, so the list is brought to the recorded
    // length before the positions are paired one to one.
    steps.resize(recorded.size());
    const std::vector<engine::Vector3> replayed = Skyhop::LevelTools::SimulatePath(world, steps);
    ASSERT_EQ(replayed.size(), lived.size());
    // Exact equality, with no tolerance: the first step that differs stops the test and prints the
    // script.
    for (std::size_t n = 0; n < lived.size(); ++n)
        ASSERT_EQ(replayed[n], lived[n]) << "step " << n << "\n" << text;
    // Two bodies that never moved would also match, so the run must have covered more than 5
    // units.
    EXPECT_GT(lived.back().z - world.startPosition().z, 5.0f) << "the run went somewhere";
}

TEST(GhostPath, EveryHeadingReadBackIsWrittenSoThatItComesBackTheSame) {
    // Headings as the player's rotation reports them, the whole way round in odd steps.
    for (float raw = -720.0f; raw < 720.0f; raw += 0.037f) {
        const float heading = SceneYaw(raw);
        std::optional<Skyhop::LevelTools::StepInput> s = RecordableStep({{0, 0, 1}, false, false}, heading);
        ASSERT_TRUE(s) << heading;
        // Exact again: the recorded yaw need not equal the heading, but the scene must read it
        // back as the same float.
        EXPECT_EQ(SceneYaw(s->yaw), heading) << raw;
    }
}

TEST(GhostPath, ThePathIsWhereTheReplayOfTheSameInputsEnds) {
    const std::string map =
        R"({"CommonBlocks":[{"id":1,"x":0,"y":0,"z":0},{"id":1,"x":0,"y":0,"z":1},{"id":1,"x":0,"y":0,"z":2},)"
        R"({"id":1,"x":0,"y":0,"z":3},{"id":1,"x":0,"y":0,"z":4},{"id":1,"x":0,"y":0,"z":5}],)"
        R"("FinishBlocks":[{"id":7,"x":0,"y":1,"z":5}],"HurtBlocks":[],)"
        R"("StartPositionInfo":{"posX":0.5,"posY":2,"posZ":0.5,"rotY":0}})";
    // Six blocks in a row along z, with the finish standing on the last, so the route is a
    // straight walk ahead.
    Skyhop::LevelTools::LevelWorld world(Cubist::VoxelUtils::ReadMapFileObject(map));
    Skyhop::LevelTools::SolveResult solved = Skyhop::LevelTools::Solve(world);
    // A route exists only if the solver passed the map; its reason is printed otherwise.
    ASSERT_TRUE(solved.passable) << solved.reason;
    const auto steps = Skyhop::LevelTools::ExpandRoute(solved.route, world.startYaw());
    const auto path = Skyhop::LevelTools::SimulatePath(world, steps);
    ASSERT_EQ(path.size(), steps.size());
    // Judges the final position afresh with the world's own rules instead of trusting the solver's
    // verdict.
    EXPECT_EQ(world.Judge(path.back()), Skyhop::LevelTools::StepVerdict::InFinish);
    // The same search written out by hand; a route without any action would give steps.size().
    EXPECT_EQ(Skyhop::LevelTools::FirstActiveStep(steps),
              std::size_t(std::find_if(steps.begin(), steps.end(),
                                       [](const auto& s) { return s.moveX || s.moveZ || s.jump; }) -
                          steps.begin()));
}

}  // namespace
