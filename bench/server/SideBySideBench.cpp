// skyhop-server beside nginx on the same root, the same machine and the same load: static files at 1, 16,
// 64 and 256 keep-alive connections and without keep-alive, and unique uploads a second. nginx runs with
// the shipped server/deploy/nginx-skyhop.conf and 2 workers (skyhop-server runs 2 I/O threads). Where nginx
// is not installed only skyhop-server's figures are given. The load comes from an Asio client on 4 threads.
// Uploads are also measured into a PostgreSQL queue where PostgreSQL is installed.
//
// Targets (printed with the figures): Skyhop / nginx >= 0.8 in requests/s at every concurrency, p99 no
// more than 2x nginx's, 0 failed requests at 256 connections, >= 2 000 unique uploads/s at 16 connections.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench/server/BenchSupport.h"
#include "engine/data/Files.h"
#include "server/ContentServer.h"
#include "server/PgReviewQueue.h"
#include "server/Publisher.h"
#include "tests/engine_net/TestServer.h"
#include "tests/server/NginxFront.h"
#include "tests/server/PgServer.h"

namespace fs = std::filesystem;
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using namespace Skyhop::Server;

namespace {

// Each load thread has its own io_context and its own Tally, so the threads share only the request
// maker and the counter.
constexpr int LoadThreads = 4;

// The I/O threads skyhop-server runs, and so the worker processes nginx runs.
int IoThreads() {
    // The variable overrides the default of 2. atoi gives 0 for text that is not a number, so an
    // unset variable, "abc", "0" and "-3" all end up as 2, while "4" gives 4.
    const char* told = std::getenv("SKYHOP_BENCH_IO_THREADS");
    const int n = told ? std::atoi(told) : 0;
    return n > 0 ? n : 2;
}
// Default length of one load run. Ten cases of three rounds take about 10 * 3 * 1.5 = 45 seconds
// for one server and 90 with nginx beside it.
constexpr double Seconds = 1.5;
// An odd number, so the median is a measured round and one outlier cannot decide a case.
constexpr int Rounds = 3;

// Rate and p99 come from answers with the expected status; anything else shows up only in failed.
struct LoadFigures {
    double perSecond = 0;
    double p99 = 0;  // ms
    long ok = 0, failed = 0;
};

using MakeRequest = std::function<http::request<http::string_body>(std::uint64_t n)>;

// What one load thread counts.
struct Tally {
    // Written by a single load thread without a lock and read only after that thread is joined.
    std::vector<double> latencies;
    long ok = 0, failed = 0;
};

// One client connection: request, whole answer, again until the deadline; a new connection after each
// answer without keep-alive or after any failure.
class Client : public std::enable_shared_from_this<Client> {
public:
    // The request maker, counter and tally are held by reference and must outlive the client. Load
    // keeps them on its stack until all its threads are joined.
    Client(asio::io_context& io, tcp::endpoint to, const MakeRequest& make,
           std::atomic<std::uint64_t>& counter, bool keepAlive, unsigned expected,
           std::chrono::steady_clock::time_point until, Tally& tally)
        : mIo(io),
          mTo(to),
          mMake(make),
          mCounter(counter),
          mKeepAlive(keepAlive),
          mExpected(expected),
          mUntil(until),
          mTally(tally) {}
    // Opens a fresh connection and starts the request cycle. Past the deadline it starts nothing,
    // so the last handler lets go of the client, the io_context runs out of work and its thread
    // ends.
    void Connect() {
        if (std::chrono::steady_clock::now() >= mUntil) return;
        mStream.emplace(mIo);
        // Bytes left over from the old connection would otherwise be parsed as the start of the
        // next answer.
        mBuffer.consume(mBuffer.size());
        mStream->expires_after(std::chrono::seconds(10));
        // The handler's shared_ptr is what keeps the client alive, as nobody else holds one. Each
        // later asynchronous step captures it again for the same reason.
        mStream->async_connect(mTo, [self = shared_from_this()](beast::error_code ec) {
            if (ec) return self->Failed();
            // Small requests should go out at once and not wait to be merged. An error is ignored
            // because the connection works without the option.
            beast::error_code ignored;
            self->mStream->socket().set_option(tcp::no_delay(true), ignored);
            self->Send();
        });
    }

private:
    void Send() {
        // The deadline is checked between requests only, so one already under way is finished and
        // counted. A run can therefore last a little longer than asked.
        if (std::chrono::steady_clock::now() >= mUntil) return;
        // The counter is shared by all connections of a run, so each request gets its own n. The
        // request is kept in a member because async_write needs it alive until its handler runs.
        mRequest = mMake(mCounter++);
        mRequest.keep_alive(mKeepAlive);
        // Taken after the request is built, so the latency covers sending it and reading the whole
        // answer.
        mStarted = std::chrono::steady_clock::now();
        // Read sets no new limit, so these 10 seconds cover the write and the answer together.
        // Running out reaches the handler as an error and ends in Failed.
        mStream->expires_after(std::chrono::seconds(10));
        http::async_write(*mStream, mRequest, [self = shared_from_this()](beast::error_code ec, std::size_t) {
            if (ec) return self->Failed();
            self->Read();
        });
    }
    void Read() {
        // A parser takes exactly one message, so every answer needs a new one. mBuffer stays,
        // since it may already hold bytes read past the previous answer.
        mParser.emplace();
        // Raised above Beast's default for responses, which would turn a large archive into an
        // error.
        mParser->body_limit(256 * 1024 * 1024);
        http::async_read(
            *mStream, mBuffer, *mParser, [self = shared_from_this()](beast::error_code ec, std::size_t) {
                if (ec) return self->Failed();
                const auto& res = self->mParser->get();
                // An unexpected status is treated like a broken connection: no latency is recorded
                // and the connection is replaced.
                if (res.result_int() != self->mExpected) return self->Failed();
                self->mTally.latencies.push_back(std::chrono::duration<double, std::milli>(
                                                     std::chrono::steady_clock::now() - self->mStarted)
                                                     .count());
                ++self->mTally.ok;
                // The connection is reused only if both sides want it, so a server that announces
                // a close gets a new connection and not a failure.
                if (self->mKeepAlive && res.keep_alive()) return self->Send();
                beast::error_code ignored;
                // The other side may have closed first, so an error here means nothing.
                self->mStream->socket().shutdown(tcp::socket::shutdown_both, ignored);
                self->mStream->close();
                self->Connect();
            });
    }
    // Every error path ends here, so each failure is counted once and the client goes on until the
    // deadline on a new connection.
    void Failed() {
        ++mTally.failed;
        mStream->close();
        mBuffer.consume(mBuffer.size());
        Connect();
    }

