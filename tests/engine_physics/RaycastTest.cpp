#include <gtest/gtest.h>

#include <cmath>

#include "BlockWorld.h"
#include "engine/physics/Physics.h"

using namespace engine;
using physics_test::BlockWorld;

namespace {

void ExpectNear(Vector3 got, Vector3 want, const char* what) {
    EXPECT_NEAR(got.x, want.x, 1e-5f) << what;
    EXPECT_NEAR(got.y, want.y, 1e-5f) << what;
    EXPECT_NEAR(got.z, want.z, 1e-5f) << what;
}

class RaycastTest : public ::testing::Test {
protected:
    BlockWorld world;
};

}  // namespace

// The aiming examples of the builder's tools: the top and the -x side of the block at (2, 0, 5), hit
// straight and at a slant, with the cells placing and removing would use.
TEST_F(RaycastTest, HitsTopAndMinusXFacesWithExactPointsAndNormals) {
    MeshCollider* block = world.AddChunk({{2, 0, 5}});
    struct Case {
        const char* what;
        Vector3 origin, direction, point, normal;
        Vector3Int place, remove;
    };
    const Case cases[] = {
        {"top, straight down",
         {2.4f, 3.0f, 5.7f},
         {0, -1, 0},
         {2.4f, 1.0f, 5.7f},
         {0, 1, 0},
         {2, 1, 5},
         {2, 0, 5}},
        {"top, slanted", {0.4f, 2.0f, 5.7f}, {2, -1, 0}, {2.4f, 1.0f, 5.7f}, {0, 1, 0}, {2, 1, 5}, {2, 0, 5}},
        {"-x, straight", {0.0f, 0.3f, 5.5f}, {1, 0, 0}, {2.0f, 0.3f, 5.5f}, {-1, 0, 0}, {1, 0, 5}, {2, 0, 5}},
        {"-x, slanted", {0.0f, 1.3f, 4.5f}, {2, -1, 1}, {2.0f, 0.3f, 5.5f}, {-1, 0, 0}, {1, 0, 5}, {2, 0, 5}},
    };
    for (const Case& c : cases) {
        RaycastHit hit;
        ASSERT_TRUE(Physics::Raycast(Ray(c.origin, c.direction), hit)) << c.what;
        ExpectNear(hit.point, c.point, c.what);
        EXPECT_EQ(hit.normal, c.normal) << c.what;
        EXPECT_NEAR(hit.distance, Vector3::Distance(c.origin, c.point), 1e-5f) << c.what;
        EXPECT_EQ(hit.collider, block) << c.what;
        EXPECT_EQ(hit.sceneObject(), block->sceneObject()) << c.what;
        EXPECT_EQ(Vector3Int::FloorToInt(hit.point + hit.normal * 0.5f), c.place) << c.what;
        EXPECT_EQ(Vector3Int::FloorToInt(hit.point - hit.normal * 0.5f), c.remove) << c.what;
    }
}

// From each side of a block, the face turned to the ray is the one hit, with its own normal.
TEST_F(RaycastTest, EachSideIsHitFromTheFrontWithItsNormal) {
    world.AddChunk({{0, 0, 0}});
    const Vector3 dirs[] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (Vector3 d : dirs) {
        Vector3 origin = Vector3{0.5f, 0.5f, 0.5f} - d * 4.0f + Vector3{0.1f, 0.2f, -0.15f};
        RaycastHit hit;
        ASSERT_TRUE(Physics::Raycast(origin, d, hit));
        EXPECT_EQ(hit.normal, -d);
        EXPECT_NEAR(hit.distance, 3.5f - Vector3::Dot(Vector3{0.1f, 0.2f, -0.15f}, d), 1e-5f);
    }
}

