// The optimised skyhop-levelgen run as a subprocess: the whole series, the packs, the difficulty report
// and the check of a folder of maps.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "engine/data/Files.h"
#include "engine/data/Json.h"
#include "leveltools/Generator.h"
#include "testing/CommandRun.h"
#include "tests/leveltools/LevelTestMaps.h"

using namespace Skyhop::LevelTools;
using levels_test::Runway;
namespace fs = std::filesystem;

namespace {

using ToolRun = engine::CommandRun;  // standard error folded into out

// Runs the tool with arguments (paths from a TempFolder: no quoting needed beyond the single quotes here).
ToolRun Tool(const std::string& args) {
    // The program path is quoted here, but args goes to the command line as it stands, so callers
    // wrap each path with Quote themselves.
    return engine::RunCommand(std::string("'") + SKYHOP_LEVELGEN + "' " + args);
}

// Keeps a path with spaces together as one argument. The path must not hold a single quote itself,
// as that would end the quoting early.
std::string Quote(const fs::path& p) {
    return "'" + p.string() + "'";
}

// Counts .json files at any depth below dir, so a pack folder can be counted alone or with its
// subfolders. A missing dir makes the iterator throw, which fails the test instead of giving 0.
std::size_t CountMaps(const fs::path& dir) {
    std::size_t n = 0;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        if (e.is_regular_file() && e.path().extension() == ".json") ++n;
    return n;
}

}  // namespace

TEST(LevelTool, MakesAndProvesEveryLevelOfTheSeriesAndThePacks) {
    engine::TempFolder dir;
    const fs::path out = dir.path() / "Levels";
    ToolRun made = Tool("--out " + Quote(out) + " --packs");
    ASSERT_EQ(made.exitCode, 0) << made.out;
    // The expected total is summed from the same pack table the generator library exposes, so a
    // pack that gains a level changes the expectation with it.
    std::size_t packLevels = 0;
    for (const CommunityPack& p : CommunityPacks()) packLevels += p.levels.size();
    EXPECT_NE(made.out.find("made " + std::to_string(MainSeriesCount + packLevels) + " levels"),
              std::string::npos)
        << made.out;
    EXPECT_NE(made.out.find("(0 failed)"), std::string::npos) << made.out;
    EXPECT_EQ(CountMaps(out / "2018"), std::size_t(MainSeriesCount));
    EXPECT_TRUE(fs::exists(out / "2018" / "2018_1.json"));
    EXPECT_TRUE(fs::exists(out / "2018" / "2018_722.json"));
    for (const CommunityPack& p : CommunityPacks()) {
        // Each pack has its own folder named by its range text. Counting per folder catches a
        // level written to the wrong pack, which the grand total in the output would not show.
        EXPECT_EQ(CountMaps(out / "Community" / p.RangeText()), p.levels.size()) << p.name;
        EXPECT_TRUE(fs::exists(out / "Community" / p.RangeText() /
                               ("Community_" + std::to_string(p.last) + ".json")));
    }
    // What was written is read back from the files and solved again, each map on its own.
    ToolRun checked = Tool("--check " + Quote(out));
    // Exit code 0 here means that every map was read and found passable. The check gets the parent
    // folder, so its total has to cover the main series and the packs together.
    EXPECT_EQ(checked.exitCode, 0) << checked.out;
    EXPECT_NE(checked.out.find("checked " + std::to_string(MainSeriesCount + packLevels) + " maps"),
              std::string::npos)
        << checked.out;
    EXPECT_NE(checked.out.find("0 not passable, 0 unreadable"), std::string::npos) << checked.out;
}

