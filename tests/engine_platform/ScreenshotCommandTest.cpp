// Offscreen scene screenshots: in-process through TakeSceneScreenshot, and the `skyhop screenshot`
// command of the built binary for its exit codes.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/core/StaticReset.h"
#include "engine/data/Files.h"
#include "engine/platform/SceneScreenshot.h"
#include "testing/TempFolder.h"
#include "tests/engine_platform/PlatformScenes.h"

namespace engine {
namespace {

namespace fs = std::filesystem;
using namespace platform_test;

// Checks offscreen scene screenshots at two levels: in-process calls that yield an exit code, a
// message and a PNG, and the built binary, where only the exit code and the file are looked at.
// The fixture resets static state around each test, registers the red cube scene and points dir at
// a temp folder that receives the output. Tests that render read the PNG back from disk, so
// encoding and writing are covered along with drawing. Size and rectangle parsing is tested
// without the fixture, as it needs no scene or folder.
class ScreenshotTest : public ::testing::Test {
protected:
    // The reset comes before the registration, so the scene is added to the state the reset leaves
    // behind.
    void SetUp() override {
        StaticReset::ResetAll();
        RegisterRedCubeScene();
        dir = mTemp.path();
    }
    void TearDown() override { StaticReset::ResetAll(); }

    // Failures are reported with EXPECT because ASSERT returns without a value and can't be used
    // here. After a failure the caller still gets a texture, so it has to check the size itself.
    Texture2D Load(const fs::path& file) {
        Texture2D t;
        auto bytes = Files::ReadBytes(file);
        EXPECT_TRUE(bytes.ok()) << bytes.error();
        if (bytes.ok()) {
            EXPECT_TRUE(t.LoadImage(bytes.value()));
        }
        return t;
    }

