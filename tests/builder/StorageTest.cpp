// The player's levels on disk: creating, listing, deleting, saving the world into the map (whole or not
// at all), the preview scaler and the upload size test.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "builder/BuildingLevelUtils.h"
#include "builder/LevelValidationUtils.h"
#include "builder/MyLevelsUtils.h"
#include "builder/TextureScale.h"
#include "engine/core/Scene.h"
#include "engine/data/Files.h"
#include "engine/data/Resources.h"
#include "game/StringsManager.h"
#include "testing/TestHarness.h"
#include "voxel/VoxelTerrain.h"
#include "voxel/VoxelUtils.h"

namespace {

namespace fs = std::filesystem;
using namespace Skyhop::BuildingGame;
using Cubist::ChunkType;

// A failed read comes back as a marker string, so a missing file shows up as a readable mismatch
// in a comparison instead of a call to value() on an error.
std::string Text(const fs::path& p) {
    engine::Result<std::string> t = engine::Files::ReadText(p);
    return t.ok() ? t.value() : std::string("<missing>");
}

// Fresh folders and the build's shipped resources (default_level, strings).
struct Storage : ::testing::Test {
    engine::TestHarness h;
    // The root is set through a static call and outlives the test object, so the destructor must
    // reset it or the next test would inherit it.
    Storage() { engine::Resources::SetRoot(fs::path(SKYHOP_BUILD_DIR) / "assets"); }
    ~Storage() override { engine::Resources::SetRoot({}); }

    fs::path MyLevels() const { return fs::path(h.dataDir()) / "MyLevels"; }
    fs::path Previews() const { return fs::path(h.cacheDir()) / "MyLevelsPreviews"; }

