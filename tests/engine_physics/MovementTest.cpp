#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <optional>

#include "BlockWorld.h"
#include "engine/kit/FirstPersonMovement.h"
#include "engine/kit/MovementConstants.h"

using namespace engine;
using physics_test::BlockWorld;
using physics_test::StandingAt;

namespace {

constexpr float Dt = MovementConstants::FixedStep;

// A straight course along +x: a runway whose far edge is x = 0, then `gap` empty cells, then a landing
// strip; both at height 0 with tops at y = 1. Optional obstacles stand on the runway.
struct Course {
    BlockWorld world;
    FirstPersonMovement* move = nullptr;

    explicit Course(int gap, float startX = -8.5f) {
        world.AddChunk(CellMesh::Box({-12, 0, -2}, {-1, 0, 2}), {}, "Runway");
        if (gap >= 0) world.AddChunk(CellMesh::Box({gap, 0, -2}, {gap + 12, 0, 2}), {}, "Landing");
        SceneObject* player = world.scene().CreateObject("Player");
        player->tag = "Player";
        player->transform().SetPosition(StandingAt(startX, 1, 0.5f));
        player->transform().SetEulerAngles({0, 90, 0});  // heading +x
        move = player->AddComponent<FirstPersonMovement>();
    }
    Vector3 pos() const { return move->transform().position(); }
    void Step(bool run, bool jump, float forward = 1) {
        move->input = {{0, 0, forward}, run, jump};
        move->Simulate(Dt);
    }
};

// Runs at the edge and jumps at step `jumpStep` (-1: never). Returns the steps run while still grounded
// when never jumping, or whether it landed on the far strip.
struct JumpResult {
    bool landed = false;
    int lastGroundedStep = -1;
    float takeoffX = 0, landingX = 0;
};

JumpResult RunAndJump(int gap, bool run, int jumpStep) {
    Course c(gap);
    JumpResult r;
    bool airborne = false;
    for (int step = 0; step < 600; ++step) {
        bool wasGrounded = c.move->isGrounded();
        c.Step(run, step == jumpStep);
        if (c.move->isGrounded() && !airborne) r.lastGroundedStep = step;
        if (!c.move->isGrounded() && wasGrounded && !airborne) {
            airborne = true;
            r.takeoffX = c.pos().x;
        }
        if (airborne && c.move->isGrounded()) {
            r.landed = c.pos().x > float(gap) && c.pos().y == 1.9f;
            r.landingX = c.pos().x;
            return r;
        }
        if (c.pos().y < -5) return r;
    }
    return r;
}

// Every takeoff in the last 40 steps before the edge, the very last possible one included. Returns the
// steps that made it onto the far strip.
struct GapResult {
    bool lastMomentLands = false;
    int landings = 0;
};

GapResult TryGap(int gap, bool run) {
    int last = RunAndJump(gap, run, -1).lastGroundedStep;
    EXPECT_GT(last, 40);
    GapResult g;
    for (int k = last + 1 - 40; k <= last + 1; ++k) {
        bool landed = RunAndJump(gap, run, k).landed;
        g.landings += landed;
        if (k == last + 1) g.lastMomentLands = landed;
    }
    // Jumping one step too late is no jump: it falls.
    EXPECT_FALSE(RunAndJump(gap, run, last + 2).landed);
    return g;
}

}  // namespace

TEST(JumpRules, RunningJumpClearsThreeBlocksButNeverFour) {
    GapResult three = TryGap(3, true);
    EXPECT_TRUE(three.lastMomentLands);
    GapResult four = TryGap(4, true);
    EXPECT_EQ(four.landings, 0);
}

TEST(JumpRules, WalkingJumpClearsTwoBlocks) {
    GapResult two = TryGap(2, false);
    EXPECT_TRUE(two.lastMomentLands);
}

