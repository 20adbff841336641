// Verified best times against the real server: a run is replayed on the server's own map and kept only
// when it is real, its claimed time is the replay's, and it beats the nick's stored best.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <random>

#include "ServerFixture.h"
#include "engine/data/Hash.h"
#include "engine/data/Json.h"
#include "leveltools/LevelWorld.h"
#include "leveltools/RunTime.h"
#include "server/RunVerifier.h"
#include "testing/TempFolder.h"
#include "voxel/VoxelUtils.h"

namespace servertest {
namespace {

using engine::Sha256Hex;

// The shipped level the runs are made on: a walk of 12 blocks to the finish.
const char* const Level = "2018_7";

std::string Course() {
    return CourseMap(12);
}

// A walk to the finish that stops for `pause` seconds on the way (0: it never stops); `resume` moves the
// walk's second start later by that many seconds.
std::string WalkRoute(double pause, double resume = 0) {
    char text[160];
    if (pause <= 0) return "at 0.500 hold forward\nat 12 end\n";
    std::snprintf(text, sizeof text,
                  "at 0.500 hold forward\nat 1.000 release forward\nat %.3f hold forward\nat 14 end\n",
                  1.0 + pause + resume);
    return text;
}

// The route's timing on a map, the way the game times it.
Skyhop::LevelTools::RunTiming TimeOf(const std::string& map, const std::string& route) {
    const Skyhop::LevelTools::LevelWorld world(Cubist::VoxelUtils::ReadMapFileObject(map));
    auto script = Skyhop::LevelTools::ParseRouteScript(route);
    EXPECT_TRUE(script.ok()) << route;
    return Skyhop::LevelTools::TimeRun(world,
                                       Skyhop::LevelTools::ExpandRoute(script.value(), world.startYaw()));
}

// The time the game sends: to the millisecond, as it shows it.
double Claimed(const Skyhop::LevelTools::RunTiming& t) {
    return std::round(t.seconds * 1000.0) / 1000.0;
}

std::string RunBody(const std::string& level, const std::string& sha, const std::string& route,
                    double seconds, const std::string& nick) {
    engine::json::Value body = engine::json::Value::MakeObject();
    body.Set("level", level);
    body.Set("mapSha256", sha);
    body.Set("route", route);
    body.Set("seconds", seconds);
    body.Set("nick", nick);
    return engine::json::Write(body);
}

std::string Seconds3(double s) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", s);
    return text;
}

// One request on its own connection, written whole; the answer's status is read later.
class RawRequest {
public:
    RawRequest(int port, const std::string& request) {
        mFd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(mFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return;
        std::size_t sent = 0;
        while (sent < request.size()) {
            const ssize_t n = ::send(mFd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) return;
            sent += std::size_t(n);
        }
        mSent = true;
    }
    ~RawRequest() {
        if (mFd >= 0) ::close(mFd);
    }
    // A run posted with its length.
    static std::string Post(const std::string& body) {
        return std::string("POST ") + Skyhop::Server::RunsPath +
               " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\nConnection: close\r\n"
               "Content-Length: " +
               std::to_string(body.size()) + "\r\n\r\n" + body;
    }
    bool sent() const { return mSent; }
    // The answer's status (0 when none came).
    int Status() {
        std::string answer;
        char buffer[4096];
        for (ssize_t n; (n = ::recv(mFd, buffer, sizeof buffer, 0)) > 0;)
            answer.append(buffer, std::size_t(n));
        return answer.rfind("HTTP/1.1 ", 0) == 0 ? std::atoi(answer.c_str() + 9) : 0;
    }

private:
    int mFd = -1;
    bool mSent = false;
};

class RunsTest : public ServerTest {
protected:
    void SetUp() override {
        ServerTest::SetUp();
        const fs::path file = dir / "assets/Levels/2018" / (std::string(Level) + ".json");
        fs::create_directories(file.parent_path());
        ASSERT_TRUE(engine::Files::WriteFileAtomic(file, Course()));
    }
    Skyhop::Server::ServerOptions Options() override {
        auto o = ServerTest::Options();
        o.levels = dir / "assets";
        o.logUploads = false;
        o.runs = limits;
        return o;
    }

