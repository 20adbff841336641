// What the build ships of its levels, read the way the game reads it: the group lists, the level infos
// and their next-level links, the built-in packs, MainConfig, the pictures and default_level; and every
// shipped map solved by the optimised level tool.
#include <algorithm>
#include <filesystem>
#include <set>

#include "engine/data/Resources.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture2D.h"
#include "game/CommunityLevelInfo.h"
#include "game/GameConfig.h"
#include "tests/content/ContentFixture.h"
#include "voxel/MapFile.h"

using namespace contenttest;
using Skyhop::CommunityLevelInfo;
using Skyhop::GameConfig;
using Skyhop::ICommunityLevelInfo;
using Skyhop::ILevelInfo;

namespace {

// Every shipped level once: the series in list order, then each pack's levels.
std::vector<std::shared_ptr<ICommunityLevelInfo>> AllLevels(const ShippedContent&) {
    // A list that does not load adds nothing here instead of failing, so the tests that use the
    // result assert that it holds more than SeriesLength levels.
    std::vector<std::shared_ptr<ICommunityLevelInfo>> all;
    for (int g = 1; g <= 8; ++g)
        if (auto list = Skyhop::ConfigAssets::Load<Skyhop::LevelsList>(Skyhop::MainSeriesListPath(g)))
            for (auto& level : list->levels()) all.push_back(level);
    if (auto packs =
            Skyhop::ConfigAssets::Load<Skyhop::LevelsPacksList>(Skyhop::LevelsPacksList::ResourcePath))
        for (const Skyhop::LevelsPackInfo& pack : packs->Packs)
            for (auto& level : pack.Levels->levels()) all.push_back(level);
    return all;
}

// True when some row of the picture is not one colour: the sky is a vertical gradient, blocks are not.
bool ShowsSomethingBesidesSky(const engine::Texture2D& picture) {
    // Pixels are compared with the first one of their own row, so a gradient from top to bottom
    // never counts, however strong it is.
    for (int y = 0; y < picture.height(); ++y) {
        const engine::Color32 first = picture.GetPixel32(0, y);
        for (int x = 1; x < picture.width(); ++x) {
            const engine::Color32 p = picture.GetPixel32(x, y);
            // The three channel differences are added up and must exceed 48, which lets slight
            // noise within a row pass: differences of 10, 20 and 19 make 49 and count, 16, 16 and
            // 16 make 48 and do not.
            if (std::abs(int(p.r) - int(first.r)) + std::abs(int(p.g) - int(first.g)) +
                    std::abs(int(p.b) - int(first.b)) >
                48)
                return true;
        }
    }
    return false;
}

}  // namespace

TEST_F(ShippedContent, EachGroupListHoldsItsRangeInOrder) {
    // Groups are numbered from 1 but the Groups table is indexed from 0, hence the g - 1 below.
    for (int g = 1; g <= 8; ++g) {
        SCOPED_TRACE("group " + std::to_string(g));
        std::shared_ptr<Skyhop::LevelsList> list = GroupList(g);
        ASSERT_TRUE(list) << "no list at " << Skyhop::MainSeriesListPath(g);
        std::vector<std::string> ids, expected;
        // Comparing whole id vectors catches a missing, extra, repeated or misplaced level in one
        // check. Group 2 must give 2018_100 to 2018_198, which is 99 ids.
        for (auto& level : list->levels()) ids.push_back(level->id());
        for (int n = Groups[g - 1].first; n <= Groups[g - 1].last; ++n)
            expected.push_back("2018_" + std::to_string(n));
        EXPECT_EQ(ids, expected);
    }
    // The message is built only when the check fails, so front() is not called on an empty error
    // list.
    EXPECT_TRUE(harness.errors().empty()) << harness.errors().front();
}

TEST_F(ShippedContent, NextLevelLinksTheWholeSeriesInOrderAndTheLastHasNone) {
    // The flat list puts level n at index n - 1, the position the walk below compares with.
    std::vector<std::shared_ptr<ICommunityLevelInfo>> listed;
    for (int g = 1; g <= 8; ++g)
        if (auto list = GroupList(g))
            for (auto& level : list->levels()) listed.push_back(level);
    // This has to stop the test on a wrong size, since front() and the indexing below rely on it.
    ASSERT_EQ(int(listed.size()), SeriesLength);

    std::shared_ptr<ILevelInfo> level = listed.front();
    for (int n = 1; n <= SeriesLength; ++n) {
        ASSERT_TRUE(level) << "the chain ends before 2018_" << n;
        ASSERT_EQ(level->id(), "2018_" + std::to_string(n));
        // Addresses are compared, not ids, so a second object with the same id would fail. The
        // cast brings both sides to ILevelInfo pointers.
        EXPECT_EQ(level->number(), n);
        // The link reaches the very level the group list shows, so unlocking it opens that item.
        EXPECT_EQ(level.get(), static_cast<ILevelInfo*>(listed[std::size_t(n - 1)].get())) << level->id();
        std::optional<std::string> map = level->levelData();
        ASSERT_TRUE(map) << level->id() << " has no map";
        // The map must also parse, so a file that is present but malformed is caught here.
        EXPECT_TRUE(engine::json::Read<Cubist::MapFileObject>(*map).ok()) << level->id();
        // A link that breaks early leaves null here, and the assertion at the top of the next
        // round stops before it is dereferenced.
        level = level->nextLevel();
    }
    EXPECT_FALSE(level) << "2018_722 leads on to " << level->id();
}

