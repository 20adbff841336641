#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/data/Resources.h"
#include "game/ConfigAssets.h"
#include "game/LevelsList.h"
#include "game/MainSeriesLists.h"
#include "packs/LevelsPackInfo.h"
#include "testing/CommandRun.h"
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

// Commands here fold standard error into out (a `timeout` that fires exits with 124).
using engine::CommandRun;
using engine::RunCommand;

// A path in single quotes for the shell (paths here never hold a quote themselves).
inline std::string Quote(const std::string& path) {
    return "'" + path + "'";
}

}  // namespace contenttest
