#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "LoaderFixture.h"
#include "voxel/VoxelLoaderForMenuController.h"

namespace loadertest {
namespace {

using Cubist::MapTextAsset;

// The main menu's background: a terrain and the menu's loader with its authored map.
struct MenuLoaderTest : ::testing::Test {
    engine::TestHarness h;
    Cubist::VoxelTerrain* terrain = nullptr;
    VoxelLoaderForMenuController* loader = nullptr;

    void Load(std::optional<MapTextAsset> mapFile, bool withTerrain = true) {
        h.SetFrameTime(FrameTime);
        engine::SceneManager::RegisterScene("MenuLoaderTestScene", [=, this](engine::Scene& s) {
            auto* cam = s.CreateObject("Main Camera");
            cam->tag = "MainCamera";
            cam->transform().SetPosition({1000, 1000, 1000});
            cam->AddComponent<engine::Camera>();
            auto* player = s.CreateObject("Player");
            player->tag = "Player";
            auto* t = s.CreateObject("Terrain");
            terrain = t->AddComponent<Cubist::VoxelTerrain>();
            terrain->blockDictionary = Dictionary();
            terrain->material = std::make_shared<engine::Material>("Atlas");
            loader = s.CreateObject("MenuWorld")->AddComponent<VoxelLoaderForMenuController>();
            if (withTerrain) loader->Terrain = terrain;
            loader->MapFile = mapFile;
        });
        ASSERT_TRUE(h.LoadScene("MenuLoaderTestScene"));
    }
};

// Before the first frame every layer is in place; the task then only waits its second and ends. The
// map's start is not used and nothing is logged.
TEST_F(MenuLoaderTest, PlacesEveryLayerBeforeTheFirstFrameThenWaitsASecond) {
    const MapFileObject map = Map({{Stone, 0, 0, 0}, {Glass, 0, 0, 0}, {Stone, -20, 3, 1}}, {{Goal, 4, 4, 4}},
                                  {{Lava, 0, 0, 0}, {-1, 0, 0, 0}, {Lava, 1, 0, 0}}, {9, 9, 9, 9});
    Load(MapTextAsset{"menu", map.ToJson()});
    EXPECT_TRUE(terrain->chunks.empty());
    h.Step();
    EXPECT_EQ(LayerCells(*terrain, ChunkType::Common), Cells({{{0, 0, 0}, Glass}, {{-20, 3, 1}, Stone}}));
    EXPECT_EQ(LayerCells(*terrain, ChunkType::Finish), Cells({{{4, 4, 4}, Goal}}));
    EXPECT_EQ(LayerCells(*terrain, ChunkType::Hurt), Cells({{{1, 0, 0}, Lava}}));
    EXPECT_EQ(loader->taskCount(), 1u);
    h.StepSeconds(1.0 + 2 * FrameTime);
    EXPECT_EQ(loader->taskCount(), 0u);
    EXPECT_TRUE(h.errors().empty());
}

// Not caught here: the frame loop logs it, nothing is placed, and the scene runs on.
TEST_F(MenuLoaderTest, TextThatIsNotAMapIsLoggedByTheFrameLoopWithNothingPlaced) {
    Load(MapTextAsset{"menu", "{\"CommonBlocks\": [{\"id\": 1, \"x\": 0, \"y\": 0, \"z\": 0},"});
    h.Step();
    EXPECT_TRUE(h.HasError("Exception in a frame task"));
    EXPECT_TRUE(terrain->chunks.empty());
    EXPECT_EQ(loader->taskCount(), 0u);
    h.StepSeconds(1.0);
}

TEST_F(MenuLoaderTest, MissingMapOrTerrainIsLogged) {
    Load(std::nullopt);
    h.Step();
    EXPECT_TRUE(h.HasError("VoxelLoaderForMenuController: no map file to show behind the menu"));
    EXPECT_EQ(loader->taskCount(), 0u);

    Load(MapTextAsset{"menu", Map({{Stone, 0, 0, 0}}, {}, {}).ToJson()}, false);
    h.Step();
    EXPECT_TRUE(h.HasError("VoxelLoaderForMenuController: no terrain to load 'menu' into"));
    EXPECT_TRUE(terrain->chunks.empty());
}

}  // namespace
}  // namespace loadertest
