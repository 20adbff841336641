// The server while its solver works: 50 large levels uploaded at the same moment (each about 300 KB,
// 10 700 blocks) while four clients keep asking for the remote configuration. Every upload must be
// stored and judged; the other requests must keep being answered quickly. Figures: the configuration
// GETs' 99th-percentile latency during the uploads, the uploads' answer latency, and the time until
// every verdict is in the queue.
#include <benchmark/benchmark.h>
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <barrier>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench/server/BenchSupport.h"
#include "server/ContentServer.h"
#include "server/Publisher.h"
#include "server/SqliteReviewQueue.h"

namespace fs = std::filesystem;
using namespace Skyhop::Server;

namespace {

// Also sets the length of the wait for verdicts below, together with the solver's seconds.
constexpr int Uploads = 50;
constexpr int GetClients = 4;

// A wide field with holes and steps, a finish on its far corner; variant shifts the holes.
std::string LargeMap(int variant) {
    // The same variant gives the same map on every run. The raw generator output is used with %,
    // which does not depend on how a library implements its distributions.
    std::mt19937 rng(static_cast<unsigned>(variant) * 7919u + 1u);
    std::string blocks;
    // 1 MiB is well above the roughly 300 KB a map needs, so the string does not reallocate while
    // it grows.
    blocks.reserve(1 << 20);
    for (int x = 0; x < 110; ++x)
        for (int z = 0; z < 110; ++z) {
            // Leaves out about one cell in nine: of 110 x 110 = 12 100 some 10 750 remain. A hole
            // skips the second draw, so the holes also shift the steps that come after them.
            if (rng() % 9 == 0) continue;
            // The comparison gives 0 or 1: about one block in seven is raised by one.
            const int y = static_cast<int>(rng() % 7 == 0);
            // Tests the text and not the indices, because the very first cell may be a hole.
            if (!blocks.empty()) blocks += ',';
            blocks += "{\"id\":" + std::to_string(1 + (x + z) % 7) + ",\"x\":" + std::to_string(x) +
                      ",\"y\":" + std::to_string(y) + ",\"z\":" + std::to_string(z) + "}";
        }
    // The finish has its own list and is written even when the field has a hole at 109, 109.
    return "{\"CommonBlocks\":[" + blocks +
           "],\"FinishBlocks\":[{\"id\":7,\"x\":109,\"y\":3,\"z\":109}],\"HurtBlocks\":[],"
           "\"StartPositionInfo\":{\"posX\":0.5,\"posY\":3,\"posZ\":0.5,\"rotY\":45}}";
}

using serverbench::FileNameOf;
using serverbench::Percentile;

void BM_UploadsWhileSolving(benchmark::State& state) {
    serverbench::Workspace space("skyhop_server_verdict");
    const fs::path& root = space.root;
    const std::shared_ptr<SqliteReviewQueue>& queue = space.queue;
    ServerOptions options = space.Options();
    // Two workers with a limit of 2 seconds put the 50 levels in competition with the requests.
    // verdictWaitSeconds is left as ServerOptions sets it.
    options.solverWorkers = 2;
    options.solver.seconds = 2;
    ContentServer server(options, queue);
    std::string error;
    if (!server.Bind(&error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    (void)InitRoot(root, "http://127.0.0.1:" + std::to_string(server.Port()), "https://policy.test");
    // Built before the clock starts. The client threads only read the list, so it needs no lock.
    std::vector<std::string> maps;
    for (int i = 0; i < Uploads; ++i) maps.push_back(LargeMap(i));
    // Started after the last early return, since a std::thread that is destroyed without a join
    // ends the program.
    std::thread serving([&] { server.Run(); });
    while (!server.Running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));

    for (auto _ : state) {
        std::mutex mutex;
        std::vector<double> uploadLatencies, getLatencies;
        // uploadsLeft tells the GET clients when to stop; it starts at the full count so that they
        // cannot finish before the uploads begin.
        std::atomic<int> failures{0}, uploadsLeft{Uploads};
        std::barrier start(Uploads + GetClients);
        const auto began = std::chrono::steady_clock::now();
        std::vector<std::thread> clients;
        for (int i = 0; i < Uploads; ++i) {
            clients.emplace_back([&, i] {
                httplib::Client client("127.0.0.1", server.Port());
                client.set_read_timeout(60, 0);
                httplib::MultipartFormDataItems form = {{"map", maps[i], FileNameOf(i), "application/octet-stream"},
                                                        {"fileName", FileNameOf(i), "", ""},
                                                        {"nickName", "Builder", "", ""},
                                                        {"levelName", "Field " + std::to_string(i), "", ""},
                                                        {"description", "", "", ""},
                                                        {"folder", "2.1.0_Linux", "", ""}};
                // All 54 threads leave together, with the forms already built, so the uploads
                // arrive at once and the GETs run from the same moment.
                start.arrive_and_wait();
                const auto t0 = std::chrono::steady_clock::now();
                auto res = client.Post("/api/uploads", form);
                const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
                if (!res || res->status != 201) ++failures;
                // Counted down for failed uploads as well; otherwise the GET clients would never
                // leave their loop.
                --uploadsLeft;
                std::lock_guard lock(mutex);
                uploadLatencies.push_back(ms);
            });
        }
        for (int c = 0; c < GetClients; ++c) {
            clients.emplace_back([&] {
                httplib::Client client("127.0.0.1", server.Port());
                client.set_keep_alive(true);
                client.set_read_timeout(60, 0);
                start.arrive_and_wait();
                // The number of GETs is not fixed: each client asks again as soon as it is
                // answered, until the last upload has its answer. A GET under way at that moment
                // is still recorded.
                while (uploadsLeft > 0) {
                    const auto t0 = std::chrono::steady_clock::now();
                    auto res = client.Get("/remote-config.json");
                    const double ms =
                        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
                    if (!res || res->status != 200) ++failures;
                    std::lock_guard lock(mutex);
                    getLatencies.push_back(ms);
                }
            });
        }
        for (auto& t : clients) t.join();
        // Runs until every client thread is joined, so it includes the last GETs and not just the
        // uploads.
        const double answered = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        // Every verdict in the queue, within the solver's bound for all of them.
        const auto deadline = began + std::chrono::seconds(static_cast<int>(Uploads * options.solver.seconds) + 30);
        std::size_t unchecked = 0;
        // Asks every 50 ms, which is also how finely all_judged_s can resolve. The deadline is 50
        // x 2 + 30 = 130 seconds after the start. The count is assigned inside the condition, so
        // after a timeout it still holds the number of levels left for the check below.
        while ((unchecked = queue->List(std::nullopt, Verdict::Unchecked).size()) > 0 &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        const double judged = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();

        state.counters["get_p99_ms"] = Percentile(getLatencies, 0.99);
        state.counters["gets"] = static_cast<double>(getLatencies.size());
        state.counters["upload_p50_ms"] = Percentile(uploadLatencies, 0.50);
        state.counters["upload_p99_ms"] = Percentile(uploadLatencies, 0.99);
        state.counters["answered_s"] = answered;
        state.counters["all_judged_s"] = judged;
        state.counters["map_kb"] = static_cast<double>(maps[0].size()) / 1024.0;
        // Reported but not checked: the run passes whatever the verdicts are, as long as none is
        // still Unchecked.
        state.counters["proven"] = static_cast<double>(queue->List(std::nullopt, Verdict::Proven).size());
        // Count() can be compared with Uploads directly, because this workspace's queue starts
        // empty. Failures cover uploads and GETs alike.
        if (failures != 0 || queue->Count() != Uploads || unchecked != 0) {
            const std::string why = "failures " + std::to_string(failures.load()) + ", stored " +
                                    std::to_string(queue->Count()) + ", unchecked " + std::to_string(unchecked);
            state.SkipWithError(why.c_str());
        }
    }
    state.SetLabel("target: every upload stored and judged, get_p99_ms <= 100 while 50 large uploads are solved");
    // Reached after a failed check too, so the serving thread is joined before the server goes out
    // of scope.
    server.Stop();
    serving.join();
}

}  // namespace

// A second iteration would find the first one's rows in the queue, and the comparison with Uploads
// would fail.
BENCHMARK(BM_UploadsWhileSolving)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
