#include <gtest/gtest.h>

#include "BlockWorld.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/Physics.h"

using namespace engine;
using physics_test::BlockWorld;
using physics_test::StandingAt;

namespace {

constexpr float Dt = 1.0f / 120.0f;

class ControllerTest : public ::testing::Test {
protected:
    BlockWorld world;
    // A floor of separate one-block chunks (so neighbouring tops are coplanar faces of different colliders)
    // from x, z = -4 to 4 at height 0, plus a 2-high wall along x = 5.
    void BuildYard() {
        for (int x = -4; x <= 4; ++x)
            for (int z = -4; z <= 4; ++z) world.AddChunk({{x, 0, z}}, {x, 0, z}, "Floor");
        world.AddChunk(CellMesh::Box({5, 1, -4}, {5, 2, 4}), {5, 1, -4}, "Wall");
    }
    Vector3 Pos(CharacterController* c) { return c->transform().position(); }
};

}  // namespace

TEST_F(ControllerTest, StandingStillOnABlockTopStaysGroundedWithoutDriftForTenSeconds) {
    BuildYard();
    Vector3 start = StandingAt(0.5f, 1, 0.5f);
    CharacterController* c = world.AddPlayer(start);
    float vy = 0;
    for (int i = 0; i < 1200; ++i) {
        vy -= 25.0f * Dt;
        CollisionFlags f = c->Move({0, vy * Dt, 0});
        ASSERT_TRUE(c->isGrounded()) << "step " << i;
        ASSERT_EQ(f, CollisionFlags::Below) << "step " << i;
        vy = 0;
    }
    EXPECT_EQ(Pos(c), start);
    EXPECT_EQ(c->velocity(), Vector3{});
}

// Standing right over the seams of four chunks, and on the very edge of the floor.
TEST_F(ControllerTest, StandsOnSeamsAndEdgesAlike) {
    BuildYard();
    const Vector3 spots[] = {StandingAt(1.0f, 1, 1.0f), StandingAt(-4.29f, 1, 0.5f),
                             StandingAt(4.5f, 1, -4.29f)};
    for (Vector3 s : spots) {
        CharacterController* c = world.AddPlayer(s);
        for (int i = 0; i < 240; ++i) ASSERT_EQ(c->Move({0, -0.01f, 0}), CollisionFlags::Below);
        EXPECT_EQ(Pos(c), s);
        Object::DestroyImmediate(c->sceneObject());
    }
    // Just past the edge (the box overlaps the floor by less than the skin) it falls.
    CharacterController* c = world.AddPlayer(StandingAt(-4.2995f, 1, 0.5f));
    EXPECT_EQ(c->Move({0, -0.01f, 0}), CollisionFlags::None);
}

TEST_F(ControllerTest, FallingFromTwoHundredBlocksNeverTunnels) {
    // A floor one block thick; many drop points, each falling at terminal speed and faster.
    world.AddChunk(CellMesh::Box({-3, 0, -3}, {3, 0, 3}));
    for (float speed : {50.0f, 120.0f, 1000.0f}) {
        for (Vector3 at :
             {Vector3{0.5f, 200, 0.5f}, Vector3{-2.71f, 200.3f, 2.99f}, Vector3{3.2f, 201.7f, 0}}) {
            CharacterController* c = world.AddPlayer(at);
            int steps = 0;
            while (!c->isGrounded() && steps < 100000) {
                c->Move({0, -speed * Dt, 0});
                ++steps;
                ASSERT_GE(Pos(c).y, 1.9f - 1e-5f) << "speed " << speed;
            }
            EXPECT_TRUE(c->isGrounded());
            EXPECT_FLOAT_EQ(Pos(c).y, 1.9f);
            EXPECT_EQ(Pos(c).x, at.x);
            Object::DestroyImmediate(c->sceneObject());
        }
    }
    // One enormous move lands on the floor too.
    CharacterController* c = world.AddPlayer({0.5f, 200, 0.5f});
    EXPECT_EQ(c->Move({0, -5000, 0}), CollisionFlags::Below);
    EXPECT_FLOAT_EQ(Pos(c).y, 1.9f);
}

TEST_F(ControllerTest, WallsStopTheSideThatMovesIntoThem) {
    BuildYard();
    CharacterController* c = world.AddPlayer(StandingAt(3.5f, 1, 0.5f));
    CollisionFlags f = c->Move({2.0f, -0.01f, 0});
    EXPECT_EQ(f, CollisionFlags::Below | CollisionFlags::Sides);
    EXPECT_FLOAT_EQ(Pos(c).x, 5.0f - 0.3f);
    // Pressed against the wall, it slides along it across many wall cells without catching.
    for (int i = 0; i < 50; ++i) {
        f = c->Move({0.05f, -0.01f, 0.06f});
        ASSERT_TRUE(HasFlag(f, CollisionFlags::Sides));
        ASSERT_FLOAT_EQ(Pos(c).x, 4.7f);
    }
    EXPECT_NEAR(Pos(c).z, 0.5f + 50 * 0.06f, 1e-3f);
    // The back of the wall is the front for someone behind it.
    CharacterController* b = world.AddPlayer(StandingAt(7.5f, 1, 0.5f));
    b->Move({-3.0f, 0, 0});
    EXPECT_FLOAT_EQ(Pos(b).x, 6.3f);
}

