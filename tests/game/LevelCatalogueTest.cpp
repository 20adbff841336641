/*
 * Follows a level from its id to its map text and to the player's progress. GameConfig turns an id
 * into a resource path, level infos read the map through that path or through a file they name,
 * and LevelsList and next-level links tie the infos together. LevelsManagerUtils then records
 * unlocked levels as preferences entries, which the progress tests watch through PrefsWrites. Most
 * fixtures write their own resource files, and these must exist before the call that loads them,
 * because a config or map text that was found is kept.
 */
#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/StaticReset.h"
#include "engine/data/Prefs.h"
#include "game/CommunityLevelInfo.h"
#include "game/ConfigAssets.h"
#include "game/GameConfig.h"
#include "game/GlobalAppInfo.h"
#include "game/LevelsList.h"
#include "game/LevelsManagerUtils.h"
#include "tests/game/GameFixture.h"
#include "ui/Toast.h"

namespace {

using Skyhop::CommunityLevelInfo;
using Skyhop::CommunityLevelInfoV2;
using Skyhop::ConfigAssets;
using Skyhop::GameConfig;
using Skyhop::LevelsList;
using Skyhop::LevelsManagerUtils;
using Skyhop::PackRange;

// One id, the pack ranges in force and the expected path; an empty path means that the id resolves
// to nothing.
struct PathCase {
    const char* id;
    std::vector<PackRange> ranges;
    std::optional<std::string> path;
};

// The text before the first underscore picks the branch: exactly "2018" gives the main folder and
// ignores the ranges, anything else is a community level that needs a range holding its number.
// The number is parsed, so "2018_007" gives 7, and further parts such as "_x" are ignored. It must
// fit a 32-bit int: 2147483647 passes, 2147483648 does not. Both ends of a range belong to it, and
// where ranges overlap the first listed wins: 150 lies in 1..200 and 101..300 and goes to 1_200.
TEST(LevelPaths, IdsResolveToResourcePaths) {
    const std::vector<PackRange> lowAndMid{{1, 100}, {101, 200}};
    const std::vector<PathCase> cases = {
        {"2018_1", {}, "Levels/2018/2018_1"},
        {"2018_007", {}, "Levels/2018/2018_7"},
        {"2018_5_x", {}, "Levels/2018/2018_5"},
        {"2018_722", lowAndMid, "Levels/2018/2018_722"},
        {"2018_2147483647", {}, "Levels/2018/2018_2147483647"},
        {"2018", {}, std::nullopt},
        {"2018_", {}, std::nullopt},
        {"2018__5", {}, std::nullopt},
        {"2018_abc", {}, std::nullopt},
        {"2018_5x", {}, std::nullopt},
        {"2018_2147483648", {}, std::nullopt},
        {"", {}, std::nullopt},
        {"2019_150", lowAndMid, "Levels/Community/101_200/Community_150"},
        {"2019_150", {{1, 100}, {201, 300}}, std::nullopt},
        {"2019_150", {{1, 200}, {101, 300}}, "Levels/Community/1_200/Community_150"},
        {"2019_100", lowAndMid, "Levels/Community/1_100/Community_100"},
        {"2019_101", lowAndMid, "Levels/Community/101_200/Community_101"},
        {"2019_201", lowAndMid, std::nullopt},
        {"2018x_5", lowAndMid, "Levels/Community/1_100/Community_5"},
        {" 2018_5", lowAndMid, "Levels/Community/1_100/Community_5"},
        {"2019_abc", lowAndMid, std::nullopt},
    };
    for (const PathCase& c : cases) {
        // A fresh config for each case keeps the ranges of one from reaching the next.
        GameConfig config;
        config.PackRanges = c.ranges;
        EXPECT_EQ(config.GetPathToLevelFile(c.id), c.path) << "id \"" << c.id << "\"";
    }
}

// This text is also the folder name in community paths, as in Levels/Community/101_200.
TEST(LevelPaths, PackRangeTextForm) {
    EXPECT_EQ((PackRange{101, 200}).ToString(), "101_200");
    EXPECT_EQ((PackRange{-5, 0}).ToString(), "-5_0");
}

TEST(LevelPaths, MinimumHeight) {
    EXPECT_EQ(Skyhop::GlobalAppInfo::MinimumY, -100.0f);
}

class GameConfigTest : public gametest::ResourcesTest {};

TEST_F(GameConfigTest, InstanceLoadsMainConfigOnceAndRetriesAfterAMiss) {
    // With no file there is still a config object to use, only an empty one, and the miss is
    // logged.
    EXPECT_TRUE(GameConfig::Instance()->InitialLevelsIds.empty());
    EXPECT_TRUE(harness.HasError("MainConfig"));

    // The miss was not cached: the config that appears now is found.
    Put("MainConfig.json",
        R"({"InitialLevelsIds": ["2018_1", "2019_1"], "PackRanges": [{"Start": 1, "Finish": 50}]})");
    auto config = GameConfig::Instance();
    EXPECT_EQ(config->InitialLevelsIds, (std::vector<std::string>{"2018_1", "2019_1"}));
    ASSERT_EQ(config->PackRanges.size(), 1u);
    EXPECT_EQ(config->GetPathToLevelFile("2019_7"), "Levels/Community/1_50/Community_7");

    // Cached from now on, until the services are reset.
    Put("MainConfig.json", R"({"InitialLevelsIds": []})");
    // The same object comes back, so the rewritten file has not been read.
    EXPECT_EQ(GameConfig::Instance(), config);
    engine::StaticReset::ResetAll();
    EXPECT_TRUE(GameConfig::Instance()->InitialLevelsIds.empty());
}

TEST_F(GameConfigTest, BrokenMainConfigIsLoggedAndEmpty) {
    // A string stands where a list belongs; the caller gets an empty config and a logged error,
    // not an exception.
    Put("MainConfig.json", R"({"InitialLevelsIds": "2018_1"})");
    EXPECT_TRUE(GameConfig::Instance()->InitialLevelsIds.empty());
    EXPECT_TRUE(harness.HasError("MainConfig"));
}

class LevelInfoTest : public gametest::ResourcesTest {
protected:
    // The range 1..100 lets community ids such as "2019_42" resolve; without it they would have no
    // path.
    LevelInfoTest() {
        Put("MainConfig.json", R"({"InitialLevelsIds": [], "PackRanges": [{"Start": 1, "Finish": 100}]})");
    }
};

TEST_F(LevelInfoTest, MapTextComesFromTheIdsPathAndOnlyAHitIsCached) {
    Put("Levels/2018/2018_3.json", "{\"map\": 3}");
    Put("Levels/Community/1_100/Community_42.json", "{\"map\": 42}");
    CommunityLevelInfo main, community, missing;
    main.Id = "2018_3";
    community.Id = "2019_42";
    missing.Id = "2018_4";
    EXPECT_EQ(main.levelData(), "{\"map\": 3}");
    EXPECT_EQ(community.levelData(), "{\"map\": 42}");
    ASSERT_TRUE(main.File());
    EXPECT_EQ(main.File()->path, "Levels/2018/2018_3");

    // A miss leaves nothing behind in the object, so the same info finds its map as soon as the
    // file exists.
    EXPECT_EQ(missing.levelData(), std::nullopt);
    Put("Levels/2018/2018_4.json", "{\"map\": 4}");
    EXPECT_EQ(missing.levelData(), "{\"map\": 4}");

    // Once found, the text stays with the asset.
    Remove("Levels/2018/2018_3.json");
    EXPECT_EQ(main.levelData(), "{\"map\": 3}");

    CommunityLevelInfo noPath;
    // An id without a number has no path, and that reads as "no map" just like a missing file.
    noPath.Id = "2018";
    EXPECT_EQ(noPath.levelData(), std::nullopt);
}

// Both files exist and hold different text, so the result tells which of them was read.
TEST_F(LevelInfoTest, SecondFormTakesItsLevelFileAsSet) {
    Put("Levels/2018/2018_9.json", "{\"by\": \"id\"}");
    Put("Maps/special.json", "{\"by\": \"file\"}");
    Put("Info/withFile.json",
        R"({"Type": "CommunityLevelInfoV2", "Id": "2018_9", "LevelFile": "Maps/special"})");
    Put("Info/withoutFile.json", R"({"Type": "CommunityLevelInfoV2", "Id": "2018_9"})");

    auto withFile = ConfigAssets::Load<CommunityLevelInfo>("Info/withFile");
    ASSERT_TRUE(withFile);
    // The Type field picks the class to build, even though the caller asks for the base type.
    ASSERT_TRUE(dynamic_cast<CommunityLevelInfoV2*>(withFile.get()));
    EXPECT_EQ(withFile->levelData(), "{\"by\": \"file\"}");

    // No LevelFile means no map, even though the id's path holds one.
    auto withoutFile = ConfigAssets::Load<CommunityLevelInfo>("Info/withoutFile");
    ASSERT_TRUE(withoutFile);
    EXPECT_EQ(withoutFile->levelData(), std::nullopt);
}

// The pack names four infos: two good ones, one whose Id is a number instead of a string, and one
// with no file. Bad entries are logged and left out while the rest keep their order, so one faulty
// info does not cost the player the whole pack.
TEST_F(LevelInfoTest, ListEntriesAndNextLevelLinksAreTheSameAssets) {
    Put("Info/a.json",
        R"({"Id": "2019_1", "Number": 1, "NextLevel": "Info/b", "Name": "Up", "CreatorName": "Ana"})");
    Put("Info/b.json", R"({"Id": "2019_2", "Number": 2, "Name": "Down", "CreatorName": "Bo"})");
    Put("Info/broken.json", R"({"Id": 5})");
    Put("Packs/first.json", R"({"Levels": ["Info/a", "Info/broken", "Info/nowhere", "Info/b"]})");

    auto list = ConfigAssets::Load<LevelsList>("Packs/first");
    ASSERT_TRUE(list);
    auto levels = list->levels();
    ASSERT_EQ(levels.size(), 2u);
    EXPECT_TRUE(harness.HasError("Info/broken"));
    EXPECT_TRUE(harness.HasError("Info/nowhere"));
    EXPECT_EQ(levels[0]->id(), "2019_1");
    EXPECT_EQ(levels[0]->number(), 1);
    EXPECT_EQ(levels[0]->levelName(), "Up");
    EXPECT_EQ(levels[0]->creatorName(), "Ana");
    // Pointers are compared here, not ids: the link and the list entry must lead to one shared
    // object.
    EXPECT_EQ(levels[0]->nextLevel(), levels[1]);
    EXPECT_EQ(levels[1]->nextLevel(), nullptr);
    EXPECT_EQ(levels[0]->logoSprite(), nullptr);

    // levels() hands out a new array each time, holding the same objects.
    list->Levels.clear();
    EXPECT_EQ(levels.size(), 2u);
    EXPECT_EQ(ConfigAssets::Load<LevelsList>("Packs/nowhere"), nullptr);
}

TEST_F(LevelInfoTest, UnknownAssetTypeIsRefused) {
    Put("Info/odd.json", R"({"Type": "LevelPack", "Id": "2019_1"})");
    EXPECT_EQ(ConfigAssets::Load<CommunityLevelInfo>("Info/odd"), nullptr);
    EXPECT_TRUE(harness.HasError("unknown Type"));
}

// A level known only by its id and next level, as the play controller sees one.
class Level : public CommunityLevelInfo {
public:
    // Sets the link's object directly, so the progress tests need no info files.
    explicit Level(std::string id, std::shared_ptr<CommunityLevelInfo> next = nullptr) {
        Id = std::move(id);
        NextLevel.object = std::move(next);
    }
};

class ProgressTest : public gametest::ResourcesTest {};

// Progress is one preferences entry per level, "level_" plus the id, and its presence is what
// counts as unlocked. Changing the key form would lose the progress players have already stored.
TEST_F(ProgressTest, UnlockStoresTheEmptyObjectUnderTheLevelKey) {
    EXPECT_FALSE(LevelsManagerUtils::HasAvailable("2018_3"));
    LevelsManagerUtils::UnlockLevel("2018_3");
    EXPECT_TRUE(LevelsManagerUtils::HasAvailable(Level("2018_3")));
    EXPECT_EQ(engine::PlayerPrefs::GetString("level_2018_3", "absent"), "{}");
    // "2018_30" starts with the unlocked "2018_3", so this fails if keys are matched by prefix.
    EXPECT_FALSE(LevelsManagerUtils::HasAvailable("2018_30"));

    Level four("2018_4");
    LevelsManagerUtils::UnlockLevel(&four);
    EXPECT_TRUE(LevelsManagerUtils::HasAvailable("2018_4"));
}

TEST_F(ProgressTest, UnlockingNoLevelRaises) {
    try {
        // The cast picks the pointer overload; a bare nullptr would not say which one is meant.
        LevelsManagerUtils::UnlockLevel(static_cast<const Skyhop::ILevelInfo*>(nullptr));
        FAIL() << "no error raised";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "levelInfo is null");
    }
}

