// `skyhop play ... --input SCRIPT --summary -` and `skyhop screenshot --scene LevelScene`, run as players
// and level makers run them.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

#include "engine/data/Files.h"
#include "engine/data/Json.h"
#include "engine/data/Resources.h"
#include "engine/render/Texture2D.h"
#include "leveltools/LevelWorld.h"
#include "leveltools/RouteScript.h"
#include "leveltools/RunTime.h"
#include "leveltools/Solver.h"
#include "testing/CommandRun.h"
#include "testing/TestHarness.h"
#include "tests/level/LevelFixture.h"
#include "voxel/VoxelUtils.h"

namespace leveltest {
namespace {

// The parts of the summary the tests read.
struct AnalyticsLine {
    std::string level;
    std::int64_t Through = 0;
    static constexpr auto JsonFields() {
        return std::make_tuple(engine::json::Field("level", &AnalyticsLine::level),
                               engine::json::Field("Through", &AnalyticsLine::Through));
    }
};
struct TimelineEntry {
    double t = 0;
    std::string kind;
    std::string value;
    static constexpr auto JsonFields() {
        return std::make_tuple(engine::json::Field("t", &TimelineEntry::t),
                               engine::json::Field("kind", &TimelineEntry::kind),
                               engine::json::Field("value", &TimelineEntry::value));
    }
};
struct Summary {
    std::string level;
    std::vector<std::string> states;
    std::string finalState;
    std::vector<std::string> sounds;
    std::vector<std::string> banner;
    std::int64_t interstitials = 0;
    std::vector<std::string> rewardedVideo;
    std::vector<AnalyticsLine> analytics;
    std::vector<std::string> progress;
    std::vector<std::string> bestTimes;
    std::vector<std::string> sceneLoads;
    std::vector<std::string> alerts;
    std::vector<float> finalPosition;
    std::vector<std::string> problems;
    std::vector<TimelineEntry> timeline;
    static constexpr auto JsonFields() {
        using engine::json::Field;
        using S = Summary;
        return std::make_tuple(Field("level", &S::level), Field("states", &S::states),
                               Field("finalState", &S::finalState), Field("sounds", &S::sounds),
                               Field("banner", &S::banner), Field("interstitials", &S::interstitials),
                               Field("rewardedVideo", &S::rewardedVideo), Field("analytics", &S::analytics),
                               Field("progress", &S::progress), Field("bestTimes", &S::bestTimes),
                               Field("sceneLoads", &S::sceneLoads),
                               Field("alerts", &S::alerts), Field("finalPosition", &S::finalPosition),
                               Field("problems", &S::problems), Field("timeline", &S::timeline));
    }
    // Index in the timeline of the first entry of kind with value, or -1.
    int At(const std::string& kind, const std::string& value) const {
        for (std::size_t i = 0; i < timeline.size(); ++i)
            if (timeline[i].kind == kind && timeline[i].value == value) return int(i);
        return -1;
    }
};

using RunResult = engine::CommandRun;

class ScriptedRun : public ::testing::Test {
protected:
    // Runs the built binary with fixed arguments (nothing from outside the test reaches the shell).
    // `env` goes before the binary (variables for this one run).
    RunResult Skyhop(const std::string& args, const std::string& env = "") {
        const std::string binary = std::string(SKYHOP_BUILD_DIR) + "/app/skyhop";
        RunResult r;
        if (!std::filesystem::exists(binary)) {
            r.err = "missing " + binary + " (build the skyhop target)";
            return r;
        }
        const std::string cmd = env + " '" + binary + "' --data-dir '" + h.dataDir() + "' --cache-dir '" +
                                h.cacheDir() + "' " + args;
        return engine::RunCommand(cmd, engine::StandardError::Apart);
    }
    std::string Write(const std::string& name, const std::string& text) {
        const std::string path = dir + "/" + name;
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
        return path;
    }
    // Plays `map` (written as `mapName`) headless without pixels through `script`; the summary, parsed.
    Summary Play(const std::string& mapName, const std::string& map, const std::string& script,
                 const std::string& extra = "") {
        const std::string mapFile = Write(mapName, map);
        const std::string scriptFile = Write("route.txt", script);
        RunResult r = Skyhop("play --level-file '" + mapFile + "' --headless --null-device --input '" +
                             scriptFile + "' --summary - " + extra);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        engine::json::Result<Summary> s = engine::json::Read<Summary>(r.out);
        EXPECT_TRUE(s.ok()) << s.error() << "\n" << r.out << r.err;
        return s.ok() ? std::move(s).value() : Summary{};
    }

