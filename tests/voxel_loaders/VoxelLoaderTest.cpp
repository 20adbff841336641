#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "LoaderFixture.h"
#include "engine/core/Object.h"

namespace loadertest {
namespace {

using Names = std::vector<std::string>;

// Awkward floats on purpose: the start must come through bit for bit.
const StartPositionInfo OddStart{0.1f, -3.75f, 1e-7f, 359.9f};

MapFileObject SmallMap() {
    return Map({{Stone, 0, 0, 0}, {Stone, 1, 0, 0}, {Glass, -1, 2, -17}}, {{Goal, 5, 1, 5}},
               {{Lava, 3, 0, 3}, {Lava, 20, 0, -3}}, OddStart);
}

struct VoxelLoaderTest : LoaderScene {
    void SetUp() override { Load(); }

    // Steps frames until the did-load came or `limit` seconds went by.
    void StepUntilDidLoad(double limit = 3.0) {
        for (int i = 0; i < int(limit / FrameTime) && !events.Find("did"); ++i) h.Step();
    }
};

// The main road, started the way the play controller starts it: StartTask on the loader's own task.
TEST_F(VoxelLoaderTest, WillLoadAtOnceWithEveryBlockPlacedThenDidLoadOneSecondLater) {
    const MapFileObject map = SmallMap();
    h.Step(3);
    std::vector<int> seenAtWillLoad;
    loader->VoxelWillLoad.Subscribe([&](const StartPositionInfo&) {
        for (const auto& e : map.CommonBlocks)
            seenAtWillLoad.push_back(terrain->GetBlockID(e.x, e.y, e.z, ChunkType::Common));
        for (const auto& e : map.FinishBlocks)
            seenAtWillLoad.push_back(terrain->GetBlockID(e.x, e.y, e.z, ChunkType::Finish));
        for (const auto& e : map.HurtBlocks)
            seenAtWillLoad.push_back(terrain->GetBlockID(e.x, e.y, e.z, ChunkType::Hurt));
    });
    Cubist::LoadedMap handedOn;
    loader->VoxelDidLoad.Subscribe([&](const StartPositionInfo&) { handedOn = loader->loadedMap(); });
    const double startTime = engine::Time::timeAsDouble();
    const long startFrame = engine::Time::frameCount();

    loader->StartTask(loader->LoadMapWithDelay(map.ToJson()));

    // Will-load came inside the call, in the frame the load started.
    ASSERT_EQ(events.names(), Names({"will"}));
    EXPECT_EQ(events.entries[0].frame, startFrame);
    EXPECT_TRUE(SameBits(events.entries[0].start, OddStart));
    EXPECT_EQ(seenAtWillLoad, std::vector<int>({Stone, Stone, Glass, Goal, Lava, Lava}));
    EXPECT_TRUE(SameBits(loader->startPositionInfo(), OddStart));

    h.StepSeconds(1.0 - FrameTime);
    EXPECT_EQ(events.names(), Names({"will"})) << "did-load before a second of game time went by";
    h.Step(2);
    ASSERT_EQ(events.names(), Names({"will", "did"}));
    const auto& did = events.entries[1];
    EXPECT_GE(did.time - startTime, 1.0);
    EXPECT_LE(did.time - startTime, 1.0 + FrameTime);
    EXPECT_TRUE(SameBits(did.start, OddStart));
    // The map as parsed goes on with it, so its users need not read it again.
    ASSERT_NE(handedOn, nullptr);
    EXPECT_EQ(handedOn->ToJson(), map.ToJson());

    // The task is over: nothing more comes and nothing is left running.
    h.StepSeconds(2.0);
    EXPECT_EQ(events.names(), Names({"will", "did"}));
    EXPECT_EQ(loader->taskCount(), 0u);
    EXPECT_TRUE(h.errors().empty());
}

// What a map leaves in each layer: layers are independent, a later entry at a cell replaces an earlier
// one, an id of -1 removes what an earlier entry of that layer put there.
TEST_F(VoxelLoaderTest, BlocksArePlacedPerLayerInListOrder) {
    struct Case {
        const char* what;
        MapFileObject map;
        Cells common, finish, hurt;
        std::size_t chunks;
    };
    const std::vector<Case> cases = {
        {"one block per list, across chunk borders",
         Map({{Stone, -1, 0, 0}}, {{Goal, 16, 15, -16}}, {{Lava, -17, -1, 31}}),
         {{{-1, 0, 0}, Stone}},
         {{{16, 15, -16}, Goal}},
         {{{-17, -1, 31}, Lava}},
         3},
        {"the same cell in Common and Hurt is a block in both",
         Map({{Stone, 2, 3, 4}}, {}, {{Lava, 2, 3, 4}}),
         {{{2, 3, 4}, Stone}},
         {},
         {{{2, 3, 4}, Lava}},
         2},
        {"a later entry at the same cell and layer wins",
         Map({{Stone, 1, 1, 1}, {Glass, 1, 1, 1}, {Stone, 2, 1, 1}}, {}, {}),
         {{{1, 1, 1}, Glass}, {{2, 1, 1}, Stone}},
         {},
         {},
         1},
        {"-1 removes the earlier entry of its own layer only",
         Map({{Stone, 1, 1, 1}, {-1, 1, 1, 1}}, {{Goal, 1, 1, 1}}, {}),
         {},
         {{{1, 1, 1}, Goal}},
         {},
         2},
        {"-1 at a cell without a chunk makes no chunk",
         Map({{-1, 40, 40, 40}}, {}, {{-1, 0, 0, 0}}),
         {},
         {},
         {},
         0},
        {"a block after a -1 at the same cell is placed again",
         Map({}, {}, {{Lava, 0, 0, 0}, {-1, 0, 0, 0}, {Lava, 0, 0, 0}}),
         {},
         {},
         {{{0, 0, 0}, Lava}},
         1},
        {"ids missing from the catalogue are still placed",
         Map({{99, 0, 0, 0}}, {}, {}),
         {{{0, 0, 0}, 99}},
         {},
         {},
         1},
    };
    for (const Case& c : cases) {
        terrain->Clear();
        events.entries.clear();
        loader->Load(c.map.ToJson());
        EXPECT_EQ(events.names(), Names({"will"})) << c.what;
        EXPECT_EQ(LayerCells(*terrain, ChunkType::Common), c.common) << c.what;
        EXPECT_EQ(LayerCells(*terrain, ChunkType::Finish), c.finish) << c.what;
        EXPECT_EQ(LayerCells(*terrain, ChunkType::Hurt), c.hurt) << c.what;
        EXPECT_EQ(terrain->chunks.size(), c.chunks) << c.what;
    }
}

TEST_F(VoxelLoaderTest, EmptyMapGivesBothEventsWithItsStart) {
    const StartPositionInfo start{-4.5f, 12.0f, 7.25f, -90.0f};
    loader->Load(Map({}, {}, {}, start).ToJson());
    StepUntilDidLoad();
    ASSERT_EQ(events.names(), Names({"will", "did"}));
    EXPECT_TRUE(SameBits(events.entries[0].start, start));
    EXPECT_TRUE(SameBits(events.entries[1].start, start));
    EXPECT_TRUE(terrain->chunks.empty());
    EXPECT_TRUE(h.errors().empty());
}

// Our reader takes absent members as empty lists and a zero start, so "{}" is an empty map, not an error.
TEST_F(VoxelLoaderTest, MapWithoutMembersLoadsAsEmpty) {
    loader->Load("{}");
    StepUntilDidLoad();
    ASSERT_EQ(events.names(), Names({"will", "did"}));
    EXPECT_TRUE(events.entries[0].start.IsZeroPosition());
    EXPECT_TRUE(terrain->chunks.empty());
}

// A text that is not a map: only the error event, nothing placed, no did-load however long we wait.
TEST_F(VoxelLoaderTest, TextThatIsNotAMapRaisesOnlyTheErrorEvent) {
    const std::string good = SmallMap().ToJson();
    const std::vector<std::string> texts = {
        "",
        "this is not a map",
        "[]",
        "null",
        good.substr(0, good.size() / 2),
        R"({"CommonBlocks": 5})",
        R"({"CommonBlocks": [{"id": "stone", "x": 0, "y": 0, "z": 0}]})",
        R"({"CommonBlocks": [{"id": 1, "x": 0.5, "y": 0, "z": 0}]})",
        R"({"StartPositionInfo": [1, 2, 3]})",
        R"({"CommonBlocks": [{"id": 40000, "x": 0, "y": 0, "z": 0}]})",
    };
    for (const std::string& text : texts) {
        events.entries.clear();
        h.ClearLog();
        loader->Load(text);
        EXPECT_EQ(events.names(), Names({"error"})) << text;
        h.StepSeconds(1.5);
        EXPECT_EQ(events.names(), Names({"error"})) << text;
        EXPECT_TRUE(terrain->chunks.empty()) << text;
        EXPECT_TRUE(h.HasError("VoxelLoader: the map could not be loaded")) << text;
        EXPECT_FALSE(h.HasError("Exception in a frame task")) << text;
        EXPECT_EQ(loader->taskCount(), 0u) << text;
    }
}

// A will-load subscriber that throws counts as a failed load: the error event instead of the did-load,
// no refresh, and the blocks already placed stay.
TEST_F(VoxelLoaderTest, FailingWillLoadSubscriberTurnsIntoTheErrorEvent) {
    loader->VoxelWillLoad.Subscribe(
        [](const StartPositionInfo&) { throw std::runtime_error("handler broke"); });
    loader->Load(SmallMap().ToJson());
    EXPECT_EQ(events.names(), Names({"will", "error"}));
    EXPECT_TRUE(h.HasError("handler broke"));
    h.StepSeconds(2.0);
    EXPECT_EQ(events.names(), Names({"will", "error"}));
    EXPECT_EQ(LayerCells(*terrain, ChunkType::Hurt).size(), 2u);
    EXPECT_EQ(LayerCells(*terrain, ChunkType::Common).size(), 3u);
}

// Without block kinds (a broken or empty catalogue) every block would be invisible and without collision:
// the load fails at once with a message that says why.
TEST_F(VoxelLoaderTest, NoBlockKindsIsALoadError) {
    for (auto dictionary :
         {std::shared_ptr<Cubist::BlockDictionary>(), std::make_shared<Cubist::BlockDictionary>()}) {
        events.entries.clear();
        h.ClearLog();
        terrain->blockDictionary = dictionary;
        loader->Load(SmallMap().ToJson());
        EXPECT_EQ(events.names(), Names({"error"}));
        EXPECT_TRUE(h.HasError("no block kinds to draw the map with"));
        h.StepSeconds(1.5);
        EXPECT_EQ(events.names(), Names({"error"}));
    }
}

TEST_F(VoxelLoaderTest, WithoutSubscribersTheLoadStillPlacesEverything) {
    loader->VoxelWillLoad.Clear();
    loader->VoxelDidLoad.Clear();
    loader->VoxelErrorLoad.Clear();
    loader->Load(SmallMap().ToJson());
    loader->Load("broken");
    h.StepSeconds(1.5);
    EXPECT_EQ(LayerCells(*terrain, ChunkType::Common).size(), 3u);
    EXPECT_EQ(loader->taskCount(), 0u);
}

// Two loads are two independent tasks on one terrain: nothing is cleared between them and each did-load
// comes a second after its own start, carrying its own map's start.
TEST_F(VoxelLoaderTest, LoadingTwiceRunsTwoIndependentLoads) {
    const StartPositionInfo first{1, 2, 3, 4}, second{5, 6, 7, 8};
    loader->Load(Map({{Stone, 0, 0, 0}}, {}, {}, first).ToJson());
    h.StepSeconds(0.5);
    loader->Load(Map({{Glass, 0, 0, 0}, {Stone, 9, 0, 0}}, {}, {{Lava, 0, 0, 0}}, second).ToJson());
    EXPECT_EQ(events.names(), Names({"will", "will"}));
    EXPECT_TRUE(SameBits(loader->startPositionInfo(), second));
    EXPECT_EQ(LayerCells(*terrain, ChunkType::Common), Cells({{{0, 0, 0}, Glass}, {{9, 0, 0}, Stone}}));
    EXPECT_EQ(LayerCells(*terrain, ChunkType::Hurt), Cells({{{0, 0, 0}, Lava}}));

    h.StepSeconds(2.0);
    ASSERT_EQ(events.names(), Names({"will", "will", "did", "did"}));
    EXPECT_TRUE(SameBits(events.entries[2].start, first));
    EXPECT_TRUE(SameBits(events.entries[3].start, second));
    for (int i : {0, 1}) {
        const double wait = events.entries[std::size_t(2 + i)].time - events.entries[std::size_t(i)].time;
        EXPECT_GE(wait, 1.0);
        EXPECT_LE(wait, 1.0 + FrameTime);
    }

    // The same map again: the same blocks, no doubles, both events once more.
    events.entries.clear();
    const std::string text = SmallMap().ToJson();
    loader->Load(text);
    const Cells once = LayerCells(*terrain, ChunkType::Common);
    loader->Load(text);
    EXPECT_EQ(LayerCells(*terrain, ChunkType::Common), once);
    h.StepSeconds(1.5);
    EXPECT_EQ(events.names(), Names({"will", "will", "did", "did"}));
}

// A loader or terrain that goes away during the wait ends the load quietly: no did-load, nothing left
// running, nothing touched that is gone.
TEST_F(VoxelLoaderTest, LoaderDestroyedDuringTheWaitEndsTheLoad) {
    loader->Load(SmallMap().ToJson());
    h.StepSeconds(0.5);
    engine::Object::Destroy(loader);
    h.StepSeconds(2.0);
    EXPECT_EQ(events.names(), Names({"will"}));
    EXPECT_EQ(terrain->chunks.size(), 5u);
}

TEST_F(VoxelLoaderTest, TerrainDestroyedDuringTheWaitEndsTheLoadWithAWarning) {
    loader->Load(SmallMap().ToJson());
    h.StepSeconds(0.5);
    engine::Object::Destroy(terrain->sceneObject());
    h.StepSeconds(2.0);
    EXPECT_EQ(events.names(), Names({"will"}));
    EXPECT_EQ(loader->taskCount(), 0u);
    bool warned = false;
    for (const auto& w : h.warnings())
        warned |= w.find("the terrain went away during the load") != std::string::npos;
    EXPECT_TRUE(warned);

    // A later load finds no terrain: the error event, not a crash.
    loader->Load(SmallMap().ToJson());
    EXPECT_EQ(events.names(), Names({"will", "error"}));
    EXPECT_TRUE(h.HasError("no terrain to load the map into"));
}

struct VoxelLoaderWiringTest : LoaderScene {};

TEST_F(VoxelLoaderWiringTest, WithoutProxyOrTerrainEveryLoadIsAnError) {
    for (bool withProxy : {false, true}) {
        events.entries.clear();
        SceneOptions o;
        o.withProxy = withProxy;
        o.proxyHasTerrain = false;
        Load(o);
        if (!withProxy) {
            EXPECT_TRUE(h.HasError("VoxelLoader: no IVoxelProxy on this object"));
        }
        EXPECT_EQ(loader->voxelTerrain(), nullptr);
        loader->Load(SmallMap().ToJson());
        EXPECT_EQ(events.names(), Names({"error"})) << "proxy " << withProxy;
        EXPECT_TRUE(terrain->chunks.empty());
        EXPECT_TRUE(h.HasError("no terrain to load the map into"));
        h.ClearLog();
    }
}

// The builder's controller loads from its own Awake; on its object it may wake before the loader does.
TEST_F(VoxelLoaderWiringTest, LoadFromTheProxysAwakeBeforeTheLoaderWokeUp) {
    const MapFileObject map = SmallMap();
    SceneOptions o;
    o.extra = [&](engine::Scene&, engine::SceneObject*) {
        proxy->onAwake = [&] {
            ASSERT_FALSE(loader->awoken());
            loader->Load(map.ToJson());
        };
    };
    Load(o);
    EXPECT_EQ(events.names(), Names({"will"}));
    EXPECT_EQ(LayerCells(*terrain, ChunkType::Hurt).size(), 2u);
    EXPECT_EQ(loader->voxelTerrain(), terrain);
    for (int i = 0; i < 3 * 64 && !events.Find("did"); ++i) h.Step();
    EXPECT_EQ(events.names(), Names({"will", "did"}));
}

// With the camera among the blocks: the refresh right after will-load rebuilds chunks that are already
// shown, and the refresh before did-load picks up a shown chunk changed during the wait. A failed load
// refreshes nothing.
struct VoxelLoaderRefreshTest : LoaderScene {
    void SetUp() override {
        SceneOptions o;
        o.cameraPosition = {8, 8, 8};
        Load(o);
    }
    Cubist::Chunk* CommonChunk() { return terrain->FindChunk(0, 0, 0, ChunkType::Common); }
    int Faces() {
        Cubist::Chunk* c = CommonChunk();
        return c && c->m ? int(c->m->vertexCount() / 4) : 0;
    }
};

TEST_F(VoxelLoaderRefreshTest, RefreshesAfterPlacingAndAgainBeforeDidLoad) {
    loader->Load(Map({{Stone, 0, 0, 0}}, {}, {}).ToJson());
    h.StepSeconds(1.5);
    Settle();
    ASSERT_NE(CommonChunk(), nullptr);
    ASSERT_TRUE(CommonChunk()->visible());
    ASSERT_EQ(Faces(), 6);

    // A second map into the shown chunk: rebuilt by the first refresh, before any frame runs.
    loader->Load(Map({{Stone, 5, 0, 0}}, {}, {}).ToJson());
    EXPECT_GT(CommonChunk()->pendingBuilds(), 0);
    Settle();
    EXPECT_EQ(Faces(), 12);

    // A block set during the wait with no refresh of its own: the refresh before did-load shows it.
    loader->Load(Map({}, {}, {}).ToJson());
    h.StepSeconds(0.5);
    Settle();
    terrain->SetBlockID(10, 0, 0, Stone, ChunkType::Common);
    h.Step();
    Settle();
    EXPECT_TRUE(CommonChunk()->dirty);
    EXPECT_EQ(Faces(), 12);
    // The second and the third load started in the same frame, so their did-loads share one too.
    for (int i = 0; i < 3 * 64 && events.names().size() < 6; ++i) h.Step();
    ASSERT_EQ(events.names(), Names({"will", "did", "will", "will", "did", "did"}));
    Settle();
    EXPECT_FALSE(CommonChunk()->dirty);
    EXPECT_EQ(Faces(), 18);
}

TEST_F(VoxelLoaderRefreshTest, FailedLoadRefreshesNothing) {
    loader->Load(Map({{Stone, 0, 0, 0}}, {}, {}).ToJson());
    h.StepSeconds(1.5);
    Settle();
    ASSERT_TRUE(CommonChunk()->visible());
    loader->VoxelWillLoad.Subscribe([](const StartPositionInfo&) { throw std::runtime_error("no"); });
    loader->Load(Map({{Stone, 5, 0, 0}}, {}, {}).ToJson());
    EXPECT_EQ(CommonChunk()->pendingBuilds(), 0);
    h.StepSeconds(1.5);
    Settle();
    EXPECT_TRUE(CommonChunk()->dirty);
    EXPECT_EQ(Faces(), 6);
}

}  // namespace
}  // namespace loadertest
