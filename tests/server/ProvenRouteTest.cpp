// "Proven" is a promise to the reviewer and the players: the route that proved an upload is one the
// level scene plays to Finish. Each upload below is judged by the server, then its map goes to the built
// game's `skyhop level check`, which solves it as the server does and plays the route through the level
// scene at two frame times and on a jittered clock.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "ServerFixture.h"
#include "engine/data/Json.h"
#include "testing/CommandRun.h"

namespace servertest {
namespace {

struct ProvenCase {
    const char* name;
    std::string map;
};

class ProvenRoute : public ServerTest, public ::testing::WithParamInterface<ProvenCase> {};

TEST_P(ProvenRoute, ThePlayedRouteReachesTheFinishInTheLevelScene) {
    auto response = Post(UploadParts(GetParam().map, FileName(1)));
    ASSERT_EQ(response.status, 201) << response.body;
    auto body = engine::json::Parse(response.body);
    ASSERT_TRUE(body);
    const Skyhop::Server::UploadRecord record = Judged(body.value().Find("id")->AsInt64());
    ASSERT_EQ(record.verdict.verdict, Skyhop::Server::Verdict::Proven);

    const std::string binary = std::string(SKYHOP_BUILD_DIR) + "/app/skyhop";
    ASSERT_TRUE(fs::exists(binary)) << "missing " << binary << " (build the skyhop target)";
    const fs::path mapFile = dir / "upload.map";
    std::ofstream(mapFile, std::ios::binary) << GetParam().map;
    const engine::CommandRun run = engine::RunCommand(
        "'" + binary + "' --data-dir '" + (dir / "data").string() + "' --cache-dir '" + (dir / "cache").string() +
        "' level check '" + mapFile.string() + "' --frame-times 1/60,1/144,~1/30");
    EXPECT_EQ(run.exitCode, 0) << run.out;
    EXPECT_NE(run.out.find("1 of 1 proven levels reach Finish along their routes at 1/144 s"), std::string::npos)
        << run.out;
}

INSTANTIATE_TEST_SUITE_P(
    Uploads, ProvenRoute,
    ::testing::Values(
        // The finish stands on the floor at the end of the walk; the start is above standing height.
        ProvenCase{"AWalkInFinish", CourseMap(8)},
        // A two-cell gap before it, jumped.
        ProvenCase{"AGapThenTheFinish", CourseMap(9, 5)}),
    [](const ::testing::TestParamInfo<ProvenCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace servertest