TEST_F(ShippedContent, BuiltInPacksHoldTwentyToFortyNamedLevelsLinkedInOrder) {
    std::shared_ptr<Skyhop::LevelsPacksList> packs = Packs();
    ASSERT_TRUE(packs);
    ASSERT_GE(packs->Packs.size(), 3u);
    // These sets span the packs, so ids, pack names and folders must be unique across them. The
    // sets inside the loop start afresh for each pack, so two packs may use the same level name.
    std::set<std::string> ids, packNames, folders;
    for (const Skyhop::LevelsPackInfo& pack : packs->Packs) {
        SCOPED_TRACE(pack.Name);
        EXPECT_FALSE(pack.Name.empty());
        EXPECT_TRUE(packNames.insert(pack.Name).second) << "two packs share a name";
        const auto levels = pack.Levels->levels();
        EXPECT_GE(levels.size(), 20u);
        EXPECT_LE(levels.size(), 40u);
        std::set<std::string> names, packFolders;
        for (std::size_t i = 0; i < levels.size(); ++i) {
            const ICommunityLevelInfo& level = *levels[i];
            SCOPED_TRACE(level.id());
            EXPECT_TRUE(ids.insert(level.id()).second) << "shipped twice";
            // rfind with position 0 looks only at the start of the string, so a result of 0 means
            // that the id begins with the prefix.
            EXPECT_NE(level.id().rfind("2018_", 0), 0u) << "a pack level with a main-series id";
            // Numbers restart at 1 in each pack, unlike in the main series, where they run on from
            // group to group.
            EXPECT_EQ(level.number(), int(i) + 1);
            EXPECT_FALSE(level.levelName().empty());
            EXPECT_FALSE(level.creatorName().empty());
            EXPECT_TRUE(names.insert(level.levelName()).second) << "two levels named " << level.levelName();
            EXPECT_TRUE(level.levelData()) << "no map through MainConfig's PackRanges";
            std::shared_ptr<ILevelInfo> next = level.nextLevel();
            // Writing i + 1 < size keeps the unsigned arithmetic from wrapping, and picks out the
            // last level, which must have no successor.
            if (i + 1 < levels.size()) {
                EXPECT_EQ(next.get(), static_cast<ILevelInfo*>(levels[i + 1].get()));
            } else {
                EXPECT_FALSE(next) << "the pack's last level leads on";
            }
            std::optional<std::string> path = GameConfig::Instance()->GetPathToLevelFile(level.id());
            ASSERT_TRUE(path);
            // Everything before the last slash is the folder. The set keeps one entry while the
            // levels of the pack share it, and grows as soon as one lies elsewhere.
            packFolders.insert(path->substr(0, path->rfind('/')));
        }
        // One pack, one folder of its own (one PackRange).
        EXPECT_EQ(packFolders.size(), 1u);
        // A pack without levels leaves the set empty, and begin() must not be dereferenced then.
        if (!packFolders.empty()) {
            EXPECT_TRUE(folders.insert(*packFolders.begin()).second) << "two packs share a folder";
        }
    }
}

TEST_F(ShippedContent, MainConfigOpensTheSeriesAndEachPackAndNamesThePackFolders) {
    std::shared_ptr<GameConfig> config = GameConfig::Instance();
    std::shared_ptr<Skyhop::LevelsPacksList> packs = Packs();
    ASSERT_TRUE(packs);
    // The order matters as well: the first level of the series comes first, then the first level
    // of each pack in pack order.
    std::vector<std::string> expected{"2018_1"};
    for (const Skyhop::LevelsPackInfo& pack : packs->Packs)
        expected.push_back(pack.Levels->levels().front()->id());
    EXPECT_EQ(config->InitialLevelsIds, expected);

    // A range per pack, apart from one another, each holding exactly its pack's numbers.
    ASSERT_EQ(config->PackRanges.size(), packs->Packs.size());
    // Range p is paired with pack p by position, so both lists must be in the same order. The size
    // check above lets one index serve both.
    for (std::size_t p = 0; p < packs->Packs.size(); ++p) {
        const Skyhop::PackRange& range = config->PackRanges[p];
        const auto levels = packs->Packs[p].Levels->levels();
        // Both ends belong to the range, hence the + 1: a range from 5 to 24 holds 20 levels.
        EXPECT_EQ(range.Finish - range.Start + 1, int(levels.size())) << range.ToString();
        for (const auto& level : levels) {
            // The closing slash keeps a folder whose name merely begins with the same range from
            // matching. A level without a path becomes an empty string, which fails the
            // comparison.
            const std::string folder = "Levels/Community/" + range.ToString() + "/";
            EXPECT_EQ(GameConfig::Instance()->GetPathToLevelFile(level->id()).value_or("").rfind(folder, 0),
                      0u)
                << level->id() << " is not in " << folder;
        }
        if (p > 0) {
            // As the ends are inclusive, a strictly larger start is what keeps neighbours from
            // sharing a number. It also requires ascending ranges.
            EXPECT_GT(range.Start, config->PackRanges[p - 1].Finish);
        }
    }
    EXPECT_FALSE(harness.HasError("MainConfig"));
}