TEST_F(RaycastTest, RayStartingInsideABlockPassesItsOwnFaces) {
    world.AddChunk({{2, 0, 5}});
    MeshCollider* above = world.AddChunk({{2, 3, 5}}, {0, 0, 0}, "Above");
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(Ray({2.5f, 0.5f, 5.5f}, {0, 1, 0}), hit));
    EXPECT_EQ(hit.collider, above);
    EXPECT_EQ(hit.normal, (Vector3{0, -1, 0}));
    EXPECT_FLOAT_EQ(hit.distance, 2.5f);
    // Sideways out of the block: nothing else is there.
    EXPECT_FALSE(Physics::Raycast(Ray({2.5f, 0.5f, 5.5f}, {1, 0, 0}), hit));
}

TEST_F(RaycastTest, NoMeshOrNoLongerAMeshMeansNoHit) {
    auto* c = world.scene().CreateObject("Empty")->AddComponent<MeshCollider>();
    RaycastHit hit;
    EXPECT_EQ(c->sharedMesh(), nullptr);
    EXPECT_FALSE(Physics::Raycast(Ray({0.5f, 5, 0.5f}, {0, -1, 0}), hit));

    MeshCollider* chunk = world.AddChunk({{0, 0, 0}});
    ASSERT_TRUE(Physics::Raycast(Ray({0.5f, 5, 0.5f}, {0, -1, 0}), hit));
    chunk->SetSharedMesh(nullptr);
    EXPECT_FALSE(Physics::Raycast(Ray({0.5f, 5, 0.5f}, {0, -1, 0}), hit));
    // The last mesh applied is what counts: a new one somewhere else replaces the old faces.
    chunk->SetSharedMesh(CellMesh::MakeMesh(std::vector<Vector3Int>{{4, 0, 0}}));
    EXPECT_FALSE(Physics::Raycast(Ray({0.5f, 5, 0.5f}, {0, -1, 0}), hit));
    EXPECT_TRUE(Physics::Raycast(Ray({4.5f, 5, 0.5f}, {0, -1, 0}), hit));
}

TEST_F(RaycastTest, DisabledColliderOrInactiveObjectIsNotHit) {
    MeshCollider* near = world.AddChunk({{0, 0, 0}}, {}, "Near");
    MeshCollider* below = world.AddChunk({{0, -3, 0}}, {}, "Below");
    Ray down({0.5f, 5, 0.5f}, {0, -1, 0});
    RaycastHit hit;
    near->SetEnabled(false);
    ASSERT_TRUE(Physics::Raycast(down, hit));
    EXPECT_EQ(hit.collider, below);
    near->SetEnabled(true);
    ASSERT_TRUE(Physics::Raycast(down, hit));
    EXPECT_EQ(hit.collider, near);
    near->sceneObject()->SetActive(false);
    ASSERT_TRUE(Physics::Raycast(down, hit));
    EXPECT_EQ(hit.collider, below);
    near->sceneObject()->SetActive(true);
    ASSERT_TRUE(Physics::Raycast(down, hit));
    EXPECT_EQ(hit.collider, near);
}

TEST_F(RaycastTest, DestroyedColliderIsGoneForRaysAtOnce) {
    MeshCollider* near = world.AddChunk({{0, 0, 0}}, {}, "Near");
    MeshCollider* below = world.AddChunk({{0, -3, 0}}, {}, "Below");
    Object::Destroy(near->sceneObject());  // freed only at the end of the frame
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(Ray({0.5f, 5, 0.5f}, {0, -1, 0}), hit));
    EXPECT_EQ(hit.collider, below);
    world.scene().FlushDestroyed();
    ASSERT_TRUE(Physics::Raycast(Ray({0.5f, 5, 0.5f}, {0, -1, 0}), hit));
    EXPECT_EQ(hit.collider, below);
}