TEST(LevelTool, DifficultyRisesFromGroupToGroup) {
    engine::TempFolder dir;
    const fs::path report = dir.path() / "report.json";
    // Every third level: 241 levels, every group well sampled.
    ToolRun made = Tool("--out " + Quote(dir.path() / "Levels") + " --every 3 --report " + Quote(report));
    ASSERT_EQ(made.exitCode, 0) << made.out;
    engine::Result<std::string> text = engine::Files::ReadText(report);
    ASSERT_TRUE(text.ok());
    engine::json::Result<engine::json::Value> v = engine::json::Parse(text.value());
    ASSERT_TRUE(v.ok()) << v.error();
    std::vector<const engine::json::Value*> groups;
    // Entries without a "group" key are passed over. The pointers refer into v, which therefore
    // has to stay alive and unchanged for the rest of the test.
    for (const engine::json::Value& g : v.value().Find("groups")->Items())
        if (g.Find("group")) groups.push_back(&g);
    // Must stop the test on a mismatch: the code below indexes groups by every number up to
    // GroupCount - 1.
    ASSERT_EQ(groups.size(), std::size_t(GroupCount)) << text.value();
    // g counts from 0, while the traces print g + 1, so "group 1" in a failure is median(0, ...).
    auto median = [&](int g, const char* key) { return groups[std::size_t(g)]->Find(key)->AsDouble(); };
    for (int g = 1; g < GroupCount; ++g) {
        SCOPED_TRACE("group " + std::to_string(g + 1));
        // Jumps and time must rise strictly from one group to the next. The three medians after
        // them may stay level between neighbours but never fall.
        EXPECT_GT(median(g, "medianJumps"), median(g - 1, "medianJumps"));
        EXPECT_GT(median(g, "medianTime"), median(g - 1, "medianTime"));
        EXPECT_GE(median(g, "medianLongestGap"), median(g - 1, "medianLongestGap"));
        EXPECT_GE(median(g, "medianLongJumps"), median(g - 1, "medianLongJumps"));
        EXPECT_GE(median(g, "medianHazardsNear"), median(g - 1, "medianHazardsNear"));
    }
    // A first-try group: one-block gaps only, no hazards. The last: running jumps over three blocks.
    EXPECT_EQ(median(0, "medianLongestGap"), 1.0);
    EXPECT_EQ(median(0, "medianHazardsNear"), 0.0);
    EXPECT_EQ(median(GroupCount - 1, "medianLongestGap"), 3.0);
    // Index 3 is the fourth group. The pairwise checks above accept equal neighbours, so this one
    // demands a real rise in long jumps somewhere between the fourth group and the last.
    EXPECT_GT(median(GroupCount - 1, "medianLongJumps"), median(3, "medianLongJumps"));
    // A series of 722 levels taken every third gives 722 / 3, rounded up to 241.
    EXPECT_EQ(v.value().Find("levels")->Size(), 241u);

    // Shape: every group's levels are made of four or more kinds of set piece, and its routes turn more
    // by the last group than in the first.
    for (int g = 0; g < GroupCount; ++g) {
        SCOPED_TRACE("group " + std::to_string(g + 1));
        const engine::json::Value* pieces = groups[std::size_t(g)]->Find("setPieces");
        ASSERT_TRUE(pieces);
        int kinds = 0;
        // The comparison adds 1 or 0, so a piece that is listed with zero levels does not count as
        // a kind. Counts of 5, 0 and 2 make two kinds, not seven.
        for (const auto& [name, levels] : pieces->Members()) kinds += levels.AsInt64() > 0;
        EXPECT_GE(kinds, 4) << engine::json::Write(*pieces, false);
        EXPECT_GE(median(g, "medianHeightRange"), 2.0);
    }
    // Only the two ends are compared, so the number of turns may dip between neighbouring groups.
    EXPECT_GT(median(GroupCount - 1, "medianHeadingChanges"), median(0, "medianHeadingChanges"));
    EXPECT_GE(median(0, "medianHeadingChanges"), 1.0) << "even the first group's routes turn";
}

TEST(LevelTool, EverySetPieceIsPassableOnItsOwn) {
    ToolRun r = Tool("--pieces 4");
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_NE(r.out.find(std::to_string(SetPieceCount) + " set pieces, 0 weak"), std::string::npos) << r.out;
    // Casting each number from 0 up to SetPieceCount - 1 relies on the enum values being
    // contiguous from 0. A piece that the tool leaves out of its output fails here by number.
    for (int p = 0; p < SetPieceCount; ++p)
        EXPECT_NE(r.out.find(SetPieceName(SetPiece(p))), std::string::npos) << p;
}

TEST(LevelTool, CheckNamesTheMapsThatFail) {
    engine::TempFolder dir;
    // The runway ends at z 5 and the next floor begins at z 8, so rows 6 and 7 are missing: a
    // two-block gap. In gap4 the floor begins at z 10, which leaves rows 6 to 9 open.
    Cubist::MapFileObject good = Runway().Common({-1, 0, 8}, {1, 0, 12}).Finish({-1, 1, 11}, {1, 1, 11}).map;
    Cubist::MapFileObject gap4 = Runway().Common({-1, 0, 10}, {1, 0, 14}).Finish({-1, 1, 13}, {1, 1, 13}).map;
    ASSERT_TRUE(engine::Files::WriteFileAtomic(dir.path() / "a" / "good.json", good.ToJson() + "\n"));
    // Placed one folder deeper than good.json, so the count of 2 below also proves that the check
    // descends into subfolders.
    ASSERT_TRUE(engine::Files::WriteFileAtomic(dir.path() / "a" / "sub" / "gap4.json", gap4.ToJson() + "\n"));
    ToolRun r = Tool("--check " + Quote(dir.path() / "a"));
    EXPECT_EQ(r.exitCode, 1) << r.out;
    EXPECT_NE(r.out.find("gap4: not passable"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("good:"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("checked 2 maps"), std::string::npos) << r.out;

    ASSERT_TRUE(engine::Files::WriteFileAtomic(dir.path() / "a" / "broken.json", "{\"CommonBlocks\": ["));
    r = Tool("--check " + Quote(dir.path() / "a"));
    // gap4 is still in the folder and still not passable, so this also fixes the precedence: an
    // unreadable map gives 2 even when another map alone would give 1.
    EXPECT_EQ(r.exitCode, 2) << r.out;
    EXPECT_NE(r.out.find("broken: unreadable"), std::string::npos) << r.out;

    r = Tool("--check " + Quote(dir.path() / "nothing-here"));
    // A folder without maps is an error and not an empty success, so a mistyped path can't pass as
    // a clean check.
    EXPECT_EQ(r.exitCode, 2) << r.out;
    EXPECT_NE(r.out.find("no maps under"), std::string::npos) << r.out;
}

TEST(LevelTool, AsksForAFolder) {
    ToolRun r = Tool("--from 1 --to 2");
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.out.find("--out DIR or --check DIR is needed"), std::string::npos) << r.out;
}
