// The `skyhop` command as players and scripts run it: headless scene runs, folders, exit codes.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "testing/CommandRun.h"
#include "testing/TestHarness.h"

namespace {

using RunResult = engine::CommandRun;  // standard error folded into out

// Runs the built binary with fixed arguments (no shell input comes from outside the test).
RunResult Skyhop(const std::string& args) {
    std::string binary = std::string(SKYHOP_BUILD_DIR) + "/app/skyhop";
    RunResult r;
    if (!std::filesystem::exists(binary)) {
        r.out = "missing " + binary + " (build the skyhop target)";
        return r;
    }
    return engine::RunCommand("'" + binary + "' " + args);
}

class SkyhopCommand : public ::testing::Test {
protected:
    engine::TestHarness h;  // only for its fresh temp folders
    std::string Folders() const {
        return "--data-dir '" + h.dataDir() + "' --cache-dir '" + h.cacheDir() + "'";
    }
};

TEST_F(SkyhopCommand, HeadlessRunsTheSceneForTheFramesAskedAndReportsIt) {
    RunResult r = Skyhop("--headless --scene Demo --frames 130 " + Folders());
    ASSERT_EQ(r.exitCode, 0) << r.out;
    EXPECT_NE(r.out.find("ran 130 frames of scene 'Demo'"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("objects: 5"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Spinner [Spinner]"), std::string::npos) << r.out;
    // The demo's frame task reports each second of game time, into the log file in the data folder.
    std::ifstream log(h.dataDir() + "/skyhop.log");
    std::stringstream text;
    text << log.rdbuf();
    EXPECT_NE(text.str().find("Demo: 1 s of game time, frame 61"), std::string::npos) << text.str();
    EXPECT_NE(text.str().find("Demo: 2 s of game time"), std::string::npos) << text.str();
}

TEST_F(SkyhopCommand, AnUnknownSceneIsAClearErrorWithExitCodeTwo) {
    RunResult r = Skyhop("--headless --scene NoSuchScene --frames 3 " + Folders());
    EXPECT_EQ(r.exitCode, 2) << r.out;
    EXPECT_NE(r.out.find("unknown scene 'NoSuchScene'"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Demo"), std::string::npos) << "it lists the scenes it knows: " << r.out;
}

TEST_F(SkyhopCommand, BadArgumentsAndAnUnusableDataFolderFailWithoutRunning) {
    EXPECT_NE(Skyhop("--headless --frames -4 " + Folders()).exitCode, 0);
    EXPECT_NE(Skyhop("--no-such-option").exitCode, 0);
    std::string file = h.dataDir() + "/not-a-folder";
    std::ofstream(file) << "x";
    RunResult r =
        Skyhop("--headless --frames 1 --data-dir '" + file + "/sub' --cache-dir '" + h.cacheDir() + "'");
    EXPECT_EQ(r.exitCode, 2) << r.out;
    EXPECT_EQ(r.out.find("ran "), std::string::npos) << r.out;
}

// As with git-style tools, the global options may come after the subcommand (and its own subcommand).
TEST_F(SkyhopCommand, GlobalOptionsAreTakenAfterTheSubcommandToo) {
    const std::string map = h.cacheDir() + "/level.json";
    std::ofstream(map) << R"({"CommonBlocks": [{"id": 1, "x": 0, "y": 0, "z": 0}],
        "StartPositionInfo": {"posX": 0.5, "posY": 1.9, "posZ": 0.5, "rotY": 0}})";
    for (const std::string& command : {"map check '" + map + "'", "level solve '" + map + "'"}) {
        const std::string data = h.dataDir() + "/after-" + std::to_string(command.size());
        std::filesystem::create_directories(data);
        RunResult r = Skyhop(command + " --data-dir '" + data + "' --cache-dir '" + h.cacheDir() + "'");
        EXPECT_EQ(r.out.find("were not expected"), std::string::npos) << command << ": " << r.out;
        EXPECT_TRUE(std::filesystem::exists(data + "/skyhop.log")) << command << ": the data folder is used";
    }
    EXPECT_EQ(Skyhop("map check '" + map + "' " + Folders()).exitCode, 0);
    EXPECT_NE(Skyhop("map check '" + map + "' --no-such-option " + Folders()).exitCode, 0);
}

}  // namespace