    asio::io_context& mIo;
    std::optional<beast::tcp_stream> mStream;
    tcp::endpoint mTo;
    // Called from all load threads at once, so it must not change shared state. GetOf captures
    // only a string it reads, and UploadOf captures nothing.
    const MakeRequest& mMake;
    std::atomic<std::uint64_t>& mCounter;
    bool mKeepAlive;
    unsigned mExpected;
    std::chrono::steady_clock::time_point mUntil;
    Tally& mTally;
    http::request<http::string_body> mRequest;
    std::optional<http::response_parser<http::string_body>> mParser;
    beast::flat_buffer mBuffer;
    std::chrono::steady_clock::time_point mStarted;
};

// Runs one load against a local port and returns when every connection has finished its last
// request. The counter starts at 0 on each call, so two calls hand out the same numbers.
LoadFigures Load(int port, int connections, bool keepAlive, const MakeRequest& make, unsigned expected,
                 double seconds = Seconds) {
    std::atomic<std::uint64_t> counter{0};
    std::vector<Tally> tallies(LoadThreads);
    std::vector<std::unique_ptr<asio::io_context>> ios;
    const tcp::endpoint to(asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port));
    const auto began = std::chrono::steady_clock::now();
    const auto until = began + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                   std::chrono::duration<double>(seconds));
    // One thread per context means the handlers of its clients never overlap, which is why they
    // can share a Tally without a lock.
    for (int t = 0; t < LoadThreads; ++t) ios.push_back(std::make_unique<asio::io_context>(1));
    // Connections are dealt out in turn: 16 give four to each thread, while a single one leaves
    // three contexts without work, whose threads return at once. Connecting must start before the
    // threads do, because run returns when there is nothing pending.
    for (int c = 0; c < connections; ++c)
        std::make_shared<Client>(*ios[c % LoadThreads], to, make, counter, keepAlive, expected, until,
                                 tallies[c % LoadThreads])
            ->Connect();
    std::vector<std::thread> threads;
    for (auto& io : ios) threads.emplace_back([&io] { io->run(); });
    for (auto& t : threads) t.join();
    // The measured time and not the requested one, since the last requests may end after the
    // deadline.
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    LoadFigures f;
    std::vector<double> all;
    for (auto& t : tallies) {
        f.ok += t.ok;
        f.failed += t.failed;
        all.insert(all.end(), t.latencies.begin(), t.latencies.end());
    }
    f.perSecond = static_cast<double>(f.ok) / elapsed;
    f.p99 = serverbench::Percentile(all, 0.99);
    return f;
}

