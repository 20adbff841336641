// Which chunks the terrain looks at each frame: near ones and shown ones only, with the same outcome as
// looking at every chunk.
#include <cmath>
#include <random>

#include "VoxelFixture.h"
#include "voxel/ChunkWatch.h"

namespace {

using namespace voxeltest;
using Cubist::Chunk;
using Cubist::ChunkType;
using engine::Vector3;

constexpr int Side = 24;     // islands per side
constexpr int Spacing = 40;  // cells between islands: more than two chunks apart

struct ChunkWatchTest : VoxelScene {
    // One block per chunk on a Side x Side grid centred on the origin, at varying heights.
    void Scatter() {
        std::mt19937 rng(11);
        std::uniform_int_distribution<int> jitter(0, 15), height(-20, 20);
        for (int i = 0; i < Side; ++i)
            for (int j = 0; j < Side; ++j)
                terrain->SetBlockID((i - Side / 2) * Spacing + jitter(rng), height(rng),
                                    (j - Side / 2) * Spacing + jitter(rng), Stone, ChunkType::Common);
    }
    void CameraAt(Vector3 p) { camera->transform().SetPosition(p); }
    // Each chunk is shown exactly when its centre is within render distance, as the per-chunk rule says.
    void ExpectShownByDistance(const char* where) {
        int shown = 0;
        for (const auto& [key, chunk] : terrain->chunks) {
            Vector3 eye = camera->transform().position(), centre = chunk->chunkManager->centeredPosition();
            if (terrain->ignoreYAxis) eye.y = centre.y = 0;
            const bool inRange = Vector3::Distance(eye, centre) <= terrain->renderDistance;
            EXPECT_EQ(chunk->visible(), inRange) << where << ": chunk at " << chunk->x << "," << chunk->y << ","
                                                 << chunk->z;
            shown += inRange;
        }
        EXPECT_GT(shown, 0) << where << ": the stop should show something";
    }
};

TEST_F(ChunkWatchTest, FarHiddenChunksAreNotLookedAtAfterTheirFirstFrame) {
    Scatter();
    const std::size_t all = terrain->chunks.size();
    ASSERT_EQ(all, std::size_t(Side * Side));
    CameraAt({0, 0, 0});
    h.Step();
    EXPECT_EQ(terrain->chunks.watch().tickedLastPass(), all) << "a new chunk is examined in its first frame";
    h.Step(3);
    // Near the camera at most the columns within render distance (30): a few islands, not the map.
    EXPECT_GT(terrain->chunks.watch().tickedLastPass(), 0u);
    EXPECT_LT(terrain->chunks.watch().tickedLastPass(), 12u);
}

TEST_F(ChunkWatchTest, ShowsWhatIsInRangeWhereverTheCameraStops) {
    struct Case {
        const char* name;
        Vector3 terrainAt;
        float terrainTurn;  // degrees about y
        bool ignoreYAxis;
    } cases[] = {
        {"plain", {0, 0, 0}, 0, false},
        {"terrain moved", {1000, 7, -530}, 0, false},
        {"terrain turned", {0, 0, 0}, 90, false},
        {"distances in the plane", {0, 0, 0}, 0, true},
    };
    for (const Case& c : cases) {
        Load([&](Cubist::VoxelTerrain& t) {
            t.ignoreYAxis = c.ignoreYAxis;
            t.sceneObject()->transform().SetPosition(c.terrainAt);
            t.sceneObject()->transform().SetRotation(engine::Quaternion::Euler(0, c.terrainTurn, 0));
        });
        Scatter();
        // Stops beside islands across the map, one high above; each long enough for a check.
        const std::vector<Chunk*> all = terrain->chunks.Snapshot();
        const Vector3 offsets[] = {{3, 2, -5}, {-20, 0, 9}, {10, 22, 10}, {0, -8, 22}, {-6, 1, -6}};
        for (std::size_t i = 0; i < std::size(offsets); ++i) {
            CameraAt(all[(i * 131 + 7) % all.size()]->chunkManager->centeredPosition() + offsets[i]);
            h.StepSeconds(1.2);
            ExpectShownByDistance(c.name);
        }
    }
}

TEST_F(ChunkWatchTest, AChunkShownFromOutsideIsHiddenAgainWhenFar) {
    Scatter();
    CameraAt({0, 0, 0});
    h.Step(2);
    Chunk* far = terrain->chunks.Snapshot().back();
    ASSERT_FALSE(far->visible());
    far->SetVisible(true);
    h.StepSeconds(1.2);
    EXPECT_FALSE(far->visible());
}

TEST_F(ChunkWatchTest, DisposedAndClearedChunksLeaveTheWatch) {
    Scatter();
    for (const auto& [key, chunk] : terrain->chunks) chunk->chunkManager->destroyUnused = true;
    for (const auto& [key, chunk] : terrain->chunks) chunk->chunkManager->dirty = false;
    CameraAt({0, 0, 0});
    h.Step(2);
    const std::size_t before = terrain->chunks.size();
    CameraAt({2000, 0, 2000});  // every shown chunk is now past disposeDistance
    h.StepSeconds(1.2);
    EXPECT_LT(terrain->chunks.size(), before);
    EXPECT_EQ(terrain->chunks.watch().size(), terrain->chunks.size());
    terrain->Clear();
    EXPECT_EQ(terrain->chunks.watch().size(), 0u);
    h.Step();
    EXPECT_EQ(terrain->chunks.watch().tickedLastPass(), 0u);
    EXPECT_TRUE(h.errors().empty());
}

}  // namespace
