#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PlayFixture.h"
#include "engine/physics/Physics.h"
#include "voxel/Chunk.h"

namespace playtest {
namespace {

struct LayerCase {
    ChunkType layer;
    bool collides;
    std::vector<std::string> events;  // what the detector says while the player crosses a wall of it
};

// Test logs name the layer instead of dumping the case's bytes.
void PrintTo(const LayerCase& c, std::ostream* os) { *os << Cubist::ToString(c.layer); }

// The real player (controller + movement + kit input) on real chunks with built meshes: hurt and finish
// chunks ignore the player's collider, common ones stop it. Finish chunks are drawn here so that they
// have a collision mesh at all; only the ignore pair can then let the player through.
struct PlayerAgainstLayer : PlayScene, ::testing::WithParamInterface<LayerCase> {
    EventLog log;
    void Start(Vector3 at, float heading) {
        Load({.renderFinishTriggers = true,
              .withMovement = true,
              .playerPosition = at,
              .playerEuler = {0, heading, 0}});
        log.Attach(*detector);
    }
    // The layer's chunk at the cell has a collision mesh, and the player is paired with it as the layer says.
    void ExpectColliderAt(int x, int y, int z) {
        Cubist::Chunk* chunk = terrain->FindChunk(x, y, z, GetParam().layer);
        ASSERT_NE(chunk, nullptr);
        ASSERT_FALSE(chunk->collider->localFaces().empty());
        EXPECT_EQ(engine::Physics::GetIgnoreCollision(body, chunk->collider.get()), !GetParam().collides);
    }
};

TEST_P(PlayerAgainstLayer, FloorOfTheLayer) {
    Start({2.5f, 1.9f, 2.5f}, 0);
    Floor(0, 4, 0, 0, 4, GetParam().layer);
    BuildMeshes();
    ExpectColliderAt(0, 0, 0);
    movement->SetEnabled(true);
    h.Step(60);
    if (GetParam().collides) {
        EXPECT_NEAR(player->transform().position().y, 1.9f, 1e-3f);
        EXPECT_TRUE(movement->isGrounded());
    } else {
        EXPECT_LT(player->transform().position().y, -1.0f);
        EXPECT_FALSE(movement->isGrounded());
    }
}

TEST_P(PlayerAgainstLayer, WalkingIntoAWallOfTheLayer) {
    Start({2.5f, 1.9f, 2.5f}, 90);  // heading +x
    Floor(0, 12, 0, 0, 4, ChunkType::Common);
    for (int y = 1; y <= 2; ++y)
        for (int z = 0; z <= 4; ++z) Put(6, y, z, GetParam().layer);
    BuildMeshes();
    ExpectColliderAt(6, 1, 0);
    movement->SetEnabled(true);
    keys.PressKey(engine::KeyCode::W);
    h.StepSeconds(2.0);
    const float x = player->transform().position().x;
    if (GetParam().collides)
        EXPECT_NEAR(x, 6.0f - 0.3f, 1e-3f);
    else
        EXPECT_GT(x, 7.5f);
    EXPECT_EQ(log.events, GetParam().events);
}

INSTANTIATE_TEST_SUITE_P(Layers, PlayerAgainstLayer,
                         ::testing::Values(LayerCase{ChunkType::Common, true, {}},
                                           LayerCase{ChunkType::Hurt, false, {"hurt"}},
                                           LayerCase{ChunkType::Finish, false, {"finish"}}),
                         [](const auto& info) { return Cubist::ToString(info.param.layer); });

}  // namespace
}  // namespace playtest