    Skyhop::Server::RunLimits limits;

    engine::WebResponse PostRun(const std::string& body, const std::string& type = "application/json") {
        return engine::WebRequest::Post(base + Skyhop::Server::RunsPath, body, type).Perform();
    }
    // Posts a route of the course, claiming its replayed time.
    engine::WebResponse PostWalk(const std::string& route, const std::string& nick) {
        return PostRun(RunBody(Level, Sha256Hex(Course()), route, Claimed(TimeOf(Course(), route)), nick));
    }
    static engine::json::Value Json(const engine::WebResponse& r) {
        auto parsed = engine::json::Parse(r.body);
        EXPECT_TRUE(parsed) << r.body;
        return parsed ? parsed.value() : engine::json::Value();
    }
    engine::json::Value Times(const std::string& level, const std::string& query = "") {
        auto r = Get(std::string(Skyhop::Server::LevelsPath) + "/" + level + "/times" + query);
        EXPECT_EQ(r.status, 200) << r.body;
        return Json(r);
    }
};

TEST_F(RunsTest, ARealRunIsKeptWithItsTimeRankAndRoute) {
    const std::string route = WalkRoute(0);
    const auto timing = TimeOf(Course(), route);
    ASSERT_TRUE(timing.finished) << timing.failure;
    // The map's hash may come in capitals.
    std::string sha = Sha256Hex(Course());
    std::transform(sha.begin(), sha.end(), sha.begin(), [](char c) { return char(std::toupper(c)); });
    auto r = PostRun(RunBody(Level, sha, route, Claimed(timing), "Ann"));
    ASSERT_EQ(r.status, 201) << r.body;
    EXPECT_EQ(r.Header("Content-Type"), "application/json");
    const auto body = Json(r);
    EXPECT_EQ(body.Find("level")->AsString(), Level);
    EXPECT_EQ(body.Find("nick")->AsString(), "Ann");
    EXPECT_DOUBLE_EQ(body.Find("seconds")->AsDouble(), Claimed(timing));
    EXPECT_EQ(body.Find("rank")->AsInt64(), 1);
    const std::int64_t id = body.Find("id")->AsInt64();
    EXPECT_GT(id, 0);

    auto stored = Get(std::string(Skyhop::Server::RunsPath) + "/" + std::to_string(id) + "/route");
    ASSERT_EQ(stored.status, 200);
    EXPECT_EQ(stored.body, route);
    EXPECT_EQ(stored.Header("Content-Type").rfind("text/plain", 0), 0u);
    for (const char* missing :
         {"/api/runs/999/route", "/api/runs/0/route", "/api/runs/x/route", "/api/runs/-1/route"})
        EXPECT_EQ(Get(missing).status, 404) << missing;

    const auto times = Times(Level);
    ASSERT_EQ(times.Find("times")->Size(), 1u);
    const auto& first = times.Find("times")->Items()[0];
    EXPECT_EQ(first.Find("id")->AsInt64(), id);
    EXPECT_EQ(first.Find("rank")->AsInt64(), 1);
    EXPECT_EQ(first.Find("nick")->AsString(), "Ann");
    EXPECT_DOUBLE_EQ(first.Find("seconds")->AsDouble(), Claimed(timing));
    // The remote configuration tells the game where runs go.
    auto config = engine::json::Parse(Read(root / "remote-config.json"));
    ASSERT_TRUE(config);
    EXPECT_EQ(config.value().Find("LevelRunsUrl")->AsString(), base + "/api/runs");
}

struct RunRefusal {
    const char* what;
    std::string body;
    long status;
    std::string reasonHas;
    std::string contentType = "application/json";
};

TEST_F(RunsTest, EachRefusalSaysWhyAndKeepsNothing) {
    const std::string sha = Sha256Hex(Course());
    const std::string route = WalkRoute(0.25);
    const auto timing = TimeOf(Course(), route);
    ASSERT_TRUE(timing.finished) << timing.failure;
    const double step = 1.0 / 120;
    // The same run with its second start one step later: one step slower.
    const std::string shifted = WalkRoute(0.25, step);
    const auto shiftedTiming = TimeOf(Course(), shifted);
    ASSERT_TRUE(shiftedTiming.finished) << shiftedTiming.failure;
    ASSERT_NE(shiftedTiming.finishStep - shiftedTiming.firstActive, timing.finishStep - timing.firstActive);
    const double claimed = Claimed(timing);
    auto body = [&](const std::string& r, double s) { return RunBody(Level, sha, r, s, "Ann"); };

    const std::vector<RunRefusal> cases = {
        {"claimed a step faster", body(route, claimed - step), 422,
         "the run takes " + Seconds3(timing.seconds) + " s, not " + Seconds3(claimed - step) + " s"},
        {"an input shifted by a step", body(shifted, claimed), 422,
         "the run takes " + Seconds3(shiftedTiming.seconds) + " s, not " + Seconds3(claimed) + " s"},
        {"another map", RunBody(Level, Sha256Hex(CourseMap(13)), route, claimed, "Ann"), 422,
         "not this server's map"},
        {"a level the server does not hold", RunBody("2018_8", sha, route, claimed, "Ann"), 422, "unknown"},
        {"a level id that is no id", RunBody("../2018_7", sha, route, claimed, "Ann"), 422, "unknown"},
        {"another spelling of the shipped id", RunBody("2018_07", sha, route, claimed, "Ann"), 422,
         "unknown"},
        {"the shipped id with a tail", RunBody("2018_7_x", sha, route, claimed, "Ann"), 422, "unknown"},
        {"a route that does not parse", body("at soon hold forward\n", claimed), 422, "does not parse"},
        {"a route that stops short", body("at 0.500 hold forward\nat 1 end\n", claimed), 422,
         "never reaches a finish block"},
        {"a route that walks off the world", body("at 0.500 hold back\nat 20 end\n", claimed), 422, "falls"},
        {"a route of ten minutes and a step", body("at 0.500 hold forward\nat 600.009 end\n", claimed), 422,
         "longer than 10 minutes"},
        {"a route ending as far off as a number goes", body("at 0.500 hold forward\nat 1e300 end\n", claimed),
         422, "longer than 10 minutes"},
        {"not JSON", "{\"level\":", 400, "not well-formed JSON"},
        {"not an object", "[1,2]", 400, "object"},
        {"no nick", R"({"level":"2018_7","mapSha256":")" + sha + R"(","route":"x","seconds":1})", 400,
         "missing field \"nick\""},
        {"seconds as text",
         R"({"level":"2018_7","mapSha256":")" + sha + R"(","route":"x","seconds":"1.6","nick":"A"})", 400,
         "\"seconds\" must be a number"},
        {"level as a number",
         R"({"level":7,"mapSha256":")" + sha + R"(","route":"x","seconds":1,"nick":"A"})", 400,
         "\"level\" must be a string"},
        {"a hash that is no hash", RunBody(Level, sha.substr(1), route, claimed, "Ann"), 400,
         "64 hex digits"},
        {"a blank nick", RunBody(Level, sha, route, claimed, " \xe2\x80\x8b "), 400, "empty"},
        {"a nick with an escape code", RunBody(Level, sha, route, claimed, "Ann\x1b[2J"), 400,
         "control character"},
        {"a nick of 201 characters", RunBody(Level, sha, route, claimed, std::string(201, 'a')), 400, "200"},
        {"a nick that is not UTF-8", RunBody(Level, sha, route, claimed, "Ann\xc3"), 400, "UTF-8"},
        {"sent as text", body(route, claimed), 415, "application/json", "text/plain"},
    };
    for (const RunRefusal& c : cases) {
        auto r = PostRun(c.body, c.contentType);
        EXPECT_EQ(r.status, c.status) << c.what << ": " << r.body;
        auto parsed = engine::json::Parse(r.body);
        ASSERT_TRUE(parsed) << c.what << ": " << r.body;
        ASSERT_TRUE(parsed.value().Find("error")) << c.what << ": " << r.body;
        EXPECT_NE(parsed.value().Find("error")->AsString().find(c.reasonHas), std::string::npos)
            << c.what << ": " << r.body;
    }
    // Past the body cap: refused as it arrives.
    auto huge = PostRun(body(route + "#" + std::string(256 * 1024, 'x') + "\n", claimed));
    EXPECT_EQ(huge.status, 413) << huge.body;
    EXPECT_NE(huge.body.find("256 KiB"), std::string::npos) << huge.body;
    // The same sent in chunks, without a length: cut off once past the cap.
    std::string chunked = std::string("POST ") + Skyhop::Server::RunsPath +
                          " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
                          "Transfer-Encoding: chunked\r\nConnection: close\r\n\r\n";
    const std::string big = body(route + "#" + std::string(256 * 1024, 'x') + "\n", claimed);
    for (std::size_t at = 0; at < big.size(); at += 16 * 1024) {
        const std::string piece = big.substr(at, 16 * 1024);
        char size[16];
        std::snprintf(size, sizeof size, "%zx\r\n", piece.size());
        chunked += size + piece + "\r\n";
    }
    RawRequest inChunks(server->Port(), chunked + "0\r\n\r\n");
    EXPECT_EQ(inChunks.Status(), 413);
    EXPECT_EQ(Get("/api/runs").status, 405);

    EXPECT_EQ(Times(Level).Find("times")->Size(), 0u);
    // The real run is then taken.
    EXPECT_EQ(PostRun(body(route, claimed)).status, 201);
}

TEST_F(RunsTest, ASlowerRunOfTheSameNickIsNotKeptAndAFasterOneReplacesIt) {
    const auto slow = TimeOf(Course(), WalkRoute(0.5)), slower = TimeOf(Course(), WalkRoute(0.75)),
               fast = TimeOf(Course(), WalkRoute(0));
    ASSERT_LT(fast.seconds, slow.seconds);
    ASSERT_LT(slow.seconds, slower.seconds);

    auto first = PostWalk(WalkRoute(0.5), "Ann");
    ASSERT_EQ(first.status, 201) << first.body;
    const std::int64_t firstId = Json(first).Find("id")->AsInt64();
    ASSERT_EQ(PostWalk(WalkRoute(0.25), "Bob").status, 201);

    for (double pause : {0.75, 0.5}) {  // slower, then just as fast
        auto again = PostWalk(WalkRoute(pause), "Ann");
        ASSERT_EQ(again.status, 200) << again.body;
        const auto body = Json(again);
        EXPECT_FALSE(body.Find("kept")->AsBool(true));
        EXPECT_NE(body.Find("reason")->AsString().find("not faster"), std::string::npos) << again.body;
        EXPECT_DOUBLE_EQ(body.Find("seconds")->AsDouble(), Claimed(slow));
    }
    EXPECT_EQ(Times(Level, "?nick=Ann").Find("you")->Find("id")->AsInt64(), firstId);
    EXPECT_EQ(Times(Level, "?nick=Ann").Find("you")->Find("rank")->AsInt64(), 2);

    auto faster = PostWalk(WalkRoute(0), "Ann");
    ASSERT_EQ(faster.status, 201) << faster.body;
    const auto body = Json(faster);
    EXPECT_NE(body.Find("id")->AsInt64(), firstId);
    EXPECT_EQ(body.Find("rank")->AsInt64(), 1);
    EXPECT_DOUBLE_EQ(body.Find("seconds")->AsDouble(), Claimed(fast));
    // One best per nick: the old one and its route are gone.
    const auto times = Times(Level);
    ASSERT_EQ(times.Find("times")->Size(), 2u);
    EXPECT_EQ(times.Find("times")->Items()[0].Find("nick")->AsString(), "Ann");
    EXPECT_EQ(times.Find("times")->Items()[1].Find("nick")->AsString(), "Bob");
    EXPECT_EQ(Get("/api/runs/" + std::to_string(firstId) + "/route").status, 404);
}

TEST_F(RunsTest, TheBoardShowsTheTop20FastestFirstAndRanksANick) {
    // 24 nicks, each stopping a little longer than the one before; sent in a shuffled order. Nick 3's twin
    // runs the same route later, so it ranks right after nick 3.
    constexpr int Nicks = 24;
    std::vector<int> order(Nicks);
    for (int i = 0; i < Nicks; ++i) order[std::size_t(i)] = i;
    std::shuffle(order.begin(), order.end(), std::mt19937(7));
    auto nickOf = [](int i) { return "Runner " + std::to_string(i); };
    auto routeOf = [](int i) { return WalkRoute(0.05 * (i + 1)); };
    for (int i : order) ASSERT_EQ(PostWalk(routeOf(i), nickOf(i)).status, 201) << nickOf(i);
    ASSERT_EQ(PostWalk(routeOf(3), "Twin").status, 201);
    std::vector<std::string> expected;
    for (int i = 0; i < Nicks; ++i) {
        expected.push_back(nickOf(i));
        if (i == 3) expected.push_back("Twin");
    }

    const auto times = Times(Level, "?nick=Runner+22");
    EXPECT_EQ(times.Find("level")->AsString(), Level);
    const auto& list = times.Find("times")->Items();
    ASSERT_EQ(list.size(), 20u);
    for (std::size_t n = 0; n < list.size(); ++n) {
        EXPECT_EQ(list[n].Find("rank")->AsInt64(), std::int64_t(n + 1));
        EXPECT_EQ(list[n].Find("nick")->AsString(), expected[n]) << "place " << n + 1;
        if (n > 0) {
            EXPECT_LE(list[n - 1].Find("seconds")->AsDouble(), list[n].Find("seconds")->AsDouble());
        }
    }
    const auto* you = times.Find("you");
    ASSERT_TRUE(you && you->IsObject()) << engine::json::Write(times);
    EXPECT_EQ(you->Find("rank")->AsInt64(), 24);  // 22 runners and the twin before it
    EXPECT_DOUBLE_EQ(you->Find("seconds")->AsDouble(), Claimed(TimeOf(Course(), routeOf(22))));
    auto route = Get("/api/runs/" + std::to_string(you->Find("id")->AsInt64()) + "/route");
    EXPECT_EQ(route.body, routeOf(22));

    EXPECT_EQ(Times(Level, "?nick=Twin").Find("you")->Find("rank")->AsInt64(), 5);
    EXPECT_EQ(Times(Level, "?nick=Runner%203").Find("you")->Find("rank")->AsInt64(), 4);
    EXPECT_TRUE(Times(Level, "?nick=Nobody").Find("you")->IsNull());
    EXPECT_EQ(Times(Level).Find("you"), nullptr);
    const auto unknown = Times("2018_999", "?nick=Twin");
    EXPECT_EQ(unknown.Find("times")->Size(), 0u);
    EXPECT_TRUE(unknown.Find("you")->IsNull());
}

TEST_F(RunsTest, LevelsOfPacksPublishedWhileTheServerRunsTakeRuns) {
    Skyhop::Server::NewUpload u{CourseMap(10), FileName(1), "Maker", "Ten", "", "2.1.0_Linux", "test"};
    const auto added = queue->Add(u, 0);
    ASSERT_TRUE(added) << added.error();
    ASSERT_TRUE(queue->SetState(added.value().id, Skyhop::Server::UploadState::Approved, ""));
    const std::string route = "at 0.300 hold forward\nat 8 end\n";
    const auto timing = TimeOf(CourseMap(10), route);
    ASSERT_TRUE(timing.finished) << timing.failure;
    const std::string run = RunBody("ridge_1", Sha256Hex(CourseMap(10)), route, Claimed(timing), "Ann");
    EXPECT_EQ(PostRun(run).status, 422);  // not published yet

    auto published = Skyhop::Server::Publish(root, *queue, {"ridge", "The Ridge", {}, "", {}});
    ASSERT_TRUE(published) << published.error();
    auto r = PostRun(run);
    ASSERT_EQ(r.status, 201) << r.body;
    EXPECT_EQ(Json(r).Find("level")->AsString(), "ridge_1");
    // The shipped level's map is no map of the pack's level.
    auto other = PostRun(RunBody("ridge_1", Sha256Hex(Course()), WalkRoute(0), 1, "Ann"));
    EXPECT_EQ(other.status, 422);
    EXPECT_NE(other.body.find("not this server's map"), std::string::npos) << other.body;
}

TEST_F(RunsTest, ARebuiltShippedMapAndABrokenArchiveAreTakenInStride) {
    ASSERT_EQ(PostWalk(WalkRoute(0.5), "Ann").status, 201);
    // An archive that is no archive is passed over; the other levels still take runs.
    fs::create_directories(root / "packs");
    ASSERT_TRUE(engine::Files::WriteFileAtomic(root / "packs/junk-1.zip", "not a zip"));
    EXPECT_EQ(PostWalk(WalkRoute(0.25), "Bob").status, 201);
    // The build writes a new map under the same id: it is read again, and the old map's runs are refused.
    ASSERT_TRUE(engine::Files::WriteFileAtomic(dir / "assets/Levels/2018/2018_7.json", CourseMap(14)));
    auto old = PostWalk(WalkRoute(0), "Ann");
    EXPECT_EQ(old.status, 422) << old.body;
    EXPECT_NE(old.body.find("not this server's map"), std::string::npos) << old.body;
    const std::string route = WalkRoute(0);
    const auto timing = TimeOf(CourseMap(14), route);
    ASSERT_TRUE(timing.finished) << timing.failure;
    auto fresh = PostRun(RunBody(Level, Sha256Hex(CourseMap(14)), route, Claimed(timing), "Cy"));
    EXPECT_EQ(fresh.status, 201) << fresh.body;
}

// What the server cannot afford is refused as busy (503) and keeps nothing: a full replay queue, a wait
// for a worker past its bound, a replay past its time, a server without a board.
TEST_F(RunsTest, RunsTheServerCannotAffordAreTurnedAwayAsBusy) {
    const std::string run =
        RunBody(Level, Sha256Hex(Course()), WalkRoute(0), Claimed(TimeOf(Course(), WalkRoute(0))), "Ann");
    struct Case {
        const char* what;
        Skyhop::Server::RunLimits limits;
        const char* reasonHas;
    };
    const std::vector<Case> cases = {
        {"no room in the replay queue", {2, 2, 0, 30}, "busy replaying other runs"},
        {"too long a wait for a worker", {2, 2, 1000, 0}, "busy replaying other runs"},
        {"no time for the replay", {2, 0, 1000, 30}, "could not replay the run in time"},
    };
    for (const Case& c : cases) {
        StopServer();
        limits = c.limits;
        StartServer();
        auto r = PostRun(run);
        EXPECT_EQ(r.status, 503) << c.what << ": " << r.body;
        EXPECT_NE(r.body.find(c.reasonHas), std::string::npos) << c.what << ": " << r.body;
        EXPECT_EQ(runs->Board(Level, 0).value().size(), 0u) << c.what;
    }

    auto o = Options();
    o.port = 0;
    Skyhop::Server::ContentServer boardless(o, queue);
    std::string error;
    ASSERT_TRUE(boardless.Bind(&error)) << error;
    std::thread serving([&] { boardless.Run(); });
    while (!boardless.Running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const std::string at = "http://127.0.0.1:" + std::to_string(boardless.Port());
    auto posted = engine::WebRequest::Post(at + Skyhop::Server::RunsPath, run, "application/json").Perform();
    EXPECT_EQ(posted.status, 503);
    EXPECT_NE(posted.body.find("keeps no runs"), std::string::npos) << posted.body;
    EXPECT_EQ(engine::WebRequest::Get(at + "/api/levels/2018_7/times").Perform().status, 503);
    boardless.Stop();
    serving.join();

    StopServer();
    limits = {};
    StartServer();
    EXPECT_EQ(PostRun(run).status, 201);
}

class RunLimitTest : public RunsTest {
protected:
    Skyhop::Server::ServerOptions Options() override {
        auto o = RunsTest::Options();
        o.uploadsPerMinute = 0.001;
        o.uploadBurst = 2;
        return o;
    }
};

TEST_F(RunLimitTest, RunsFromOneAddressAreRateLimitedApartFromUploads) {
    EXPECT_EQ(PostWalk(WalkRoute(0.5), "Ann").status, 201);
    EXPECT_EQ(PostWalk(WalkRoute(0.25), "Ann").status, 201);
    auto third = PostWalk(WalkRoute(0), "Ann");
    EXPECT_EQ(third.status, 429) << third.body;
    EXPECT_NE(third.body.find("too many runs"), std::string::npos) << third.body;
    // The address's uploads have their own allowance.
    EXPECT_EQ(Post(UploadParts(SampleMap(), FileName(1))).status, 201);
}

// Many runs at once: the replays wait for the verifier's one worker, while the handler threads (only four
// here) stay free for everyone else.
class RunLoadTest : public RunsTest {
protected:
    Skyhop::Server::ServerOptions Options() override {
        auto o = RunsTest::Options();
        o.threads = 4;
        o.runs.workers = 1;
        o.maxConnectionsPerAddress = 256;  // the 200 senders all come from 127.0.0.1
        return o;
    }
};

TEST_F(RunLoadTest, TwoHundredSubmissionsLeaveTheServerAnswering) {
    constexpr int Runs = 200;
    // Each run stands still for five minutes first: 36 000 steps or more to replay, so the 200 replays
    // take seconds, and a probe that had to wait behind them would come back after most of them.
    const std::string route = "at 300.000 hold forward\nat 310 end\n";
    const double claimed = Claimed(TimeOf(Course(), route));
    std::vector<std::unique_ptr<RawRequest>> requests;
    for (int i = 0; i < Runs; ++i) {
        requests.push_back(std::make_unique<RawRequest>(
            server->Port(), RawRequest::Post(RunBody(Level, Sha256Hex(Course()), route, claimed,
                                                     "Loader " + std::to_string(i)))));
        ASSERT_TRUE(requests.back()->sent()) << i;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // all of them read by the server
    auto probe = Get("/remote-config.json");
    auto board = Get(std::string(Skyhop::Server::LevelsPath) + "/" + Level + "/times");
    const std::size_t keptAtProbe = runs->Board(Level, 0).value().size();
    EXPECT_EQ(probe.status, 200);
    EXPECT_EQ(board.status, 200);
    EXPECT_LT(keptAtProbe, std::size_t(Runs / 2));
    int kept = 0;
    for (auto& r : requests) kept += r->Status() == 201;
    EXPECT_EQ(kept, Runs);
    EXPECT_EQ(runs->Board(Level, 0).value().size(), std::size_t(Runs));
}

// The store alone: one nick's runs arriving together leave exactly one, its fastest.
TEST(RunBoard, OneNicksRunsAtOnceLeaveOnlyItsFastest) {
    const engine::TempFolder dir("skyhop-runs");
    const fs::path file = dir / "runs.db";
    {
        auto board = Skyhop::Server::SqliteRunBoard::Open(file);
        ASSERT_TRUE(board) << board.error();
        std::vector<std::thread> threads;
        std::atomic<int> failures{0};
        for (int t = 0; t < 8; ++t)
            threads.emplace_back([&, t] {
                for (int n = 0; n < 20; ++n) {
                    const long steps = 1000 + ((t * 37 + n * 11) % 97);
                    auto done = board.value()->Submit({"2018_1", "Ann", steps, "sha", "route", "here"}, 0);
                    if (!done) ++failures;
                }
            });
        for (auto& t : threads) t.join();
        EXPECT_EQ(failures.load(), 0);
        auto all = board.value()->Board("2018_1", 0);
        ASSERT_TRUE(all) << all.error();
        ASSERT_EQ(all.value().size(), 1u);
        EXPECT_EQ(all.value()[0].steps, 1000);
        EXPECT_EQ(all.value()[0].rank, 1);
        EXPECT_FALSE(board.value()->Remove(all.value()[0].id + 1).value());
        EXPECT_TRUE(board.value()->Remove(all.value()[0].id).value());
        EXPECT_FALSE(board.value()->Route(all.value()[0].id).value());
    }
}

}  // namespace
}  // namespace servertest