    // The level scene photographed after 40 frames (`args`: its level and size), read back.
    bool Screenshot(const std::string& args, engine::Texture2D& frame) {
        const std::string png = dir + "/shot.png";
        // GCC 12's leak checker trips over the thread-local storage of Mesa's dlopen'd libraries at exit in some
        // process layouts ("Tracer caught signal 11"); these runs are about the picture, so they check no leaks.
        RunResult r = Skyhop("screenshot --scene LevelScene " + args + " --out '" + png + "' --frames 40",
                             "ASAN_OPTIONS=detect_leaks=0");
        EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
        engine::Result<std::vector<std::uint8_t>> bytes = engine::Files::ReadBytes(png);
        EXPECT_TRUE(bytes.ok()) << bytes.error();
        return r.exitCode == 0 && bytes.ok() && frame.LoadImage(bytes.value());
    }

    engine::TestHarness h;  // fresh folders
    std::string dir = h.cacheDir();
};

TEST_F(ScriptedRun, AWalkOntoTheFinishIsReportedInOrder) {
    Summary s = Play("2018_7.json", Walkway(12, {{1, 1, 8}}), "at 0 hold forward\nat 3 end\n", "--mobile");
    EXPECT_EQ(s.level, "2018_7");
    EXPECT_EQ(s.states, (std::vector<std::string>{"GamePlay", "Finish"}));
    EXPECT_EQ(s.finalState, "Finish");
    EXPECT_EQ(s.interstitials, 1);
    ASSERT_GE(s.At("interstitial", "shown"), 0);
    EXPECT_LT(s.At("interstitial", "shown"), s.At("state", "Finish"));
    ASSERT_EQ(s.analytics.size(), 1u);
    EXPECT_EQ(s.analytics[0].level, "2018_7");
    EXPECT_EQ(s.analytics[0].Through, 1);
    // A level file has no next level to unlock.
    EXPECT_TRUE(s.progress.empty());
    EXPECT_EQ(s.banner.back(), "hide");
    ASSERT_EQ(s.finalPosition.size(), 3u);
    EXPECT_NEAR(s.finalPosition[0], 1.5f, 1e-3f);
    EXPECT_GT(s.finalPosition[2], 8.0f);
    EXPECT_LT(s.finalPosition[2], 9.0f);
    EXPECT_TRUE(s.problems.empty());
}

// The solver's route for a shipped level, played in the level scene: the level is passed and the next
// one of the series unlocked.
TEST_F(ScriptedRun, TheSolversRouteForAShippedLevelPassesItAndUnlocksTheNext) {
    if (!engine::Resources::Exists("Levels/2018/2018_1")) GTEST_SKIP() << "the build ships no levels";
    const std::string route = dir + "/2018_1.route";
    RunResult solved = Skyhop("level solve 2018_1 --route '" + route + "'");
    ASSERT_EQ(solved.exitCode, 0) << solved.out << solved.err;
    RunResult r = Skyhop("play --level 2018_1 --headless --null-device --input '" + route +
                         "' --seconds 2 --summary - --mobile");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    engine::json::Result<Summary> s = engine::json::Read<Summary>(r.out);
    ASSERT_TRUE(s.ok()) << s.error();
    EXPECT_EQ(s.value().states, (std::vector<std::string>{"GamePlay", "Finish"}));
    EXPECT_EQ(s.value().progress, std::vector<std::string>{"level_2018_2"});
    ASSERT_EQ(s.value().analytics.size(), 1u);
    EXPECT_EQ(s.value().analytics[0].level, "2018_1");
}

// The best time per level: written once at the finish, kept by a slower run in the same data folder,
// replaced by a faster one.
TEST_F(ScriptedRun, AFinishWritesItsBestTimeOnceAndASlowerFinishKeepsIt) {
    const std::string map = Walkway(12, {{1, 1, 8}});
    // Standing still after the first step: the clock runs from the first move.
    const std::string slow = "at 0 press jump\nat 1.5 hold forward\nat 5 end\n";
    const std::string fast = "at 0 hold forward\nat 3 end\n";
    auto seconds = [](const std::vector<std::string>& written) {
        EXPECT_EQ(written.size(), 1u);
        const std::string& entry = written.empty() ? std::string("? 0") : written.front();
        EXPECT_EQ(entry.substr(0, entry.find(' ')), "2018_7");
        return std::stof(entry.substr(entry.find(' ') + 1));
    };

    Summary first = Play("2018_7.json", map, slow);
    ASSERT_EQ(first.finalState, "Finish");
    const float slowTime = seconds(first.bestTimes);
    Summary second = Play("2018_7.json", map, "at 0 press jump\nat 2 hold forward\nat 5.5 end\n");
    EXPECT_EQ(second.finalState, "Finish");
    EXPECT_TRUE(second.bestTimes.empty()) << "an equal or slower finish keeps the best";
    Summary third = Play("2018_7.json", map, fast);
    EXPECT_EQ(third.finalState, "Finish");
    const float fastTime = seconds(third.bestTimes);
    EXPECT_LT(fastTime, slowTime - 1.0f);
    EXPECT_GT(fastTime, 1.0f);
}

// A run's time is its fixed steps from the first move to the step that ends in the finish: the same at every
// frame rate, and the same the offline replay gives for the same inputs.
TEST_F(ScriptedRun, ARunsTimeCountsItsStepsAtEveryFrameRateAsTheReplayDoes) {
    const std::string map = Walkway(12, {{1, 1, 8}});
    const std::string script = "at 0.4 hold forward\nat 0.9 hold run\nat 3 end\n";
    const auto parsed = Skyhop::LevelTools::ParseRouteScript(script);
    ASSERT_TRUE(parsed.ok());
    const Skyhop::LevelTools::LevelWorld world(Cubist::VoxelUtils::ReadMapFileObject(map));
    const Skyhop::LevelTools::RunTiming replay =
        Skyhop::LevelTools::TimeRun(world, Skyhop::LevelTools::ExpandRoute(parsed.value(), world.startYaw()));
    ASSERT_TRUE(replay.finished) << replay.failure;
    char want[32];
    std::snprintf(want, sizeof want, "%.3f", replay.seconds);
    int id = 20;
    for (const char* dt : {"0.03333333333333333", "0.016666666666666666", "0.006944444444444444", "0.0125"}) {
        const std::string level = "2018_" + std::to_string(id++);
        Summary s = Play(level + ".json", map, script, std::string("--fixed-dt ") + dt);
        EXPECT_EQ(s.finalState, "Finish") << dt;
        EXPECT_EQ(s.bestTimes, std::vector<std::string>{level + " " + want}) << "at " << dt << " s a frame";
    }
}

// The best run beside the best time: a faster second finish replaces the first one's inputs, which
// replayed from the map's start reach the finish; a slower third leaves them.
TEST_F(ScriptedRun, ASecondFasterFinishKeepsItsRunAsTheBestRun) {
    const std::string map = Walkway(12, {{1, 1, 8}});
    const std::string ghost = h.dataDir() + "/ghosts/2018_7.route";
    auto stored = [&] {
        auto text = engine::Files::ReadText(ghost);
        EXPECT_TRUE(text.ok()) << ghost;
        auto run = Skyhop::LevelTools::ParseRouteScript(text.value_or(""));
        EXPECT_TRUE(run.ok()) << run.error();
        return run.value_or({});
    };
    Skyhop::LevelTools::LevelWorld world(Cubist::VoxelUtils::ReadMapFileObject(map));

    ASSERT_EQ(Play("2018_7.json", map, "at 0 hold forward\nat 0.5 release forward\nat 1.5 hold forward\nat 5 end\n")
                  .finalState, "Finish");
    const Skyhop::LevelTools::RouteScript first = stored();
    ASSERT_EQ(Play("2018_7.json", map, "at 0 hold forward\nat 3 end\n").finalState, "Finish");
    const Skyhop::LevelTools::RouteScript second = stored();
    EXPECT_LT(second.Duration() + 0.8, first.Duration());
    for (const auto* run : {&first, &second}) {
        Skyhop::LevelTools::ReplayResult replay = Skyhop::LevelTools::Replay(world, *run);
        EXPECT_TRUE(replay.finished) << Skyhop::LevelTools::FormatRouteScript(*run);
    }
    ASSERT_EQ(Play("2018_7.json", map, "at 0 hold forward\nat 1 release forward\nat 1.2 hold forward\nat 5 end\n")
                  .finalState, "Finish");
    EXPECT_EQ(stored(), second);
}

// A script can push the touch stick part way, as a phone player does: the run is the best run, kept with
// the same pushes, and those replayed from the map's start reach the finish too.
TEST_F(ScriptedRun, AScriptOnAHalfPushedStickKeepsItsRunWithTheStick) {
    const std::string map = Walkway(12, {{1, 1, 8}});
    Summary s = Play("2018_7.json", map,
                     "at 0 hold forward\nat 0 stick 0 0.6\nat 1 stick 0.3 0.5\nat 1.3 stick -0.05 0.7\nat 5 end\n");
    ASSERT_EQ(s.finalState, "Finish");
    ASSERT_EQ(s.bestTimes.size(), 1u);
    EXPECT_GT(std::stof(s.bestTimes[0].substr(s.bestTimes[0].find(' ') + 1)), 3.0f)
        << "slower than a walk on the keys: the stick moved the player, not the held key";
    engine::Result<std::string> text = engine::Files::ReadText(h.dataDir() + "/ghosts/2018_7.route");
    ASSERT_TRUE(text.ok()) << text.error();
    for (const char* line : {" stick 0 0.6\n", " stick 0.3 0.5\n", " stick -0.05 0.7\n"})
        EXPECT_NE(text.value().find(line), std::string::npos) << line << " in\n" << text.value();
    engine::Result<Skyhop::LevelTools::RouteScript> run = Skyhop::LevelTools::ParseRouteScript(text.value());
    ASSERT_TRUE(run.ok()) << run.error();
    Skyhop::LevelTools::LevelWorld world(Cubist::VoxelUtils::ReadMapFileObject(map));
    EXPECT_TRUE(Skyhop::LevelTools::Replay(world, run.value()).finished) << text.value();
}

// The level-passed panel of a first finish: the time and best line under the level's number, "New best!"
// in the accent colour beside it.
TEST_F(ScriptedRun, TheLevelPassedPanelShowsTheTimeAndTheBest) {
    const std::string png = dir + "/passed.png";
    const std::string mapFile = Write("2018_7.json", Walkway(12, {{1, 1, 8}}));
    const std::string scriptFile = Write("route.txt", "at 0 hold forward\nat 3 screenshot " + png + "\nat 3.1 end\n");
    RunResult r = Skyhop("play --level-file '" + mapFile + "' --headless --size 640x360 --input '" + scriptFile +
                             "' --summary -",
                         "ASAN_OPTIONS=detect_leaks=0");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    engine::Result<std::vector<std::uint8_t>> bytes = engine::Files::ReadBytes(png);
    ASSERT_TRUE(bytes.ok()) << bytes.error();
    engine::Texture2D frame;
    ASSERT_TRUE(frame.LoadImage(bytes.value()));
    ASSERT_EQ(frame.height(), 360);
    // Rows run bottom up; count the light letters on the result line and the accent ones of "New best!".
    auto count = [&](int x0, int x1, int y0, int y1, auto&& is) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) n += is(frame.GetPixel(x, 359 - y)) ? 1 : 0;
        return n;
    };
    auto white = [](engine::Color c) { return c.r > 0.85f && c.g > 0.85f && c.b > 0.85f; };
    auto accent = [](engine::Color c) { return c.r > 0.8f && c.g > 0.55f && c.b < 0.4f; };
    EXPECT_GT(count(150, 490, 76, 100, white), 100) << "no time line under the level's number";
    EXPECT_GT(count(430, 540, 52, 76, accent), 40) << "no \"New best!\" beside the number";
}

