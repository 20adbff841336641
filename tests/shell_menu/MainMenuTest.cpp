// The main menu: where each button leads, the share panel, rating, the privacy policy, the version, and
// the block world the camera turns over.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "ShellFixture.h"
#include "engine/core/Application.h"
#include "engine/core/Threads.h"
#include "engine/render/MeshComponents.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/MainMenuCameraRotation.h"
#include "game/MainSceneController.h"
#include "scenes/MainScene.h"
#include "services/remoteconfig/RemoteConfig.h"
#include "voxel/Chunk.h"
#include "voxel/VoxelTerrain.h"

namespace shelltest {
namespace {

constexpr const char* kSafe = "Canvas/SafeArea/";

class MainMenuTest : public ShellTest {
protected:
    // Covers the screen and runs its clip to the end (the overlay's clips take 0.3 s).
    static constexpr double kTransition = 0.35;

    void SetUp() override {
        Open("MainScene");
        menu = h.FindObjectOfType<Skyhop::MainSceneController>();
        ASSERT_NE(menu, nullptr);
        h.StepSeconds(kTransition);  // the menu uncovers itself first
        log.Take();
    }
    bool Covered() { return ui.Shown("Canvas/SceneTransition"); }
    std::vector<std::string> LoadsAsked() {
        std::vector<std::string> loads;
        for (const std::string& call : log.Take())
            if (call.rfind("load ", 0) == 0) loads.push_back(call.substr(5));
        return loads;
    }

