// The canvases reach the frame through the loop: UiSystem's hook runs and its list is drawn over the 3D pass.
#include <gtest/gtest.h>

#include "engine/platform/GameLoop.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UiSystem.h"
#include "testing/TestHarness.h"
#include "tests/engine_platform/PlatformScenes.h"

namespace engine {
namespace {

using namespace platform_test;

constexpr int W = 80, H = 60;

// The red-cube scene with a canvas whose green panel covers the bottom-left quarter of the screen.
void BuildCubeWithPanel(Scene& scene) {
    BuildRedCubeScene(scene);
    SceneObject* canvas = scene.CreateObject("Canvas");
    canvas->AddComponent<Canvas>();
    SceneObject* panel = canvas->CreateChild("Panel");
    panel->AddComponent<Image>()->color = Color::green();
    RectTransform* rt = panel->GetComponent<RectTransform>();
    rt->SetAnchors({0, 0}, {0.25f, 0.25f});
    rt->SetOffsetMin({0, 0});
    rt->SetOffsetMax({0, 0});
}

TEST(GameLoopUi, CanvasesAreDrawnOverThe3DPass) {
    TestHarness h;
    SceneManager::RegisterScene("PlatformTestCubeWithPanel", BuildCubeWithPanel);
    GameLoopConfig c;
    c.display = GameLoopConfig::Display::Headless;
    c.width = W;
    c.height = H;
    GameLoop loop(c, h.app());
    if (loop.mode() != GameLoopMode::Headless) GTEST_SKIP() << "no offscreen GL context here";
    ASSERT_TRUE(h.LoadScene("PlatformTestCubeWithPanel"));
    h.Step(2);

    Texture2D frame = loop.device().ReadPixels();
    const Color32 panel = frame.GetPixel32(3, 3);
    EXPECT_GT(panel.g, 240);
    EXPECT_LT(panel.r, 15);
    EXPECT_TRUE(Reddish(frame.GetPixel32(W / 2, H / 2)));
    EXPECT_TRUE(SkyColoured(frame.GetPixel32(W - 1, H - 1)));
    EXPECT_GE(loop.device().Stats().uiDrawCalls, 1);
    // Drawing borrowed the list and gave it back: hit tests still find the panel.
    EXPECT_FALSE(UiSystem::drawList().empty());
    ASSERT_NE(UiSystem::RaycastObject({3, 3}), nullptr);
    EXPECT_EQ(UiSystem::RaycastObject({3, 3})->name, "Panel");

    // Hiding the canvas leaves only the world.
    h.Find("Canvas")->SetActive(false);
    h.Step();
    frame = loop.device().ReadPixels();
    EXPECT_TRUE(SkyColoured(frame.GetPixel32(3, 3)));
    SceneManager::UnloadActiveScene();
}

}  // namespace
}  // namespace engine
