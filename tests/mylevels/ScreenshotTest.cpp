// The my-levels screen photographed offscreen with three levels: their previews are what it shows.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "builder/MyLevelsUtils.h"
#include "engine/core/StaticReset.h"
#include "engine/data/Files.h"
#include "engine/data/Resources.h"
#include "engine/platform/SceneScreenshot.h"
#include "engine/render/Texture2D.h"
#include "scenes/SceneRegistry.h"
#include "testing/TempFolder.h"

namespace {

namespace fs = std::filesystem;
using Skyhop::BuildingGame::MyLevelsUtils;

// Checks that preview images in the cache folder reach the pixels of the my-levels screen. The
// fixture points the engine's process-wide data, cache and asset folders at a temporary directory
// and the build's assets, and clears them again afterwards. The test gives each of three levels a
// preview in its own plain colour, photographs the scene to a PNG and counts the pixels near each
// colour.
class MyLevelsScreenshotTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::StaticReset::ResetAll();
        dir = mTemp.path();
        fs::create_directories(dir / "data");
        fs::create_directories(dir / "cache");
        engine::Files::SetDataDir(dir / "data");
        engine::Files::SetCacheDir(dir / "cache");
        engine::Resources::SetRoot(fs::path(SKYHOP_BUILD_DIR) / "assets");
        Skyhop::RegisterAllScenes();
    }
    void TearDown() override {
        engine::StaticReset::ResetAll();
        engine::Files::SetDataDir({});
        engine::Files::SetCacheDir({});
        engine::Resources::SetRoot({});
    }
    engine::TempFolder mTemp{"skyhop-mylevels-shot"};
    fs::path dir;
};

// How many pixels are within a small distance of `c`.
int PixelsNear(const engine::Texture2D& t, engine::Color32 c) {
    // Each channel may differ by at most 23, so a red of 220 accepts 197 to 243. That leaves room
    // for JPEG loss and filtering while the three test colours stay apart. Alpha is ignored.
    int n = 0;
    for (int y = 0; y < t.height(); ++y)
        for (int x = 0; x < t.width(); ++x) {
            engine::Color32 p = t.GetPixel32(x, y);
            if (std::abs(p.r - c.r) < 24 && std::abs(p.g - c.g) < 24 && std::abs(p.b - c.b) < 24) ++n;
        }
    return n;
}

// The threshold of 20000 is a little over half of an item's 220 x 170 = 37400 pixels.
TEST_F(MyLevelsScreenshotTest, ThreeLevelsShowTheirPreviews) {
    const std::vector<engine::Color32> colours{{220, 60, 40, 255}, {240, 200, 30, 255}, {150, 60, 200, 255}};
    for (int n = 1; n <= 3; ++n) {
        std::string fileName;
        MyLevelsUtils::CreateLevel(
            n, [&](MyLevelsUtils::LevelPtr l) { fileName = l->LevelFileName; }, [] {});
        // The name arrives through the callback, so this also proves that it ran before
        // CreateLevel returned; the preview file is named after it.
        ASSERT_FALSE(fileName.empty());
        engine::Texture2D preview(200, 126, colours[std::size_t(n - 1)]);
        fs::create_directories(dir / "cache" / "MyLevelsPreviews");
        ASSERT_TRUE(engine::Files::WriteFileAtomic(dir / "cache" / "MyLevelsPreviews" / (fileName + ".jpg"),
                                                   preview.EncodeToJPG(100)));
    }
    engine::SceneScreenshotOptions o;
    o.scene = "BuildingGameMyLevelsScene";
    o.outPath = (dir / "mylevels.png").string();
    o.frames = 40;
    engine::SceneScreenshotResult r = engine::TakeSceneScreenshot(o);
    // Only a failure that names OpenGL skips the test; another non-zero exit code fails on the
    // next line.
    if (r.exitCode == 1 && r.message.find("OpenGL") != std::string::npos) GTEST_SKIP() << r.message;
    ASSERT_EQ(r.exitCode, 0) << r.message;

    engine::Texture2D shot;
    auto bytes = engine::Files::ReadBytes(o.outPath);
    ASSERT_TRUE(bytes.ok());
    ASSERT_TRUE(shot.LoadImage(bytes.value()));
    // Each preview fills most of its 220 x 170 item (the title strip covers its bottom).
    for (const engine::Color32& c : colours)
        EXPECT_GT(PixelsNear(shot, c), 20000) << int(c.r) << "," << int(c.g);
}

}  // namespace
