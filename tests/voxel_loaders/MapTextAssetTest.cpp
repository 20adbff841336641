/*
 * Checks MapTextAsset::FromResource against a temporary resource root: a shipped text comes back
 * whole, and a bad path gives an empty optional plus a logged error.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "engine/data/Resources.h"
#include "testing/TestHarness.h"
#include "voxel/MapTextAsset.h"

namespace loadertest {
namespace {

// Scenes author their maps as shipped resources; a missing or refused path is a logged error, not a throw.
TEST(MapTextAssetTest, ReadsAShippedTextOrLogsWhyNot) {
    engine::TestHarness h;
    const std::filesystem::path root = std::filesystem::path(h.dataDir()) / "assets";
    std::filesystem::create_directories(root / "Levels");
    std::ofstream(root / "Levels" / "Menu.json") << "{\"CommonBlocks\": []}\n";
    engine::Resources::SetRoot(root);

    // The path leaves out ".json", and the asset keeps it in that form as its name.
    const std::optional<Cubist::MapTextAsset> menu = Cubist::MapTextAsset::FromResource("Levels/Menu");
    ASSERT_TRUE(menu.has_value());
    EXPECT_EQ(menu->name, "Levels/Menu");
    EXPECT_EQ(menu->text, "{\"CommonBlocks\": []}\n");
    EXPECT_TRUE(h.errors().empty());

    // The second path climbs out of the root with "..".
    for (const char* path : {"Levels/Missing", "../Levels/Menu", ""}) {
        h.ClearLog();
        EXPECT_FALSE(Cubist::MapTextAsset::FromResource(path).has_value()) << path;
        EXPECT_FALSE(h.errors().empty()) << path;
    }
    // The root is shared by the whole process, so it is reset for later tests.
    engine::Resources::SetRoot({});
}

}  // namespace
}  // namespace loadertest