MakeRequest GetOf(const std::string& target) {
    return [target](std::uint64_t) {
        // The 11 is HTTP/1.1. Whether the connection is kept is set later, in Send.
        http::request<http::string_body> req(http::verb::get, target, 11);
        req.set(http::field::host, "127.0.0.1");
        return req;
    };
}

// A small course; variant makes each upload's bytes (and so the upload) unique.
std::string MapOf(std::uint64_t variant) {
    // The third block moves with variant, to z = 2 + variant, clear of the two fixed blocks at z 0
    // and 1.
    return R"({"CommonBlocks":[{"id":1,"x":0,"y":0,"z":0},{"id":1,"x":0,"y":0,"z":1},{"id":1,"x":0,"y":0,"z":)" +
           std::to_string(2 + variant) +
           R"(}],"FinishBlocks":[{"id":7,"x":0,"y":1,"z":1}],"HurtBlocks":[],)"
           R"("StartPositionInfo":{"posX":0.5,"posY":2,"posZ":0.5,"rotY":0}})";
}

// Writes the multipart body by hand, as Beast has no form builder. It runs on the load threads,
// before the latency clock starts.
MakeRequest UploadOf() {
    return [](std::uint64_t n) {
        const std::string boundary = "----skyhop-bench-7MA4YWxkTrZu0gW";
        // The offset keeps these names apart from those of the pack levels, which begin at 100000.
        const std::string name = serverbench::FileNameOf(static_cast<int>(n) + 5000000);
        std::string body;
        auto field = [&](const std::string& key, const std::string& value, bool file) {
            body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + key + "\"";
            // Only the map part carries a file name and a content type; the others are plain form
            // fields.
            if (file) body += "; filename=\"" + name + "\"\r\nContent-Type: application/octet-stream";
            body += "\r\n\r\n" + value + "\r\n";
        };
        field("map", MapOf(n), true);
        field("fileName", name, false);
        field("nickName", "Bench", false);
        field("levelName", "Bench " + std::to_string(n), false);
        field("description", "", false);
        field("folder", "2.1.0_Linux", false);
        // The closing boundary has two extra dashes, which mark the end of the form.
        body += "--" + boundary + "--\r\n";
        http::request<http::string_body> req(http::verb::post, UploadPath, 11);
        req.set(http::field::host, "127.0.0.1");
        req.set(http::field::content_type, "multipart/form-data; boundary=" + boundary);
        req.body() = std::move(body);
        // Sets Content-Length from the body, so it must follow the assignment of the body.
        req.prepare_payload();
        return req;
    };
}

// Takes a copy so that sorting leaves the caller's order alone. Three values give the middle one,
// an even number the upper of the two middle ones, and none gives 0, as for nginx's figures when
// it is absent.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

