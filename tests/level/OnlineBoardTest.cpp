// The online board on the level-passed panel, against a stand-in for the content server's runs API: a
// shared best run is sent with its route and time, the board's line appears, its best run plays as the
// second figure, and a server that is down or a player who does not share changes nothing of play.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <mutex>
#include <thread>

#include "engine/data/Hash.h"
#include "engine/data/Json.h"
#include "game/BestTimes.h"
#include "game/GhostRuns.h"
#include "game/LevelGhosts.h"
#include "game/LevelOnlineTimes.h"
#include "game/OnlineTimes.h"
#include "game/PlayableLevels.h"
#include "leveltools/RunTime.h"
#include "leveltools/Solver.h"
#include "server/ContentServer.h"
#include "server/SqliteReviewQueue.h"
#include "server/SqliteRunBoard.h"
#include "services/remoteconfig/RemoteConfigService.h"
#include "tests/level/LevelFixture.h"
#include "tests/services/FixedRemoteConfig.h"
#include "tests/services/LocalHttpServer.h"
#include "ui/SettingsUtils.h"
#include "voxel/VoxelUtils.h"

namespace leveltest {
namespace {

using Skyhop::Level::LevelGhosts;
using Skyhop::Level::LevelOnlineTimes;

// The first entry supplies the name and time of the line, 7.73 becoming 0:07.73, and its id 5 is
// the one whose route is served below. The "you" part supplies the 12th place.
const char* BoardJson = R"({"level":"2018_7","times":[{"rank":1,"id":5,"nick":"Zed","seconds":7.73},)"
                        R"({"rank":2,"id":9,"nick":"Bo","seconds":8.5}],"you":{"rank":12,"id":40,"seconds":11.2}})";
// The best online run: a walk straight to the finish.
const char* ZedRoute = "at 0.000 hold forward\nat 3.000 end\n";

// A level scene wired to a local server that records what it is sent. The handlers run on the
// server's threads while the test steps frames, so the recorded lists are touched only under the
// mutex. A test points the config at a server, calls Play, then Finish with the condition it waits
// for.
class OnlineBoard : public LevelScene {
protected:
    OnlineBoard() {
        // The cache is static and outlives a scene, so it is emptied before and after each test to
        // keep one test's routes out of the next.
        LevelGhosts::ClearWayCache();
        server.server.Post("/api/runs", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mutex);
            posted.push_back(req.body);
            res.status = 201;
            // The rank 3 in this answer differs from the 12 on the board on purpose of the check:
            // the line shown later has to come from the board.
            res.set_content(R"({"id":41,"level":"2018_7","nick":"Ann","seconds":1.0,"rank":3})", "application/json");
        });
        server.server.Get("/api/levels/2018_7/times", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mutex);
            // A request without a nick is recorded as an empty string, which is how the test
            // without sharing sees that no name went out.
            boardAsks.push_back(req.has_param("nick") ? req.get_param_value("nick") : "");
            res.set_content(BoardJson, "application/json");
        });
        server.server.Get("/api/runs/5/route", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(ZedRoute, "text/plain");
        });
    }
    ~OnlineBoard() override { LevelGhosts::ClearWayCache(); }

    void PointAt(const std::string& runsUrl) {
        // The address is pasted into the JSON as it is, so it must not contain quotes or
        // backslashes.
        Skyhop::RemoteConfigService::Install(
            std::make_shared<servicestest::FixedConfig>(R"({"LevelRunsUrl":")" + runsUrl + "\"}"));
    }
    // This hides the base class's Play, which takes a level; the test with the real server
    // therefore calls that one by its full name.
    void Play() {
        PlayMap(map, "2018_7", 7);
        Refind();
        online = h.FindObjectOfType<LevelOnlineTimes>();
        ASSERT_NE(online, nullptr);
    }
    // Walks onto the finish, then gives the workers and the server time (frames, with a pause each).
    void Finish(std::function<bool()> until) {
        ASSERT_TRUE(WalkUntil([&] { return State() == LevelUiState::Finish; }, 10));
        // Stepping frames takes almost no real time, while the workers and the server need some,
        // hence the pause. The loop gives up quietly after 600 rounds, at least 1.2 seconds, and
        // leaves the failure to the caller's checks.
        for (int i = 0; i < 600 && !until(); ++i) {
            h.Step();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    // A missing widget and a hidden one both give an empty string, so callers can wait for the
    // line simply by asking whether it is empty.
    std::string Line() const {
        engine::SceneObject* o = engine::ui::FindWidget("Canvas/SafeArea/PausePanel/Frame/OnlineText");
        return o && o->activeInHierarchy() ? o->GetComponent<engine::Text>()->text() : "";
    }
    // Returns a copy made under the lock, so the caller can read it while the server goes on
    // receiving.
    std::vector<std::string> Posted() {
        std::lock_guard lock(mutex);
        return posted;
    }

    servicestest::LocalHttpServer server;
    std::mutex mutex;
    std::vector<std::string> posted, boardAsks;
    // The map is kept as text because the test compares its hash with the one in the sent run.
    std::string map = Walkway(14, {{1, 1, 10}});
    LevelOnlineTimes* online = nullptr;
};

TEST_F(OnlineBoard, ASharedBestRunIsSentWithItsRouteAndTheBoardIsShownAndWatched) {
    Skyhop::SettingsUtils::SetShareBestTimes(true);
    Skyhop::SettingsUtils::SetOnlineNick("Ann");
    PointAt(server.Url("/api/runs"));
    Play();
    // All three are needed: the run has arrived, the line is visible, and no request is still
    // under way that could change either.
    Finish([&] { return !Posted().empty() && !Line().empty() && !online->busy(); });
    EXPECT_EQ(Line(), "Best online: 0:07.73 by Zed — you are 12th");
    ASSERT_EQ(Posted().size(), 1u);

    // The run as sent: this level and map, the player's name, and a route that replays offline to exactly
    // the time the level scene showed.
    auto body = engine::json::Parse(Posted().front());
    ASSERT_TRUE(body.ok()) << Posted().front();
    const engine::json::Value& v = body.value();
    EXPECT_EQ(v.Find("level")->AsString(), "2018_7");
    EXPECT_EQ(v.Find("nick")->AsString(), "Ann");
    // The hash is taken over the map's exact text, so it ties the run to this very map and not
    // just to the level's name.
    EXPECT_EQ(v.Find("mapSha256")->AsString(), engine::Sha256Hex(map));
    auto route = Skyhop::LevelTools::ParseRouteScript(v.Find("route")->AsString());
    ASSERT_TRUE(route.ok()) << route.error();
    const Skyhop::LevelTools::LevelWorld world(Cubist::VoxelUtils::ReadMapFileObject(map));
    // The sent route is expanded into steps from the map's starting direction and run in an
    // offline world. Its time has to agree with the level's timer to a millionth of a second, as
    // does the time in the message.
    const Skyhop::LevelTools::RunTiming replay =
        Skyhop::LevelTools::TimeRun(world, Skyhop::LevelTools::ExpandRoute(route.value(), world.startYaw()));
    ASSERT_TRUE(replay.finished) << replay.failure;
    const auto* timer = h.FindObjectOfType<Skyhop::Level::LevelRunTimer>();
    EXPECT_NEAR(v.Find("seconds")->AsDouble(), timer->elapsed(), 1e-6);
    EXPECT_NEAR(replay.seconds, timer->elapsed(), 1e-6);
    {
        // The inner block lets go of the lock before the frames below are stepped, since the
        // handlers take the same mutex.
        std::lock_guard lock(mutex);
        ASSERT_FALSE(boardAsks.empty());
        EXPECT_EQ(boardAsks.back(), "Ann");
    }

    // The best online run plays as the second figure from a restart.
    ASSERT_TRUE(ui.Tap("Canvas/SafeArea/PausePanel/Frame/Buttons/WatchOnlineButton"));
    auto* ghosts = h.FindObjectOfType<LevelGhosts>();
    // The route is fetched after the tap, so the figure appears only some frames later.
    for (int i = 0; i < 300 && !ghosts->figureRun(); ++i) {
        h.Step();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_NE(ghosts->figureRun(), nullptr);
    EXPECT_EQ(State(), LevelUiState::GamePlay);
    const auto zed = Skyhop::LevelTools::ParseRouteScript(ZedRoute);
    const auto zedSteps = Skyhop::LevelTools::ExpandRoute(zed.value(), world.startYaw());
    // The figure's run may be longer than the route, so only its beginning is compared. The size
    // is asserted first because std::equal would otherwise read past the end of a shorter one.
    ASSERT_GE(ghosts->figureRun()->steps.size(), zedSteps.size());
    EXPECT_TRUE(std::equal(zedSteps.begin(), zedSteps.end(), ghosts->figureRun()->steps.begin()));
}

TEST_F(OnlineBoard, NotSharingSendsNothingAndStillShowsTheBoardWithoutAPlace) {
    PointAt(server.Url("/api/runs"));
    Play();
    // Sharing is not switched on in this test, so there is no post to wait for; the line and the
    // end of the work are enough.
    Finish([&] { return !Line().empty() && !online->busy(); });
    EXPECT_EQ(Line(), "Best online: 0:07.73 by Zed — you are 12th") << "the stand-in always names a place";
    EXPECT_TRUE(Posted().empty());
    std::lock_guard lock(mutex);
    ASSERT_FALSE(boardAsks.empty());
    EXPECT_EQ(boardAsks.back(), "") << "no name is sent without sharing";
}

TEST_F(OnlineBoard, AServerThatIsDownShowsNothingAndThePanelWorks) {
    Skyhop::SettingsUtils::SetShareBestTimes(true);
    Skyhop::SettingsUtils::SetOnlineNick("Ann");
    PointAt(servicestest::RefusedUrl("/api/runs"));
    Play();
    // With nothing to be shown, the end of the work is the only sign to wait for. The check that
    // follows tells a finished attempt from a wait that ran out.
    Finish([&] { return !online->busy(); });
    EXPECT_FALSE(online->busy());
    EXPECT_EQ(Line(), "");
    EXPECT_FALSE(ui.Shown("Canvas/SafeArea/PausePanel/Frame/Buttons/WatchOnlineButton"));
    EXPECT_TRUE(ui.Shown("Canvas/SafeArea/PausePanel/Frame/Buttons/NextLevelButton"));
    EXPECT_EQ(h.FindObjectOfType<Skyhop::MessageAlertController>(), nullptr) << "no error in the way of play";
}

TEST_F(OnlineBoard, PlacesAreWrittenAsTheLanguageWritesThem) {
    // The last digit decides except for 11 to 13: 21 is 21st and 101 is 101st, but 11 and 111 take
    // th, and so do 12 and 112.
    const std::vector<std::pair<int, const char*>> cases = {{1, "1st"},   {2, "2nd"},    {3, "3rd"},    {4, "4th"},
                                                            {11, "11th"}, {12, "12th"},  {13, "13th"},  {21, "21st"},
                                                            {22, "22nd"}, {101, "101st"}, {111, "111th"}, {112, "112th"}};
    for (const auto& [n, want] : cases) EXPECT_EQ(Skyhop::OnlineTimes::Ordinal(n), want) << n;
    Skyhop::OnlineBoard board;
    EXPECT_EQ(Skyhop::OnlineTimes::Describe(board), "") << "an empty board says nothing";
    // 67.5 seconds is one minute and 7.5, written 1:07.50. The board names no place for the
    // player, so the line ends after the name.
    board.times.push_back({1, 5, "Zed", 67.5});
    EXPECT_EQ(Skyhop::OnlineTimes::Describe(board), "Best online: 1:07.50 by Zed");
}

// The whole way with the real content server: a best run played through the level scene along the solver's
// route is replayed by the server, which keeps it; the board then shows it first with the player placed.
TEST_F(OnlineBoard, TheRealServerKeepsARealRunAndTheBoardShowsIt) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::path(h.cacheDir()) / "server";
    fs::create_directories(dir / "root");
    auto queue = Skyhop::Server::SqliteReviewQueue::Open(dir / "review.db");
    ASSERT_TRUE(queue) << queue.error();
    auto runs = Skyhop::Server::SqliteRunBoard::Open(dir / "review.db");
    ASSERT_TRUE(runs) << runs.error();
    Skyhop::Server::ServerOptions options;
    options.root = dir / "root";
    // Port 0 lets the system pick a free one; the real number is read from the server after Bind.
    options.port = 0;
    options.uploadsPerMinute = 0;
    // The server reads its levels from the folder the game uses, so both have the same 2018_1 to
    // replay the run on.
    options.levels = engine::Resources::Root();
    Skyhop::Server::ContentServer content(options, queue.value(), runs.value());
    std::string error;
    ASSERT_TRUE(content.Bind(&error)) << error;
    // Run occupies its thread until Stop is called, so it gets one of its own and the test can go
    // on stepping the scene.
    std::thread serving([&] { content.Run(); });
    while (!content.Running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const std::string base = "http://127.0.0.1:" + std::to_string(content.Port());

    Skyhop::SettingsUtils::SetShareBestTimes(true);
    Skyhop::SettingsUtils::SetOnlineNick("Ann");
    PointAt(base + "/api/runs");
    std::shared_ptr<Skyhop::ILevelInfo> level = Skyhop::PlayableLevels::ById("2018_1");
    ASSERT_TRUE(level);
    map = *level->levelData();
    const Skyhop::LevelTools::LevelWorld world(Cubist::VoxelUtils::ReadMapFileObject(map));
    // The solver supplies a route known to pass the level, so the test needs no recorded walk that
    // a change to the map would break.
    const Skyhop::LevelTools::SolveResult solved = Skyhop::LevelTools::Solve(world);
    ASSERT_TRUE(solved.passable);
    LevelScene::Play(level);
    Refind();
    online = h.FindObjectOfType<LevelOnlineTimes>();
    // The route's inputs step by step from the body's first step, as a player pressing those keys would.
    const std::vector<Skyhop::LevelTools::StepInput> steps =
        Skyhop::LevelTools::ExpandRoute(solved.route, world.startYaw());
    std::size_t next = 0;
    // Feeds one input per movement step, not per frame, so the run keeps to the solver's steps
    // however many of them a frame holds. Once the route is used up the last input stays in place.
    const engine::SubscriptionToken feed = movement->BeforeStep.Subscribe([&] {
        if (next >= steps.size()) return;
        const Skyhop::LevelTools::StepInput& in = steps[next++];
        const engine::Vector3 e = player->transform().eulerAngles();
        // Only the heading comes from the route; the other two angles are put back as they were.
        player->transform().SetEulerAngles({e.x, in.yaw, e.z});
        movement->input = in.ToMovementInput();
    });
    for (int i = 0; i < 6000 && (Line().empty() || online->busy()); ++i) {
        h.Step();
        // The walk itself needs no real time, so the pause starts at the finish, when the server
        // has to replay the run and answer.
        if (State() == LevelUiState::Finish) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // The callback uses locals of this test, so it is taken off before they go.
    movement->BeforeStep.Unsubscribe(feed);
    const auto* timer = h.FindObjectOfType<Skyhop::Level::LevelRunTimer>();
    EXPECT_EQ(State(), LevelUiState::Finish);
    // The database was created for this test and holds this one run, so the player is both the
    // best and the 1st, with the time the level's timer shows.
    EXPECT_EQ(Line(), "Best online: " + Skyhop::BestTimes::Format(timer->elapsed()) + " by Ann — you are 1st");
    // Stop makes Run return, which lets join finish; both come before the server object is
    // destroyed, because the thread uses it by reference.
    content.Stop();
    serving.join();
}

TEST(OnlineTimesText, BoardsThatAreNotBoardsAreLeftOut) {
    EXPECT_FALSE(Skyhop::OnlineTimes::ParseBoard("not json"));
    EXPECT_FALSE(Skyhop::OnlineTimes::ParseBoard(R"({"times":[]})")) << "no level";
    // The second entry has its rank as a string, so it is dropped while the rest of the board is
    // kept, and a null "you" is read as no place.
    auto board = Skyhop::OnlineTimes::ParseBoard(
        R"({"level":"x","times":[{"rank":1,"id":2,"nick":"A","seconds":1.5},{"rank":"2","id":3,"nick":"B","seconds":2}],"you":null})");
    ASSERT_TRUE(board);
    EXPECT_EQ(board->times.size(), 1u) << "an entry that is not one is left out";
    EXPECT_FALSE(board->you);
}

}  // namespace
}  // namespace leveltest
