#include <gtest/gtest.h>

#include "ServerFixture.h"
#include "content/PackArchive.h"
#include "engine/data/Hash.h"
#include "engine/data/Json.h"
#include "leveltools/Solver.h"
#include "voxel/VoxelUtils.h"

namespace servertest {
namespace {

// The root the build makes for make play: what the game meets when it starts against it.
TEST(SampleRoot, HoldsTwoPlayablePacksAndTheirConfiguration) {
    const fs::path root = fs::path(SKYHOP_BUILD_DIR) / "server-root";
    auto read = [&](const std::string& file) {
        auto text = engine::Files::ReadText(root / file);
        EXPECT_TRUE(text) << file;
        auto value = text ? engine::json::Parse(text.value()) : engine::Result<engine::json::Value>::Failure("-");
        EXPECT_TRUE(value) << file;
        return value ? value.value() : engine::json::Value();
    };
    auto config = read("remote-config.json");
    ASSERT_TRUE(config.IsObject());
    const std::string catalogueUrl = config.Find("LevelPacksPath")->AsString();
    const std::string base = catalogueUrl.substr(0, catalogueUrl.size() - std::string("/packs/catalogue.json").size());
    EXPECT_EQ(base + "/packs/catalogue.json", catalogueUrl);
    EXPECT_GE(config.Find("ActualPacksVersion")->AsInt64(), 1);
    EXPECT_EQ(config.Find("LevelUploadUrl")->AsString(), base + "/api/uploads");
    ASSERT_NE(config.Find("LevelRunsUrl"), nullptr);
    EXPECT_EQ(config.Find("LevelRunsUrl")->AsString(), base + "/api/runs");

    auto catalogue = read("packs/catalogue.json");
    const auto& items = catalogue.Find("Items")->Items();
    ASSERT_EQ(items.size(), 2u);
    for (const auto& item : items) {
        const std::string url = item.Find("androidPath")->AsString();
        ASSERT_EQ(url.rfind(base + "/packs/", 0), 0u) << url;
        auto bytes = engine::Files::ReadText(root / url.substr(base.size() + 1));
        ASSERT_TRUE(bytes) << url;
        EXPECT_EQ(engine::Sha256Hex(bytes.value()), item.Find("sha256")->AsString());
        auto pack = Skyhop::Content::ReadPackArchive(bytes.value());
        ASSERT_TRUE(pack) << pack.error();
        ASSERT_GE(pack.value().levels.size(), 3u);
        EXPECT_EQ(pack.value().levels.front().info.id, item.Find("initialLevelId")->AsString());
        // Every level can be passed: the solver finds a route through the map the archive carries.
        for (const auto& level : pack.value().levels) {
            auto map = Cubist::VoxelUtils::ReadMapFileObject(level.mapText);
            EXPECT_TRUE(Skyhop::LevelTools::Solve(Skyhop::LevelTools::LevelWorld(map)).passable)
                << level.info.id;
        }
    }

    auto games = read("anothergames/another_games.json");
    ASSERT_GT(games.Find("Games")->Size(), 0u);
    for (const auto& game : games.Find("Games")->Items()) {
        const std::string logo = game.Find("GameLogo")->AsString();
        ASSERT_EQ(logo.rfind(base + "/anothergames/", 0), 0u) << logo;
        EXPECT_TRUE(fs::is_regular_file(root / logo.substr(base.size() + 1))) << logo;
    }
}

}  // namespace
}  // namespace servertest
