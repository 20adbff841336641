// Verified best times under load: 200 runs of a shipped level posted at the same moment, each a walk of
// some 65 seconds (over 8 000 fixed steps) the server replays in full, while a probe asks for the level's
// board over and over.
// Every run must come back kept; the figures are runs verified per second (the replay workers' pace) and
// the probe's 99th-percentile latency (the rest of the server must not wait for the replays).
#include <benchmark/benchmark.h>
#include <httplib.h>

#include <atomic>
#include <barrier>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "bench/server/BenchSupport.h"
#include "engine/data/Files.h"
#include "engine/data/Hash.h"
#include "engine/data/Json.h"
#include "leveltools/LevelWorld.h"
#include "leveltools/RouteScript.h"
#include "leveltools/RunTime.h"
#include "server/ContentServer.h"
#include "server/SqliteRunBoard.h"
#include "voxel/VoxelUtils.h"

using namespace Skyhop::Server;

namespace {

constexpr int Runs = 200;

// A straight course of floor blocks with the finish on the last one.
std::string CourseOf(int length) {
    std::string floor;
    for (int z = 0; z < length; ++z)
        floor += std::string(z ? "," : "") + R"({"id":1,"x":0,"y":0,"z":)" + std::to_string(z) + "}";
    // The finish goes one cell above the last floor block: a length of 200 gives floor at z 0 to
    // 199 and the finish at y 1, z 199. The start stands over the first block.
    return R"({"CommonBlocks":[)" + floor + R"(],"FinishBlocks":[{"id":7,"x":0,"y":1,"z":)" +
           std::to_string(length - 1) +
           R"(}],"HurtBlocks":[],"StartPositionInfo":{"posX":0.5,"posY":2,"posZ":0.5,"rotY":0}})";
}

// Times the route locally first, then posts that same route and time from 200 clients at once,
// while this thread acts as the probe.
void BM_RunsVerified(benchmark::State& state) {
    serverbench::Workspace space("skyhop_server_runs");
    const std::filesystem::path levels = space.dir / "assets";
    // This one string is written as the level file, simulated locally and hashed into every post,
    // so the three cannot disagree.
    const std::string map = CourseOf(200);
    (void)engine::Files::WriteFileAtomic(levels / "Levels/2018/2018_1.json", map);
    // The run board opens the same database file as the workspace's review queue.
    auto board = SqliteRunBoard::Open(space.dir / "review.db");
    if (!board) {
        state.SkipWithError(board.error().c_str());
        return;
    }
    ServerOptions options = space.Options();
    // Must be set before the server is constructed with these options.
    options.levels = levels;
    ContentServer server(options, space.queue, board.value());
    std::string error;
    if (!server.Bind(&error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    // A walk with a stop on the way.
    const std::string route =
        "at 0.500 hold forward\nat 2.000 release forward\nat 3.000 hold forward\nat 90 end\n";
    const Skyhop::LevelTools::LevelWorld world(Cubist::VoxelUtils::ReadMapFileObject(map));
    // Gives the finish time that every client will claim. The route's end at 90 seconds is only an
    // upper bound, well after the finish of a walk of some 65 seconds.
    const auto timing = Skyhop::LevelTools::TimeRun(
        world, Skyhop::LevelTools::ExpandRoute(Skyhop::LevelTools::ParseRouteScript(route).value(),
                                               world.startYaw()));
    // Checked before the server thread starts, so the return leaves nothing to stop or join.
    if (!timing.finished) {
        state.SkipWithError(("the bench's route does not finish: " + timing.failure).c_str());
        return;
    }
    std::thread serving([&] { server.Run(); });
    while (!server.Running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));

    for (auto _ : state) {
        // done counts every client that got any outcome, kept only those answered 201. The probe
        // loop waits on done, because waiting on kept would never end if a single run were
        // refused.
        std::atomic<int> kept{0}, done{0};
        // One place more than the clients, for this thread, which probes from the same moment.
        std::barrier start(Runs + 1);
        std::vector<std::thread> clients;
        for (int i = 0; i < Runs; ++i)
            clients.emplace_back([&, i] {
                engine::json::Value body = engine::json::Value::MakeObject();
                body.Set("level", "2018_1");
                body.Set("mapSha256", engine::Sha256Hex(map));
                body.Set("route", route);
                // Rounded to whole milliseconds: 65.4321 becomes 65432 / 1000 = 65.432.
                body.Set("seconds", std::round(timing.seconds * 1000) / 1000);
                body.Set("nick", "Runner " + std::to_string(i));
                // Hashing and writing the body happen before the barrier, so they do not count in
                // the verified rate.
                const std::string text = engine::json::Write(body);
                httplib::Client client("127.0.0.1", server.Port());
                // All runs arrive together and the later ones wait for those ahead, so the timeout
                // must cover the whole queue and not one replay.
                client.set_read_timeout(120, 0);
                start.arrive_and_wait();
                auto res = client.Post(RunsPath, text, "application/json");
                if (res && res->status == 201) ++kept;
                ++done;
            });
        std::vector<double> probes;
        httplib::Client probe("127.0.0.1", server.Port());
        probe.set_keep_alive(true);
        start.arrive_and_wait();
        // The clock starts after the barrier, which leaves thread creation out of the rate.
        const auto began = std::chrono::steady_clock::now();
        int probeFailures = 0;
        while (done.load() < Runs) {
            const auto t0 = std::chrono::steady_clock::now();
            auto res = probe.Get("/api/levels/2018_1/times");
            // Recorded before the status is looked at, so failed probes count in the percentile
            // too.
            probes.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
            if (!res || res->status != 200) ++probeFailures;
            // Keeps the probe from spinning and taking processor time from the replays.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        for (auto& t : clients) t.join();
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        // Uses the fixed number of runs, so the figure is a verified rate only when the check
        // below finds all of them kept.
        state.counters["runs_verified_per_s"] = Runs / seconds;
        // The step index counts from zero, so a finish at step 7999 means 8000 steps.
        state.counters["steps_per_run"] = static_cast<double>(timing.finishStep + 1);
        state.counters["probe_p99_ms"] = serverbench::Percentile(probes, 0.99);
        state.counters["probes"] = static_cast<double>(probes.size());
        state.counters["kept"] = kept.load();
        if (kept.load() != Runs || probeFailures != 0)
            state.SkipWithError(("runs kept " + std::to_string(kept.load()) + " of " + std::to_string(Runs) +
                                 ", probe failures " + std::to_string(probeFailures))
                                    .c_str());
    }
    state.SetLabel(
        "target: kept = 200, runs_verified_per_s >= 500 (2 replay workers, 8 000-step runs), probe_p99_ms <= "
        "50");
    server.Stop();
    serving.join();
}

}  // namespace

// Runs once, and in real time, as the replays run on the server's threads and not on this one.
BENCHMARK(BM_RunsVerified)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
