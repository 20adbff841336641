// `skyhop demo` run as the built program: the solver's route played through the real level scene,
// headless, reaches Finish on the first level and on one of the last group.
#include <filesystem>

#include "engine/data/Files.h"
#include "engine/data/Prefs.h"
#include "tests/content/ContentFixture.h"

using namespace contenttest;

namespace {

struct DemoCase {
    const char* level;
    const char* why;
};

class DemoRun : public ::testing::TestWithParam<DemoCase> {
protected:
    engine::TestHarness harness;  // fresh data and cache folders for the child as well
};

TEST_P(DemoRun, ReachesFinishHeadless) {
    const DemoCase& c = GetParam();
    SCOPED_TRACE(c.why);
    const std::filesystem::path picture = std::filesystem::path(harness.dataDir()) / "finish.png";
    // A small frame keeps the sanitizer build quick; the run is the same at any size (fixed clock).
    // GCC 12's leak checker trips over the thread-local storage of Mesa's dlopen'd libraries at exit in some
    // process layouts ("Tracer caught signal 11"); this run is about the route, so it checks no leaks.
    CommandRun r =
        RunCommand("ASAN_OPTIONS=detect_leaks=0 timeout 300 " + Quote(SKYHOP_APP) + " --data-dir " + Quote(harness.dataDir()) +
                   " --cache-dir " + Quote(harness.cacheDir()) + " demo --headless --size 320x180" +
                   " --level " + c.level + " --screenshot " + Quote(picture.string()));
    ASSERT_EQ(r.exitCode, 0) << r.out;
    EXPECT_NE(r.out.find("skyhop demo: " + std::string(c.level) + " in headless"), std::string::npos)
        << r.out;
    // The level starts in play and the route ends it in Finish, with nothing in between.
    const std::size_t states = r.out.find("states entered: GamePlay (at ");
    ASSERT_NE(states, std::string::npos) << r.out;
    const std::string line = r.out.substr(states, r.out.find('\n', states) - states);
    EXPECT_NE(line.find(") Finish (at "), std::string::npos) << line;
    EXPECT_EQ(line.find("Fail"), std::string::npos) << line;
    EXPECT_NE(r.out.find("reached Finish after"), std::string::npos) << r.out;

    // The autopilot's pass is not the player's: nothing was unlocked in the player's store.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(harness.dataDir()) / "prefs.sqlite"));
    EXPECT_FALSE(engine::PlayerPrefs::HasKey("level_2018_2"));

    engine::Result<std::string> png = engine::Files::ReadText(picture);
    ASSERT_TRUE(png.ok()) << r.out;
    EXPECT_EQ(png.value().substr(1, 3), "PNG");
}

INSTANTIATE_TEST_SUITE_P(Levels, DemoRun,
                         ::testing::Values(DemoCase{"2018_1", "the first level"},
                                           DemoCase{"2018_722", "the last level, of group 8"}),
                         [](const auto& info) { return std::string(info.param.level); });

TEST(Demo, SaysWhyWhenThereIsNothingToPlay) {
    engine::TestHarness harness;
    const std::string skyhop = "timeout 120 " + Quote(SKYHOP_APP) + " --data-dir " +
                               Quote(harness.dataDir()) + " --cache-dir " + Quote(harness.cacheDir()) +
                               " demo --headless --null-device";
    CommandRun r = RunCommand(skyhop + " --level 2018_9999");
    EXPECT_EQ(r.exitCode, 2) << r.out;
    EXPECT_NE(r.out.find("skyhop demo: '2018_9999'"), std::string::npos) << r.out;

    // A platform with no finish block: no route, so nothing is played.
    const std::filesystem::path file = std::filesystem::path(harness.dataDir()) / "nowhere.json";
    ASSERT_TRUE(engine::Files::WriteFileAtomic(
        file, R"({"CommonBlocks": [{"id": 2, "x": 0, "y": 0, "z": 0}], "FinishBlocks": [], "HurtBlocks": [],
                  "StartPositionInfo": {"posX": 0.5, "posY": 2, "posZ": 0.5, "rotY": 0}})"));
    r = RunCommand(skyhop + " --level " + Quote(file.string()));
    EXPECT_EQ(r.exitCode, 1) << r.out;
    EXPECT_NE(r.out.find("is not passable"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("states entered"), std::string::npos) << r.out;
}

}  // namespace