TEST_F(ScriptedRun, OffAPhoneTheFinishSendsNoAnalytics) {
    Summary s = Play("walk.json", Walkway(12, {{1, 1, 8}}), "at 0 hold forward\nat 3 end\n");
    EXPECT_EQ(s.level, "file_walk");
    EXPECT_EQ(s.finalState, "Finish");
    EXPECT_TRUE(s.analytics.empty());
}

TEST_F(ScriptedRun, FallingOutFailsOnceAndAgainAfterARestartClick) {
    Summary s = Play("fall.json", Walkway(3),
                     "at 0 hold forward\n"
                     "at 1.5 release forward\n"
                     "at 6 click RestartButton\n"
                     "at 7 hold forward\n"
                     "at 12 end\n");
    EXPECT_EQ(s.states, (std::vector<std::string>{"GamePlay", "Fail", "GamePlay", "Fail"}));
    EXPECT_EQ(OnlyHazards(s.sounds), (std::vector<std::string>{"FallsSound", "FallsSound"}));
    EXPECT_EQ(s.interstitials, 0);
    EXPECT_TRUE(s.problems.empty()) << s.problems.front();
}

// R is the restart button's path from Fail and Pause without a click; from Finish it does nothing.
TEST_F(ScriptedRun, RRestartsFromFailAndPauseWithoutAClick) {
    Summary s = Play("fall.json", Walkway(3),
                     "at 0 hold forward\n"
                     "at 1.5 release forward\n"
                     "at 6 key R\n"
                     "at 7 key Escape\n"
                     "at 7.5 key R\n"
                     "at 8.5 key R\n"
                     "at 9 end\n");
    EXPECT_EQ(s.states, (std::vector<std::string>{"GamePlay", "Fail", "GamePlay", "Pause", "GamePlay"}));
    EXPECT_TRUE(s.problems.empty()) << s.problems.front();
    EXPECT_NEAR(s.finalPosition[2], 1.5f, 0.01f) << "back at the start";
}

