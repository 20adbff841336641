/*
 * Loads maps through BuildVoxelLoader in a small harness scene and compares the terrain, camera,
 * stub and log with what the map text says. Load comes first in every test, because it builds the
 * scene and fills the fixture's pointers. Map tests then start LoadMapWithDelay as a task on the
 * loader. The task places the blocks, moves the camera and stub and calls back before StartTask
 * returns, then waits one second and refreshes. That is why most checks follow StartTask directly,
 * and only those on the wait or the refresh step frames.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "LoaderFixture.h"
#include "engine/data/Files.h"
#include "voxel/BuildVoxelLoader.h"

namespace loadertest {
namespace {

using Cubist::BuildVoxelLoader;
using Cubist::MapTextAsset;

// Turns the map into JSON text, so the loader has to parse it as it would a real file. The name
// "test map" matters too: the missing-terrain test looks for it in the logged error.
MapTextAsset Asset(const MapFileObject& map) {
    return {"test map", map.ToJson()};
}

// The builder's scene: a main camera, the terrain, a player stub and the loader on "Builder".
struct BuildLoaderTest : ::testing::Test {
    engine::TestHarness h;
    // These four stay null until the scene callback in Load has run.
    Cubist::VoxelTerrain* terrain = nullptr;
    engine::SceneObject* cameraObject = nullptr;
    engine::SceneObject* stub = nullptr;
    BuildVoxelLoader* loader = nullptr;

    // A failed ASSERT in here leaves only this helper, not the test that called it.
    void Load(std::optional<MapTextAsset> mapFile = std::nullopt,
              Vector3 cameraPosition = {1000, 1000, 1000}) {
        h.SetFrameTime(FrameTime);
        // The arguments are captured by copy, so the callback does not depend on Load's parameters
        // staying alive.
        engine::SceneManager::RegisterScene("BuildLoaderTestScene", [=, this](engine::Scene& s) {
            cameraObject = s.CreateObject("Main Camera");
            cameraObject->tag = "MainCamera";
            cameraObject->transform().SetPosition(cameraPosition);
            cameraObject->AddComponent<engine::Camera>();
            auto* player = s.CreateObject("Player");
            player->tag = "Player";
            player->AddComponent<engine::CharacterController>();
            auto* t = s.CreateObject("Terrain");
            terrain = t->AddComponent<Cubist::VoxelTerrain>();
            terrain->blockDictionary = Dictionary();
            terrain->material = std::make_shared<engine::Material>("Atlas");
            stub = s.CreateObject("PlayerStub");
            stub->transform().SetPosition({-2, 30, 4});
            stub->transform().SetEulerAngles({10, 20, 5});
            loader = s.CreateObject("Builder")->AddComponent<BuildVoxelLoader>();
            // The fields are set while the scene is being built. The loader first acts on MapFile
            // in the first frame, so by then they are all in place.
            loader->PlayerStub = stub;
            loader->VoxelTerrain = terrain;
            loader->MapFile = mapFile;
        });
        ASSERT_TRUE(h.LoadScene("BuildLoaderTestScene"));
    }

    // Puts four blocks in four separate chunks: x = 0 and x = 50 are far enough apart in the
    // Common layer, and the other two have layers of their own. None shares a cell and layer with
    // the map of the replacing test, so any block left behind shows up there.
    void Prefill() {
        terrain->SetBlockID(0, 0, 0, Stone, ChunkType::Common);
        terrain->SetBlockID(50, 0, 0, Stone, ChunkType::Common);
        terrain->SetBlockID(7, 7, 7, Goal, ChunkType::Finish);
        terrain->SetBlockID(-30, 0, 0, Lava, ChunkType::Hurt);
    }
};

TEST_F(BuildLoaderTest, ReplacesTheTerrainReportsTheCountAndMovesCameraAndStubToTheStart) {
    Load();
    Prefill();
    const StartPositionInfo start{3.5f, 10.0f, -2.25f, 135.0f};
    const MapFileObject map = Map({{Stone, 1, 2, 3}}, {{Goal, 0, 0, 0}}, {{Lava, -1, 0, -1}}, start);
    // A list rather than a number, so a callback made twice would give {3, 3} and fail.
    std::vector<int> counts;
    loader->StartTask(loader->LoadMapWithDelay(Asset(map), [&](int n) { counts.push_back(n); }));

    EXPECT_EQ(counts, std::vector<int>({3}));
    EXPECT_EQ(LayerCells(*terrain, ChunkType::Common), Cells({{{1, 2, 3}, Stone}}));
    EXPECT_EQ(LayerCells(*terrain, ChunkType::Finish), Cells({{{0, 0, 0}, Goal}}));
    EXPECT_EQ(LayerCells(*terrain, ChunkType::Hurt), Cells({{{-1, 0, -1}, Lava}}));
    // One chunk for each layer's single block; the four prefilled chunks are gone, not merely
    // emptied.
    EXPECT_EQ(terrain->chunks.size(), 3u);

    const Vector3 at{start.posX, start.posY, start.posZ};
    EXPECT_EQ(cameraObject->transform().position(), at);
    EXPECT_EQ(stub->transform().position(), at);
    // The heading comes from the map; the stub keeps its own pitch and roll.
    const Vector3 euler = stub->transform().eulerAngles();
    EXPECT_NEAR(euler.x, 10.0f, 1e-3f);
    EXPECT_NEAR(euler.y, 135.0f, 1e-3f);
    EXPECT_NEAR(euler.z, 5.0f, 1e-3f);

    // The blocks are in place, but the task is still in its one-second wait. At 1/64 s a frame
    // that is 64 frames, and the step below runs 66 to leave two to spare.
    EXPECT_EQ(loader->taskCount(), 1u);
    h.StepSeconds(1.0 + 2 * FrameTime);
    EXPECT_EQ(loader->taskCount(), 0u);
    EXPECT_TRUE(h.errors().empty());
}

TEST_F(BuildLoaderTest, EntryCountIsTheSumOfTheListsAsWrittenNotTheBlocksLeft) {
    Load();
    int count = -1;
    // 3 + 0 + 2 entries are reported as 5, yet one block remains. Cell (0, 0, 0) becomes Stone,
    // then Glass, then is emptied by the -1, and the two Lava entries fall on the same cell.
    const MapFileObject map =
        Map({{Stone, 0, 0, 0}, {Glass, 0, 0, 0}, {-1, 0, 0, 0}}, {}, {{Lava, 1, 1, 1}, {Lava, 1, 1, 1}});
    loader->StartTask(loader->LoadMapWithDelay(Asset(map), [&](int n) { count = n; }));
    EXPECT_EQ(count, 5);
    EXPECT_TRUE(LayerCells(*terrain, ChunkType::Common).empty());
    EXPECT_EQ(LayerCells(*terrain, ChunkType::Hurt), Cells({{{1, 1, 1}, Lava}}));

    // No callback at all is fine too.
    loader->StartTask(loader->LoadMapWithDelay(Asset(Map({{Stone, 4, 4, 4}}, {}, {})), nullptr));
    EXPECT_EQ(LayerCells(*terrain, ChunkType::Common), Cells({{{4, 4, 4}, Stone}}));
}

// Not caught here: the frame loop logs the failure, and the parse comes first, so the old terrain, the
// camera and the stub are all as they were and the callback never runs.
TEST_F(BuildLoaderTest, TextThatIsNotAMapEndsTheTaskWithNothingTouched) {
    Load();
    Prefill();
    const Cells before = LayerCells(*terrain, ChunkType::Common);
    bool called = false;
    // No text, broken JSON, an array where an object belongs, and valid JSON whose HurtBlocks is
    // an object instead of a list.
    for (const char* text : {"", "{ broken", "[1, 2]", R"({"HurtBlocks": {"id": 3}})"}) {
        // Without clearing, the error logged for an earlier text would satisfy the check for this
        // one.
        h.ClearLog();
        loader->StartTask(loader->LoadMapWithDelay({"bad", text}, [&](int) { called = true; }));
        EXPECT_TRUE(h.HasError("Exception in a frame task")) << text;
        EXPECT_EQ(loader->taskCount(), 0u) << text;
    }
    // Longer than the load's wait, so a late callback would have come by now.
    h.StepSeconds(1.5);
    EXPECT_FALSE(called);
    EXPECT_EQ(LayerCells(*terrain, ChunkType::Common), before);
    EXPECT_EQ(terrain->chunks.size(), 4u);
    EXPECT_EQ(cameraObject->transform().position(), Vector3(1000, 1000, 1000));
    EXPECT_EQ(stub->transform().position(), Vector3(-2, 30, 4));
}

TEST_F(BuildLoaderTest, LoadsItsMapFileBeforeTheFirstFrame) {
    Load(Asset(Map({{Stone, 2, 0, 2}}, {}, {{Lava, 2, 1, 2}}, {0, 5, 0, 0})));
    // Loading the scene alone places nothing; the map goes in during the first step.
    EXPECT_TRUE(terrain->chunks.empty());
    h.Step();
    EXPECT_EQ(LayerCells(*terrain, ChunkType::Common), Cells({{{2, 0, 2}, Stone}}));
    EXPECT_EQ(LayerCells(*terrain, ChunkType::Hurt), Cells({{{2, 1, 2}, Lava}}));
    EXPECT_EQ(stub->transform().position(), Vector3(0, 5, 0));
}

TEST_F(BuildLoaderTest, WithoutMapFileItLoadsNothing) {
    Load();
    h.Step(3);
    EXPECT_TRUE(terrain->chunks.empty());
    EXPECT_EQ(loader->taskCount(), 0u);
    EXPECT_EQ(stub->transform().position(), Vector3(-2, 30, 4));
}

// Missing pieces are logged and skipped: without a terrain nothing is placed; without a stub or a camera
// the blocks still load.
TEST_F(BuildLoaderTest, MissingTerrainStubOrCameraIsLoggedNotACrash) {
    Load();
    const MapTextAsset asset = Asset(Map({{Stone, 0, 0, 0}}, {}, {}, {1, 2, 3, 4}));

    loader->VoxelTerrain = nullptr;
    loader->StartTask(loader->LoadMapWithDelay(asset, nullptr));
    EXPECT_TRUE(h.HasError("BuildVoxelLoader: no terrain to load 'test map' into"));
    // Only the loader's reference was cleared. The fixture's pointer still reaches the terrain, so
    // it can be seen to be untouched.
    EXPECT_TRUE(terrain->chunks.empty());

    loader->VoxelTerrain = terrain;
    loader->PlayerStub = nullptr;
    // No frame runs before the next load, so the camera lookup must already miss the destroyed
    // object.
    engine::Object::Destroy(cameraObject);
    loader->StartTask(loader->LoadMapWithDelay(asset, nullptr));
    EXPECT_EQ(LayerCells(*terrain, ChunkType::Common), Cells({{{0, 0, 0}, Stone}}));
    h.StepSeconds(1.5);
    EXPECT_EQ(loader->taskCount(), 0u);
    std::vector<std::string> warnings = h.warnings();
    // Searches for part of a message, so the rest of its wording is free to change.
    auto warned = [&](const std::string& text) {
        for (const auto& w : warnings)
            if (w.find(text) != std::string::npos) return true;
        return false;
    };
    EXPECT_TRUE(warned("no main camera to move to the map's start"));
    EXPECT_TRUE(warned("no player stub to move to the map's start"));
}

// The refresh after the wait: a shown chunk changed during the wait (without a refresh of its own) gets
// its mesh once the load ends.
TEST_F(BuildLoaderTest, RefreshesAfterTheWait) {
    Load(std::nullopt, {8, 8, 8});
    // Where the camera ends up: next to the blocks, so their chunk is shown.
    const MapTextAsset asset = Asset(Map({{Stone, 0, 0, 0}}, {}, {}, {8, 8, 8, 0}));
    loader->StartTask(loader->LoadMapWithDelay(asset, nullptr));
    // The step lets the mesh build start; Settle then waits for the worker threads and applies the
    // result on this thread.
    h.Step();
    LoaderScene::Settle();
    Cubist::Chunk* chunk = terrain->FindChunk(0, 0, 0, ChunkType::Common);
    ASSERT_NE(chunk, nullptr);
    ASSERT_TRUE(chunk->visible());
    terrain->SetBlockID(4, 0, 0, Stone, ChunkType::Common);
    h.Step();
    LoaderScene::Settle();
    // Still dirty after a frame and a Settle: nothing but the refresh at the end of the load will
    // rebuild this chunk.
    ASSERT_TRUE(chunk->dirty);
    h.StepSeconds(1.0);
    LoaderScene::Settle();
    EXPECT_FALSE(chunk->dirty);
    // Two blocks that do not touch show 6 faces each, so 12 faces of 4 vertices. The mesh from
    // before the change would give 6.
    EXPECT_EQ(chunk->m->vertexCount() / 4, 12u);
}

TEST_F(BuildLoaderTest, GetBlocksFollowsTheRegistryOrderOfOneLayer) {
    Load();
    // Chunks are registered in the order their first block arrives; inside a chunk by local x, y, z.
    terrain->SetBlockID(20, 0, 0, Stone, ChunkType::Common);
    terrain->SetBlockID(3, 0, 0, Lava, ChunkType::Hurt);
    terrain->SetBlockID(1, 5, 0, Glass, ChunkType::Common);
    terrain->SetBlockID(-1, 0, 0, Stone, ChunkType::Common);
    terrain->SetBlockID(0, 0, 9, Stone, ChunkType::Common);
    terrain->SetBlockID(17, 0, 0, Glass, ChunkType::Common);
    const std::vector<BlockEntity> common = BuildVoxelLoader::GetBlocks(*terrain, ChunkType::Common);
    // The chunk begun by x = 20 comes first and lists 17 before 20, although 17 was set last. The
    // next was begun by (1, 5, 0) but lists (0, 0, 9) first, because local x is compared before y
    // and z. The chunk of x = -1 is last. The Hurt block at x = 3 appears only in its own layer.
    const std::vector<BlockEntity> expected = {
        {Glass, 17, 0, 0}, {Stone, 20, 0, 0}, {Stone, 0, 0, 9}, {Glass, 1, 5, 0}, {Stone, -1, 0, 0}};
    EXPECT_EQ(common, expected);
    EXPECT_EQ(BuildVoxelLoader::GetBlocks(*terrain, ChunkType::Hurt),
              std::vector<BlockEntity>({{Lava, 3, 0, 0}}));
    EXPECT_TRUE(BuildVoxelLoader::GetBlocks(*terrain, ChunkType::Finish).empty());
}

// What SaveMap composes reads back into the same terrain and puts the start where the stub stands.
TEST_F(BuildLoaderTest, SaveMapTakesTheTerrainAndTheStubsPose) {
    Load();
    const MapFileObject map =
        Map({{Stone, 0, 0, 0}, {Glass, -5, 3, 40}}, {{Goal, 9, 9, 9}}, {{Lava, 0, 0, 0}, {Lava, 0, 1, 0}});
    loader->StartTask(loader->LoadMapWithDelay(Asset(map), nullptr));
    // The pose is set after the load, since loading moves the stub to the map's own start.
    stub->transform().SetPosition({1.5f, 2.5f, -3.5f});
    stub->transform().SetEulerAngles({0, 270, 0});

    const MapFileObject saved = loader->SaveMap();
    EXPECT_EQ(saved.CommonBlocks, BuildVoxelLoader::GetBlocks(*terrain, ChunkType::Common));
    // These can be compared with the source lists directly: Finish has one block, and the two Hurt
    // blocks share a chunk and are already written in ascending y.
    EXPECT_EQ(saved.FinishBlocks, map.FinishBlocks);
    EXPECT_EQ(saved.HurtBlocks, map.HurtBlocks);
    EXPECT_EQ(saved.StartPositionInfo.posX, 1.5f);
    EXPECT_EQ(saved.StartPositionInfo.posY, 2.5f);
    EXPECT_EQ(saved.StartPositionInfo.posZ, -3.5f);
    EXPECT_NEAR(saved.StartPositionInfo.rotY, 270.0f, 1e-3f);

    // Taken before the second load, which replaces the terrain it is compared with.
    const Cells common = LayerCells(*terrain, ChunkType::Common);
    loader->StartTask(loader->LoadMapWithDelay({"saved", saved.ToJson()}, nullptr));
    EXPECT_EQ(LayerCells(*terrain, ChunkType::Common), common);
}

TEST_F(BuildLoaderTest, WriteToFileCreatesOrReplacesTheWholeFile) {
    Load();
    // Nothing in this test creates the "maps" folder before the first write.
    const std::filesystem::path dir = std::filesystem::path(h.dataDir()) / "maps";
    const std::filesystem::path file = dir / "level.json";
    ASSERT_TRUE(BuildVoxelLoader::WriteToFile(file, "a much longer first text\n"));
    EXPECT_EQ(engine::Files::ReadText(file).value(), "a much longer first text\n");
    // Shorter than the first text, so a write that did not cut the file down would leave the old
    // tail behind.
    ASSERT_TRUE(BuildVoxelLoader::WriteToFile(file, "short"));
    EXPECT_EQ(engine::Files::ReadText(file).value(), "short");

    // A folder where the file should be: refused, logged, the folder left alone.
    EXPECT_FALSE(BuildVoxelLoader::WriteToFile(dir, "x"));
    EXPECT_FALSE(h.errors().empty());
    EXPECT_TRUE(std::filesystem::is_directory(dir));
    EXPECT_EQ(engine::Files::ReadText(file).value(), "short");
}

TEST_F(BuildLoaderTest, ToStartMovesTheLoaderToTheStub) {
    Load();
    loader->ToStart();
    EXPECT_EQ(loader->transform().position(), Vector3(-2, 30, 4));
    loader->PlayerStub = nullptr;
    // Moved away from the stub's position first, so a second call that still used the old stub
    // would be noticed.
    loader->transform().SetPosition({0, 0, 0});
    loader->ToStart();
    EXPECT_EQ(loader->transform().position(), Vector3(0, 0, 0));
}

}  // namespace
}  // namespace loadertest
