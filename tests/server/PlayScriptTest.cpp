// What scripts/play hands the content server: a stand-in server records its arguments (and binds no
// port), a stand-in game says it ran.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "testing/CommandRun.h"
#include "testing/TempFolder.h"

namespace {

namespace fs = std::filesystem;

// The arguments the stand-in server was started with, one a line.
std::vector<std::string> PlayAndRecord(const fs::path& build, const fs::path& record) {
    fs::create_directories(build / "server");
    fs::create_directories(build / "app");
    fs::create_directories(build / "server-root");
    // The script writes its arguments to the record, then exec replaces the shell with sleep. The
    // process stays alive under the same pid, as a real server would, and a signal to that pid
    // reaches it.
    std::ofstream(build / "server/skyhop-server") << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << record.string()
                                                  << "'\necho 'skyhop-server: serving' >&2\nexec sleep 30\n";
    std::ofstream(build / "app/skyhop") << "#!/bin/sh\necho game ran\n";
    // Both streams were temporaries, closed at the end of their statements, so the scripts are
    // complete. They still need the execute permission.
    fs::permissions(build / "server/skyhop-server", fs::perms::owner_all);
    fs::permissions(build / "app/skyhop", fs::perms::owner_all);
    // Without the display variables the outcome does not depend on a desktop session where the
    // tests run.
    auto play = engine::RunCommand("env -u DISPLAY -u WAYLAND_DISPLAY " + std::string(SKYHOP_SOURCE_DIR) +
                                   "/scripts/play '" + build.string() + "'");
    // EXPECT, because ASSERT cannot be used in a function that returns a value.
    EXPECT_EQ(play.exitCode, 0) << play.out;
    EXPECT_NE(play.out.find("game ran"), std::string::npos) << play.out;
    std::vector<std::string> args;
    // If the server was never started there is no record, and the result is an empty list.
    std::ifstream in(record);
    for (std::string line; std::getline(in, line);) args.push_back(line);
    return args;
}

TEST(PlayScript, TheServerIsToldOfTheShippedLevelsWhenTheBuildHasThem) {
    const engine::TempFolder dir("skyhop-play");
    struct Case {
        const char* what;
        bool assets;
    };
    for (const Case c : {Case{"a build with its assets", true}, Case{"a build without them", false}}) {
        const fs::path build = dir / (c.assets ? "with" : "without");
        // An empty Levels/2018 folder is enough for the build to count as having the levels.
        if (c.assets) fs::create_directories(build / "assets/Levels/2018");
        // Each case has its own build folder and record, so arguments left by the first cannot
        // pass for those of the second.
        const auto args = PlayAndRecord(build, dir / (std::string(c.assets ? "with" : "without") + ".args"));
        ASSERT_FALSE(args.empty()) << c.what << ": the stand-in server never started";
        const auto levels = std::find(args.begin(), args.end(), "--levels");
        if (c.assets) {
            // Both positions are checked before the value is read: the option may be absent, or be
            // the last argument.
            ASSERT_NE(levels, args.end()) << c.what;
            ASSERT_NE(levels + 1, args.end()) << c.what;
            // The option names the assets folder itself, not the Levels folder inside it.
            EXPECT_EQ(fs::path(*(levels + 1)), build / "assets") << c.what;
        } else {
            EXPECT_EQ(levels, args.end()) << c.what;
        }
        EXPECT_NE(std::find(args.begin(), args.end(), "--root"), args.end()) << c.what;
    }
}

}  // namespace