TEST_F(ScriptedRun, TheBackgroundPausesAGameInPlay) {
    Summary s = Play("bg.json", Walkway(5), "at 0.5 background\nat 0.8 foreground\nat 1 end\n");
    EXPECT_EQ(s.states, (std::vector<std::string>{"GamePlay", "Pause"}));
    EXPECT_EQ(s.finalState, "Pause");
}

TEST_F(ScriptedRun, AFinishedVideoPassesAFailedLevelWithoutAnInterstitial) {
    // The desktop's house video: ready a moment after start-up, then a countdown played to its end.
    Summary s = Play("lava.json", Walkway(12, {}, {{1, 1, 4}}),
                     "at 0 hold forward\n"
                     "at 1.5 release forward\n"
                     "at 2 click CanNotPassLevelButton\n"
                     "at 2.5 click WatchVideoPanel/Panel/YesButton\n"
                     "at 10 click WatchVideoPanel/Panel/OkButton\n"
                     "at 10.5 end\n",
                     "--mobile");
    EXPECT_EQ(s.states, (std::vector<std::string>{"GamePlay", "Fail", "Finish"}));
    EXPECT_EQ(OnlyHazards(s.sounds), std::vector<std::string>{"FizzSound"});
    EXPECT_EQ(s.rewardedVideo, (std::vector<std::string>{"ready", "show", "Finished"}));
    EXPECT_EQ(s.interstitials, 0);
    ASSERT_EQ(s.analytics.size(), 1u);
    EXPECT_EQ(s.analytics[0].Through, 2);
    EXPECT_TRUE(s.problems.empty()) << s.problems.front();
}

