/*
 * Uploads course maps and checks the verdict that the route solver leaves on each queue record.
 * The same verdict must appear in the upload's JSON answer, in the queue's filtered lists, and
 * after a restart for records that had none yet. A verdict does not settle an upload: both proven
 * and unproven ones stay pending. The last test calls the judging function directly to see what a
 * search cut short reports.
 */
#include <gtest/gtest.h>

#include "ServerFixture.h"
#include "engine/data/Json.h"
#include "leveltools/LevelWorld.h"
#include "leveltools/Solver.h"
#include "server/UploadSolver.h"
#include "voxel/VoxelUtils.h"

namespace servertest {
namespace {

using Skyhop::Server::UploadState;
using Skyhop::Server::Verdict;

using VerdictTest = ServerTest;

TEST_F(VerdictTest, APassableUploadIsQueuedAsProvenWithTheRouteTheSolverFinds) {
    const std::string map = CourseMap(8);
    auto response = Post(UploadParts(map, FileName(1)));
    ASSERT_EQ(response.status, 201) << response.body;
    auto body = engine::json::Parse(response.body);
    ASSERT_TRUE(body);
    const std::int64_t id = body.value().Find("id")->AsInt64();

    // Solving the same map text here gives the expected time and jumps, so a change to the
    // solver's movement rules needs no new numbers in this test.
    Skyhop::LevelTools::LevelWorld world(Cubist::VoxelUtils::ReadMapFileObject(map));
    Skyhop::LevelTools::SolveResult solved = Skyhop::LevelTools::Solve(world);
    ASSERT_TRUE(solved.passable) << solved.reason;

    auto record = Judged(id);
    EXPECT_EQ(record.verdict.verdict, Verdict::Proven);
    EXPECT_NEAR(record.verdict.routeTime, solved.metrics.time, 0.001);
    EXPECT_GT(record.verdict.routeTime, 0.5);  // seven blocks of walking at least
    EXPECT_EQ(record.verdict.routeJumps, solved.metrics.jumps);
    EXPECT_EQ(record.state, UploadState::Pending);  // the reviewer still decides
    // The answer carries the verdict the queue holds.
    ASSERT_NE(body.value().Find("verdict"), nullptr) << response.body;
    EXPECT_EQ(body.value().Find("verdict")->AsString(), "proven");
    // The tolerance is far tighter than the one against the solver above, because this compares
    // the stored time with its own JSON form.
    EXPECT_NEAR(body.value().Find("routeTime")->AsDouble(), record.verdict.routeTime, 1e-9);
}

TEST_F(VerdictTest, AnUnpassableUploadIsTakenAsNotProven) {
    auto response = Post(UploadParts(CourseMap(16, 3), FileName(2)));
    // A map without a proven route is not refused: it gets 201 and a verdict of its own.
    ASSERT_EQ(response.status, 201) << response.body;
    auto body = engine::json::Parse(response.body);
    const std::int64_t id = body.value().Find("id")->AsInt64();
    auto record = Judged(id);
    EXPECT_EQ(record.verdict.verdict, Verdict::NotProven);
    EXPECT_FALSE(record.verdict.why.empty());
    EXPECT_EQ(record.state, UploadState::Pending);
    EXPECT_EQ(body.value().Find("verdict")->AsString(), "not_proven");
    // The key is absent altogether when there is no route, not sent as zero.
    EXPECT_EQ(body.value().Find("routeTime"), nullptr);

    // Sending it again gives the verdict already found.
    auto again = engine::json::Parse(Post(UploadParts(CourseMap(16, 3), FileName(2))).body);
    EXPECT_EQ(again.value().Find("verdict")->AsString(), "not_proven");
}

TEST_F(VerdictTest, UploadsLeftUncheckedAreSolvedWhenTheServerStartsAgain) {
    // The server has to be down before the record is added, or it could judge the upload before
    // the Unchecked state is read.
    StopServer();
    Skyhop::Server::NewUpload u;
    u.map = CourseMap(6);
    u.fileName = FileName(3);
    u.nickName = "Ann";
    u.levelName = "Left over";
    u.folder = "2.1.0_Linux";
    // Adding straight to the queue skips the upload request, so the record starts without a
    // verdict.
    auto added = queue->Add(u, 1800000000);
    ASSERT_TRUE(added);
    EXPECT_EQ(queue->Get(added.value().id)->verdict.verdict, Verdict::Unchecked);
    StartServer();
    EXPECT_EQ(Judged(added.value().id).verdict.verdict, Verdict::Proven);
    // The filter sees each verdict apart.
    ASSERT_EQ(Post(UploadParts(CourseMap(16, 3), FileName(4))).status, 201);
    // Ids run in order, so the upload just posted is record 2, after the one added by hand.
    Judged(2);
    // An empty state leaves that filter open, so only the verdict counts.
    auto proven = queue->List(std::nullopt, Verdict::Proven);
    auto notProven = queue->List(UploadState::Pending, Verdict::NotProven);
    ASSERT_EQ(proven.size(), 1u);
    EXPECT_EQ(proven[0].id, added.value().id);
    ASSERT_EQ(notProven.size(), 1u);
    EXPECT_EQ(notProven[0].id, 2);
    // Both filters must match: the proven record is still pending, so asking for approved ones
    // finds nothing.
    EXPECT_TRUE(queue->List(UploadState::Approved, Verdict::Proven).empty());
}

TEST(JudgeMap, ASearchOutOfTimeOrTriesIsNotProvenAndSaysSo) {
    // A passable map, but the bounds stop the search first.
    Skyhop::Server::SolverLimits outOfTime;
    // A nanosecond is over before any search can finish, whatever the machine's speed.
    outOfTime.seconds = 1e-9;
    auto late = Skyhop::Server::JudgeMap(CourseMap(8), outOfTime);
    EXPECT_EQ(late.verdict, Verdict::NotProven);
    EXPECT_NE(late.why.find("ran out of time"), std::string::npos) << late.why;
    // With the default limits the same map is proven, so the verdict above came from the time
    // bound and not from the map.
    EXPECT_EQ(Skyhop::Server::JudgeMap(CourseMap(8), {}).verdict, Verdict::Proven);
}

}  // namespace
}  // namespace servertest
