#include <gtest/gtest.h>

#include <httplib.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "ServerFixture.h"
#include "content/PackArchive.h"
#include "engine/core/Threads.h"
#include "engine/data/Hash.h"
#include "engine/data/Json.h"
#include "services/remoteconfig/RemoteConfigService.h"

namespace servertest {
namespace {

using Skyhop::Content::PackContent;

class ServingTest : public ServerTest {
protected:
    // A published pack of two levels made straight through the queue.
    void PublishTwoLevels() {
        // The order of adding decides the order in the pack, so "Level 1" becomes meadow_1 and
        // "Level 2" becomes meadow_2. Going straight to the queue keeps these tests independent of
        // the upload endpoint.
        for (int i = 0; i < 2; ++i) {
            Skyhop::Server::NewUpload u;
            u.map = SampleMap(i);
            u.fileName = FileName(i + 1);
            u.nickName = "Ann";
            u.levelName = "Level " + std::to_string(i + 1);
            u.folder = "2.1.0_Linux";
            auto added = queue->Add(u, 1000);
            ASSERT_TRUE(added);
            ASSERT_TRUE(queue->SetState(added.value().id, Skyhop::Server::UploadState::Approved, ""));
        }
        auto published = Skyhop::Server::Publish(root, *queue, {"meadow", "Meadow", {}, "", {}});
        ASSERT_TRUE(published) << published.error();
    }
};

TEST_F(ServingTest, TheGameReadsRemoteConfigurationFromTheRoot) {
    PublishTwoLevels();
    // The test thread plays the main thread. No game loop runs here, so the wait below has to
    // drain the queue itself.
    engine::MainThreadQueue::MarkMainThread();
    Skyhop::HttpRemoteConfigService service(base + "/remote-config.json", {}, std::chrono::seconds(5));
    service.FetchConfigs({}, {});
    // The deadline turns a fetch that never finishes into a failed check on fetchesDone instead of
    // a test that hangs.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (service.fetchesDone() == 0 && std::chrono::steady_clock::now() < deadline) {
        engine::MainThreadQueue::Instance().Drain();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_EQ(service.fetchesDone(), 1);
    auto config = service.appConfig();
    // The fallbacks, empty strings and -1, differ from the expected values, so a missing key
    // cannot pass.
    EXPECT_EQ(config.GetString("LevelPacksPath", ""), base + "/packs/catalogue.json");
    EXPECT_EQ(config.GetInt("ActualPacksVersion", -1), 1);
    EXPECT_EQ(config.GetString("PrivacyPolicyAndroid", ""), "https://policy.test/skyhop");
    EXPECT_EQ(config.GetString("LevelUploadFolderName", ""), "2.1.0");
    EXPECT_EQ(config.GetString("LevelUploadUrl", ""), base + "/api/uploads");
}

TEST_F(ServingTest, CatalogueAndArchiveComeAsTheyAreOnDisk) {
    PublishTwoLevels();
    auto catalogue = Get("/packs/catalogue.json");
    ASSERT_TRUE(catalogue.Ok()) << catalogue.error;
    EXPECT_EQ(catalogue.body, Read(root / "packs/catalogue.json"));
    EXPECT_EQ(catalogue.Header("Content-Type"), "application/json");
    auto parsed = engine::json::Parse(catalogue.body);
    ASSERT_TRUE(parsed);
    const auto& items = parsed.value().Find("Items")->Items();
    ASSERT_EQ(items.size(), 1u);
    const std::string archiveUrl = items[0].Find("androidPath")->AsString();
    EXPECT_EQ(archiveUrl, base + "/packs/meadow-1.zip");
    EXPECT_EQ(items[0].Find("iOSPath")->AsString(), archiveUrl);
    EXPECT_EQ(items[0].Find("initialLevelId")->AsString(), "meadow_1");

    auto archive = engine::WebRequest::Get(archiveUrl).Perform();
    ASSERT_TRUE(archive.Ok()) << archive.error;
    EXPECT_EQ(archive.Header("Content-Type"), "application/zip");
    EXPECT_EQ(engine::Sha256Hex(archive.body), items[0].Find("sha256")->AsString());
    auto pack = Skyhop::Content::ReadPackArchive(archive.body);
    ASSERT_TRUE(pack) << pack.error();
    ASSERT_EQ(pack.value().levels.size(), 2u);
    EXPECT_EQ(pack.value().levels[0].info.nextLevel, "meadow_2");
    EXPECT_EQ(pack.value().levels[1].info.nextLevel, "");
    EXPECT_EQ(pack.value().levels[1].mapText, SampleMap(1));
    EXPECT_EQ(pack.value().levels[1].info.levelName, "Level 2");
    EXPECT_EQ(pack.value().levels[1].info.creatorName, "Ann");
}

TEST_F(ServingTest, ArchivesAnswerConditionalAndRangeRequests) {
    PublishTwoLevels();
    // The full download is the reference for the partial answers below.
    auto whole = Get("/packs/meadow-1.zip");
    ASSERT_TRUE(whole.Ok());
    const std::string tag = whole.Header("ETag");
    const std::string modified = whole.Header("Last-Modified");
    ASSERT_FALSE(tag.empty());
    ASSERT_FALSE(modified.empty());
    EXPECT_EQ(whole.Header("Accept-Ranges"), "bytes");

    // A tag that still matches saves the transfer: status 304 and no body. The date from
    // Last-Modified does the same by itself, while a foreign tag brings the whole file.
    auto same = Get("/packs/meadow-1.zip", {{"If-None-Match", tag}});
    EXPECT_EQ(same.status, 304);
    EXPECT_TRUE(same.body.empty());
    EXPECT_EQ(Get("/packs/meadow-1.zip", {{"If-Modified-Since", modified}}).status, 304);
    auto other = Get("/packs/meadow-1.zip", {{"If-None-Match", "\"something-else\""}});
    EXPECT_EQ(other.status, 200);
    EXPECT_EQ(other.body, whole.body);

    // Both ends of a range count, so 10-99 is 90 bytes, which is why substr takes 10 and 90.
    auto part = Get("/packs/meadow-1.zip", {{"Range", "bytes=10-99"}});
    EXPECT_EQ(part.status, 206);
    EXPECT_EQ(part.body, whole.body.substr(10, 90));
    EXPECT_EQ(part.Header("Content-Range"), "bytes 10-99/" + std::to_string(whole.body.size()));
    // Without a start the number is a length: the last 16 bytes.
    auto tail = Get("/packs/meadow-1.zip", {{"Range", "bytes=-16"}});
    EXPECT_EQ(tail.status, 206);
    EXPECT_EQ(tail.body, whole.body.substr(whole.body.size() - 16));
    // An end past the file is cut back to its last byte and is no error.
    auto clamped = Get("/packs/meadow-1.zip", {{"Range", "bytes=20-99999999"}});
    EXPECT_EQ(clamped.status, 206);
    EXPECT_EQ(clamped.body, whole.body.substr(20));
    // A start past the end cannot be met, so the answer is 416 with the real size. This relies on
    // the archive of two tiny maps staying under 100000 bytes.
    auto beyond = Get("/packs/meadow-1.zip", {{"Range", "bytes=100000-"}});
    EXPECT_EQ(beyond.status, 416);
    EXPECT_EQ(beyond.Header("Content-Range"), "bytes */" + std::to_string(whole.body.size()));
    // A range asked against an older copy gets the whole new file.
    auto stale = Get("/packs/meadow-1.zip", {{"Range", "bytes=10-99"}, {"If-Range", "\"old\""}});
    EXPECT_EQ(stale.status, 200);
    EXPECT_EQ(stale.body, whole.body);
}

TEST_F(ServingTest, NothingOutsideThePublicFilesIsServed) {
    fs::create_directories(root / ".skyhop");
    // The unnamed streams are closed at the end of their statements, so the texts are on disk
    // before the first request. The words "queue" and "outside" serve as markers to search for in
    // the answers.
    std::ofstream(root / ".skyhop/secret.txt") << "queue";
    std::ofstream(dir / "outside.txt") << "outside";
    // The link lies inside the root but leads out of it, so looking at the request path alone
    // would not be enough to refuse it.
    fs::create_symlink(dir / "outside.txt", root / "link.txt");
    // The folder must exist, or the 404 for "/anothergames/" would only show that nothing is
    // there.
    fs::create_directories(root / "anothergames");
    // Besides hidden, linked and climbing paths, plain or percent-encoded in either letter case,
    // the list has folders and a doubled slash before a file that does exist.
    const char* paths[] = {"/.skyhop/secret.txt", "/../outside.txt", "/packs/../../outside.txt",
                           "/link.txt",           "/packs",          "/anothergames/",
                           "/packs//catalogue.json", "/missing.json", "/%2e%2e/outside.txt",
                           "/packs/%2E%2E/%2E%2E/outside.txt"};
    // Sent as they stand (curl would fold the dots before sending).
    httplib::Client raw("127.0.0.1", server->Port());
    for (const char* path : paths) {
        auto response = raw.Get(path);
        ASSERT_TRUE(response) << path;
        EXPECT_EQ(response->status, 404) << path;
        EXPECT_EQ(response->body.find("queue"), std::string::npos) << path;
        EXPECT_EQ(response->body.find("outside"), std::string::npos) << path;
    }
    // The counter-check: the same client gets a public file, so the 404s above do not come from a
    // server that refuses everything.
    EXPECT_EQ(raw.Get("/packs/catalogue.json")->status, 200);
}

}  // namespace
}  // namespace servertest