void BM_SideBySide(benchmark::State& state) {
    serverbench::Workspace space("skyhop_side_by_side");
    ServerOptions options = space.Options();
    // The same number is passed to nginx below, so both servers get equal parallelism.
    options.ioThreads = IoThreads();
    ContentServer server(options, space.queue);
    std::string error;
    if (!server.Bind(&error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    const int skyhop = server.Port();
    (void)InitRoot(space.root, "http://127.0.0.1:" + std::to_string(skyhop), "https://policy.test");
    // The archive players download: a pack of 30 levels.
    for (int i = 0; i < 30; ++i) {
        NewUpload u{
            MapOf(1000 + i), serverbench::FileNameOf(100000 + i), "Ann", "Level", "", "2.1.0_Linux", "b"};
        auto id = space.queue->Add(u, 0).value().id;
        space.queue->SetState(id, UploadState::Approved, "");
    }
    if (auto published = Publish(space.root, *space.queue, {"loadpack", "Load Pack", {}, "", {}});
        !published) {
        state.SkipWithError(published.error().c_str());
        return;
    }
    const auto archiveBytes = fs::file_size(space.root / "packs/loadpack-1.zip");
    std::thread serving([&] { server.Run(); });
    while (!server.Running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));

    servertest::NginxFront nginx;
    // The port nginx answers on, or -1 when there is no nginx to compare with. The rounds and the
    // targets below branch on it.
    int front = -1;
    std::string nginxWhy = "nginx is not installed";
    if (!servertest::NginxFront::Program().empty()) {
        front = engine::nettest::ClosedPort();
        // nginx keeps its opened files too, as skyhop-server does, so neither opens a file per request.
        nginxWhy =
            nginx.Start(space.dir / "nginx", space.root, front, {skyhop}, options.ioThreads,
                        "    open_file_cache max=1000 inactive=60s;\n    open_file_cache_valid 60s;\n");
        // Polls until nginx answers one request with 200, each try being 10 ms of load and then a
        // 25 ms pause. A reason reported by Ended stops the polling and puts front back to -1.
        for (int i = 0; nginxWhy.empty() && i < 400; ++i) {
            if (Load(front, 1, true, GetOf("/remote-config.json"), 200, 0.01).ok > 0) break;
            nginxWhy = nginx.Ended();
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        if (!nginxWhy.empty()) front = -1;
    }
    if (front < 0) std::printf("side by side: %s; skyhop-server's figures alone\n", nginxWhy.c_str());
    else
        std::printf("skyhop-server with %d I/O threads beside nginx with %d worker processes\n",
                    options.ioThreads, options.ioThreads);

    struct Case {
        const char* file;
        std::string target;
        int connections;
        bool keepAlive;
    };
    std::vector<Case> cases;
    for (const auto& [file, target] :
         {std::pair<const char*, std::string>{"remote-config.json", "/remote-config.json"},
          {"pack archive", "/packs/loadpack-1.zip"}}) {
        // Four keep-alive cases and one without keep-alive for each file, ten in all.
        for (int c : {1, 16, 64, 256}) cases.push_back({file, target, c, true});
        cases.push_back({file, target, 16, false});
    }
    // Every case and the upload run are combined into this, so a single miss is enough to change
    // the closing line.
    bool allMet = true;
    for (auto _ : state) {
        std::printf("\n%-18s %-13s %11s %11s %7s %9s %9s %6s %7s %7s\n", "file", "connections", "skyhop/s",
                    "nginx/s", "ratio", "p99 ms", "nginx p99", "p99 x", "failed", "target");
        for (const Case& c : cases) {
            std::vector<double> ratios, ours, theirs, p99s, theirP99s;
            long failed = 0, theirFailed = 0;
            // The two servers take turns within each round, so a slow spell of the machine tends
            // to touch both.
            for (int round = 0; round < Rounds; ++round) {
                LoadFigures s = Load(skyhop, c.connections, c.keepAlive, GetOf(c.target), 200);
                ours.push_back(s.perSecond);
                p99s.push_back(s.p99);
                failed += s.failed;
                if (front > 0) {
                    LoadFigures n = Load(front, c.connections, c.keepAlive, GetOf(c.target), 200);
                    theirs.push_back(n.perSecond);
                    theirP99s.push_back(n.p99);
                    theirFailed += n.failed;
                    // Compares the two runs of the same round. An nginx rate of 0 gives a ratio of
                    // 0 instead of a division by zero.
                    ratios.push_back(n.perSecond > 0 ? s.perSecond / n.perSecond : 0);
                }
            }
            // The median of the per-round ratios, not the ratio of the medians: 0.7, 0.9 and 1.1
            // give 0.9.
            const double ratio = Median(ratios), p99 = Median(p99s), theirP99 = Median(theirP99s);
            const double p99Times = theirP99 > 0 ? p99 / theirP99 : 0;
            // Without nginx only the 256-connection cases can miss, by a failed request. With it,
            // a ratio of 0.85 and a p99 of 3 ms against 2 ms (1.5 times) meet the target, while 5
            // ms against 2 ms does not.
            const bool met = front < 0
                                 ? c.connections != 256 || failed == 0
                                 : ratio >= 0.8 && p99Times <= 2.0 && (c.connections != 256 || failed == 0);
            allMet = allMet && met;
            const std::string label =
                std::to_string(c.connections) + (c.keepAlive ? " keep-alive" : " close");
            std::printf("%-18s %-13s %11.0f %11.0f %7.2f %9.2f %9.2f %6.2f %7ld %7s\n", c.file, label.c_str(),
                        Median(ours), Median(theirs), ratio, p99, theirP99, p99Times, failed,
                        met ? "met" : "MISSED");
            if (theirFailed) std::printf("  (nginx failed %ld)\n", theirFailed);
            // The first letter tells the two files apart, giving counter names such as
            // config_16_ratio and archive_16_close_ratio.
            const std::string key = std::string(c.file[0] == 'r' ? "config_" : "archive_") +
                                    std::to_string(c.connections) + (c.keepAlive ? "" : "_close");
            state.counters[key + "_ratio"] = ratio;
        }
        // The queue already holds the 30 pack levels, so only the growth counts as stored.
        const std::int64_t before = space.queue->Count();
        LoadFigures up = Load(skyhop, 16, true, UploadOf(), 201, 2.0);
        const std::int64_t stored = space.queue->Count() - before;
        // Speed alone is not enough: each upload answered 201 must also be a row in the queue.
        // 4100 answers in 2 seconds are 2050 a second, and pass only with 4100 new rows and no
        // failure.
        const bool upMet = up.perSecond >= 2000 && up.failed == 0 && stored == up.ok;
        allMet = allMet && upMet;
        std::printf(
            "unique uploads, 16 keep-alive connections: %.0f/s (p99 %.2f ms, %ld failed, %lld stored of %ld "
            "answered 201) target >= 2000/s: %s\n",
            up.perSecond, up.p99, up.failed, static_cast<long long>(stored), up.ok, upMet ? "met" : "MISSED");
        std::printf("archive: %llu bytes; %s\n", static_cast<unsigned long long>(archiveBytes),
                    allMet ? "every target met" : "not every target met");
        state.counters["uploads_per_s"] = up.perSecond;
        state.counters["upload_failed"] = static_cast<double>(up.failed);

        // The same uploads into a PostgreSQL queue (a throw-away server on this machine), where installed.
        std::string why;
        servertest::PgServer* pg = servertest::PgServer::Shared(&why);
        // A missing server and a database that does not open both end up as a failed Result, so
        // one check below reports either reason.
        auto pgQueue = pg ? PgReviewQueue::Open(pg->NewDatabase())
                          : engine::Result<std::shared_ptr<PgReviewQueue>>::Failure(why);
        if (!pgQueue) {
            std::printf("uploads into PostgreSQL not measured: %s\n", pgQueue.error().c_str());
            // Leaves only the PostgreSQL part. The figures above are already set, and the servers
            // are still stopped after the loop.
            continue;
        }
        // Takes the same options, whose port is 0, so it gets a free port of its own while the
        // first server stays up.
        ContentServer pgServer(options, pgQueue.value());
        if (!pgServer.Bind(&error)) {
            std::printf("uploads into PostgreSQL not measured: %s\n", error.c_str());
            continue;
        }
        std::thread pgServing([&] { pgServer.Run(); });
        while (!pgServer.Running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        LoadFigures pgUp = Load(pgServer.Port(), 16, true, UploadOf(), 201, 2.0);
        // Needs no count from before the load, because the queue was opened on a new database.
        const std::int64_t pgStored = pgQueue.value()->Count();
        std::printf(
            "unique uploads into PostgreSQL (local, fsync off), 16 keep-alive connections: %.0f/s (p99 %.2f ms, %ld failed, "
            "%lld stored of %ld answered 201) target >= 2000/s: %s\n",
            pgUp.perSecond, pgUp.p99, pgUp.failed, static_cast<long long>(pgStored), pgUp.ok,
            pgUp.perSecond >= 2000 && pgUp.failed == 0 && pgStored == pgUp.ok ? "met" : "MISSED");
        state.counters["pg_uploads_per_s"] = pgUp.perSecond;
        // The server must be stopped and its thread joined within the iteration, because both are
        // locals of the loop body.
        pgServer.Stop();
        pgServing.join();
    }
    state.SetLabel("targets: ratio >= 0.8, p99 x <= 2, 0 failed at 256, uploads >= 2000/s");
    // nginx goes first, as it stands in front of skyhop-server. Both are stopped before the
    // workspace is destroyed and its folder removed.
    nginx.Stop();
    server.Stop();
    serving.join();
}

}  // namespace

// One iteration is enough because the rounds are repeated inside it. The figures that matter are
// the counters and the printed table, not the time of the iteration.
BENCHMARK(BM_SideBySide)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
