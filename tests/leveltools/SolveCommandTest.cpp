/*
 * Checks the solve command and the solver beneath it on small hand-made maps. The command tests
 * write a map to a temporary folder, run the command in-process with string streams and look at
 * its exit code, its text and the route it wrote. Exit code 0 stands for passable, 1 for not
 * passable and 2 for input or output that failed. A route found for a passable map is replayed
 * without the solver's world as well, so a mistake in that world can't confirm itself. Other tests
 * call Solve directly to reach its reason and metrics.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "engine/data/Files.h"
#include "engine/data/Json.h"
#include "leveltools/LevelWorld.h"
#include "leveltools/RouteScript.h"
#include "leveltools/SolveCommand.h"
#include "leveltools/Solver.h"
#include "tests/leveltools/LevelTestMaps.h"

using namespace Skyhop::LevelTools;
using engine::Vector3Int;
using levels_test::MapMaker;
using levels_test::ReachesFinishOnItsOwn;
using levels_test::Runway;

namespace {

struct Solved {
    // -1 is none of the codes the tests expect, so a result that was never filled in can't pass
    // for a verdict.
    int code = -1;
    std::string out, err;
};

Solved SolveFile(const engine::TempFolder& dir, const Cubist::MapFileObject& map, bool json,
                 const std::string& route = "") {
    // The name is the same on each call, so a second call with the same folder replaces the first
    // map. The caller's dir must outlive any reading of the route.
    const auto file = dir.path() / "map.json";
    EXPECT_TRUE(engine::Files::WriteFileAtomic(file, map.ToJson() + "\n"));
    std::ostringstream out, err;
    Solved s;
    s.code = RunSolveCommand({file.string(), route, json}, out, err);
    s.out = out.str();
    s.err = err.str();
    return s;
}

struct VerdictCase {
    const char* name;
    MapMaker map;
    bool passable;
    int minJumps;      // passable ones: at least this many jumps
    float longestGap;  // passable ones: exactly this, or < 0 for any
};

std::vector<VerdictCase> VerdictCases() {
    std::vector<VerdictCase> cases;
    cases.push_back({"walk to the finish", Runway().Finish({-1, 1, 4}, {1, 1, 4}), true, 0, -1});
    // The runway ends at z 5 and the floor resumes at z 9, so rows 6, 7 and 8 are open. With the
    // next case, where it resumes at z 10, this pins the limit between three and four blocks.
    cases.push_back(
        {"3-block gap", Runway().Common({-1, 0, 9}, {1, 0, 13}).Finish({-1, 1, 12}, {1, 1, 12}), true, 1, 3});
    cases.push_back({"4-block gap", Runway().Common({-1, 0, 10}, {1, 0, 14}).Finish({-1, 1, 13}, {1, 1, 13}),
                     false, 0, -1});
    // The raised floor starts right behind the runway, so there is no gap, only a rise from a top
    // of 1 to a top of 2. Walking is not enough: at least one jump is expected.
    cases.push_back(
        {"1-block step", Runway().Common({-1, 1, 6}, {1, 1, 10}).Finish({-1, 2, 9}, {1, 2, 9}), true, 1, -1});
    // The wall reaches two blocks past the floor on each side: there is no way round it in the air.
    cases.push_back({"2-block wall",
                     MapMaker()
                         .Common({-1, 0, 0}, {1, 0, 12})
                         .Common({-3, 1, 6}, {3, 2, 6})
                         .Finish({-1, 1, 10}, {1, 1, 10})
                         .Start(0.5f, 2.0f, 0.5f),
                     false, 0, -1});
    // The hurt row lies on an unbroken floor in the layer the player walks through. It fills the
    // floor's whole width, so the way on is over it.
    cases.push_back({"a row of hurt blocks to jump",
                     MapMaker()
                         .Common({-1, 0, 0}, {1, 0, 12})
                         .Hurt({-1, 1, 6}, {1, 1, 6})
                         .Finish({-1, 1, 10}, {1, 1, 10})
                         .Start(0.5f, 2.0f, 0.5f),
                     true, 1, -1});
    // Rows 5 to 9 are hurt, five in all, which is more than the widest gap that can be jumped. The
    // floor beneath does not help, since landing on it means touching a hurt cell.
    cases.push_back({"hurt blocks five deep",
                     MapMaker()
                         .Common({-1, 0, 0}, {1, 0, 14})
                         .Hurt({-1, 1, 5}, {1, 1, 9})
                         .Finish({-1, 1, 12}, {1, 1, 12})
                         .Start(0.5f, 2.0f, 0.5f),
                     false, 0, -1});
    // The ledge's top is at 3 and the runway's at 1. The finish lies on that ledge, so the rise of
    // two blocks has to be what stops the player.
    cases.push_back({"finish on a ledge two up",
                     Runway().Common({-1, 2, 6}, {1, 2, 10}).Finish({-1, 3, 9}, {1, 3, 9}), false, 0, -1});
    return cases;
}

}  // namespace

TEST(LevelSolve, VerdictsOnHandMadeMaps) {
    for (const VerdictCase& c : VerdictCases()) {
        SCOPED_TRACE(c.name);
        engine::TempFolder dir;
        const std::string route = (dir.path() / "route.txt").string();
        Solved s = SolveFile(dir, c.map.map, false, route);
        EXPECT_EQ(s.code, c.passable ? 0 : 1) << s.out << s.err;
        if (!c.passable) {
            // rfind with position 0 tests for a prefix: it gives 0 when the output begins with
            // this text and npos otherwise.
            EXPECT_EQ(s.out.rfind("not passable: got as far as (", 0), 0u) << s.out;
            EXPECT_FALSE(engine::Files::Exists(route))
                << "no route is written for a map that can't be passed";
            continue;
        }
        EXPECT_EQ(s.out.rfind("passable: ", 0), 0u) << s.out;
        EXPECT_NE(s.out.find(" s, "), std::string::npos) << s.out;
        engine::Result<std::string> text = engine::Files::ReadText(route);
        ASSERT_TRUE(text.ok()) << text.error();
        engine::Result<RouteScript> script = ParseRouteScript(text.value());
        ASSERT_TRUE(script.ok()) << script.error();
        // This replay knows only the map and the script, and reads the script back from the
        // written file, so it covers the file's format as well as the solver's verdict.
        EXPECT_TRUE(ReachesFinishOnItsOwn(c.map.map, script.value())) << text.value();

        LevelWorld world(c.map.map);
        ReplayResult replay = Replay(world, script.value());
        ASSERT_TRUE(replay.finished);
        EXPECT_GE(replay.metrics.jumps, c.minJumps);
        // A negative longestGap in the case means that any value will do. The others are compared
        // exactly, as gaps of whole blocks are exact in a float.
        if (c.longestGap >= 0) {
            EXPECT_EQ(replay.metrics.longestGap, c.longestGap);
        }
    }
}

TEST(LevelSolve, ThreeBlockGapNeedsTheRunningJump) {
    MapMaker m = Runway().Common({-1, 0, 9}, {1, 0, 13}).Finish({-1, 1, 12}, {1, 1, 12});
    LevelWorld world(m.map);
    SolveResult r = Solve(world);
    ASSERT_TRUE(r.passable) << r.reason;
    EXPECT_GE(r.metrics.longJumps, 1);
    // The same inputs at walking speed fall into the gap.
    RouteScript walking = r.route;
    // Removes both the holds and the releases of run. The other commands keep their own times, so
    // the rest of the input stays in step.
    std::erase_if(walking.commands, [](const RouteCommand& c) { return c.key == RouteKey::Run; });
    // Without a removed command the walking script would equal the original, and its failure below
    // would say nothing about running.
    ASSERT_LT(walking.commands.size(), r.route.commands.size()) << "the route never holds run";
    EXPECT_FALSE(ReachesFinishOnItsOwn(m.map, walking));
}

TEST(LevelSolve, JsonCarriesTheRouteMetrics) {
    engine::TempFolder dir;
    MapMaker hurtRow = MapMaker()
                           .Common({-1, 0, 0}, {1, 0, 12})
                           .Hurt({-1, 1, 6}, {1, 1, 6})
                           .Finish({-1, 1, 10}, {1, 1, 10})
                           .Start(0.5f, 2.0f, 0.5f);
    Solved s = SolveFile(dir, hurtRow.map, true);
    ASSERT_EQ(s.code, 0) << s.err;
    engine::json::Result<engine::json::Value> v = engine::json::Parse(s.out);
    ASSERT_TRUE(v.ok()) << s.out;
    const engine::json::Value& j = v.value();
    EXPECT_EQ(j.Find("verdict")->AsString(), "passable");
    EXPECT_GE(j.Find("jumps")->AsInt64(), 1);
    EXPECT_GT(j.Find("time")->AsDouble(), 1.0);
    EXPECT_EQ(j.Find("longestGap")->AsDouble(), 0.0) << "hurt blocks on a floor are no gap";
    // The row runs from x -1 to 1, three blocks, and jumping it brings all of them near the route.
    EXPECT_GE(j.Find("hazardsNear")->AsInt64(), 3) << "the whole row is passed within reach";
    // The route has at least one jump, yet start and landing are on the same flat floor, so the
    // rise during a jump is not counted as height gained.
    EXPECT_EQ(j.Find("heightGained")->AsDouble(), 0.0);
    ASSERT_NE(j.Find("steps"), nullptr);
    ASSERT_NE(j.Find("longJumps"), nullptr);

    MapMaker gap4 = Runway().Common({-1, 0, 10}, {1, 0, 14}).Finish({-1, 1, 13}, {1, 1, 13});
    s = SolveFile(dir, gap4.map, true);
    ASSERT_EQ(s.code, 1);
    v = engine::json::Parse(s.out);
    ASSERT_TRUE(v.ok()) << s.out;
    EXPECT_EQ(v.value().Find("verdict")->AsString(), "not passable");
    const auto& far = v.value().Find("farthest")->Items();
    ASSERT_EQ(far.size(), 3u);
    // It got to the runway's far edge and no farther.
    EXPECT_GT(far[2].AsDouble(), 4.0);
    // The last runway block covers z 5 to 6, and the pivot can stand slightly past the edge, hence
    // 6.4. The finish is at z 13, so more than 6 blocks must remain.
    EXPECT_LT(far[2].AsDouble(), 6.4);
    EXPECT_GT(v.value().Find("distanceToFinish")->AsDouble(), 6.0);
    EXPECT_FALSE(v.value().Find("reason")->AsString().empty());
}

TEST(LevelSolve, MapsThatCannotBeReadExitWithTwo) {
    engine::TempFolder dir;
    const auto notJson = dir.path() / "hello.json";
    // Valid JSON whose CommonBlocks is a number and not a list, so it is the check of the shape
    // that refuses it.
    const auto wrongShape = dir.path() / "shape.json";
    ASSERT_TRUE(engine::Files::WriteFileAtomic(notJson, "hello"));
    ASSERT_TRUE(engine::Files::WriteFileAtomic(wrongShape, "{\"CommonBlocks\": 5}"));
    const auto far = dir.path() / "far.json";
    ASSERT_TRUE(engine::Files::WriteFileAtomic(
        far, R"({"CommonBlocks": [{"id": 1, "x": 1048576, "y": 0, "z": 0}]})"));
    struct Case {
        std::string target, message;
    };
    // The targets fail at different stages: finding the file, parsing it, or accepting its blocks.
    // "2018_9999" has the form of a level id and so gets the message with a path, while "moon_1"
    // is not taken for an id at all.
    const Case cases[] = {
        {(dir.path() / "missing.json").string(), "neither a map file nor a level id"},
        {notJson.string(), "is not a level map"},
        {wrongShape.string(), "is not a level map"},
        {"2018_9999", "no map at Levels/2018/2018_9999"},
        {"moon_1", "neither a map file nor a level id"},
        {far.string(), "is not a playable map: block (1048576, 0, 0) lies beyond"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        std::ostringstream out, err;
        EXPECT_EQ(RunSolveCommand({c.target, "", false}, out, err), 2);
        EXPECT_NE(err.str().find(c.message), std::string::npos) << err.str();
        // Errors go to err alone, so a caller that reads the output never mistakes a message for a
        // verdict.
        EXPECT_EQ(out.str(), "");
    }
}

TEST(LevelSolve, RouteThatCannotBeWrittenExitsWithTwo) {
    engine::TempFolder dir;
    // A regular file stands where the route's folder would be, so the route can't be created. The
    // map itself is passable, which leaves the failed write as the cause of exit code 2.
    ASSERT_TRUE(engine::Files::WriteFileAtomic(dir.path() / "file", "x"));
    Solved s = SolveFile(dir, Runway().Finish({-1, 1, 4}, {1, 1, 4}).map, false,
                         (dir.path() / "file" / "route.txt").string());
    EXPECT_EQ(s.code, 2);
    EXPECT_NE(s.err.find("can't write the route"), std::string::npos) << s.err;
}

TEST(LevelSolve, StartsThatFailAtOnce) {
    struct Case {
        const char* name;
        MapMaker map;
        const char* reason;
    };
    // The hurt block at (0, 2, 0) is the very cell that holds the start at (0.5, 2, 0.5). In the
    // third case the nearest blocks begin at x 5 and z 5, so nothing lies under the start.
    const Case cases[] = {
        {"no finish", Runway(), "no finish block"},
        {"start in a hurt block", Runway().Finish({-1, 1, 4}, {1, 1, 4}).Hurt({0, 2, 0}, {0, 2, 0}),
         "inside a hurt block"},
        {"nothing under the start",
         MapMaker().Common({5, 0, 5}, {6, 0, 6}).Finish({5, 1, 6}, {5, 1, 6}).Start(0.5f, 2.0f, 0.5f),
         "nothing holds the player"},
        // -2^31 once folded onto 0 in the solver's cell keys: the finish landed on the runway.
        {"a finish beyond the map's extent",
         Runway().Finish({-2147483647 - 1, 1, 4}, {-2147483647 - 1, 1, 4}), "not a playable map"},
        {"a start far from every block", Runway().Finish({-1, 1, 4}, {1, 1, 4}).Start(0.5f, 2.0f, 5000.0f),
         "not a playable map"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Building the world must succeed even for a map that is not playable, because the refusal
        // is expected from Solve as a reason.
        LevelWorld world(c.map.map);
        SolveResult r = Solve(world);
        EXPECT_FALSE(r.passable);
        EXPECT_NE(r.reason.find(c.reason), std::string::npos) << r.reason;
    }
}

TEST(LevelSolve, LaterEntriesAndEmptyIdsShapeTheWorldAsTheTerrainDoes) {
    // The gap is bridged by blocks that a later id -1 takes away again, all but one row: still a 3-gap.
    MapMaker m = Runway().Common({-1, 0, 6}, {1, 0, 13}).Finish({-1, 1, 12}, {1, 1, 12});
    // Entries are applied in list order, so these have to come after the blocks they take away.
    // They clear rows 6 to 8 and leave 9 to 13 standing.
    for (int z = 6; z <= 8; ++z)
        for (int x = -1; x <= 1; ++x) m.map.CommonBlocks.push_back({-1, x, 0, z});
    LevelWorld world(m.map);
    EXPECT_FALSE(world.IsCommon({0, 0, 7}));
    EXPECT_TRUE(world.IsCommon({0, 0, 9}));
    SolveResult r = Solve(world);
    ASSERT_TRUE(r.passable);
    // Three rows were cleared, so the gap is 3. A world that ignored the -1 entries would have an
    // unbroken floor and no such gap.
    EXPECT_EQ(r.metrics.longestGap, 3.0f);
}
