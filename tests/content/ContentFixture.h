#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/data/Resources.h"
#include "game/ConfigAssets.h"
#include "game/LevelsList.h"
#include "game/MainSeriesLists.h"
#include "packs/LevelsPackInfo.h"
#include "testing/TestHarness.h"

namespace contenttest {

// The eight groups of the level selection, as the group buttons label them.
struct GroupRange {
    int first, last;
};
inline constexpr GroupRange Groups[] = {{1, 99},    {100, 198}, {199, 297}, {298, 396},
                                        {397, 495}, {496, 594}, {595, 693}, {694, 722}};
inline constexpr int SeriesLength = 722;

// Clean engine and services over the build's real assets: what the game ships, as it loads it.
class ShippedContent : public ::testing::Test {
protected:
    ShippedContent() { engine::Resources::SetRoot({}); }

    // Group `group`'s (1..8) list as the selection screen loads it; null when absent.
    static std::shared_ptr<Skyhop::LevelsList> GroupList(int group) {
        const std::string path = Skyhop::MainSeriesListPath(group);
        if (!engine::Resources::Exists(path)) return nullptr;
        return Skyhop::ConfigAssets::Load<Skyhop::LevelsList>(path);
    }
    // The built-in packs as their screen loads them; null when absent.
    static std::shared_ptr<Skyhop::LevelsPacksList> Packs() {
        return Skyhop::ConfigAssets::Load<Skyhop::LevelsPacksList>(Skyhop::LevelsPacksList::ResourcePath);
    }

    engine::TestHarness harness;
};

// What a command printed (stdout and stderr together) and how it ended.
struct CommandRun {
    int code = -1;  // the exit code; -1 when it did not exit normally (killed, timed out: 124)
    std::string output;
};

// Runs a shell command line; every argument must already be quoted.
inline CommandRun RunCommand(const std::string& command) {
    CommandRun r;
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return r;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) r.output.append(buf, n);
    const int status = ::pclose(pipe);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// A path in single quotes for the shell (paths here never hold a quote themselves).
inline std::string Quote(const std::string& path) {
    return "'" + path + "'";
}

}  // namespace contenttest
