// The builder end to end through the built `skyhop`: the scripted tour of docs/builder.script headless
// (with pixels, for the preview), reopening what it saved, and `skyhop mylevels` sharing levels as files.
#include <cstdio>
#include <fstream>

#include <sys/stat.h>

#include "engine/render/Texture2D.h"
#include "testing/CommandRun.h"
#include "tests/builder/BuilderFixture.h"

namespace {

using namespace buildertest;

using RunResult = engine::CommandRun;

// The parts of a run's summary the builder adds.
struct Summary {
    // The names passed to Field are the JSON keys of the summary printed by the run, so they must
    // match what the binary writes.
    std::vector<std::string> builderStates, builderModes, filesWritten, sceneLoads, problems;
    std::vector<float> finalPosition;
    static constexpr auto JsonFields() {
        using engine::json::Field;
        return std::make_tuple(Field("builderStates", &Summary::builderStates),
                               Field("builderModes", &Summary::builderModes),
                               Field("filesWritten", &Summary::filesWritten), Field("sceneLoads", &Summary::sceneLoads),
                               Field("problems", &Summary::problems), Field("finalPosition", &Summary::finalPosition));
    }
};

// The binary runs on the harness's own data and cache folders, so a level made here with NewLevel
// is visible to the command, and one saved by the command can be listed and opened here.
class BuilderRun : public BuilderScene {
protected:
    // Runs the built binary on this test's folders with fixed arguments.
    RunResult Skyhop(const std::string& args) {
        const std::string binary = std::string(SKYHOP_BUILD_DIR) + "/app/skyhop";
        RunResult r;
        // Without a built binary, the returned err names the target to build, and the exit code
        // assertions print it.
        if (!fs::exists(binary)) {
            r.err = "missing " + binary + " (build the skyhop target)";
            return r;
        }
        // GCC 12's leak checker can crash at exit beside Mesa's thread-local storage in runs that draw.
        const std::string cmd = "ASAN_OPTIONS=detect_leaks=0 timeout -s KILL 120 '" + binary + "' --data-dir '" + h.dataDir() + "' --cache-dir '" + h.cacheDir() +
                                "' " + args;
        // Standard error is kept apart so that out holds only the command's own output, which one
        // test parses as JSON, while err can be searched for messages.
        return engine::RunCommand(cmd, engine::StandardError::Apart);
    }
    // The result is returned straight after the call, so the callback has to run before MyLevels
    // returns. If only the second callback runs, the list stays empty.
    std::vector<std::shared_ptr<MyLevelInfo>> Levels() {
        std::vector<std::shared_ptr<MyLevelInfo>> out;
        MyLevelsUtils::MyLevels([&](std::vector<std::shared_ptr<MyLevelInfo>> l) { out = l; }, [] {});
        return out;
    }
};

TEST_F(BuilderRun, TheScriptedTourSavesMapPreviewAndInfoInOrderAndReopensAsSaved) {
    const std::string script = std::string(SKYHOP_SOURCE_DIR) + "/docs/builder.script";
    // The summary goes to standard output, where it is read back from r.out.
    RunResult r = Skyhop("build --new --headless --size 640x400 --input '" + script + "' --summary -");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    engine::Result<Summary> parsed = engine::json::Read<Summary>(r.out);
    ASSERT_TRUE(parsed.ok()) << parsed.error() << r.out;
    const Summary& s = parsed.value();
    // The streamed message is evaluated only when the expectation fails, so front() is reached
    // only with at least one problem in the list.
    EXPECT_TRUE(s.problems.empty()) << s.problems.front();
    EXPECT_EQ(s.builderStates, (std::vector<std::string>{"GamePlay", "Blocks", "GamePlay", "Pause", "GamePlay", "Fail",
                                                         "GamePlay", "Fail", "GamePlay", "Pause"}));
    EXPECT_EQ(s.builderModes, (std::vector<std::string>{"Building", "Passing"}));
    EXPECT_EQ(s.sceneLoads, std::vector<std::string>{"BuildingGameMyLevelsScene"});

    std::vector<std::shared_ptr<MyLevelInfo>> levels = Levels();
    ASSERT_EQ(levels.size(), 1u);
    std::shared_ptr<MyLevelInfo> level = levels[0];
    const std::string name = level->LevelFileName;
    // Comparing whole vectors also checks the order: map first, then preview, then info. A further
    // write, or the same three in another order, fails.
    EXPECT_EQ(s.filesWritten, (std::vector<std::string>{"MyLevels/" + name, "MyLevelsPreviews/" + name + ".jpg",
                                                        "MyLevels/" + name + ".info"}));
    engine::Texture2D preview;
    engine::Result<std::vector<std::uint8_t>> jpeg =
        engine::Files::ReadBytes(Skyhop::BuildingGame::BuildingLevelUtils::GetSpriteFile(*level));
    ASSERT_TRUE(jpeg.ok());
    ASSERT_TRUE(preview.LoadImage(jpeg.value()));
    EXPECT_EQ(preview.width(), 200);
    EXPECT_EQ(preview.height(), 126);
    // Pixel rows count from the bottom, so y = 20 falls on the blocks and y = 110 of 126 on the
    // sky.
    EXPECT_NE(preview.GetPixel32(100, 20).b, preview.GetPixel32(100, 110).b);  // sky above, blocks below
    // Saved from Passing mode, where the hand shows: the preview is taken without it. The fist's skin
    // and the sleeve's blue would sit in the lower right.
    int skin = 0, sleeve = 0;
    // The lower half of the 126 rows and the columns from 110 to the right edge, 90 x 63 = 5670
    // pixels.
    for (int y = 0; y < 63; ++y)
        for (int x = 110; x < 200; ++x) {
            const engine::Color32 p = preview.GetPixel32(x, y);
            // Each true test adds one. A warm tone such as (200, 150, 110) passes all four
            // conditions, while a grey with equal channels fails at r > g + 15.
            skin += p.r > 150 && p.r > p.g + 15 && p.g > p.b + 10 && p.r - p.b > 40;
            // A dark blue such as (40, 80, 160) counts, as 80 + 60 < 160 and 40 < 80. The upper
            // limit of 225 keeps out very bright blues.
            sleeve += p.b > 100 && p.b < 225 && p.g + 60 < p.b && p.r < p.g;
        }
    std::printf("preview lower right: %d skin-coloured, %d sleeve-coloured pixels\n", skin, sleeve);
    // A few stray matches among the blocks are tolerated, hence a limit and not zero.
    EXPECT_LT(skin + sleeve, 20) << "the hand is in the preview";

    Cubist::MapFileObject map = Cubist::VoxelUtils::ReadMapFileObject(FileText(MapFile(*level)));
    EXPECT_EQ(map.CommonBlocks.size(), 51u);
    ASSERT_EQ(map.HurtBlocks.size(), 1u);
    EXPECT_EQ(map.HurtBlocks[0].z, 3);
    EXPECT_NEAR(map.StartPositionInfo.posZ, 1.0f, 0.01f);  // the start set a step back
    // Must stop the test here if the size is wrong, because the next line indexes the vector.
    ASSERT_EQ(s.finalPosition.size(), 3u);
    EXPECT_NEAR(level->LastPositionInfo.posX, s.finalPosition[0], 0.01f);
    EXPECT_NEAR(level->LastPositionInfo.rotY, 90, 0.01f);

    // Loads the saved files in this process, so the checks below cover reading as well as writing.
    Open(level);
    // The hurt block is looked up in its own chunk type, at the z = 3 found in the map file above.
    EXPECT_EQ(Terrain().GetBlockID(2, 1, 3, Cubist::ChunkType::Hurt), 18);
    EXPECT_EQ(Terrain().GetBlockID(2, 1, 4, Cubist::ChunkType::Common), 0);
    // The player resumes at the last saved position, while the arrow below marks the level's
    // start, so the two are checked separately.
    EXPECT_NEAR(PlayerPosition().x, level->LastPositionInfo.posX, 0.01f);
    const engine::Vector3 arrow = h.Find("StartPositionArrow")->transform().position();
    EXPECT_NEAR(arrow.x, 2.5f, 0.01f);
    EXPECT_NEAR(arrow.z, 1.0f, 0.01f);
}

TEST_F(BuilderRun, LevelsGoOutAndComeInAsMapFiles) {
    std::shared_ptr<MyLevelInfo> level = NewLevel(Course());
    RunResult list = Skyhop("mylevels list");
    ASSERT_EQ(list.exitCode, 0) << list.err;
    // The count covers all block kinds: 9 x 9 = 81 floor blocks plus one hurt block gives 82.
    EXPECT_NE(list.out.find("1\t" + level->LevelFileName + "\t82 blocks"), std::string::npos) << list.out;

    const std::string exported = h.cacheDir() + "/shared.json";
    // The argument is the number shown by the list, which starts at 1, so 7 below names no level.
    ASSERT_EQ(Skyhop("mylevels export 1 '" + exported + "'").exitCode, 0);
    EXPECT_EQ(FileText(exported), FileText(MapFile(*level)));
    RunResult missing = Skyhop("mylevels export 7 '" + exported + "'");
    EXPECT_NE(missing.exitCode, 0);

    RunResult in = Skyhop("mylevels import '" + exported + "'");
    ASSERT_EQ(in.exitCode, 0) << in.err;
    std::vector<std::shared_ptr<MyLevelInfo>> levels = Levels();
    ASSERT_EQ(levels.size(), 2u);
    // Both levels are checked, so the order in which the original and the imported copy are listed
    // doesn't matter.
    for (const auto& l : levels) EXPECT_EQ(Cubist::VoxelUtils::ReadMapFileObject(FileText(MapFile(*l))).CommonBlocks.size(), 81u);
}

TEST_F(BuilderRun, AFileThatIsNoMapAndAFullShelfImportNothing) {
    const std::string junk = h.cacheDir() + "/junk.json";
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // binary reads it. The JSON is well formed, but a number stands where a list of blocks
    // belongs.
    std::ofstream(junk) << "{ \"CommonBlocks\": 12 }";
    RunResult bad = Skyhop("mylevels import '" + junk + "'");
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_NE(bad.err.find("is not a level map"), std::string::npos) << bad.err;
    EXPECT_TRUE(Levels().empty());
    // A refused import must leave no file behind, not even one that the level list would skip.
    EXPECT_TRUE(engine::Files::ListFiles(fs::path(h.dataDir()) / "MyLevels").empty());

    for (int i = 0; i < 10; ++i) NewLevel(Course());
    const std::string good = h.cacheDir() + "/good.json";
    // This map is valid, so the refusal can only come from the ten levels already there.
    std::ofstream(good) << Course();
    RunResult full = Skyhop("mylevels import '" + good + "'");
    EXPECT_EQ(full.exitCode, 1);
    EXPECT_NE(full.err.find("Max 10"), std::string::npos) << full.err;
    EXPECT_EQ(Levels().size(), 10u);
}

TEST_F(BuilderRun, MapsThatAreNoRegularFilesAreRefusedAtOnce) {
    std::shared_ptr<MyLevelInfo> fifoLevel = NewLevel(Course());
    std::shared_ptr<MyLevelInfo> zeroLevel = NewLevel(Course());
    NewLevel(Course());
    // The regular file has to go first, since mkfifo fails on a path that exists. Opening a pipe
    // for reading normally blocks until a writer appears, and none ever does here.
    fs::remove(MapFile(*fifoLevel));
    ASSERT_EQ(::mkfifo(MapFile(*fifoLevel).c_str(), 0600), 0);
    fs::remove(MapFile(*zeroLevel));
    // Reading /dev/zero never reaches an end, so the link tests the endless case, where the pipe
    // tests the blocking one.
    fs::create_symlink("/dev/zero", MapFile(*zeroLevel));
    // A hang or an endless read is killed after 20 s and fails the run.
    RunResult list = Skyhop("mylevels list");
    ASSERT_EQ(list.exitCode, 0) << list.err;
    EXPECT_NE(list.out.find(fifoLevel->LevelFileName + "\tno readable map"), std::string::npos) << list.out;
    EXPECT_NE(list.out.find(zeroLevel->LevelFileName + "\tno readable map"), std::string::npos) << list.out;
    // The third level is intact and must still be listed, so one unreadable map doesn't end the
    // listing.
    EXPECT_NE(list.out.find("82 blocks"), std::string::npos) << list.out;

    const std::string fifo = h.cacheDir() + "/fifo.json";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& file : {std::string("/dev/zero"), fifo}) {
        RunResult in = Skyhop("mylevels import '" + file + "'");
        EXPECT_EQ(in.exitCode, 1) << file;
        EXPECT_NE(in.err.find("is not a regular file"), std::string::npos) << in.err;
    }
    // The three levels made above remain, and neither refused import added a fourth.
    EXPECT_EQ(Levels().size(), 3u);
}

TEST_F(BuilderRun, TheScreenshotShowsTheBuilderWithoutTouchingThePlayersLevels) {
    const std::string shot = h.cacheDir() + "/builder.png";
    RunResult r = Skyhop("screenshot --scene BuildLevelScene --size 640x360 --out '" + shot + "'");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    engine::Texture2D picture;
    engine::Result<std::vector<std::uint8_t>> png = engine::Files::ReadBytes(shot);
    ASSERT_TRUE(png.ok());
    ASSERT_TRUE(picture.LoadImage(png.value()));
    EXPECT_EQ(picture.width(), 640);
    // The crosshair's white bars in the middle.
    int white = 0;
    // A 5 x 5 window around (320, 180), the centre of the 640 x 360 picture. Three near-white
    // pixels out of 25 are enough, so the exact shape of the bars is left open.
    for (int y = 178; y <= 182; ++y)
        for (int x = 318; x <= 322; ++x) {
            const engine::Color32 p = picture.GetPixel32(x, y);
            white += p.r > 220 && p.g > 220 && p.b > 220;
        }
    EXPECT_GE(white, 3);
    // The scene was drawn on the same data folder, so a level created just for the picture would
    // show up here.
    EXPECT_TRUE(Levels().empty());
}

}  // namespace