    engine::TempFolder mTemp{"skyhop-shot"};
    fs::path dir;
};

TEST_F(ScreenshotTest, WritesAPngOfTheRequestedSizeShowingTheScene) {
    SceneScreenshotOptions o;
    o.scene = "PlatformTestRedCube";
    o.outPath = (dir / "shot.png").string();
    o.frames = 3;
    o.width = 120;
    o.height = 80;
    SceneScreenshotResult r = TakeSceneScreenshot(o);
    // Exit code 1 also stands for an unwritable output file, so the message must mention OpenGL
    // before the test is skipped.
    if (r.exitCode == 1 && r.message.find("OpenGL") != std::string::npos) GTEST_SKIP() << r.message;
    ASSERT_EQ(r.exitCode, 0) << r.message;
    EXPECT_NE(r.message.find("shot.png"), std::string::npos);

    Texture2D t = Load(o.outPath);
    // The size checks are fatal, so the pixel reads below stay inside the picture.
    ASSERT_EQ(t.width(), 120);
    ASSERT_EQ(t.height(), 80);
    // (60, 40) is the middle of the 120x80 frame; (0, 0) and (119, 79) are opposite corners.
    EXPECT_TRUE(Reddish(t.GetPixel32(60, 40)));
    EXPECT_TRUE(SkyColoured(t.GetPixel32(0, 0)));
    EXPECT_TRUE(SkyColoured(t.GetPixel32(119, 79)));
    // The scene is gone afterwards: the command leaves nothing running.
    EXPECT_EQ(SceneManager::activeScene(), nullptr);
}

TEST_F(ScreenshotTest, BadRequestsSayWhatIsWrongAndWriteNothing) {
    struct Case {
        const char* name;
        std::string scene;
        int width, height;
        std::string out;
        int exitCode;
        const char* says;
    };
    const std::string out = (dir / "never.png").string();
    // A plain file used as a parent folder makes the last case's path impossible to create.
    ASSERT_TRUE(Files::WriteFileAtomic(dir / "file.txt", std::string_view("not a folder")));
    const Case cases[] = {
        {"unknown scene", "NoSuchScene", 64, 64, out, 2, "unknown scene 'NoSuchScene'"},
        {"zero width", "PlatformTestRedCube", 0, 64, out, 2, "bad frame size"},
        {"too tall", "PlatformTestRedCube", 64, Texture2D::MaxSize + 1, out, 2, "bad frame size"},
        {"no output", "PlatformTestRedCube", 64, 64, "", 2, "no output file"},
        {"folder is a file", "PlatformTestRedCube", 32, 32, (dir / "file.txt" / "x.png").string(), 1,
         "can't write"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SceneScreenshotOptions o;
        o.scene = c.scene;
        o.width = c.width;
        o.height = c.height;
        o.outPath = c.out;
        o.frames = 1;
        SceneScreenshotResult r = TakeSceneScreenshot(o);
        // A skip here leaves the whole test, not just this case.
        if (r.exitCode == 1 && r.message.find("OpenGL") != std::string::npos) GTEST_SKIP() << r.message;
        EXPECT_EQ(r.exitCode, c.exitCode) << r.message;
        EXPECT_NE(r.message.find(c.says), std::string::npos) << r.message;
        // The case with no output path has no file to look for.
        if (!c.out.empty()) {
            EXPECT_FALSE(fs::exists(c.out));
        }
    }
    SceneScreenshotOptions unknown;
    unknown.scene = "NoSuchScene";
    unknown.outPath = out;
    EXPECT_NE(TakeSceneScreenshot(unknown).message.find("PlatformTestRedCube"), std::string::npos)
        << "the error lists the scenes there are";
}

TEST(SizeParsing, FrameSizesAndRectangles) {
    struct SizeCase {
        const char* text;
        bool ok;
        // Left at zero for rejected texts, where the sizes aren't compared.
        int w = 0, h = 0;
    };
    for (const SizeCase& c :
         {SizeCase{"1280x720", true, 1280, 720}, SizeCase{"64X48", true, 64, 48}, SizeCase{"1x1", true, 1, 1},
          SizeCase{"0x10", false}, SizeCase{"10x", false}, SizeCase{"x10", false}, SizeCase{"12", false},
          SizeCase{"-5x10", false}, SizeCase{"10x10x", false}, SizeCase{"99999x10", false}}) {
        // Starting at -1 shows that a successful parse really sets both values.
        int w = -1, h = -1;
        EXPECT_EQ(ParseFrameSize(c.text, w, h), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(std::pair(w, h), std::pair(c.w, c.h)) << c.text;
        }
    }
    EXPECT_EQ(ParseRect("10,20,300,400"), (Rect{10, 20, 300, 400}));
    EXPECT_EQ(ParseRect(" 0, 0.5 ,100,50"), (Rect{0, 0.5f, 100, 50}));
    // A zero width is refused here, while a zero x is accepted above.
    for (const char* bad : {"", "1,2,3", "1,2,3,4,5", "1,2,0,4", "1,2,3,-4", "a,b,c,d", "1,,3,4"})
        EXPECT_FALSE(ParseRect(bad)) << bad;
}

// The command line around TakeSceneScreenshot, through the binary this build made.
TEST_F(ScreenshotTest, CommandOfTheBuiltBinary) {
    const fs::path skyhop = fs::path(SKYHOP_BUILD_DIR) / "app" / "skyhop";
    if (!fs::exists(skyhop)) GTEST_SKIP() << skyhop << " is not built";
    auto run = [&](const std::string& args) {
        const std::string cmd = "'" + skyhop.string() + "' --data-dir '" + dir.string() + "' --cache-dir '" +
                                dir.string() + "' screenshot " + args + " >/dev/null 2>&1";
        const int status = std::system(cmd.c_str());
        // std::system gives a wait status, not the exit code: on Linux an exit with 2 arrives as
        // 512, which WEXITSTATUS turns back into 2. Anything but a normal exit becomes -1, which
        // matches no expected code.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    const fs::path out = dir / "render.png";
    ASSERT_EQ(run("--scene RenderTest --out '" + out.string() + "' --frames 2 --size 160x90"), 0);
    Texture2D t = Load(out);
    EXPECT_EQ(t.width(), 160);
    EXPECT_EQ(t.height(), 90);

    EXPECT_EQ(run("--scene NoSuchScene --out '" + (dir / "x.png").string() + "'"), 2);
    EXPECT_EQ(run("--scene RenderTest --out '" + (dir / "x.png").string() + "' --size big"), 2);
    // Both failed runs name the same file, so one check covers them.
    EXPECT_FALSE(fs::exists(dir / "x.png"));
}

}  // namespace
}  // namespace engine