    Skyhop::MainSceneController* menu = nullptr;
};

TEST_F(MainMenuTest, OpensUncoveredWithTheVersionAndWithoutItsPanels) {
    EXPECT_FALSE(Covered());
    EXPECT_EQ(ui.TextOf(std::string(kSafe) + "VersionText"), engine::Application::version());
    EXPECT_FALSE(ui.Shown("Canvas/SafeArea/SharePanel"));
    EXPECT_FALSE(ui.Shown("Canvas/SafeArea/LevelsAlert"));
    EXPECT_FALSE(ui.Shown("Canvas/LoadingText"));
    for (const char* button : {"Menu/LevelsButton", "Menu/CommunityLevelsButton", "Menu/BuildingGameButton",
                               "Menu/AnotherGamesButton", "Corner/ShareButton", "Corner/RateGameButton",
                               "Corner/PrivacyPolicyButton", "TitleText"})
        EXPECT_TRUE(ui.Shown((std::string(kSafe) + button).c_str())) << button;
    EXPECT_TRUE(h.errors().empty());
}

struct Route {
    std::vector<const char*> clicks;  // under Canvas/SafeArea
    const char* scene;
};

class MainMenuRouteTest : public MainMenuTest, public ::testing::WithParamInterface<Route> {};

// Each way out covers the screen first; only once covered is the loading text shown and the scene asked for.
TEST_P(MainMenuRouteTest, LoadsItsSceneBehindTheTransition) {
    const Route& route = GetParam();
    RegisterStub(route.scene);
    for (const char* path : route.clicks) ASSERT_TRUE(ui.Click(std::string(kSafe) + path)) << path;
    EXPECT_TRUE(Covered());
    EXPECT_FALSE(ui.Shown("Canvas/LoadingText"));
    EXPECT_TRUE(LoadsAsked().empty());
    EXPECT_EQ(ActiveScene(), "MainScene");

    h.StepSeconds(kTransition);
    EXPECT_EQ(LoadsAsked(), std::vector<std::string>{route.scene});
    EXPECT_EQ(ActiveScene(), route.scene);
    EXPECT_NE(h.Find(std::string("Stub ") + route.scene), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Buttons, MainMenuRouteTest,
    ::testing::Values(Route{{"Menu/LevelsButton"}, "Levels2018Scene"},
                      Route{{"Menu/BuildingGameButton"}, "BuildingGameMyLevelsScene"},
                      Route{{"Menu/AnotherGamesButton"}, "AnotherGamesScene"},
                      Route{{"Menu/CommunityLevelsButton", "LevelsAlert/Panel/LocalLevelsButton"},
                            "CommunityLevelsPacksScene"},
                      Route{{"Menu/CommunityLevelsButton", "LevelsAlert/Panel/ExternalLevelsButton"},
                            "ExternalCommunityLevelsManagerScene"}),
    [](const ::testing::TestParamInfo<Route>& info) { return std::string(info.param.scene); });

TEST_F(MainMenuTest, TheChooserOpensAndClosesWithoutLeaving) {
    ASSERT_TRUE(ui.Click("Canvas/SafeArea/Menu/CommunityLevelsButton"));
    EXPECT_TRUE(ui.Shown("Canvas/SafeArea/LevelsAlert"));
    EXPECT_FALSE(Covered());
    ASSERT_TRUE(ui.Click("Canvas/SafeArea/LevelsAlert/Panel/CloseLevelsAlertButton"));
    EXPECT_FALSE(ui.Shown("Canvas/SafeArea/LevelsAlert"));
    h.StepSeconds(1);
    EXPECT_TRUE(LoadsAsked().empty());
    // The menu under it works as before.
    RegisterStub("AnotherGamesScene");
    ASSERT_TRUE(ui.Click("Canvas/SafeArea/Menu/AnotherGamesButton"));
    h.StepSeconds(kTransition);
    EXPECT_EQ(ActiveScene(), "AnotherGamesScene");
}

// The cover swallows taps, so a second press while it comes in can only come from code (a key, a
// shortcut); it restarts the clip and takes the callback over.
TEST_F(MainMenuTest, OnlyTheLastPressedButtonsSceneLoads) {
    RegisterStub("Levels2018Scene");
    RegisterStub("AnotherGamesScene");
    ASSERT_TRUE(ui.Click("Canvas/SafeArea/Menu/LevelsButton"));
    h.StepSeconds(0.2);
    menu->AnotherGamesButton->onClick.Invoke();
    h.StepSeconds(0.2);  // past the first press's end, not yet the second's
    EXPECT_TRUE(LoadsAsked().empty());
    h.StepSeconds(kTransition);
    EXPECT_EQ(LoadsAsked(), std::vector<std::string>{"AnotherGamesScene"});
    EXPECT_EQ(ActiveScene(), "AnotherGamesScene");
}

// Until the builder and the pack downloads exist, their buttons must leave the player on a working menu.
TEST_F(MainMenuTest, ASceneNotInTheBuildIsLoggedAndTheMenuUncoversAgain) {
    menu->LoadSceneAfterTransition("NoSuchSceneYet");
    h.StepSeconds(kTransition);
    EXPECT_TRUE(LoadsAsked().empty());
    bool warned = false;
    for (const std::string& w : h.warnings())
        warned |= w.find("'NoSuchSceneYet' is not in this build") != std::string::npos;
    EXPECT_TRUE(warned);
    EXPECT_FALSE(ui.Shown("Canvas/LoadingText"));
    h.StepSeconds(kTransition);
    EXPECT_FALSE(Covered());
    EXPECT_EQ(ActiveScene(), "MainScene");
    ASSERT_TRUE(ui.Click("Canvas/SafeArea/Menu/CommunityLevelsButton"));
    EXPECT_TRUE(ui.Shown("Canvas/SafeArea/LevelsAlert"));
}

TEST_F(MainMenuTest, SharingReplacesTheEightWidgetsAndBackRestoresThemExactly) {
    // What is shown before, widget by widget, the version label and the chooser included.
    auto snapshot = [&] {
        std::map<std::string, bool> shown;
        h.scene()->Visit([&](engine::SceneObject* o) {
            if (o->path().rfind("Canvas/SafeArea/", 0) == 0 &&
                o->path().find("/SharePanel") == std::string::npos)
                shown[o->path()] = o->activeSelf();
            return false;
        });
        return shown;
    };
    const std::map<std::string, bool> before = snapshot();

    ASSERT_TRUE(ui.Click("Canvas/SafeArea/Corner/ShareButton"));
    EXPECT_TRUE(ui.Shown("Canvas/SafeArea/SharePanel"));
    for (const char* hidden : {"Corner/ShareButton", "Menu/LevelsButton", "Menu/BuildingGameButton",
                               "TitleText", "Corner/RateGameButton", "Menu/CommunityLevelsButton",
                               "Menu/AnotherGamesButton", "Corner/PrivacyPolicyButton"})
        EXPECT_FALSE(ui.Shown((std::string(kSafe) + hidden).c_str())) << hidden;
    EXPECT_TRUE(ui.Shown("Canvas/SafeArea/VersionText"));
    EXPECT_FALSE(ui.Shown("Canvas/SafeArea/LevelsAlert"));
    h.Step();  // the panel's first frame wires its own buttons
    ASSERT_TRUE(ui.Click("Canvas/SafeArea/SharePanel/Panel/ShareButton"));
    Calls calls = log.Take();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].rfind("share.Share ", 0), 0u);
    EXPECT_NE(calls[0].find("https://store.test/apps?id=test.skyhop.app"), std::string::npos);

