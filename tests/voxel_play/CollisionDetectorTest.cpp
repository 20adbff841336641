/*
 * Checks how the detector turns the player's position into finish and hurt events. A test places
 * blocks with Put, moves the player, and either steps frames or calls CheckTrigger directly, then
 * compares the EventLog with the expected sequence. What matters throughout is the edge: an event
 * marks the change from outside to inside a layer, and the last-triggered flags carry that state
 * from one frame to the next. Moving the player raises nothing by itself, so a position counts
 * only once a frame or a direct probe has looked at it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PlayFixture.h"
#include "engine/core/Object.h"
#include "voxel/Chunk.h"

namespace playtest {
namespace {

using Events = std::vector<std::string>;

// Load has to come before Attach, because the log subscribes to the detector that the loaded scene
// provides.
struct DetectorTest : PlayScene {
    EventLog log;
    void SetUp() override {
        Load();
        log.Attach(*detector);
    }
    void MoveTo(Vector3 p) { player->transform().SetPosition(p); }
};

TEST_F(DetectorTest, ReadsTerrainAndPlayerFromTheProxyAtCreation) {
    EXPECT_EQ(detector->voxelProxy(), proxy);
    EXPECT_EQ(detector->voxelTerrain(), terrain);
    EXPECT_EQ(detector->player(), player);
    EXPECT_FALSE(detector->lastFinishTriggered());
    EXPECT_FALSE(detector->lastHurtTriggered());
}

// The pivot alone decides: the cell containing it, rounded down on every axis, also across chunk edges
// on the negative side.
TEST_F(DetectorTest, PivotIsTestedAgainstTheCellContainingIt) {
    struct Case {
        Vector3 pivot;
        int x, y, z;
    };
    // The negative values tell rounding down from truncation: -0.7 belongs to cell -1, where
    // truncation would give 0. A pivot exactly on a border, such as z = -16.0, belongs to the cell
    // that starts there.
    const Case cases[] = {
        {{3.2f, 5.0f, -0.7f}, 3, 5, -1},
        {{-0.01f, 0.99f, -16.0f}, -1, 0, -16},
        {{15.999f, -0.5f, 16.0f}, 15, -1, 16},
        {{-16.5f, -17.0f, 31.99f}, -17, -17, 31},
    };
    // The cell itself, then its six face neighbours, which must all miss.
    const int around[][3] = {{0, 0, 0}, {1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const Case& c : cases) {
        MoveTo(c.pivot);
        for (const auto& d : around) {
            const int x = c.x + d[0], y = c.y + d[1], z = c.z + d[2];
            Put(x, y, z, ChunkType::Hurt);
            const bool inside = d[0] == 0 && d[1] == 0 && d[2] == 0;
            // Passing false as the previous state makes a hit count as a fresh entry, so it raises
            // the event as well as returning true.
            EXPECT_EQ(detector->CheckTrigger(ChunkType::Hurt, false), inside)
                << "pivot (" << c.pivot.x << ", " << c.pivot.y << ", " << c.pivot.z << "), block at (" << x
                << ", " << y << ", " << z << ")";
            // Removed again so that each probe sees a single block; a leftover centre block would
            // make the neighbour probes hit.
            terrain->RemoveBlockAt(x, y, z, ChunkType::Hurt);
        }
    }
    // Of the 28 probes only the centre one of each pivot hits, hence four events.
    EXPECT_EQ(log.events, Events({"hurt", "hurt", "hurt", "hurt"}));
}

TEST_F(DetectorTest, StandingStillInsideAHurtBlockRaisesOnce) {
    Put(3, 5, -1, ChunkType::Hurt);
    MoveTo({3.2f, 5.0f, -0.7f});
    h.Step(60);
    EXPECT_EQ(log.events, Events({"hurt"}));
    EXPECT_TRUE(detector->lastHurtTriggered());
    EXPECT_FALSE(detector->lastFinishTriggered());
}

// A row of finish blocks across the chunk edge at x = 16: walking along it is one contact.
TEST_F(DetectorTest, WalkingFromOneFinishBlockIntoTheNextRaisesNothingMore) {
    for (int x = 14; x <= 17; ++x) Put(x, 0, 0, ChunkType::Finish);
    // Runs from 14.1 to 17.85, so every step lands in one of the cells 14 to 17 and no frame sees
    // the player outside.
    for (float x = 14.1f; x < 18.0f; x += 0.25f) {
        MoveTo({x, 0.5f, 0.5f});
        h.Step();
    }
    EXPECT_EQ(log.events, Events({"finish"}));
    // Cell 18 is empty, so this frame clears the flag and the step back to 17.5 is a second
    // contact.
    MoveTo({18.5f, 0.5f, 0.5f});
    h.Step();
    MoveTo({17.5f, 0.5f, 0.5f});
    h.Step();
    EXPECT_EQ(log.events, Events({"finish", "finish"}));
}

TEST_F(DetectorTest, OneFrameOutsideReArmsTheLayer) {
    Put(0, 0, 0, ChunkType::Hurt);
    MoveTo({0.5f, 0.5f, 0.5f});
    h.Step();
    // Out and back in between two frames: the detector never saw it leave.
    MoveTo({5.5f, 0.5f, 0.5f});
    MoveTo({0.5f, 0.5f, 0.5f});
    h.Step();
    EXPECT_EQ(log.events, Events({"hurt"}));
    MoveTo({5.5f, 0.5f, 0.5f});
    h.Step();
    EXPECT_FALSE(detector->lastHurtTriggered());
    MoveTo({0.5f, 0.5f, 0.5f});
    h.Step();
    EXPECT_EQ(log.events, Events({"hurt", "hurt"}));
}

TEST_F(DetectorTest, CellInBothLayersRaisesFinishThenHurtInTheSameFrame) {
    Put(2, 3, 4, ChunkType::Finish);
    Put(2, 3, 4, ChunkType::Hurt);
    MoveTo({2.5f, 3.5f, 4.5f});
    h.Step(3);
    ASSERT_EQ(log.events, Events({"finish", "hurt"}));
    // Events and frames are parallel lists, so equal entries show that both events came from one
    // update.
    EXPECT_EQ(log.frames[0], log.frames[1]);
}

// Each layer keeps its own flag: hurt re-arms while finish stays inside.
TEST_F(DetectorTest, LayersAreEdgeTriggeredIndependently) {
    // Finish covers cells 0 and 1, hurt only cell 0. Moving 0, 1, 0 therefore keeps finish inside
    // throughout, while hurt is left and entered again.
    Put(0, 0, 0, ChunkType::Finish);
    Put(1, 0, 0, ChunkType::Finish);
    Put(0, 0, 0, ChunkType::Hurt);
    MoveTo({0.5f, 0.5f, 0.5f});
    h.Step();
    MoveTo({1.5f, 0.5f, 0.5f});
    h.Step();
    MoveTo({0.5f, 0.5f, 0.5f});
    h.Step();
    EXPECT_EQ(log.events, Events({"finish", "hurt", "hurt"}));
}

TEST_F(DetectorTest, CommonBlocksRaiseNothing) {
    Put(0, 0, 0, ChunkType::Common);
    MoveTo({0.5f, 0.5f, 0.5f});
    h.Step(5);
    EXPECT_TRUE(log.events.empty());
    EXPECT_FALSE(detector->lastHurtTriggered());
    EXPECT_FALSE(detector->lastFinishTriggered());
    // The probe itself sees the block; there is just no event for the common layer.
    EXPECT_TRUE(detector->CheckTrigger(ChunkType::Common, false));
    EXPECT_TRUE(log.events.empty());
}

TEST_F(DetectorTest, DisabledDetectorRaisesNothing) {
    Put(0, 0, 0, ChunkType::Hurt);
    detector->SetEnabled(false);
    MoveTo({0.5f, 0.5f, 0.5f});
    h.Step(5);
    EXPECT_TRUE(log.events.empty());
    // The flag stayed false while disabled, so the first frame after enabling counts as an entry
    // although the player has not moved.
    detector->SetEnabled(true);
    h.Step();
    EXPECT_EQ(log.events, Events({"hurt"}));
}

TEST_F(DetectorTest, GoneTerrainOrPlayerMeansNoDetection) {
    Put(0, 0, 0, ChunkType::Hurt);
    MoveTo({0.5f, 0.5f, 0.5f});
    // Only the terrain goes here; the test after this one destroys the player instead.
    engine::Object::Destroy(terrain->sceneObject());
    h.Step(3);
    EXPECT_TRUE(log.events.empty());
    EXPECT_FALSE(detector->CheckTrigger(ChunkType::Hurt, false));
    EXPECT_EQ(detector->voxelTerrain(), nullptr);
}

TEST_F(DetectorTest, GonePlayerMeansNoDetection) {
    Put(0, 0, 0, ChunkType::Hurt);
    MoveTo({0.5f, 0.5f, 0.5f});
    engine::Object::Destroy(player);
    h.Step(3);
    EXPECT_TRUE(log.events.empty());
    EXPECT_FALSE(detector->CheckTrigger(ChunkType::Hurt, false));
    EXPECT_TRUE(h.errors().empty());
}

// Finish chunks are drawn only with RenderFinishTriggers; their blocks are found by the probe either way.
struct FinishDrawing : PlayScene, ::testing::WithParamInterface<bool> {};

TEST_P(FinishDrawing, FinishBlocksAreDetectedWhetherOrNotDrawn) {
    const bool drawn = GetParam();
    // The player starts in cell 8, outside the block at cell 4, so no event can come before the
    // move below.
    Load({.renderFinishTriggers = drawn, .playerPosition = {8.5f, 8.5f, 8.5f}});
    EventLog log;
    log.Attach(*detector);
    Put(4, 4, 4, ChunkType::Finish);
    BuildMeshes();
    Cubist::Chunk* chunk = terrain->FindChunk(4, 4, 4, ChunkType::Finish);
    ASSERT_NE(chunk, nullptr);
    EXPECT_EQ(chunk->visible(), drawn);
    // A hidden chunk still has a mesh object, only one without vertices.
    EXPECT_EQ(chunk->m->vertexCount() == 0, !drawn);
    EXPECT_TRUE(log.events.empty());

    player->transform().SetPosition({4.5f, 4.5f, 4.5f});
    h.Step();
    EXPECT_EQ(log.events, Events({"finish"}));
}

INSTANTIATE_TEST_SUITE_P(Drawn, FinishDrawing, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Drawn" : "Hidden"; });

// A level whose controller has no terrain or player for it: the detector says so and stays quiet.
TEST(DetectorWithoutProxy, MissingProxyIsLoggedAndNothingIsDetected) {
    engine::TestHarness h;
    Cubist::CollisionDetector* detector = nullptr;
    // The scene callback fills in detector, so the pointer is usable only after LoadScene has run
    // it.
    engine::SceneManager::RegisterScene("NoProxy", [&](engine::Scene& s) {
        detector = s.CreateObject("Level")->AddComponent<Cubist::CollisionDetector>();
    });
    ASSERT_TRUE(h.LoadScene("NoProxy"));
    EXPECT_TRUE(h.HasError("no IVoxelProxy"));
    h.Step(2);
    EXPECT_FALSE(detector->CheckTrigger(ChunkType::Hurt, false));
}

}  // namespace
}  // namespace playtest
