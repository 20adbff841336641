// The UI drawn for real on the offscreen GLES context: colours land where the widgets are. Pixels are
// checked at points and by counts with tolerances, never against golden pictures.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "engine/platform/sdl/SdlWindow.h"
#include "engine/render/gles/GlesDevice.h"
#include "tests/ui/UiFixture.h"

namespace uitest {
namespace {

namespace ui = engine::ui;
using engine::Color32;

constexpr int W = 256, H = 128;

::testing::AssertionResult Near(Color32 a, Color32 e, int tol = 4) {
    const int worst = std::max({std::abs(a.r - e.r), std::abs(a.g - e.g), std::abs(a.b - e.b)});
    if (worst <= tol) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "got (" << int(a.r) << ", " << int(a.g) << ", " << int(a.b) << "), expected (" << int(e.r)
           << ", " << int(e.g) << ", " << int(e.b) << ")";
}

class UiRenderTest : public UiTest {
protected:
    static void SetUpTestSuite() {
        engine::WindowConfig config;
        config.headless = true;
        config.width = W;
        config.height = H;
        sWindow = engine::SdlWindow::Create(config, &sError).release();
        if (sWindow) {
            sDevice = engine::GlesDevice::Create().release();
            if (!sDevice) sError = "GlesDevice::Create failed on " + sWindow->Context().Version();
        }
    }
    static void TearDownTestSuite() {
        delete sDevice;
        sDevice = nullptr;
        delete sWindow;
        sWindow = nullptr;
    }
    void SetUp() override {
        if (!sWindow || !sDevice) GTEST_SKIP() << "no offscreen GLES 3.0 context: " << sError;
        ui.SetScreenSize(W, H);
    }

    // Runs a frame of the UI and draws its list alone over black.
    engine::Texture2D Render() {
        h.Step();
        engine::DrawList list;
        list.draw3D = false;
        list.ui = engine::UiSystem::drawList();
        sDevice->BeginFrame(W, H);
        sDevice->Draw(list);
        sDevice->EndFrame();
        return sDevice->ReadPixels();
    }

    static engine::SdlWindow* sWindow;
    static engine::GlesDevice* sDevice;
    static std::string sError;
};

engine::SdlWindow* UiRenderTest::sWindow = nullptr;
engine::GlesDevice* UiRenderTest::sDevice = nullptr;
std::string UiRenderTest::sError;

TEST_F(UiRenderTest, PanelAndTextShowTheirColoursWhereTheyAre) {
    engine::Text* label = nullptr;
    Load([&](engine::Scene&) {
        engine::Canvas* canvas = ui::CreateCanvas("Canvas");
        auto* scaler = canvas->sceneObject()->GetComponent<engine::CanvasScaler>();
        scaler->uiScaleMode = engine::CanvasScaler::ScaleMode::ConstantPixelSize;  // one unit, one pixel
        engine::Image* red = ui::CreateImage(canvas->sceneObject(), "Red", engine::Color(1, 0, 0, 1));
        red->rectTransform()->Place({0, 0}, {8, 8}, {80, 60});
        engine::Image* themed = ui::CreatePanel(canvas->sceneObject(), "Themed");
        themed->rectTransform()->Place({0, 1}, {8, -8}, {80, 48});
        label = ui::CreateText(canvas->sceneObject(), "Label", "ЖЖ№", 40, engine::TextAnchor::MiddleCenter,
                               engine::Color(0, 1, 0, 1));
        label->rectTransform()->Place({1, 0.5f}, {-8, 0}, {120, 80});
        // A blue square half outside its clipping parent: only the inside half shows.
        engine::RectTransform* clip = ui::CreateRect(canvas->sceneObject(), "Clip");
        clip->Place({0.5f, 1}, {0, -4}, {20, 20});
        clip->sceneObject()->AddComponent<engine::RectMask2D>();
        ui::CreateImage(clip->sceneObject(), "Blue", engine::Color(0, 0, 1, 1))
            ->rectTransform()
            ->Place({0.5f, 0.5f}, {10, 0}, {20, 20});
    });
    const engine::Texture2D frame = Render();
    ASSERT_EQ(frame.width(), W);
    ASSERT_EQ(frame.height(), H);

    EXPECT_TRUE(Near(frame.GetPixel32(48, 38), {255, 0, 0, 255}));  // the red panel's middle
    EXPECT_TRUE(Near(frame.GetPixel32(4, 4), {0, 0, 0, 255}));      // bare background
    EXPECT_TRUE(Near(frame.GetPixel32(96, 38), {0, 0, 0, 255}));    // right of the panel
    // The theme panel: its dark blue body in the middle, its lighter border near the edge.
    const Color32 body = frame.GetPixel32(48, H - 8 - 24);
    EXPECT_TRUE(Near(body, {40, 47, 67, 255}, 6));
    const Color32 border = frame.GetPixel32(48, H - 8 - 2);
    EXPECT_GT(int(border.b), int(body.b) + 40);

    // The text: green ink inside its rect, nothing red, and nothing outside the rect.
    int green = 0, stray = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const Color32 c = frame.GetPixel32(x, y);
            const bool inside = x >= W - 8 - 120 && x < W - 8 && y >= H / 2 - 40 && y < H / 2 + 40;
            if (inside && c.g > 180 && c.r < 40 && c.b < 40) ++green;
            if (!inside && c.g > 100 && c.r < 60) ++stray;
        }
    EXPECT_GT(green, 150);
    EXPECT_EQ(stray, 0);

    // The clipped square: blue inside the clip (x 118..138), black past its right edge.
    EXPECT_TRUE(Near(frame.GetPixel32(132, H - 14), {0, 0, 255, 255}));
    EXPECT_TRUE(Near(frame.GetPixel32(142, H - 14), {0, 0, 0, 255}));

    // Fading the text by its colour's alpha dims it over the black.
    label->color.a = 0.5f;
    const engine::Texture2D faded = Render();
    int bright = 0;
    for (int y = H / 2 - 40; y < H / 2 + 40; ++y)
        for (int x = W - 128; x < W - 8; ++x) bright += faded.GetPixel32(x, y).g > 180;
    EXPECT_EQ(bright, 0);
}

}  // namespace
}  // namespace uitest