TEST_F(ProgressTest, PassingALevelUnlocksTheNextOne) {
    auto last = std::make_shared<Level>("2018_2");
    Level first("2018_1", last);
    gametest::PrefsWrites writes;

    // The last level has no next one, so passing it writes nothing.
    LevelsManagerUtils::LevelWasPassed(*last);
    EXPECT_TRUE(writes.keys.empty());

    LevelsManagerUtils::LevelWasPassed(first);
    EXPECT_TRUE(LevelsManagerUtils::HasAvailable("2018_2"));
    // Only the next level is unlocked; the one just passed gets no entry of its own.
    EXPECT_FALSE(LevelsManagerUtils::HasAvailable("2018_1"));
    // Passing again writes the same entry again.
    LevelsManagerUtils::LevelWasPassed(first);
    EXPECT_EQ(writes.keys, (std::vector<std::string>{"level_2018_2", "level_2018_2"}));
}

TEST_F(ProgressTest, InitialLevelsAreWrittenOnlyWhenMissing) {
    LevelsManagerUtils::UnlockLevel("2018_1");
    // Recording starts after the first unlock, so the list holds just the writes made by
    // InitIfNeed.
    gametest::PrefsWrites writes;
    LevelsManagerUtils::InitIfNeed("2018_1");
    EXPECT_TRUE(writes.keys.empty());
    LevelsManagerUtils::InitIfNeed("2019_1");
    EXPECT_EQ(writes.keys, std::vector<std::string>{"level_2019_1"});

    // What start-up does with an empty list: nothing at all.
    Put("MainConfig.json", R"({"InitialLevelsIds": [], "PackRanges": []})");
    for (const std::string& id : GameConfig::Instance()->InitialLevelsIds) LevelsManagerUtils::InitIfNeed(id);
    // The count is still the one write from "2019_1".
    EXPECT_EQ(writes.keys.size(), 1u);
}