TEST_F(ScriptedRun, ABrokenMapShowsTheErrorAndItsOkAsksForTheMainScene) {
    Summary s =
        Play("broken.json", "{\"CommonBlocks\": [", "at 0.5 click MessageAlert/Panel/OkButton\nat 1.5 end\n");
    EXPECT_EQ(s.alerts, std::vector<std::string>{"Something went wrong. Please try again."});
    EXPECT_EQ(s.sceneLoads, std::vector<std::string>{"MainScene"});
    EXPECT_EQ(s.states, std::vector<std::string>{"GamePlay"});
}

TEST_F(ScriptedRun, BadArgumentsAndScriptsAreClearErrors) {
    const std::string map = Write("ok.json", Walkway(3));
    struct Case {
        std::string args;
        std::string says;
    };
    const std::vector<Case> cases = {
        {"play --headless", "give one of --level ID or --level-file FILE"},
        {"play --level 2018_9999 --headless", "no shipped level '2018_9999'"},
        {"play --level-file '" + dir + "/none.json' --headless", "no map file at"},
        {"play --level-file '" + map + "' --headless --input '" + Write("bad.txt", "at 1 hold sideways\n") +
             "'",
         "line 1: 'hold' needs one key"},
        {"play --level-file '" + map + "' --headless --input '" + dir + "/absent.txt'",
         "can't read the script"},
    };
    for (const Case& c : cases) {
        RunResult r = Skyhop(c.args);
        EXPECT_EQ(r.exitCode, 2) << c.args;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << c.args << "\n" << r.err;
    }
}

