// A bounded load test of skyhop-server on loopback: 200 uploads sent at the same moment while 2 000 archive
// GETs run beside them. Every request must come back right (no upload lost, none stored twice, every
// archive whole); the figures are requests per second and the 99th-percentile latency.
#include <benchmark/benchmark.h>
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <barrier>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "bench/server/BenchSupport.h"
#include "content/PackArchive.h"
#include "engine/data/Files.h"
#include "engine/data/Json.h"
#include "server/ContentServer.h"
#include "server/Publisher.h"
#include "server/SqliteReviewQueue.h"

namespace fs = std::filesystem;
using namespace Skyhop::Server;

namespace {

// The work of one pass is fixed by these counts: each of the 20 GET clients fetches the archive
// 2000 / 20 = 100 times. GetClients must divide ArchiveGets evenly, because requests_per_s is
// worked out from Uploads + ArchiveGets and not from a running count.
constexpr int Uploads = 200;
constexpr int ArchiveGets = 2000;
constexpr int GetClients = 20;

// A course of a few hundred blocks, like a player's level; variant makes each one different.
std::string MapOf(int variant) {
    std::string blocks;
    // Block z grows by one with i, so no two of the 300 blocks share a cell. With variant 0 the
    // last one (i = 299) gets id 6, x 11, y 7 and z 299.
    for (int i = 0; i < 300; ++i) {
        if (i) blocks += ',';
        blocks += "{\"id\":" + std::to_string(1 + i % 7);
        blocks += ",\"x\":" + std::to_string(i % 12);
        blocks += ",\"y\":" + std::to_string(i / 40);
        blocks += ",\"z\":" + std::to_string(variant + i) + "}";
    }
    // The finish block sits at z = variant + 400, past the last common block at variant + 299, so
    // it cannot overlap one.
    return "{\"CommonBlocks\":[" + blocks + "],\"FinishBlocks\":[{\"id\":7,\"x\":0,\"y\":9,\"z\":" +
           std::to_string(variant + 400) +
           "}],\"HurtBlocks\":[],\"StartPositionInfo\":{\"posX\":0.5,\"posY\":2,\"posZ\":0.5,\"rotY\":0}}";
}

using serverbench::FileNameOf;
using serverbench::Percentile;

void BM_ServerLoad(benchmark::State& state) {
    // Declared before the server and the queue reference, so it is destroyed after them and the
    // folder outlives everything that uses it.
    serverbench::Workspace space("skyhop_server_load");
    const fs::path& root = space.root;
    const std::shared_ptr<SqliteReviewQueue>& queue = space.queue;
    ServerOptions options = space.Options();
    // The serving path alone: answers do not wait for the solver here (bench/server/VerdictBench.cpp
    // measures the server while it solves).
    options.verdictWaitSeconds = 0;
    ContentServer server(options, queue);
    std::string error;
    // The port is 0 in the options, so the real one is known only after Bind, and the base address
    // below needs it. Returning here is simple because no thread is running yet.
    if (!server.Bind(&error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    const std::string base = "http://127.0.0.1:" + std::to_string(server.Port());
    (void)InitRoot(root, base, "https://policy.test");
    // The pack everyone downloads: 30 levels.
    for (int i = 0; i < 30; ++i) {
        // The pack levels take variants from 1000 and file names from 100000, apart from the 0 to
        // 199 the load itself uploads.
        NewUpload u{MapOf(1000 + i), FileNameOf(100000 + i), "Ann", "Level", "", "2.1.0_Linux", "bench"};
        auto id = queue->Add(u, 0).value().id;
        // The state must be set before Publish is called with this queue.
        queue->SetState(id, UploadState::Approved, "");
    }
    auto published = Publish(root, *queue, {"loadpack", "Load Pack", {}, "", {}});
    if (!published) {
        state.SkipWithError(published.error().c_str());
        return;
    }
    // Counted after the 30 pack levels went in, so that the difference taken later covers the
    // load's uploads alone.
    const std::int64_t storedBefore = queue->Count();
    const std::string archivePath = "/packs/loadpack-1.zip";
    std::string archive;
    {
        // The published file is read once from disk and serves as the reference that each
        // downloaded body is compared with.
        auto bytes = engine::Files::ReadText(root / "packs/loadpack-1.zip");
        archive = bytes.value();
    }
    // Run occupies its thread until Stop is called. From here on the function must reach Stop and
    // join, since destroying a joinable std::thread ends the program.
    std::thread serving([&] { server.Run(); });
    while (!server.Running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));

    for (auto _ : state) {
        std::mutex mutex;
        std::vector<double> latencies, uploadLatencies, getLatencies;
        std::vector<std::int64_t> ids;
        std::atomic<int> failures{0};
        // All 200 uploaders and 20 downloaders must arrive, 220 in total, before one request goes
        // out. A client thread that never arrived would block all the others.
        std::barrier start(Uploads + GetClients);
        // Called from every client thread, so the shared vectors are only touched under the mutex.
        // The same mutex guards ids.
        auto record = [&](double ms, bool upload) {
            std::lock_guard lock(mutex);
            latencies.push_back(ms);
            (upload ? uploadLatencies : getLatencies).push_back(ms);
        };
        const auto began = std::chrono::steady_clock::now();
        std::vector<std::thread> clients;
        for (int i = 0; i < Uploads; ++i) {
            // The index is copied because the loop goes on changing it. The rest is captured by
            // reference, which holds because the threads are joined before these locals go out of
            // scope.
            clients.emplace_back([&, i] {
                httplib::Client client("127.0.0.1", server.Port());
                client.set_read_timeout(30, 0);
                httplib::MultipartFormDataItems form = {{"map", MapOf(i), FileNameOf(i), "application/octet-stream"},
                                                        {"fileName", FileNameOf(i), "", ""},
                                                        {"nickName", "Loader " + std::to_string(i), "", ""},
                                                        {"levelName", "Load " + std::to_string(i), "", ""},
                                                        {"description", "", "", ""},
                                                        {"folder", "2.1.0_Linux", "", ""}};
                // The form is built before the barrier, so the latency covers the connection, the
                // request and the answer but not the making of the map.
                start.arrive_and_wait();
                const auto t0 = std::chrono::steady_clock::now();
                auto res = client.Post("/api/uploads", form);
                record(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count(), true);
                if (!res || res->status != 201) {
                    // The increment is atomic and yields the new count, so at most three uploads
                    // print their reason however many fail.
                    if (++failures <= 3)
                        std::fprintf(stderr, "upload %d: %s\n", i,
                                     res ? (std::to_string(res->status) + " " + res->body).c_str()
                                         : httplib::to_string(res.error()).c_str());
                    return;
                }
                auto body = engine::json::Parse(res->body);
                std::lock_guard lock(mutex);
                ids.push_back(body ? body.value().Find("id")->AsInt64() : -1);
            });
        }
        for (int c = 0; c < GetClients; ++c) {
            clients.emplace_back([&] {
                httplib::Client client("127.0.0.1", server.Port());
                // Lets the client's 100 requests share one connection instead of opening one for
                // each.
                client.set_keep_alive(true);
                client.set_read_timeout(30, 0);
                start.arrive_and_wait();
                for (int n = 0; n < ArchiveGets / GetClients; ++n) {
                    const auto t0 = std::chrono::steady_clock::now();
                    auto res = client.Get(archivePath.c_str());
                    record(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count(),
                           false);
                    // The whole body is compared, so a cut or mixed-up archive counts as a failure
                    // even with status 200.
                    if (!res || res->status != 200 || res->body != archive) ++failures;
                }
            });
        }
        for (auto& t : clients) t.join();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();

        std::set<std::int64_t> distinct(ids.begin(), ids.end());
        const std::int64_t stored = queue->Count() - storedBefore;
        // Lost adds failed requests to missing ids. If all 200 uploads are answered 201 but two
        // share an id, distinct holds 199 and lost is 0 + (200 - 199) = 1.
        const int lost = failures.load() + (Uploads - static_cast<int>(distinct.size()));
        // Rows beyond the distinct ids: 201 new rows for 200 ids give 1.
        const std::int64_t twice = stored - static_cast<std::int64_t>(distinct.size());
        state.counters["requests_per_s"] = static_cast<double>(Uploads + ArchiveGets) / seconds;
        state.counters["p99_ms"] = Percentile(latencies, 0.99);
        state.counters["p50_ms"] = Percentile(latencies, 0.50);
        state.counters["upload_p99_ms"] = Percentile(uploadLatencies, 0.99);
        state.counters["get_p99_ms"] = Percentile(getLatencies, 0.99);
        state.counters["archive_kb"] = static_cast<double>(archive.size()) / 1024.0;
        state.counters["lost"] = lost;
        state.counters["stored_twice"] = static_cast<double>(twice);
        state.counters["stored"] = static_cast<double>(stored);
        if (lost != 0 || twice != 0 || stored != Uploads) {
            const std::string why = "requests lost or stored twice: failures " + std::to_string(failures.load()) +
                                    ", distinct ids " + std::to_string(distinct.size()) + ", stored " +
                                    std::to_string(stored);
            state.SkipWithError(why.c_str());
        }
    }
    state.SetLabel("target: lost = 0, stored_twice = 0, stored = 200, requests_per_s >= 1000, p99_ms <= 250");
    // Stop has to come first, because join waits for Run to return.
    server.Stop();
    serving.join();
}

}  // namespace

// One iteration only, since storedBefore is taken once and each pass would send the same 200
// levels. Real time is used because the work happens on other threads than the one being timed.
BENCHMARK(BM_ServerLoad)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