// A store that cannot save (here a folder path too long, so it keeps changes in memory): the player is told
// once a run, with the strings-table text, however many unlocks fail after that.
TEST_F(ProgressTest, AnUnsavedUnlockIsToldOnceARun) {
    Put("strings.xml", R"(<resources><en><string name="progress_not_saved">Not saved</string></en></resources>)");
    // The toast is looked up among the objects of the loaded scene, so an empty scene is loaded
    // first.
    engine::SceneManager::RegisterScene("Blank", [](engine::Scene&) {});
    ASSERT_TRUE(harness.LoadScene("Blank"));

    LevelsManagerUtils::UnlockLevel("2018_2");
    EXPECT_TRUE(engine::PlayerPrefs::LastSetSaved());
    EXPECT_TRUE(harness.scene()->FindObjectsOfType<Skyhop::Toast>().empty()) << "a saved unlock is silent";

    // A single name of 300 characters is longer than the 255 that common file systems accept, so
    // the folder cannot be made.
    ASSERT_FALSE(engine::PlayerPrefs::Open(root.path() / std::string(300, 'x')));
    LevelsManagerUtils::UnlockLevel("2018_3");
    EXPECT_FALSE(engine::PlayerPrefs::LastSetSaved());
    std::vector<Skyhop::Toast*> toasts = harness.scene()->FindObjectsOfType<Skyhop::Toast>();
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_EQ(toasts[0]->message(), "Not saved");
    EXPECT_TRUE(LevelsManagerUtils::HasAvailable("2018_3")) << "the unlock holds for this run";

    // Running past the display time removes the first toast; otherwise it would still be found
    // below and hide whether a second one was shown.
    harness.StepSeconds(Skyhop::Toast::DefaultSeconds + 1);
    ASSERT_TRUE(harness.scene()->FindObjectsOfType<Skyhop::Toast>().empty());
    // Both ways of writing progress are tried, as either could bring the message up again.
    LevelsManagerUtils::UnlockLevel("2018_4");
    LevelsManagerUtils::InitIfNeed("2018_5");
    EXPECT_TRUE(harness.scene()->FindObjectsOfType<Skyhop::Toast>().empty()) << "told once, not per write";
    engine::SceneManager::UnregisterScene("Blank");
}

class ShippedConfigTest : public gametest::ShippedTest {};

TEST_F(ShippedConfigTest, MainConfigOpensTheFirstLevel) {
    // The build writes MainConfig with the shipped levels (the first of each pack opens too).
    auto config = GameConfig::Instance();
    // Calling front() on an empty list is undefined, so the test has to stop here if there are no
    // ids.
    ASSERT_FALSE(config->InitialLevelsIds.empty());
    EXPECT_EQ(config->InitialLevelsIds.front(), "2018_1");
    EXPECT_FALSE(harness.HasError("MainConfig"));
}

}  // namespace
