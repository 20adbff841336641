/*
 * Runs DownloadCache against a local HTTP server and a temporary folder, counting requests to tell
 * downloads from disk hits. Results reach subscribers through the MainThreadQueue, so a test must
 * drain that queue on its own thread before it can see an outcome. FetchAndWait wraps the usual
 * round of fetch, subscribe and drain; the disposal test does these steps by hand to step in
 * between them.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Threads.h"
#include "engine/net/DownloadCache.h"
#include "testing/TempFolder.h"
#include "tests/engine_net/TestServer.h"

namespace engine {
namespace {

using nettest::DrainUntil;
using nettest::ReadAll;
using nettest::TestServer;

class DownloadCacheTest : public ::testing::Test {
protected:
    // The queue is shared by the whole process: this thread is marked as its main thread, and jobs
    // left by earlier tests are dropped before new ones arrive.
    void SetUp() override {
        MainThreadQueue::MarkMainThread();
        MainThreadQueue::Instance().Clear();
        server.Get("/packs/tower.pack", [this](const nettest::Request&, nettest::Response& res) {
            ++requests;
            // Requests are handled away from the test's thread, so content is guarded by the mutex
            // and the counter is atomic.
            std::lock_guard lock(mutex);
            res.SetContent(content, "application/octet-stream");
        });
        server.Get("/packs/gone.pack", [this](const nettest::Request&, nettest::Response& res) {
            ++requests;
            res.status = 404;
        });
        SetContent("first edition");
    }
    // Runs jobs that are still queued while the fixture's members, which they may refer to, are
    // alive.
    void TearDown() override { MainThreadQueue::Instance().Drain(); }

    void SetContent(std::string text) {
        std::lock_guard lock(mutex);
        content = std::move(text);
    }

    struct Outcome {
        std::optional<std::filesystem::path> path;
        std::optional<Error> error;
        std::vector<float> progress;
    };
    // Waits until either a path or an error has arrived. The callbacks write into the local
    // outcome, so the wait has to come before the return.
    Outcome FetchAndWait(const std::string& url, std::uint32_t version) {
        Outcome outcome;
        cache.Fetch(url, version, [&](float p) { outcome.progress.push_back(p); })
            .Subscribe([&](std::filesystem::path p) { outcome.path = p; },
                       [&](Error e) { outcome.error = e; });
        EXPECT_TRUE(DrainUntil([&] { return outcome.path || outcome.error; })) << url;
        return outcome;
    }

    TestServer server;
    TempFolder folder{"skyhop-net"};
    // Built from folder's path, so it must stay declared after folder.
    DownloadCache cache{folder.path() / "archives"};
    std::atomic<int> requests{0};
    std::mutex mutex;
    std::string content;
};

TEST_F(DownloadCacheTest, SameVersionIsServedFromDiskAndANewVersionIsFetchedAnew) {
    const std::string url = server.Url("/packs/tower.pack");

    auto first = FetchAndWait(url, 1);
    ASSERT_TRUE(first.path) << (first.error ? first.error->message : "");
    EXPECT_EQ(ReadAll(*first.path), "first edition");
    EXPECT_EQ(requests.load(), 1);
    ASSERT_FALSE(first.progress.empty());
    EXPECT_EQ(first.progress.back(), 1.0f);

    // The server has moved on, but the same version must come from disk, unchanged, with no request.
    SetContent("second edition");
    auto again = FetchAndWait(url, 1);
    ASSERT_TRUE(again.path);
    EXPECT_EQ(*again.path, *first.path);
    EXPECT_EQ(ReadAll(*again.path), "first edition");
    EXPECT_EQ(requests.load(), 1);
    // A disk hit reports a single step, straight to 1, so a progress bar still completes.
    EXPECT_EQ(again.progress, std::vector<float>{1.0f});

    auto next = FetchAndWait(url, 2);
    ASSERT_TRUE(next.path);
    EXPECT_EQ(requests.load(), 2);
    EXPECT_EQ(ReadAll(*next.path), "second edition");
    // One version per URL is kept: once version 2 has arrived, the file of version 1 goes.
    EXPECT_FALSE(std::filesystem::exists(*first.path)) << "the older version must be removed";
    EXPECT_FALSE(cache.Contains(url, 1));
    EXPECT_TRUE(cache.Contains(url, 2));
}

TEST_F(DownloadCacheTest, FailedDownloadFailsTheStreamAndKeepsWhatWasCached) {
    const std::string url = server.Url("/packs/tower.pack");
    ASSERT_TRUE(FetchAndWait(url, 1).path);

    auto gone = FetchAndWait(server.Url("/packs/gone.pack"), 1);
    ASSERT_TRUE(gone.error);
    EXPECT_EQ(gone.error->code, 404);
    EXPECT_NE(gone.error->message.find("/packs/gone.pack failed: HTTP 404"), std::string::npos);
    // The error page of a 404 must not be stored as if it were the pack.
    EXPECT_FALSE(cache.Contains(server.Url("/packs/gone.pack"), 1));

    // A new version whose download fails leaves the old version in place.
    server.Get("/packs/tower.pack",
               [](const nettest::Request&, nettest::Response& res) { res.status = 500; });
    auto failed = FetchAndWait(url, 2);
    ASSERT_TRUE(failed.error);
    // The old version is given up only after the new one has arrived, so a failed update leaves
    // something to use.
    EXPECT_TRUE(cache.Contains(url, 1));
    EXPECT_FALSE(cache.Contains(url, 2));
}

TEST_F(DownloadCacheTest, NoUrlCanSteerTheFileOutOfTheCacheFolder) {
    // Climbing, absolute, percent-encoded and empty URLs, and one with a NUL inside; its length of
    // 20 is 15 bytes before the NUL, the NUL itself and 4 after it.
    const std::vector<std::string> urls = {
        "http://host/../../etc/passwd",
        "http://host/a/b/c.pack",
        "../../outside",
        "/absolute/path",
        "http://host/%2e%2e/%2f",
        std::string("http://host/nul\0byte", 20),
        "",
    };
    for (const auto& url : urls) {
        const auto path = cache.PathFor(url, 7);
        EXPECT_EQ(path.parent_path(), cache.Folder()) << url;
        const std::string name = path.filename().string();
        // Only hex digits and dashes may appear, so no slash, dot or percent sign from the URL can
        // shape the path.
        EXPECT_EQ(name.find_first_not_of("0123456789abcdef-"), std::string::npos) << name;
    }
    // URL and version both go into the name, so neither two URLs nor two versions of one share a
    // file here.
    EXPECT_NE(cache.PathFor("http://host/a", 1), cache.PathFor("http://host/b", 1));
    EXPECT_NE(cache.PathFor("http://host/a", 1), cache.PathFor("http://host/a", 2));
}

TEST_F(DownloadCacheTest, AFileWithoutItsUrlRecordIsNotTrusted) {
    const std::string url = server.Url("/packs/tower.pack");
    // Someone else's leftover under the same name: no URL record beside it.
    std::filesystem::create_directories(cache.Folder());
    std::ofstream(cache.PathFor(url, 1)) << "stale";
    EXPECT_FALSE(cache.Contains(url, 1));
    auto fetched = FetchAndWait(url, 1);
    ASSERT_TRUE(fetched.path);
    EXPECT_EQ(requests.load(), 1);
    // The download replaces the stray file under the same name; "stale" must not show through.
    EXPECT_EQ(ReadAll(*fetched.path), "first edition");
}

TEST_F(DownloadCacheTest, RemoveDropsEveryVersionOfTheUrl) {
    const std::string url = server.Url("/packs/tower.pack");
    ASSERT_TRUE(FetchAndWait(url, 3).path);
    cache.Remove(url);
    EXPECT_FALSE(cache.Contains(url, 3));
    // The URL record beside the file has to go too, or the folder would not be empty.
    EXPECT_TRUE(std::filesystem::is_empty(cache.Folder()));
    ASSERT_TRUE(FetchAndWait(url, 3).path);
    EXPECT_EQ(requests.load(), 2);
}

TEST_F(DownloadCacheTest, DisposingBeforeTheDrainDropsTheResult) {
    for (int round = 0; round < 2; ++round) {  // a download, then a disk hit
        bool delivered = false;
        auto sub = cache.Fetch(server.Url("/packs/tower.pack"), 1).Subscribe([&](std::filesystem::path) {
            delivered = true;
        });
        // Waits until the result is queued but doesn't run it, which puts Dispose exactly between
        // the end of the work and its delivery.
        ASSERT_TRUE(nettest::WaitForPostedJob()) << round;
        sub.Dispose();
        // Runs the queued job, which must notice that its subscriber has gone.
        MainThreadQueue::Instance().Drain();
        EXPECT_FALSE(delivered) << round;
    }
    // Round 0 stored its file although nobody received the result, so round 1 was answered from
    // disk.
    EXPECT_EQ(requests.load(), 1);
}

}  // namespace
}  // namespace engine