    // The callbacks capture locals by reference and the result is read right after the call, so
    // this relies on CreateLevel answering before it returns. After a failure the pointer stays
    // null and EXPECT does not stop the test, so check it before dereferencing.
    MyLevelsUtils::LevelPtr Create(int number) {
        MyLevelsUtils::LevelPtr made;
        bool failed = false;
        MyLevelsUtils::CreateLevel(number, [&](MyLevelsUtils::LevelPtr l) { made = l; }, [&] { failed = true; });
        EXPECT_FALSE(failed);
        return made;
    }
    // An empty vector alone could mean no levels or a failed listing. The check on the failure
    // callback tells the two apart, so a test that expects an empty list also proves that the
    // listing succeeded.
    std::vector<MyLevelsUtils::LevelPtr> List() {
        std::vector<MyLevelsUtils::LevelPtr> out;
        bool failed = false;
        MyLevelsUtils::MyLevels([&](std::vector<MyLevelsUtils::LevelPtr> l) { out = std::move(l); },
                                [&] { failed = true; });
        EXPECT_FALSE(failed);
        return out;
    }
};

TEST_F(Storage, NewLevelHasItsInfoAndACopyOfTheDefaultMap) {
    MyLevelsUtils::LevelPtr level = Create(7);
    ASSERT_TRUE(level);
    EXPECT_TRUE(MyLevelsUtils::IsLevelFileName(level->LevelFileName)) << level->LevelFileName;
    // The name carries no dashes, so the version digit follows the first 8 + 4 hex digits and sits
    // at index 12.
    EXPECT_EQ(level->LevelFileName[12], '4');  // a version-4 identifier

    const std::string info = Text(MyLevels() / (level->LevelFileName + ".info"));
    // The whole text is compared, which pins the key order, the four-space indent, the 0.0 form of
    // the floats and the lack of a final line feed.
    EXPECT_EQ(info, "{\n    \"LevelNumber\": 7,\n    \"LevelFileName\": \"" + level->LevelFileName +
                        "\",\n    \"LastPositionInfo\": {\n        \"posX\": 0.0,\n        \"posY\": 0.0,\n"
                        "        \"posZ\": 0.0,\n        \"rotY\": 0.0\n    },\n    \"Uploaded\": false\n}");
    std::optional<std::string> shipped = engine::Resources::LoadText("default_level");
    ASSERT_TRUE(shipped);
    EXPECT_EQ(Text(MyLevels() / level->LevelFileName), *shipped);

    MyLevelsUtils::LevelPtr second = Create(8);
    ASSERT_TRUE(second);
    EXPECT_NE(second->LevelFileName, level->LevelFileName);
}

TEST_F(Storage, WithoutTheDefaultLevelCreationFailsBeforeAnyInfoFile) {
    // The fixture's destructor clears the root whatever it points to, so nothing has to be
    // restored here.
    engine::Resources::SetRoot(h.dataDir());  // an empty resource root
    bool failed = false, succeeded = false;
    MyLevelsUtils::CreateLevel(1, [&](MyLevelsUtils::LevelPtr) { succeeded = true; }, [&] { failed = true; });
    EXPECT_TRUE(failed);
    EXPECT_FALSE(succeeded);
    // The map comes first, so no info file names a map that is not there.
    EXPECT_TRUE(engine::Files::ListFiles(MyLevels(), "*.info").empty());
    EXPECT_TRUE(List().empty());
}

TEST_F(Storage, ANewLevelWritesItsMapBeforeItsInfo) {
    std::vector<std::string> written;
    // The handler holds a reference to the local vector, so it is unsubscribed straight after
    // Create, before a failing ASSERT could leave the test with the handler still attached.
    auto token = BuildingLevelUtils::FileWritten().Subscribe([&](const std::string& f) { written.push_back(f); });
    MyLevelsUtils::LevelPtr level = Create(3);
    BuildingLevelUtils::FileWritten().Unsubscribe(token);
    ASSERT_TRUE(level);
    // Exactly two writes are expected. This must be an ASSERT because the next lines index both
    // entries.
    ASSERT_EQ(written.size(), 2u);
    EXPECT_EQ(written[0], "MyLevels/" + level->LevelFileName);
    EXPECT_EQ(written[1], "MyLevels/" + level->LevelFileName + ".info");
}

TEST_F(Storage, LevelsAreListedByTheirNumber) {
    // The shuffled order keeps creation order from passing as sorted, and 10 exposes a sort by
    // text, which would put it between 1 and 2.
    for (int n : {5, 1, 9, 3, 2, 8, 4, 7, 6, 10}) Create(n);
    std::vector<int> numbers;
    for (const auto& l : List()) numbers.push_back(l->LevelNumber);
    EXPECT_EQ(numbers, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
}

TEST_F(Storage, ALevelWhoseMapIsMissingIsListedAsDamaged) {
    MyLevelsUtils::LevelPtr level = Create(1);
    ASSERT_TRUE(level);
    EXPECT_FALSE(MyLevelsUtils::MapIsMissing(*level));
    // Only the map goes. The info file stays, and that is what keeps the level in the list.
    fs::remove(MyLevels() / level->LevelFileName);
    std::vector<MyLevelsUtils::LevelPtr> levels = List();
    ASSERT_EQ(levels.size(), 1u);
    EXPECT_TRUE(MyLevelsUtils::MapIsMissing(*levels[0]));
    // Deleting must succeed although one of the files is already gone, otherwise a damaged level
    // could not be cleared from the list.
    EXPECT_TRUE(MyLevelsUtils::DeleteLevel(*levels[0]));
    EXPECT_TRUE(List().empty());
}

// A kill at any moment of a new level's first save never leaves a level that cannot open.
TEST_F(Storage, KilledNewLevelSavesThirtyTimesNeverLeaveALevelWithoutItsMap) {
    // The fixed seed repeats the same series of delays, though where each kill lands still depends
    // on scheduling.
    std::mt19937 random(4242);
    int runs = 0, listed = 0;
    for (int run = 0; run < 30; ++run) {
        const pid_t child = fork();
        // This check must come before the kill: a failed fork returns -1, and kill with -1 signals
        // every process the user may signal.
        ASSERT_GE(child, 0);
        // The child loops without an exit, so it never goes on into the checks below or the
        // fixture's destructor. Only the SIGKILL ends it.
        if (child == 0)
            for (int n = 1;; ++n) MyLevelsUtils::CreateLevel(n, nullptr, nullptr);
        // The remainder is 0 to 29, so the child gets between 2 and 31 milliseconds.
        std::this_thread::sleep_for(std::chrono::milliseconds(2 + random() % 30));
        kill(child, SIGKILL);
        int status = 0;
        // Waiting reaps the child and makes sure that it is gone before the folder is listed, so
        // no file changes during the checks.
        waitpid(child, &status, 0);
        ++runs;
        std::vector<MyLevelsUtils::LevelPtr> levels = List();
        for (const auto& l : levels) {
            EXPECT_FALSE(MyLevelsUtils::MapIsMissing(*l)) << "run " << run << ": " << l->LevelFileName;
            // Being there is not enough: the map must also be complete, equal to the shipped level
            // it was copied from.
            EXPECT_EQ(Text(MyLevels() / l->LevelFileName), *engine::Resources::LoadText("default_level"));
        }
        listed += int(levels.size());
        // Emptied for the next run, as Delete would.
        for (const auto& l : levels) MyLevelsUtils::DeleteLevel(*l);
    }
    EXPECT_EQ(runs, 30);
    std::printf("kill loop (new level): 30 runs, %d levels listed, none without its map\n", listed);
}

TEST_F(Storage, InfoNamesThatAreNoRegularFilesAreSkippedUnread) {
    Create(1);
    // Both odd entries end in .info so that the listing meets them. Opening a fifo for reading
    // normally blocks until a writer appears.
    const fs::path fifo = MyLevels() / "fifo.map.info";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // A read of /dev/zero never reaches an end, so this link must be turned down before its
    // content is read.
    fs::create_symlink("/dev/zero", MyLevels() / "zero.map.info");
    // The steady clock does not jump when the system time is changed, so the five second limit
    // measures real waiting.
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(List().size(), 1u);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
}

TEST_F(Storage, ListingSkipsBrokenAndHostileInfoFiles) {
    Create(1);
    Create(2);
    // The JSON stops where a value should follow, so this file fails in parsing, while the ones
    // below parse and fail on the name they carry.
    engine::Files::WriteFileAtomic(MyLevels() / "broken.map.info", "{ \"LevelNumber\": ");
    // Info files are the player's to edit; a name that is not a level's must never become a path.
    const char* hostile[] = {"../../secrets.txt", "/etc/passwd", "0123456789ABCDEF0123456789abcdef.map",
                             "0123456789abcdef0123456789abcdef.map/../x", "0123456789abcdef0123456789abcde.map", ""};
    int n = 0;
    for (const char* name : hostile) {
        // The names cover a climb to a parent folder, an absolute path, capital hex digits, a good
        // name with a path behind it, and 31 digits where a level has 32.
        MyLevelInfo info;
        info.LevelNumber = 90 + n;
        info.LevelFileName = name;
        // The info files themselves get harmless names, hostile0.info and up; only the name stored
        // inside is bad. Their level numbers start at 90, so the check for numbers below 3 proves
        // that the two real levels are the ones left.
        engine::Files::WriteFileAtomic(MyLevels() / ("hostile" + std::to_string(n++) + ".info"),
                                       engine::json::ToJson(info, true));
    }
    std::vector<MyLevelsUtils::LevelPtr> levels = List();
    ASSERT_EQ(levels.size(), 2u);
    for (const auto& l : levels) EXPECT_LT(l->LevelNumber, 3);
    // At least one warning per bad name. It is a lower bound because the broken file may add its
    // own.
    EXPECT_GE(h.warnings().size(), std::size(hostile));

    MyLevelInfo evil;
    evil.LevelFileName = "../../outside.map";
    // Each function must refuse the name by itself, since a caller can pass an info that never
    // went through the listing.
    EXPECT_FALSE(MyLevelsUtils::CreateLevelInfoFile(evil));
    EXPECT_FALSE(MyLevelsUtils::DeleteLevel(evil));
    EXPECT_TRUE(BuildingLevelUtils::GetSpriteFile(evil).empty());
    EXPECT_FALSE(engine::Files::Exists(fs::path(h.dataDir()) / "outside.map.info"));
}

TEST_F(Storage, AMissingFolderListsNothingAndIsCreated) {
    ASSERT_FALSE(fs::exists(MyLevels()));
    // The listing makes the folder as a side effect and still reports success, as List checks.
    EXPECT_TRUE(List().empty());
    EXPECT_TRUE(fs::is_directory(MyLevels()));
}

TEST_F(Storage, DeleteRemovesBothFilesAndThePreviewWhenThereIsOne) {
    MyLevelsUtils::LevelPtr plain = Create(1);
    MyLevelsUtils::LevelPtr pictured = Create(2);
    // The content is no real picture. Deleting needs only a file at the path that belongs to the
    // level.
    engine::Files::WriteFileAtomic(BuildingLevelUtils::GetSpriteFile(*pictured), "jpeg");
    const fs::path other = Previews() / "unrelated.jpg";
    engine::Files::WriteFileAtomic(other, "x");

    // This level has no preview, and that must not turn the deletion into a failure.
    EXPECT_TRUE(MyLevelsUtils::DeleteLevel(*plain));
    EXPECT_FALSE(fs::exists(MyLevels() / plain->LevelFileName));
    EXPECT_FALSE(fs::exists(MyLevels() / (plain->LevelFileName + ".info")));
    // A preview that belongs to no deleted level stays, so the folder is not simply emptied.
    EXPECT_TRUE(fs::exists(other));
    EXPECT_TRUE(MyLevelsUtils::DeleteLevel(*pictured));
    EXPECT_FALSE(fs::exists(BuildingLevelUtils::GetSpriteFile(*pictured)));
    EXPECT_TRUE(List().empty());
}

TEST_F(Storage, InfoReadingKeepsDefaultsAndIgnoresOtherKeys) {
    engine::Result<MyLevelInfo> info = MyLevelsUtils::ReadInfo("{\"LevelNumber\": 4, \"Extra\": [1]}");
    ASSERT_TRUE(info.ok());
    EXPECT_EQ(info.value().LevelNumber, 4);
    EXPECT_TRUE(info.value().LevelFileName.empty());
    EXPECT_TRUE(info.value().LastPositionInfo.IsZeroPosition());
    EXPECT_FALSE(info.value().Uploaded);
    // An array is valid JSON but not an info object, so it is an error rather than an info full of
    // defaults.
    EXPECT_FALSE(MyLevelsUtils::ReadInfo("[]").ok());
}

// A scene with just a terrain to save.
struct Saving : Storage {
    // The scene's object owns the terrain; this pointer is set while the scene is being built and
    // must not be deleted here.
    Cubist::VoxelTerrain* terrain = nullptr;
    MyLevelsUtils::LevelPtr level;
    Saving() {
        engine::SceneManager::RegisterScene("SaveTestScene", [this](engine::Scene& s) {
            terrain = s.CreateObject("Terrain")->AddComponent<Cubist::VoxelTerrain>();
            terrain->blockDictionary = std::make_shared<Cubist::BlockDictionary>();
        });
        // Loading runs the callback registered above, which fills in the terrain. A constructor
        // cannot use ASSERT, hence EXPECT.
        EXPECT_TRUE(h.LoadScene("SaveTestScene"));
        level = Create(3);
    }
    // Returns the error text, empty when none was reported. The flag is cleared first and set only
    // by the success callback, so a caller's starting value does not matter and a save that calls
    // neither callback shows as not ok with no message.
    std::string Save(const Cubist::StartPositionInfo& start, bool* ok) {
        std::string message;
        *ok = false;
        BuildingLevelUtils::SaveLevel(*terrain, *level, start, [&] { *ok = true; },
                                      [&](const std::string& m) { message = m; });
        return message;
    }
};

TEST_F(Saving, TheMapHoldsEveryLayerAndTheStartWithALineFeed) {
    // The layers get different counts and ids, two common blocks, one hurt block with id 7 and one
    // finish block at z 5, so blocks landing in the wrong layer show up below.
    terrain->SetBlockID(0, 0, 0, 1, ChunkType::Common);
    terrain->SetBlockID(40, 2, 0, 3, ChunkType::Common);
    terrain->SetBlockID(1, 0, 0, 7, ChunkType::Hurt);
    terrain->SetBlockID(5, 1, 5, 9, ChunkType::Finish);
    bool ok = false;
    EXPECT_EQ(Save({1.5f, 2, 3.5f, 90}, &ok), "");
    ASSERT_TRUE(ok);
    const std::string text = Text(MyLevels() / level->LevelFileName);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n');
    Cubist::MapFileObject map = Cubist::VoxelUtils::ReadMapFileObject(text);
    EXPECT_EQ(map.CommonBlocks.size(), 2u);
    ASSERT_EQ(map.HurtBlocks.size(), 1u);
    EXPECT_EQ(map.HurtBlocks[0].id, 7);
    ASSERT_EQ(map.FinishBlocks.size(), 1u);
    EXPECT_EQ(map.FinishBlocks[0].z, 5);
    EXPECT_EQ(map.StartPositionInfo.rotY, 90);
    // Reading the map and writing it again gives the same text, so nothing in the file is lost on
    // the way through the map object.
    EXPECT_EQ(text, map.ToJson() + "\n");
}

TEST_F(Saving, AFullDiskKeepsTheOldMapAndReportsWhy) {
    const std::string before = Text(MyLevels() / level->LevelFileName);
    // 200 blocks make the map much longer than 100 bytes, so the failure set up next strikes
    // partway through the write.
    for (int x = 0; x < 200; ++x) terrain->SetBlockID(x, 0, 0, 1, ChunkType::Common);
    // Armed only now, after the fixture has written its own level files, so that it hits the save
    // under test.
    engine::Files::Testing::FailNextWriteAfter(100);
    bool ok = true;
    const std::string message = Save({}, &ok);
    EXPECT_FALSE(ok);
    EXPECT_NE(message.find("No space left"), std::string::npos) << message;
    EXPECT_EQ(Text(MyLevels() / level->LevelFileName), before);
    EXPECT_EQ(engine::Files::ListFiles(MyLevels(), ".*").size(), 0u);  // no temp file left behind
}

TEST_F(Saving, AKillDuringSavesLeavesAWholeMap) {
    // 60 x 60 gives the 3600 blocks counted at the end. A large map also makes each write longer
    // and a kill in the middle of one more likely.
    for (int x = 0; x < 60; ++x)
        for (int z = 0; z < 60; ++z) terrain->SetBlockID(x, 0, z, 1, ChunkType::Common);
    const fs::path file = MyLevels() / level->LevelFileName;
    // Read before the fork, because the child starts replacing the file at once.
    const std::string before = Text(file);
    // The child works on its own copy of the terrain and the level; only the files on disk are
    // shared with the parent.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        for (;;) BuildingLevelUtils::SaveLevel(*terrain, *level, {}, nullptr, nullptr);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    const std::string after = Text(file);
    // Either the old map or a complete new one, never a torn one.
    if (after != before) {
        // Reached only if at least one save was finished. An unchanged file is just as valid a
        // result.
        Cubist::MapFileObject map = Cubist::VoxelUtils::ReadMapFileObject(after);
        EXPECT_EQ(map.CommonBlocks.size(), 3600u);
    }
}

TEST_F(Saving, AHostileFileNameIsAnError) {
    // Only the info in memory changes. Joined to the levels folder, this name would point at
    // escape.map directly in the data folder, which is where the last check looks.
    level->LevelFileName = "../escape.map";
    bool ok = true;
    EXPECT_NE(Save({}, &ok), "");
    EXPECT_FALSE(ok);
    EXPECT_FALSE(fs::exists(fs::path(h.dataDir()) / "escape.map"));
}

// Each slice runs from start up to but not including end. With 4 processors and 126 rows a slice
// is 126 / 4 = 31 rows, and the last one runs from 93 to 126 and takes 33. There are never more
// slices than rows: 16 processors and 3 rows give 3.
TEST(TextureScaleTest, SlicesSplitRowsOverProcessorsWithTheRemainderLast) {
    struct Case {
        int processors, height;
        std::vector<std::pair<int, int>> slices;
    };
    const Case cases[] = {
        {4, 126, {{0, 31}, {31, 62}, {62, 93}, {93, 126}}},
        {8, 1, {{0, 1}}},
        {1, 126, {{0, 126}}},
        {16, 3, {{0, 1}, {1, 2}, {2, 3}}},
    };
    for (const Case& c : cases) {
        std::vector<TextureScale::ThreadData> s = TextureScale::Slices(c.processors, c.height);
        ASSERT_EQ(s.size(), c.slices.size()) << c.processors << " x " << c.height;
        for (std::size_t i = 0; i < s.size(); ++i) {
            EXPECT_EQ(s[i].start, c.slices[i].first);
            EXPECT_EQ(s[i].end, c.slices[i].second);
        }
    }
}

// Each pixel's colour tells where it came from: red is x * 40 and green is y * 40. Keep the sides
// at 7 or less, since 7 * 40 = 280 no longer fits in a byte.
engine::Texture2D Numbered(int width, int height) {
    engine::Texture2D t(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) t.SetPixel(x, y, engine::Color32{std::uint8_t(x * 40), std::uint8_t(y * 40), 0, 255});
    return t;
}

TEST(TextureScaleTest, PointPicksEveryOtherPixel) {
    engine::Texture2D t = Numbered(4, 4);
    // Fixes the count so that the result does not depend on the machine. It is put back to 0
    // before the first ASSERT, which could otherwise leave it set for later tests.
    TextureScale::SetProcessorCountForTesting(2);
    TextureScale::Point(t, 2, 2);
    TextureScale::SetProcessorCountForTesting(0);
    ASSERT_EQ(t.width(), 2);
    // Two processors and two rows make two slices: one goes to a worker and the caller does the
    // other.
    EXPECT_EQ(TextureScale::lastWorkerCount(), 1);
    // Halving 4 to 2 makes the step 2, so target pixel (1, 1) comes from source (2, 2) and holds
    // red 80 and green 80.
    const std::pair<int, int> picked[] = {{0, 0}, {2, 0}, {0, 2}, {2, 2}};
    for (int i = 0; i < 4; ++i) {
        engine::Color32 p = t.GetPixel32(i % 2, i / 2);
        EXPECT_EQ(p.r, picked[i].first * 40);
        EXPECT_EQ(p.g, picked[i].second * 40);
    }
}

TEST(TextureScaleTest, BilinearMakesThePreviewSizeAndOneRowStaysOnTheCaller) {
    // With one colour everywhere, blending must return that same colour, so the far corner shows
    // that the last row and column were filled.
    engine::Texture2D screen(1280, 800, {10, 200, 30, 255});
    TextureScale::Bilinear(screen, 200, 126);
    EXPECT_EQ(screen.width(), 200);
    EXPECT_EQ(screen.height(), 126);
    EXPECT_EQ(screen.GetPixel32(199, 125).g, 200);
    engine::Texture2D small = Numbered(4, 4);
    // One row makes a single slice whatever the processor count, so no worker is started.
    TextureScale::Bilinear(small, 3, 1);
    EXPECT_EQ(TextureScale::lastWorkerCount(), 0);
    EXPECT_EQ(small.height(), 1);
}

struct Validation : Storage {
    MyLevelsUtils::LevelPtr level;
    Validation() { level = Create(1); }
    // The file is filled with spaces and is no readable map, which works because these checks go
    // by the size alone.
    void Resize(std::size_t size) {
        engine::Files::WriteFileAtomic(MyLevels() / level->LevelFileName, std::string(size, ' '));
    }
};

TEST_F(Validation, SizeBandsAndTheUploadMinimum) {
    // A refusal says how far the map is, rounded down: 21503 bytes is not yet 21 KB.
    const struct {
        // The bands start at 11, 21 and 31 KB of 1024 bytes: 11264, 21504 and 31744. Each edge is
        // tested with its first byte and the byte before it.
        std::size_t size;
        int percent;
        // Used only for refused sizes; 11263 / 1024 is just under 11 and is shown as 10.
        const char* kb;
    } table[] = {{0, 0, "0"},     {11263, 0, "10"}, {11264, 10, "11"}, {21503, 10, "20"},
                 {21504, 50, ""}, {31743, 50, ""},  {31744, 80, ""},   {500000, 80, ""}};
    const Skyhop::StringsManager& strings = Skyhop::StringsManager::Instance();
    for (auto [size, percent, kb] : table) {
        const std::string small = strings.GetString("can_not_load_a_level") + ". " +
                                  strings.GetString("level_small") + " Upload size: " + kb + " of 21 KB";
        Resize(size);
        // No band has the value -1, so a callback that never ran fails the comparison.
        int got = -1;
        LevelValidationUtils::VerifyProbability(*level, [&](int p) { got = p; }, [] { FAIL(); });
        EXPECT_EQ(got, percent) << size;
        std::string error;
        bool passed = false;
        LevelValidationUtils::Validate(*level, [&] { passed = true; }, [&](const std::string& m) { error = m; });
        // The upload minimum is the same 21504 bytes at which the 50 percent band begins.
        EXPECT_EQ(passed, size >= 21504) << size;
        EXPECT_EQ(error, passed ? "" : small) << size;
    }
}

TEST_F(Validation, AMissingMapIsAnError) {
    fs::remove(MyLevels() / level->LevelFileName);
    std::string error;
    LevelValidationUtils::Validate(*level, [] { FAIL(); }, [&](const std::string& m) { error = m; });
    EXPECT_EQ(error, Skyhop::StringsManager::Instance().GetString("error_has_occurred"));
    // Guards the comparison above, which would also hold if both the message and the looked-up
    // string were empty.
    EXPECT_FALSE(error.empty());
    bool failed = false;
    // A missing map must go to the failure callback and not be reported as 0 percent, which is the
    // answer for a map of zero bytes.
    LevelValidationUtils::VerifyProbability(*level, [](int) { FAIL(); }, [&] { failed = true; });
    EXPECT_TRUE(failed);
}

}  // namespace