TEST_F(ScriptedRun, AScriptsScreenshotAndAMissingWidgetAreReported) {
    const std::string png = dir + "/frame.png";
    const std::string mapFile = Write("shot.json", Walkway(5));
    const std::string scriptFile =
        Write("route.txt", "at 0.2 screenshot " + png + "\nat 0.3 click NoSuchButton\nat 0.5 end\n");
    RunResult r = Skyhop("play --level-file '" + mapFile + "' --headless --size 320x180 --input '" +
                         scriptFile + "' --summary -");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    engine::json::Result<Summary> s = engine::json::Read<Summary>(r.out);
    ASSERT_TRUE(s.ok()) << s.error();
    EXPECT_EQ(s.value().problems, std::vector<std::string>{"click: no widget at 'NoSuchButton'"});
    engine::Result<std::vector<std::uint8_t>> bytes = engine::Files::ReadBytes(png);
    ASSERT_TRUE(bytes.ok()) << bytes.error();
    engine::Texture2D frame;
    ASSERT_TRUE(frame.LoadImage(bytes.value()));
    EXPECT_EQ(frame.width(), 320);
    EXPECT_EQ(frame.height(), 180);
}

// The level scene's picture on the desktop: sky at the top, blocks in the middle, no on-screen controls, and
// the key-hint strip across the bottom for the first seconds.
TEST_F(ScriptedRun, TheLevelScenesScreenshotShowsSkyBlocksAndKeyHints) {
    engine::Texture2D frame;
    ASSERT_TRUE(Screenshot("--level demo --size 640x360", frame));
    ASSERT_EQ(frame.width(), 640);
    auto sky = [](engine::Color c) { return c.b > 0.6f && c.b > c.r + 0.1f; };
    // Rows run bottom up: the top row is height - 1.
    EXPECT_TRUE(sky(frame.GetPixel(320, 290)));
    int blocks = 0;
    for (int y = 100; y < 230; y += 4)
        for (int x = 220; x < 420; x += 4)
            if (!sky(frame.GetPixel(x, y))) ++blocks;
    EXPECT_GT(blocks, 200) << "the course ahead should fill the middle of the picture";
    // Where a phone shows the joystick's light grey handle, the desktop sees the world: the sky there.
    EXPECT_TRUE(sky(frame.GetPixel(85, 85)));
    // The strip's dark band over the sky, just left of where its white letters start.
    int dark = 0;
    for (int x = 100; x < 150; x += 5)
        if (const engine::Color c = frame.GetPixel(x, 30); c.b < 0.55f && c.r < 0.45f) ++dark;
    EXPECT_GE(dark, 8) << "the key hints should darken the bottom of the view";
}

// A wide grass floor seen at a grazing angle, across the grain of the atlas: no pixel of the floor takes its
// colour from the atlas tile beside grass (the brown of its side), at any distance.
TEST_F(ScriptedRun, AGrassFloorAtAGrazingAngleShowsNoNeighbouringTile) {
    std::string cells;
    for (int x = -40; x <= 40; ++x)
        for (int z = 0; z < 120; ++z)
            cells += std::string(cells.empty() ? "" : ",") + "{\"id\":0,\"x\":" + std::to_string(x) + ",\"y\":0,\"z\":" +
                     std::to_string(z) + "}";
    const std::string map = "{\"CommonBlocks\":[" + cells +
                            "],\"FinishBlocks\":[{\"id\":21,\"x\":0,\"y\":1,\"z\":119}],\"HurtBlocks\":[],"
                            "\"StartPositionInfo\":{\"posX\":0.5,\"posY\":1.9,\"posZ\":0.5,\"rotY\":37}}";
    const std::string file = Write("2018_9.json", map);
    engine::Texture2D frame;
    ASSERT_TRUE(Screenshot("--level '" + file + "' --size 1280x720", frame));
    // The floor from just under the horizon down to above the hand and the key hints (rows run bottom up).
    int green = 0, brown = 0;
    for (int y = 120; y < 326; ++y)
        for (int x = 0; x < 780; ++x) {
            const engine::Color c = frame.GetPixel(x, y);
            if (c.g > c.r) ++green;
            else ++brown;
        }
    EXPECT_GT(green, 100000) << "the floor should fill the view";
    EXPECT_EQ(brown, 0);
}

}  // namespace
}  // namespace leveltest