// The distances behind the rules, measured on flat ground: how far a jump carries from takeoff to touch
// down. The widest gap it clears is that plus the body's width.
TEST(JumpRules, MeasuredJumpDistancesHaveMargin) {
    for (bool run : {false, true}) {
        // A long flat floor: jump from the middle of it.
        Course c(-1, -11.5f);
        for (int i = 0; i < 10; ++i) c.Step(run, false);
        float takeoff = c.pos().x, apex = 0;
        c.Step(run, true);
        int steps = 1;
        while (!c.move->isGrounded() && steps < 400) {
            c.Step(run, false);
            apex = std::max(apex, c.pos().y - 1.9f);
            ++steps;
        }
        float distance = c.pos().x - takeoff;
        float widestGap = distance + MovementConstants::BodyWidth;
        std::cout << (run ? "running" : "walking") << " jump: " << distance << " blocks in " << steps
                  << " steps, apex " << apex << ", widest gap " << widestGap << "\n";
        EXPECT_GT(apex, 1.25f);
        EXPECT_LT(apex, 1.6f);
        if (run) {
            EXPECT_GT(widestGap, 3.3f);
            EXPECT_LT(widestGap, 3.8f);
        } else {
            EXPECT_GT(widestGap, 2.3f);
        }
    }
}

TEST(JumpRules, OneBlockStepNeedsAJump) {
    for (bool run : {false, true}) {
        Course c(-1, -4.5f);
        c.world.AddChunk(CellMesh::Box({0, 1, -2}, {4, 1, 2}), {}, "Step");
        for (int i = 0; i < 360; ++i) c.Step(run, false);
        EXPECT_FLOAT_EQ(c.pos().x, -0.3f);
        EXPECT_FLOAT_EQ(c.pos().y, 1.9f);
        // Jumping at it gets it on top.
        for (int i = 0; i < 120; ++i) c.Step(run, true);
        for (int i = 0; i < 60; ++i) c.Step(run, false);
        EXPECT_FLOAT_EQ(c.pos().y, 2.9f);
        EXPECT_GT(c.pos().x, 0.3f);
    }
}

TEST(JumpRules, TwoBlockWallCannotBeClimbed) {
    for (bool run : {false, true}) {
        Course c(-1, -4.5f);
        // Wide enough that the slanted runs stay in front of it.
        c.world.AddChunk(CellMesh::Box({-12, 0, -20}, {-1, 0, 20}), {}, "Apron");
        c.world.AddChunk(CellMesh::Box({0, 1, -20}, {4, 2, 20}), {}, "Wall");
        float highest = 0;  // feet height; the wall's top is at 3
        // Jumping at it all the time, straight on and at an angle.
        for (int i = 0; i < 600; ++i) {
            c.move->input = {{i < 300 ? 0.0f : 0.7f, 0, 1}, run, true};
            c.move->Simulate(Dt);
            highest = std::max(highest, c.pos().y - 0.9f);
            ASSERT_LE(c.pos().x, -0.3f + 1e-4f);
        }
        EXPECT_LT(highest, 3.0f);
        EXPECT_GT(highest, 1.0f + 1.25f);
    }
}

TEST(Falling, FromTwoHundredBlocksLandsOnTheFloor) {
    for (Vector3 at : {Vector3{-5.5f, 200, 0.5f}, Vector3{-1.31f, 203.37f, -1.69f}}) {
        Course c(-1);
        c.move->transform().SetPosition(at);
        float lowest = at.y;
        int steps = 0;
        while (steps < 1200 && !(c.move->isGrounded() && steps > 1)) {
            c.move->input = {};
            c.move->Simulate(Dt);
            lowest = std::min(lowest, c.pos().y);
            ++steps;
        }
        EXPECT_TRUE(c.move->isGrounded());
        EXPECT_FLOAT_EQ(c.pos().y, 1.9f);
        EXPECT_GE(lowest, 1.9f - 1e-5f);
        // Long before landing it had reached terminal speed.
        EXPECT_GT(steps, int(200 / MovementConstants::TerminalSpeed / Dt));
    }
}