TEST_F(ShippedContent, EveryLevelHasAPictureOfItsOwnCourse) {
    std::vector<std::shared_ptr<ICommunityLevelInfo>> all = AllLevels(*this);
    // The series alone would give exactly SeriesLength, so a larger count shows that pack levels
    // were loaded too.
    ASSERT_GT(all.size(), std::size_t(SeriesLength));
    std::set<std::string> paths;
    int blank = 0;
    for (const auto& level : all) {
        SCOPED_TRACE(level->id());
        // LogoSprite is read from the concrete class, so the interface pointer has to be cast
        // first.
        auto* info = dynamic_cast<CommunityLevelInfo*>(level.get());
        ASSERT_TRUE(info);
        EXPECT_TRUE(paths.insert(info->LogoSprite.path).second) << "a picture shared with another level";
        std::shared_ptr<engine::Sprite> logo = level->logoSprite();
        ASSERT_TRUE(logo) << "no picture at " << info->LogoSprite.path;
        ASSERT_TRUE(logo->texture());
        EXPECT_GT(logo->texture()->width(), logo->texture()->height());
        if (!ShowsSomethingBesidesSky(*logo->texture())) {
            ADD_FAILURE() << info->LogoSprite.path << " shows nothing but sky";
            // A blank picture does not end the test, so several can be reported in one run. The
            // sixth one ends the loop.
            if (++blank > 5) break;
        }
    }
}

TEST_F(ShippedContent, DefaultLevelIsASmallPlatformUnderItsStart) {
    std::optional<std::string> text = engine::Resources::LoadText("default_level");
    ASSERT_TRUE(text);
    engine::json::Result<Cubist::MapFileObject> map = engine::json::Read<Cubist::MapFileObject>(*text);
    ASSERT_TRUE(map.ok()) << map.error();
    const Cubist::MapFileObject& m = map.value();
    EXPECT_FALSE(m.StartPositionInfo.IsZeroPosition());
    EXPECT_TRUE(m.HurtBlocks.empty());
    EXPECT_TRUE(m.FinishBlocks.empty());
    EXPECT_FALSE(m.CommonBlocks.empty());
    // floor gives the right block column for negative positions too: -0.5 belongs to column -1,
    // while a plain cast to int would give 0.
    EXPECT_LE(m.CommonBlocks.size(), 200u);
    // Something to stand on right under the start, at most a couple of blocks down.
    const int sx = int(std::floor(m.StartPositionInfo.posX)), sz = int(std::floor(m.StartPositionInfo.posZ));
    // With posY 2 the feet are at 1.1. A block's top is at y + 1 and may lie from -0.9 to 1.11, so
    // blocks at y 0 or -1 count as floor and one at y 1 does not. The 0.01 absorbs rounding.
    const float feet = m.StartPositionInfo.posY - 0.9f;
    const bool floor =
        std::any_of(m.CommonBlocks.begin(), m.CommonBlocks.end(), [&](const Cubist::BlockEntity& b) {
            return b.x == sx && b.z == sz && b.y + 1 <= feet + 0.01f && b.y + 1 >= feet - 2;
        });
    EXPECT_TRUE(floor);
    EXPECT_EQ(text->back(), '\n');
}

TEST_F(ShippedContent, EveryShippedMapIsPassable) {
    // The files the game reads for each listed level, through MainConfig's paths.
    std::vector<std::shared_ptr<ICommunityLevelInfo>> all = AllLevels(*this);
    std::string files;
    // Levels without a file are collected first, so that the failure can give their number and not
    // just the first one.
    std::vector<std::string> missing;
    for (const auto& level : all) {
        std::optional<std::string> path = GameConfig::Instance()->GetPathToLevelFile(level->id());
        std::optional<std::filesystem::path> file = path ? engine::Resources::FindText(*path) : std::nullopt;
        if (!file) {
            missing.push_back(level->id());
            continue;
        }
        // The leading space separates the arguments, and the quotes keep a path with spaces in one
        // piece.
        files += " " + Quote(file->string());
    }
    EXPECT_TRUE(missing.empty()) << missing.size() << " levels have no map, the first " << missing.front();
    ASSERT_GT(all.size(), std::size_t(SeriesLength));

    CommandRun r = RunCommand(Quote(SKYHOP_LEVELGEN) + " --check" + files);
    EXPECT_EQ(r.exitCode, 0) << r.out;  // the tool names every map it could not pass
    // The tool's own count must equal the number of levels, so a map that was never handed over or
    // was passed over shows up even if the rest succeed.
    EXPECT_NE(r.out.find("checked " + std::to_string(all.size()) + " maps"), std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("0 not passable, 0 unreadable"), std::string::npos) << r.out;
}