    ASSERT_TRUE(ui.Click("Canvas/SafeArea/SharePanel/Panel/BackButton"));
    EXPECT_FALSE(ui.Shown("Canvas/SafeArea/SharePanel"));
    EXPECT_EQ(snapshot(), before);
    // And it can be opened again.
    ASSERT_TRUE(ui.Click("Canvas/SafeArea/Corner/ShareButton"));
    EXPECT_TRUE(ui.Shown("Canvas/SafeArea/SharePanel"));
}

TEST_F(MainMenuTest, RateOpensTheGamesOwnStorePage) {
    ASSERT_TRUE(ui.Click("Canvas/SafeArea/Corner/RateGameButton"));
    EXPECT_EQ(log.Take(), Calls{"utils.openInGooglePlay test.skyhop.app"});
    EXPECT_EQ(ActiveScene(), "MainScene");
}

TEST_F(MainMenuTest, RateWithoutTheUtilitiesPlugInIsLoggedAndTheMenuGoesOn) {
    Skyhop::NativeBridge::Unregister("test.Utils");
    ASSERT_TRUE(ui.Click("Canvas/SafeArea/Corner/RateGameButton"));
    EXPECT_TRUE(h.HasError("Could not open the store page"));
    ASSERT_TRUE(ui.Click("Canvas/SafeArea/Menu/CommunityLevelsButton"));
    EXPECT_TRUE(ui.Shown("Canvas/SafeArea/LevelsAlert"));
}

TEST_F(MainMenuTest, PrivacyPolicyOpensTheRemoteAddressOrElseTheSetting) {
    Skyhop::RemoteConfig::Initialize();  // start-up's part, so only the button's own calls are left
    log.Take();
    ASSERT_TRUE(ui.Click("Canvas/SafeArea/Corner/PrivacyPolicyButton"));
    EXPECT_EQ(log.Take(), Calls{"openURL https://policy.test/default"});
    ServeRemoteConfig(R"({"PrivacyPolicyAndroid": "https://policy.test/from-server"})");
    ASSERT_TRUE(ui.Click("Canvas/SafeArea/Corner/PrivacyPolicyButton"));
    EXPECT_EQ(log.Take(), Calls{"openURL https://policy.test/from-server"});
}

// A fixed step per frame, whatever the frame time; only the turn about the vertical changes.
TEST_F(MainMenuTest, TheCameraTurnsAFifthOfADegreePerFrame) {
    engine::SceneObject* camera = h.Find("Main Camera");
    ASSERT_NE(camera, nullptr);
    ASSERT_NE(camera->GetComponent<Skyhop::MainMenuCameraRotation>(), nullptr);
    for (double frameTime : {1.0 / 60.0, 1.0 / 20.0, 1.0 / 144.0}) {
        h.SetFrameTime(frameTime);
        const engine::Vector3 before = camera->transform().eulerAngles();
        const engine::Vector3 position = camera->transform().position();
        h.Step(50);
        const engine::Vector3 after = camera->transform().eulerAngles();
        const float turned = std::fmod(after.y - before.y + 360.0f, 360.0f);
        EXPECT_NEAR(turned, 50 * 0.2f, 1e-3f) << "frame time " << frameTime;
        EXPECT_NEAR(after.x, before.x, 1e-3f);
        EXPECT_NEAR(std::fmod(after.z + 360.0f, 360.0f), std::fmod(before.z + 360.0f, 360.0f), 1e-3f);
        EXPECT_NEAR(camera->transform().position().y, position.y, 1e-5f);
    }
}

// The menu's own loader puts the shipped block world round the camera, and the chunks near it show.
TEST_F(MainMenuTest, TheBlockWorldIsLoadedAroundTheCamera) {
    auto* terrain = h.FindObjectOfType<Cubist::VoxelTerrain>();
    ASSERT_NE(terrain, nullptr);
    std::map<Cubist::ChunkType, int> chunks;
    for (const auto& [key, chunk] : terrain->chunks) ++chunks[key.type];
    EXPECT_GT(chunks[Cubist::ChunkType::Common], 50);
    EXPECT_GT(chunks[Cubist::ChunkType::Hurt], 0);
    EXPECT_GT(chunks[Cubist::ChunkType::Finish], 0);
    // Under the camera sits the central island.
    int below = 0;
    for (int y = 0; y < 29; ++y) below += terrain->ContainsBlock(0, y, 0, Cubist::ChunkType::Common);
    EXPECT_GT(below, 0);
    h.StepSeconds(1.5);
    engine::ThreadPool::Shared().WaitIdle();
    h.Step(2);
    int shown = 0;
    for (auto* renderer : h.scene()->FindObjectsOfType<engine::MeshRenderer>()) shown += renderer->enabled();
    EXPECT_GT(shown, 10);
    EXPECT_TRUE(h.errors().empty());
}

}  // namespace
}  // namespace shelltest