TEST_F(ControllerTest, WalkingOverCoplanarTopsOfManyChunksNeverCatches) {
    BuildYard();
    CharacterController* c = world.AddPlayer(StandingAt(-3.9f, 1, -3.9f));
    for (int i = 0; i < 200; ++i) {
        Vector3 before = Pos(c);
        CollisionFlags f = c->Move({0.03f, -0.01f, 0.03f});
        ASSERT_EQ(f, CollisionFlags::Below) << "step " << i;
        ASSERT_NEAR(Pos(c).x - before.x, 0.03f, 1e-5f);
        ASSERT_NEAR(Pos(c).z - before.z, 0.03f, 1e-5f);
    }
}

TEST_F(ControllerTest, CeilingStopsARiseAndSaysAbove) {
    world.AddChunk({{0, 0, 0}, {0, 3, 0}});
    CharacterController* c = world.AddPlayer(StandingAt(0.5f, 1, 0.5f));
    EXPECT_EQ(c->Move({0, 1.0f, 0}), CollisionFlags::Above);
    EXPECT_FLOAT_EQ(Pos(c).y, 3.0f - 0.9f);
    EXPECT_FALSE(c->isGrounded());
}

TEST_F(ControllerTest, CollidesWithACommonChunkButNotWithAnIgnoredOne) {
    MeshCollider* common = world.AddChunk(CellMesh::Box({-2, 0, -2}, {2, 0, 2}), {}, "Common");
    MeshCollider* hurt = world.AddChunk(CellMesh::Box({-2, 5, -2}, {2, 5, 2}), {}, "Hurt");
    CharacterController* c = world.AddPlayer({0.5f, 10, 0.5f});
    Physics::IgnoreCollision(c, hurt);
    EXPECT_TRUE(Physics::GetIgnoreCollision(c, hurt));
    EXPECT_TRUE(Physics::GetIgnoreCollision(hurt, c));
    EXPECT_FALSE(Physics::GetIgnoreCollision(c, common));
    // Through the hurt layer, onto the common one.
    c->Move({0, -20, 0});
    EXPECT_FLOAT_EQ(Pos(c).y, 1.9f);
    // Ray casts still see the ignored chunk.
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(Ray({0.5f, 10, 0.5f}, {0, -1, 0}), hit));
    EXPECT_EQ(hit.collider, hurt);
    // Collision again once the pair is no longer ignored: from above it lands on the hurt layer.
    Physics::IgnoreCollision(c, hurt, false);
    EXPECT_FALSE(Physics::GetIgnoreCollision(c, hurt));
    c->transform().SetPosition({0.5f, 10, 0.5f});
    c->Move({0, -20, 0});
    EXPECT_FLOAT_EQ(Pos(c).y, 6.9f);
}

TEST_F(ControllerTest, IgnorePairsAreForgottenWhenEitherIsDestroyed) {
    MeshCollider* hurt = world.AddChunk({{0, 0, 0}}, {}, "Hurt");
    CharacterController* c = world.AddPlayer({0.5f, 5, 0.5f});
    std::uint32_t hurtId = hurt->colliderId(), playerId = c->colliderId();
    Physics::IgnoreCollision(c, hurt);
    // Disabling keeps the pair; destroying drops it.
    hurt->SetEnabled(false);
    hurt->SetEnabled(true);
    EXPECT_TRUE(Physics::GetIgnoreCollision(c, hurt));
    Object::DestroyImmediate(hurt->sceneObject());
    EXPECT_FALSE(Physics::world().IsIgnored(hurtId, playerId));
    // A new chunk in the same place collides.
    world.AddChunk({{0, 0, 0}}, {}, "Again");
    c->Move({0, -10, 0});
    EXPECT_FLOAT_EQ(Pos(c).y, 1.9f);
}

TEST_F(ControllerTest, DisabledControllerDoesNotMoveAndTeleportIsJustAPosition) {
    world.AddChunk(CellMesh::Box({-2, 0, -2}, {2, 0, 2}));
    CharacterController* c = world.AddPlayer({0.5f, 5, 0.5f});
    c->SetEnabled(false);
    EXPECT_EQ(c->Move({0, -10, 0}), CollisionFlags::None);
    EXPECT_EQ(Pos(c), (Vector3{0.5f, 5, 0.5f}));
    c->SetEnabled(true);
    c->transform().SetPosition({1.5f, 3, 1.5f});
    EXPECT_EQ(c->Move({0, -10, 0}), CollisionFlags::Below);
    EXPECT_EQ(Pos(c), (Vector3{1.5f, 1.9f, 1.5f}));
}
