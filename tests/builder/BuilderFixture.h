#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "builder/BuildLevelContoller.h"
#include "builder/BuildingLevelUtils.h"
#include "builder/MyLevelsUtils.h"
#include "engine/core/Application.h"
#include "engine/core/Scene.h"
#include "engine/data/Files.h"
#include "engine/data/Resources.h"
#include "engine/kit/CameraLook.h"
#include "engine/kit/FirstPersonMovement.h"
#include "engine/kit/KitInput.h"
#include "testing/TestHarness.h"
#include "engine/ui/Canvas.h"
#include "testing/UiTesting.h"
#include "game/SceneUtils.h"
#include "scenes/SceneRegistry.h"
#include "services/bridge/NativeBridge.h"
#include "services/common/PlatformSettings.h"
#include "voxel/Chunk.h"
#include "voxel/VoxelUtils.h"

namespace buildertest {

namespace fs = std::filesystem;
using Skyhop::BuildingGame::BuildingLevelUiState;
using Skyhop::BuildingGame::BuildLevelContoller;
using Skyhop::BuildingGame::BuildLevelGameMode;
using Skyhop::BuildingGame::MyLevelInfo;
using Skyhop::BuildingGame::MyLevelsUtils;
using UiState = BuildingLevelUiState;
using Mode = BuildLevelGameMode;

// The whole file as text, or "<missing>".
inline std::string FileText(const fs::path& p) {
    engine::Result<std::string> t = engine::Files::ReadText(p);
    return t.ok() ? t.value() : std::string("<missing>");
}

// The building scene on the build's shipped resources, an English device, meshes built in the frame they
// are asked for, and a UI driver.
class BuilderScene : public ::testing::Test {
protected:
    BuilderScene() {
        engine::Resources::SetRoot(fs::path(SKYHOP_BUILD_DIR) / "assets");
        // Start from the current settings and change just the plugin class, so the other platform
        // values stay as they were. The name has to equal the one given to the NativePlugin below,
        // which answers getLanguage with "en".
        Skyhop::PlatformSettings settings = Skyhop::PlatformSettings::Current();
        settings.UtilsPluginClass = "test.Utils";
        Skyhop::PlatformSettings::Set(settings);
        auto utils = std::make_shared<Skyhop::NativePlugin>("test.Utils");
        utils->AddMethod("getLanguage",
                         [](const Skyhop::NativeArgs&) { return Skyhop::NativeValue(std::string("en")); });
        Skyhop::NativeBridge::Register(utils);
        // Each job runs at once on the calling thread, so a mesh is ready when the request returns
        // and tests need no waiting for workers.
        Cubist::Chunk::SetBuildRunner([](std::function<void()> job) { job(); });
        // Both callbacks capture this and append to the fixture's vectors. The tokens are kept
        // because the signals outlive the fixture and have to be released in the destructor.
        sceneLoads = Skyhop::SceneUtils::SceneLoadRequested().Subscribe(
            [this](const std::string& name) { requested.push_back(name); });
        files = Skyhop::BuildingGame::BuildingLevelUtils::FileWritten().Subscribe(
            [this](const std::string& f) { written.push_back(f); });
        Skyhop::RegisterAllScenes();
    }
    ~BuilderScene() override {
        // Undo the process-wide hooks before the members go away. A subscription left behind would
        // call into a destroyed fixture during the next test.
        Cubist::Chunk::SetBuildRunner(nullptr);
        Skyhop::SceneUtils::SceneLoadRequested().Unsubscribe(sceneLoads);
        Skyhop::BuildingGame::BuildingLevelUtils::FileWritten().Unsubscribe(files);
        engine::Resources::SetRoot({});
        // Clears an override that a test may have set, so it does not carry over into the next
        // one.
        engine::Application::SetPlatformOverride(std::nullopt);
    }

