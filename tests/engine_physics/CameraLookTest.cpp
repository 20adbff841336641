/*
 * Checks how CameraLook splits look input into yaw on the player object and pitch on its child
 * camera, and how that yaw steers FirstPersonMovement. Input is collected with AddLook and takes
 * effect on the next Apply. Both components sit on the same player, who stands on a flat floor
 * whose top is at height 1.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "BlockWorld.h"
#include "engine/kit/CameraLook.h"
#include "engine/kit/FirstPersonMovement.h"

using namespace engine;
using physics_test::BlockWorld;
using physics_test::StandingAt;

namespace {

// Builds the floor, the player and its camera child. The tests step the components by hand through
// Simulate and Apply.
class CameraLookTest : public ::testing::Test {
protected:
    BlockWorld world;
    SceneObject* player = nullptr;
    SceneObject* cam = nullptr;
    FirstPersonMovement* move = nullptr;
    CameraLook* look = nullptr;

    void SetUp() override {
        world.AddChunk(CellMesh::Box({-20, 0, -20}, {20, 0, 20}));
        player = world.scene().CreateObject("Player");
        player->transform().SetPosition(StandingAt(0.5f, 1, 0.5f));
        // Created before CameraLook is added; the component ends up with this child as its camera
        // although no test assigns it.
        cam = player->CreateChild("Camera");
        move = player->AddComponent<FirstPersonMovement>();
        look = player->AddComponent<CameraLook>();
    }
    float pitchOfCamera() const {
        Vector3 f = cam->transform().forward();
        // Rounding can push f.y slightly past 1, where asin would return NaN, hence the clamp.
        return std::asin(std::clamp(f.y, -1.0f, 1.0f)) * Rad2Deg;
    }
    float yaw() const { return player->transform().eulerAngles().y; }
};

}  // namespace

TEST_F(CameraLookTest, DeltaTimesSensitivityTurnsThePlayerAndPitchesTheCamera) {
    EXPECT_EQ(look->camera.get(), cam);
    EXPECT_FLOAT_EQ(cam->transform().localPosition().y, 0.7f);
    look->sensitivity = 2.0f;
    // With sensitivity 2, {10, 5} becomes 20 degrees of yaw and 10 of pitch. The 0.01 s step does
    // not scale it.
    look->AddLook({10, 5});
    look->Apply(0.01f);
    EXPECT_NEAR(yaw(), 20.0f, 1e-3f);
    EXPECT_NEAR(look->verticalAngle(), 10.0f, 1e-5f);
    EXPECT_NEAR(pitchOfCamera(), 10.0f, 1e-3f);  // positive looks up
    // Only the camera pitches; the body stays level.
    EXPECT_NEAR(player->transform().up().y, 1.0f, 1e-5f);
    look->AddLook({-15, 0});
    look->Apply(0.01f);
    // 20 - 15 * 2 = -10, which reads back as 350.
    EXPECT_NEAR(yaw(), 350.0f, 1e-3f);
}

TEST_F(CameraLookTest, VerticalAngleStopsAtEightyNineDegrees) {
    look->AddLook({0, 1000});
    look->Apply(0.01f);
    EXPECT_FLOAT_EQ(look->verticalAngle(), 89.0f);
    EXPECT_NEAR(pitchOfCamera(), 89.0f, 1e-2f);
    look->AddLook({0, -5000});
    look->Apply(0.01f);
    EXPECT_FLOAT_EQ(look->verticalAngle(), -89.0f);
    // SetVerticalAngle has the same limit as look input, and it moves the camera without waiting
    // for Apply.
    look->SetVerticalAngle(120);
    EXPECT_FLOAT_EQ(look->verticalAngle(), 89.0f);
    look->SetVerticalAngle(0);
    EXPECT_NEAR(pitchOfCamera(), 0.0f, 1e-4f);
}

TEST_F(CameraLookTest, ResetLevelsTheViewAndKeepsTheHeading) {
    look->AddLook({45, 30});
    look->Apply(0.01f);
    look->AddLook({10, 10});  // pending, never applied
    look->Reset();
    look->Apply(0.01f);
    EXPECT_FLOAT_EQ(look->verticalAngle(), 0.0f);
    EXPECT_NEAR(pitchOfCamera(), 0.0f, 1e-4f);
    // 45 at the default sensitivity gives 90. Had Reset kept the pending 10, the heading would be
    // 110.
    EXPECT_NEAR(yaw(), 90.0f, 1e-3f);
}

TEST_F(CameraLookTest, MovementFollowsTheHeadingTheLookSets) {
    look->sensitivity = 1.0f;
    look->AddLook({90, 0});
    look->Apply(0.01f);
    // Forward input is local +z; at a heading of 90 degrees it must carry the player along world
    // +x.
    move->input.move = {0, 0, 1};
    for (int i = 0; i < 121; ++i) move->Simulate(1.0f / 120);
    Vector3 p = player->transform().position();
    EXPECT_NEAR(p.x - 0.5f, 3.0f, 0.05f);
    EXPECT_NEAR(p.z - 0.5f, 0.0f, 1e-3f);
}

TEST_F(CameraLookTest, HeadBobOnlyWhileWalkingOnTheGroundAndOnlyWhenOn) {
    // Simulates 240 steps, or 2 s, and returns the camera's vertical travel. lo and hi start
    // beyond any expected height, so the first sample replaces both.
    auto walk = [&](bool bob, float forward) {
        look->headBob = bob;
        move->input.move = {0, 0, forward};
        float lo = 10, hi = -10;
        for (int i = 0; i < 240; ++i) {
            move->Simulate(1.0f / 120);
            look->Apply(1.0f / 120);
            float y = cam->transform().localPosition().y;
            lo = std::min(lo, y), hi = std::max(hi, y);
        }
        return hi - lo;
    };
    EXPECT_GT(walk(true, 1), 0.08f);
    // Standing still it settles back to eye height.
    walk(true, 0);
    // The travel of the standing run is ignored because it includes the settling; its final height
    // is what counts.
    EXPECT_NEAR(cam->transform().localPosition().y, 0.7f, 1e-3f);
    EXPECT_FLOAT_EQ(walk(false, 1), 0.0f);
    EXPECT_FLOAT_EQ(cam->transform().localPosition().y, 0.7f);
}
