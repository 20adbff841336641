// The newcomer's path as a scripted headless run of the whole app: `skyhop --headless --scene
// InitialScene --input docs/newcomer.script --summary -`, from start-up through the menus into 2018_1.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "engine/data/Files.h"
#include "engine/data/Json.h"
#include "engine/data/Resources.h"
#include "testing/CommandRun.h"
#include "testing/TestHarness.h"

namespace leveltest {
namespace {

struct AppSummary {
    std::string level;
    std::vector<std::string> sceneLoads;
    std::vector<std::string> scenesEntered;
    std::vector<std::string> progress;
    std::vector<std::string> states;
    std::vector<std::string> alerts;
    std::vector<std::string> problems;
    bool quitRequested = false;
    static constexpr auto JsonFields() {
        using engine::json::Field;
        using S = AppSummary;
        return std::make_tuple(Field("level", &S::level), Field("sceneLoads", &S::sceneLoads),
                               Field("scenesEntered", &S::scenesEntered), Field("progress", &S::progress),
                               Field("states", &S::states), Field("alerts", &S::alerts),
                               Field("problems", &S::problems), Field("quitRequested", &S::quitRequested));
    }
};

using RunResult = engine::CommandRun;

class NewcomerScript : public ::testing::Test {
protected:
    void SetUp() override {
        if (!engine::Resources::Exists("Levels/2018/Lists/Group_1"))
            GTEST_SKIP() << "this build ships no levels (" << SKYHOP_BUILD_DIR << "/assets/Levels)";
    }
    // Runs the built binary on fresh folders with fixed arguments (nothing from outside reaches the shell).
    RunResult Skyhop(const std::string& args) {
        const std::string binary = std::string(SKYHOP_BUILD_DIR) + "/app/skyhop";
        RunResult r;
        if (!std::filesystem::exists(binary)) {
            r.err = "missing " + binary + " (build the skyhop target)";
            return r;
        }
        const std::string cmd = "'" + binary + "' --data-dir '" + h.dataDir() + "' --cache-dir '" +
                                h.cacheDir() + "' " + args;
        return engine::RunCommand(cmd, engine::StandardError::Apart);
    }

    engine::TestHarness h;  // fresh folders: a first start
};

TEST_F(NewcomerScript, StartUpThroughTheMenusIntoTheFirstLevel) {
    const std::string script = std::string(SKYHOP_SOURCE_DIR) + "/docs/newcomer.script";
    RunResult r = Skyhop("--headless --null-device --scene InitialScene --input '" + script +
                         "' --seconds 0.5 --summary -");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    engine::json::Result<AppSummary> parsed = engine::json::Read<AppSummary>(r.out);
    ASSERT_TRUE(parsed.ok()) << parsed.error() << "\n" << r.out << r.err;
    const AppSummary& s = parsed.value();

    EXPECT_TRUE(s.problems.empty()) << s.problems.front();
    const std::vector<std::string> path{"MainScene", "Levels2018Scene", "LevelScene"};
    EXPECT_EQ(s.sceneLoads, path);
    EXPECT_EQ(s.scenesEntered, path);
    // Start-up opens the first level of the series and the first of the built-in packs.
    EXPECT_EQ(s.progress, (std::vector<std::string>{"level_2018_1", "level_community_1", "level_community_25",
                                                    "level_community_55"}));
    EXPECT_EQ(s.level, "2018_1");
    EXPECT_EQ(s.states, std::vector<std::string>{"GamePlay"});
}

// The keyboard on the menus: Esc on the community levels screen goes back to the main menu, and Esc on
// the main menu asks whether to quit, which Esc answers with no.
TEST_F(NewcomerScript, EscFromTheCommunityLevelsScreenGoesBackToTheMainMenu) {
    const std::string script = h.cacheDir() + "/esc.script";
    ASSERT_TRUE(engine::Files::WriteFileAtomic(script, std::string("at 1 click Canvas/SafeArea/Menu/CommunityLevelsButton\n"
                                                                   "wait 1\nclick LocalLevelsButton\n"
                                                                   "wait 1\nclick Packs/Viewport/Content/PackItem\n"
                                                                   "wait 1\nkey Escape\n"
                                                                   "wait 1\nkey Escape\n"
                                                                   "wait 0.5\nkey Escape\n"
                                                                   "wait 0.5\nend\n")));
    RunResult r = Skyhop("--headless --null-device --scene InitialScene --input '" + script +
                         "' --seconds 0.5 --summary -");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    engine::json::Result<AppSummary> parsed = engine::json::Read<AppSummary>(r.out);
    ASSERT_TRUE(parsed.ok()) << parsed.error() << "\n" << r.out << r.err;
    const AppSummary& s = parsed.value();
    EXPECT_TRUE(s.problems.empty()) << s.problems.front();
    EXPECT_EQ(s.scenesEntered, (std::vector<std::string>{"MainScene", "CommunityLevelsPacksScene",
                                                         "CommunityLevelsScene", "MainScene"}));
    EXPECT_EQ(s.alerts, std::vector<std::string>{"Quit the game?"});
    EXPECT_FALSE(s.quitRequested);
}

// A script on the plain run is read as strictly as in `skyhop play`.
TEST_F(NewcomerScript, AMissingOrBrokenScriptIsAClearError) {
    const std::string broken = h.cacheDir() + "/broken.script";
    ASSERT_TRUE(engine::Files::WriteFileAtomic(broken, std::string("at 2 click A\nat 1 end\n")));
    const struct {
        std::string script, message;
    } cases[] = {
        {h.cacheDir() + "/none.script", "can't read the script"},
        {broken, "time goes backwards"},
    };
    for (const auto& c : cases) {
        RunResult r =
            Skyhop("--headless --null-device --scene InitialScene --input '" + c.script + "' --summary -");
        EXPECT_EQ(r.exitCode, 2) << c.script;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_TRUE(r.out.empty()) << r.out;
    }
}

}  // namespace
}  // namespace leveltest