    // A new level made as the my-levels screen makes one; its map replaced by `map` when given.
    std::shared_ptr<MyLevelInfo> NewLevel(const std::string& map = "") {
        std::shared_ptr<MyLevelInfo> made;
        // Numbered in turn, so a test may open several.
        MyLevelsUtils::CreateLevel(
            mNextNumber++, [&](std::shared_ptr<MyLevelInfo> l) { made = l; }, [] {});
        EXPECT_TRUE(made);
        if (made && !map.empty()) engine::Files::WriteFileAtomic(MapFile(*made), map);
        written.clear();
        return made;
    }
    fs::path MapFile(const MyLevelInfo& l) const { return MyLevelsUtils::MapFilePath(l).value(); }
    fs::path InfoFile(const MyLevelInfo& l) const { return MyLevelsUtils::InfoFilePath(l).value(); }

    // Opens "BuildLevelScene" on `level` (may be null) and runs until the map's load ended and the cover
    // is gone.
    void Open(std::shared_ptr<MyLevelInfo> level) {
        if (controller) {
            // Leaving a building scene clears the level to edit: leave the last one first.
            engine::SceneManager::RegisterScene("BuilderTestNothing", [](engine::Scene&) {});
            ASSERT_TRUE(h.LoadScene("BuilderTestNothing"));
            controller = nullptr;
        }
        BuildLevelContoller::CurrentLEvelInfo = std::move(level);
        ASSERT_TRUE(h.LoadScene("BuildLevelScene"));
        controller = h.FindObjectOfType<BuildLevelContoller>();
        ASSERT_TRUE(controller);
        player = h.Find("Player");
        input = player->GetComponent<engine::KitInput>();
        look = player->GetComponent<engine::CameraLook>();
        movement = player->GetComponent<engine::FirstPersonMovement>();
        controller->StateChanged.Subscribe(
            [this](UiState s) { states.push_back(std::string(Skyhop::BuildingGame::ToString(s))); });
        for (int i = 0; i < 240 && !controller->loadEnded(); ++i) h.Step();
        ASSERT_TRUE(controller->loadEnded());
        h.StepSeconds(0.5);
    }
    Cubist::VoxelTerrain& Terrain() const { return *controller->VoxelTerrain; }
    engine::Vector3 PlayerPosition() const { return player->transform().position(); }
    // Presses a kit button for one frame.
    void Press(engine::KitButton b) {
        input->Press(b);
        h.Step();
        input->Release(b);
        h.Step();
    }

    std::vector<std::string> requested, written, states;
    engine::SubscriptionToken sceneLoads, files;
    // Declared before ui, which is built from it: members are constructed in this order and
    // destroyed in reverse.
    engine::TestHarness h;
    engine::ui::UiTestDriver ui{h};
    BuildLevelContoller* controller = nullptr;
    engine::SceneObject* player = nullptr;
    engine::KitInput* input = nullptr;
    engine::CameraLook* look = nullptr;
    engine::FirstPersonMovement* movement = nullptr;

private:
    int mNextNumber = 1;
};

// A small course: a 9 x 9 floor at y = 0, a hurt block at (4, 1, 7), the start above (4, _, 1) facing +z.
inline std::string Course(float startY = 2.0f) {
    // The first block gets no leading comma and each later one does, which keeps the array valid
    // JSON. The loops give 9 * 9 = 81 common blocks, and with the hurt block the map holds 82;
    // other tests count on both numbers.
    std::string blocks;
    for (int x = 0; x < 9; ++x)
        for (int z = 0; z < 9; ++z)
            blocks += std::string(blocks.empty() ? "" : ",") + "{\"id\":2,\"x\":" + std::to_string(x) +
                      ",\"y\":0,\"z\":" + std::to_string(z) + "}";
    return "{\"CommonBlocks\":[" + blocks +
           "],\"FinishBlocks\":[],\"HurtBlocks\":[{\"id\":18,\"x\":4,\"y\":1,\"z\":7}],"
           "\"StartPositionInfo\":{\"posX\":4.5,\"posY\":" +
           std::to_string(startY) + ",\"posZ\":1.5,\"rotY\":0}}";
}

}  // namespace buildertest