TEST_F(RaycastTest, NearestOfTwoCollidersWinsEitherWay) {
    MeshCollider* west = world.AddChunk({{0, 0, 0}}, {}, "West");
    MeshCollider* east = world.AddChunk({{16, 0, 0}, {17, 0, 0}}, {16, 0, 0}, "East");
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(Ray({8, 0.5f, 0.5f}, {1, 0, 0}), hit));
    EXPECT_EQ(hit.collider, east);
    EXPECT_FLOAT_EQ(hit.point.x, 16.0f);
    ASSERT_TRUE(Physics::Raycast(Ray({8, 0.5f, 0.5f}, {-1, 0, 0}), hit));
    EXPECT_EQ(hit.collider, west);
    EXPECT_FLOAT_EQ(hit.point.x, 1.0f);
    // From beyond the east chunk looking west it meets the east chunk's far side first.
    ASSERT_TRUE(Physics::Raycast(Ray({30, 0.5f, 0.5f}, {-1, 0, 0}), hit));
    EXPECT_EQ(hit.collider, east);
    EXPECT_FLOAT_EQ(hit.point.x, 18.0f);
}

TEST_F(RaycastTest, DistanceLimitAndUnlimitedMisses) {
    world.AddChunk({{0, 0, 0}});
    RaycastHit hit;
    Ray down({0.5f, 10, 0.5f}, {0, -1, 0});
    EXPECT_FALSE(Physics::Raycast(down, hit, 8.9f));
    EXPECT_TRUE(Physics::Raycast(down, hit, 9.0f));
    // Unlimited rays that pass everything end (and from far outside still find what is there).
    EXPECT_FALSE(Physics::Raycast(Ray({0.5f, 10, 0.5f}, {0, 1, 0}), hit));
    EXPECT_FALSE(Physics::Raycast(Ray({5.5f, 10, 0.5f}, {0.01f, -1, 0.02f}), hit));
    ASSERT_TRUE(Physics::Raycast(Ray({-3000, 0.5f, 0.5f}, {1, 0, 0}), hit));
    EXPECT_FLOAT_EQ(hit.point.x, 0.0f);
    EXPECT_NEAR(hit.distance, 3000.0f, 1e-2f);
}

TEST_F(RaycastTest, ChunkAtAnOffsetCollidesWhereItStands) {
    // Chunk-local cells (0..1, 0, 0) of a chunk object at (32, 16, -16).
    MeshCollider* c = world.AddChunk({{32, 16, -16}, {33, 16, -16}}, {32, 16, -16});
    for (const Face& f : c->localFaces()) {
        EXPECT_TRUE(f.cell.x == 0 || f.cell.x == 1);
        EXPECT_EQ(f.cell.y, 0);
        EXPECT_EQ(f.cell.z, 0);
    }
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(Ray({33.5f, 20, -15.5f}, {0, -1, 0}), hit));
    EXPECT_FLOAT_EQ(hit.point.y, 17.0f);
    EXPECT_FALSE(Physics::Raycast(Ray({1.5f, 20, 0.5f}, {0, -1, 0}), hit));
    Bounds b = c->bounds();
    EXPECT_EQ(b.min, (Vector3{32, 16, -16}));
    EXPECT_EQ(b.max, (Vector3{34, 17, -15}));
}

// The player's box is hit like any collider (so the builder can refuse to build on the player), but a ray
// from the eyes, inside the box, passes it.
TEST_F(RaycastTest, ControllerBoxIsHitFromOutsideOnly) {
    world.AddChunk({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}});
    CharacterController* player = world.AddPlayer({2.5f, 1.9f, 0.5f});
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(Ray({0.5f, 1.5f, 0.5f}, {1, 0, 0}), hit));
    EXPECT_EQ(hit.collider, player);
    EXPECT_EQ(hit.sceneObject()->tag, "Player");
    EXPECT_EQ(hit.normal, (Vector3{-1, 0, 0}));
    EXPECT_FLOAT_EQ(hit.point.x, 2.2f);

    ASSERT_TRUE(Physics::Raycast(Ray({2.5f, 2.6f, 0.5f}, {0, -1, 0}), hit));
    EXPECT_NE(hit.collider, player);
    EXPECT_FLOAT_EQ(hit.point.y, 1.0f);

    player->SetEnabled(false);
    ASSERT_TRUE(Physics::Raycast(Ray({2.5f, 5, 0.5f}, {0, -1, 0}), hit));
    EXPECT_NE(hit.collider, player);
}
