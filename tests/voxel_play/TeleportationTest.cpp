/*
 * Checks how the teleport controller stores a start pose and writes poses onto the player. Loading
 * the scene already saves a first start; the tests then replace it through UpdateStartPosition or
 * SaveStatertedPosition, move the player and compare the pose after TeleportToStart or TeleportTo.
 * Poses are read straight after the call, with no frame in between, except where the falling
 * player is meant to land. The last test makes the calls with no player in the scene.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "PlayFixture.h"

namespace playtest {
namespace {

// Euler angles come back through a quaternion, so compare them as angles.
float AngleGap(float a, float b) {
    // The remainder drops full turns and the fold below takes the shorter way round: 350 against
    // 10 differs by 340, which gives 20, and 270 against -90 gives 0.
    float d = std::fmod(std::fabs(a - b), 360.0f);
    return d > 180.0f ? 360.0f - d : d;
}

::testing::AssertionResult SameAngles(Vector3 actual, Vector3 expected) {
    const float tol = 1e-3f;
    if (AngleGap(actual.x, expected.x) < tol && AngleGap(actual.y, expected.y) < tol &&
        AngleGap(actual.z, expected.z) < tol)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "angles (" << actual.x << ", " << actual.y << ", " << actual.z << "), expected (" << expected.x
           << ", " << expected.y << ", " << expected.z << ")";
}

::testing::AssertionResult SameInfo(const Cubist::StartPositionInfo& a, const Cubist::StartPositionInfo& b) {
    const float tol = 1e-4f;
    // Positions compare as plain numbers, but the heading wraps, so 0 and a value a hair under 360
    // count as equal.
    if (std::fabs(a.posX - b.posX) < tol && std::fabs(a.posY - b.posY) < tol &&
        std::fabs(a.posZ - b.posZ) < tol && AngleGap(a.rotY, b.rotY) < 1e-3f)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "(" << a.posX << ", " << a.posY << ", " << a.posZ << ", " << a.rotY << ") vs (" << b.posX
           << ", " << b.posY << ", " << b.posZ << ", " << b.rotY << ")";
}

struct TeleportTest : PlayScene {
    // Pitch 10 and roll 5 are not zero, so a teleport that dropped them would fail the angle
    // checks.
    void SetUp() override { Load({.playerPosition = {4, 7, -2}, .playerEuler = {10, 0, 5}}); }
    Vector3 position() const { return player->transform().position(); }
    Vector3 euler() const { return player->transform().eulerAngles(); }
};

TEST_F(TeleportTest, StartIsThePoseThePlayerHadAtCreation) {
    EXPECT_EQ(teleport->player(), player);
    EXPECT_TRUE(SameInfo(teleport->StartPositionInfo(), {4, 7, -2, 0}));
    EXPECT_TRUE(SameAngles(teleport->startEulerAngles(), {10, 0, 5}));
    player->transform().SetPosition({50, 50, 50});
    teleport->TeleportToStart();
    EXPECT_EQ(position(), Vector3(4, 7, -2));
    EXPECT_TRUE(SameAngles(euler(), {10, 0, 5}));
}

// A map start carries the heading only; the saved pose's x and z angles stay.
TEST_F(TeleportTest, MapStartKeepsTheSavedPitchAndRoll) {
    teleport->UpdateStartPosition({1, 2, 3, 90});
    player->transform().SetPosition({-30, 0, 12});
    // Pitch and roll are zeroed here, so the 10 and 5 expected below must come from the saved
    // pose, not the current one.
    player->transform().SetEulerAngles({0, 200, 0});
    teleport->TeleportToStart();
    EXPECT_EQ(position(), Vector3(1, 2, 3));
    EXPECT_TRUE(SameAngles(euler(), {10, 90, 5}));
    EXPECT_TRUE(SameInfo(teleport->StartPositionInfo(), {1, 2, 3, 90}));
}

TEST_F(TeleportTest, TeleportToLeavesTheStartAlone) {
    teleport->UpdateStartPosition({1, 2, 3, 90});
    teleport->TeleportTo({8, 9, 10, 45});
    EXPECT_EQ(position(), Vector3(8, 9, 10));
    EXPECT_TRUE(SameAngles(euler(), {10, 45, 5}));
    EXPECT_TRUE(SameInfo(teleport->StartPositionInfo(), {1, 2, 3, 90}));
    EXPECT_TRUE(SameInfo(teleport->CurrentPositionInfo(), {8, 9, 10, 45}));
}

TEST_F(TeleportTest, SavingRightAfterTeleportToMakesThatTheStart) {
    teleport->UpdateStartPosition({1, 2, 3, 90});
    teleport->TeleportTo({8, 9, 10, 45});
    // The save reads the pose TeleportTo has just written, so heading 45 replaces the stored 90
    // without a frame step.
    teleport->SaveStatertedPosition();
    EXPECT_TRUE(SameInfo(teleport->StartPositionInfo(), {8, 9, 10, 45}));
    EXPECT_TRUE(SameAngles(teleport->startEulerAngles(), {10, 45, 5}));
    player->transform().SetPosition({0, 0, 0});
    teleport->TeleportToStart();
    EXPECT_EQ(position(), Vector3(8, 9, 10));
    EXPECT_TRUE(SameAngles(euler(), {10, 45, 5}));
}

// A save takes the whole pose: a new pitch becomes the start's and survives the next map start.
TEST_F(TeleportTest, SaveTakesAllThreeAnglesOfTheCurrentPose) {
    player->transform().SetPosition({5, 6, 7});
    player->transform().SetEulerAngles({20, 135, 0});
    teleport->SaveStatertedPosition();
    EXPECT_TRUE(SameInfo(teleport->StartPositionInfo(), {5, 6, 7, 135}));
    // Supplies a position and heading 270 but no pitch, so the 20 expected below comes from the
    // save, not from the 10 set at load.
    teleport->UpdateStartPosition({0, 1, 0, 270});
    teleport->TeleportToStart();
    EXPECT_TRUE(SameAngles(euler(), {20, 270, 0}));
}

// Teleporting writes the pose straight onto the object: through walls, with velocity and look untouched,
// and the movement carries on from the new place.
struct TeleportWithMovement : PlayScene {
    Vector3 position() const { return player->transform().position(); }
};

TEST_F(TeleportWithMovement, WritesThePoseDirectlyAndKeepsVelocityAndLook) {
    // The movement loads switched off and is enabled after BuildMeshes, since there is no floor to
    // land on before that.
    Load({.withMovement = true, .playerPosition = {2.5f, 1.9f, 2.5f}});
    Floor(0, 20, 0, 0, 5, ChunkType::Common);
    for (int y = 1; y <= 4; ++y)
        for (int z = 0; z <= 5; ++z) Put(10, y, z, ChunkType::Common);  // a wall between start and target
    BuildMeshes();
    // Without collision faces on the wall, getting past it would prove nothing.
    ASSERT_FALSE(terrain->FindChunk(10, 1, 0, ChunkType::Common)->collider->localFaces().empty());

    teleport->UpdateStartPosition({15.5f, 6.0f, 2.5f, 180});
    movement->SetEnabled(true);
    h.Step(10);
    look->SetVerticalAngle(30);
    player->transform().SetPosition({2.5f, 8.0f, 2.5f});  // up in the air, falling
    // Six frames of falling build up downward speed, so a teleport that reset the velocity would
    // be caught below.
    h.Step(6);
    const Vector3 fallingVelocity = movement->velocity();
    ASSERT_LT(fallingVelocity.y, -1.0f);

    teleport->TeleportToStart();
    EXPECT_EQ(position(), Vector3(15.5f, 6.0f, 2.5f));  // beyond the wall, no sweep
    EXPECT_EQ(movement->velocity(), fallingVelocity);
    EXPECT_FLOAT_EQ(look->verticalAngle(), 30.0f);
    // The look's 30 degrees do not show in the player's own x angle, which stays 0.
    EXPECT_TRUE(SameAngles(player->transform().eulerAngles(), {0, 180, 0}));

    h.Step(120);  // lands on the floor on the far side of the wall
    EXPECT_NEAR(position().x, 15.5f, 1e-3f);
    EXPECT_NEAR(position().y, 1.9f, 1e-3f);
    EXPECT_TRUE(movement->isGrounded());
}

TEST(TeleportWithoutPlayer, OperationsLogAndDoNothing) {
    engine::TestHarness h;
    Skyhop::PlayerTeleportationController* teleport = nullptr;
    engine::SceneManager::RegisterScene("NoPlayer", [&](engine::Scene& s) {
        auto* level = s.CreateObject("Level");
        level->AddComponent<TestProxy>();  // a proxy without a player
        teleport = level->AddComponent<Skyhop::PlayerTeleportationController>();
    });
    ASSERT_TRUE(h.LoadScene("NoPlayer"));
    // The test has made no call on the controller yet, so this error comes from the save attempted
    // during loading.
    EXPECT_TRUE(h.HasError("SaveStatertedPosition: there is no player"));
    teleport->UpdateStartPosition({1, 2, 3, 4});
    teleport->TeleportToStart();
    teleport->TeleportTo({5, 6, 7, 8});
    EXPECT_TRUE(h.HasError("TeleportToStart: there is no player"));
    EXPECT_TRUE(h.HasError("TeleportTo: there is no player"));
    // The start accepts an update without a player and survives the failed teleports, while the
    // current pose falls back to zeros.
    EXPECT_TRUE(SameInfo(teleport->StartPositionInfo(), {1, 2, 3, 4}));
    EXPECT_TRUE(SameInfo(teleport->CurrentPositionInfo(), {0, 0, 0, 0}));
}

}  // namespace
}  // namespace playtest