TEST(Movement, HeadingAndInputGiveTheDirection) {
    struct Case {
        float yaw;
        Vector3 move;
        Vector3 direction;
    };
    const Case cases[] = {
        {0, {0, 0, 1}, {0, 0, 1}},       {90, {0, 0, 1}, {1, 0, 0}},  {180, {0, 0, 1}, {0, 0, -1}},
        {0, {1, 0, 0}, {1, 0, 0}},       {90, {1, 0, 0}, {0, 0, -1}}, {270, {0, 0, -1}, {1, 0, 0}},
        {0, {3, 0, 4}, {0.6f, 0, 0.8f}},
    };
    for (const Case& k : cases) {
        BlockWorld w;
        w.AddChunk(CellMesh::Box({-6, 0, -6}, {6, 0, 6}));
        SceneObject* p = w.scene().CreateObject("Player");
        p->transform().SetPosition(StandingAt(0.5f, 1, 0.5f));
        p->transform().SetEulerAngles({0, k.yaw, 0});
        auto* m = p->AddComponent<FirstPersonMovement>();
        m->input.move = k.move;
        for (int i = 0; i < 121; ++i) m->Simulate(Dt);
        // One step to get going (it starts in the air by a hair), then a second of walking.
        Vector3 d = p->transform().position() - StandingAt(0.5f, 1, 0.5f);
        EXPECT_NEAR(d.x, k.direction.x * MovementConstants::WalkSpeed, 0.05f) << k.yaw;
        EXPECT_NEAR(d.z, k.direction.z * MovementConstants::WalkSpeed, 0.05f) << k.yaw;
        EXPECT_FLOAT_EQ(d.y, 0.0f);
    }
}

TEST(Movement, EnablingClearsVelocity) {
    Course c(-1, -11.5f);
    for (int i = 0; i < 10; ++i) c.Step(true, false);
    c.Step(true, true);
    for (int i = 0; i < 10; ++i) c.Step(true, false);
    ASSERT_GT(c.move->velocity().x, 4.0f);
    ASSERT_GT(c.move->velocity().y, 0.0f);
    c.move->SetEnabled(false);
    c.move->SetEnabled(true);
    EXPECT_EQ(c.move->velocity(), Vector3{});
    // Without input it now drops straight down.
    float x = c.pos().x;
    for (int i = 0; i < 120; ++i) c.Step(false, false, 0);
    EXPECT_FLOAT_EQ(c.pos().x, x);
    EXPECT_FLOAT_EQ(c.pos().y, 1.9f);
}

TEST(Movement, SameInputsGiveTheSameRunExactly) {
    auto run = [] {
        Course c(3);
        std::vector<Vector3> trail;
        for (int i = 0; i < 400; ++i) {
            c.move->input = {{std::sin(i * 0.05f) * 0.5f, 0, 1}, i % 90 < 60, i % 37 == 0};
            c.move->Simulate(Dt);
            trail.push_back(c.pos());
        }
        return trail;
    };
    EXPECT_EQ(run(), run());
}

// The level tools step the same rules on a bare CollisionWorld; they must see the very same run.
TEST(Movement, ToolsStepMatchesTheSceneComponentExactly) {
    Course c(3);
    CollisionWorld bare;
    std::vector<Face> runway = CellMesh::ExposedFaces(CellMesh::Box({-12, 0, -2}, {-1, 0, 2}));
    std::vector<Face> landing = CellMesh::ExposedFaces(CellMesh::Box({3, 0, -2}, {15, 0, 2}));
    bare.SetBodyFaces(1, runway);
    bare.SetBodyFaces(2, landing);
    Vector3 pos = c.pos();
    MovementState state;
    for (int i = 0; i < 300; ++i) {
        MovementInput in{{0.1f, 0, 1}, true, i > 150 && i < 160};
        c.move->input = in;
        c.move->Simulate(Dt);
        MovementModel::Step(pos, state, in, 90, Dt, bare);
        ASSERT_EQ(pos, c.pos()) << "step " << i;
        ASSERT_EQ(state.grounded, c.move->isGrounded()) << "step " << i;
    }
}

TEST(Movement, SwitchedOffControllerHoldsTheBodyStill) {
    Course c(-1, -5.5f);
    for (int i = 0; i < 20; ++i) c.Step(true, false);
    Vector3 at = c.pos();
    c.move->controller()->SetEnabled(false);
    for (int i = 0; i < 20; ++i) c.Step(true, true);
    EXPECT_EQ(c.pos(), at);
    c.move->controller()->SetEnabled(true);
    c.Step(true, false);
    EXPECT_GT(c.pos().x, at.x);
}
