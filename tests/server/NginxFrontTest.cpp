// The production shape on one machine: nginx with server/deploy/nginx-skyhop.conf serving the root and
// passing /api/ to skyhop-server; a level goes up through it, is published and comes down through it.
// Skipped, saying why, where nginx is not installed.
#include <gtest/gtest.h>

#include "NginxFront.h"
#include "ServerFixture.h"
#include "engine/data/Json.h"
#include "content/PackArchive.h"
#include "tests/engine_net/TestServer.h"

namespace servertest {
namespace {

using namespace Skyhop::Server;

class NginxFrontTest : public ServerTest {
protected:
    void SetUp() override {
        if (NginxFront::Program().empty())
            GTEST_SKIP()
                << "nginx in front not tested: nginx is not installed (scripts/install-deps installs "
                   "nginx-light)";
        ServerTest::SetUp();
        const int port = engine::nettest::ClosedPort();
        ASSERT_GT(port, 0);
        front = "http://127.0.0.1:" + std::to_string(port);
        const std::string why = nginx.Start(dir / "nginx", root, port, {server->Port()});
        ASSERT_EQ(why, "");
        for (int i = 0; i < 400; ++i) {
            if (engine::WebRequest::Get(front + "/remote-config.json").Perform().Ok()) return;
            const std::string ended = nginx.Ended();
            ASSERT_EQ(ended, "");
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        FAIL() << "nginx never answered on " << front;
    }
    void TearDown() override {
        nginx.Stop();
        ServerTest::TearDown();
    }
    // Answers do not wait for the solver: the rate test counts on its uploads arriving well inside the
    // 10 s the front's limit takes to let one more in.
    Skyhop::Server::ServerOptions Options() override {
        auto o = ServerTest::Options();
        o.verdictWaitSeconds = 0;
        // Behind the front every connection comes from its address, as the shipped configuration says.
        o.maxConnectionsPerAddress = 1000;
        return o;
    }
    engine::WebResponse Front(const std::string& path,
                              std::vector<std::pair<std::string, std::string>> headers = {}) {
        auto request = engine::WebRequest::Get(front + path);
        for (auto& [name, value] : headers) request.SetHeader(name, value);
        return request.Perform();
    }
    engine::WebResponse UploadThroughFront(int n) {
        return engine::WebRequest::Post(
                   front + UploadPath,
                   MultipartBody(UploadParts(SampleMap(n), FileName(n), "Ann", "Level " + std::to_string(n))),
                   "multipart/form-data; boundary=" + Boundary())
            .Perform();
    }

    NginxFront nginx;
    std::string front;
};

TEST_F(NginxFrontTest, ALevelGoesUpThroughNginxIsPublishedAndComesDownThroughIt) {
    auto up = UploadThroughFront(1);
    ASSERT_EQ(up.status, 201) << up.body;
    const std::int64_t id = engine::json::Parse(up.body).value().Find("id")->AsInt64();
    auto stored = queue->Get(id);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->upload.map, SampleMap(1));
    ASSERT_TRUE(queue->SetState(id, UploadState::Approved, ""));
    auto published = Publish(root, *queue, {"front", "Front Pack", {}, front, {}});
    ASSERT_TRUE(published) << published.error();

    auto catalogue = Front("/packs/catalogue.json");
    ASSERT_EQ(catalogue.status, 200) << catalogue.error;
    EXPECT_EQ(catalogue.body, Read(root / "packs/catalogue.json"));
    EXPECT_EQ(catalogue.Header("Cache-Control"), "no-cache");
    EXPECT_EQ(catalogue.Header("Content-Type").rfind("application/json", 0), 0u)
        << catalogue.Header("Content-Type");
    ASSERT_EQ(published.value().archive, front + "/packs/front-1.zip");
    EXPECT_NE(catalogue.body.find(published.value().archive), std::string::npos) << catalogue.body;

    auto archive = engine::WebRequest::Get(published.value().archive).Perform();
    ASSERT_EQ(archive.status, 200) << archive.error;
    EXPECT_EQ(archive.Header("Cache-Control"), "public, max-age=31536000, immutable");
    EXPECT_EQ(archive.Header("Content-Type"), "application/zip");
    auto pack = Skyhop::Content::ReadPackArchive(archive.body);
    ASSERT_TRUE(pack) << pack.error();
    ASSERT_EQ(pack.value().levels.size(), 1u);
    EXPECT_EQ(pack.value().levels[0].mapText, SampleMap(1));

    // Asked again with its tag: nothing sent; a range: just those bytes.
    const std::string tag = archive.Header("ETag");
    ASSERT_FALSE(tag.empty());
    EXPECT_EQ(Front("/packs/front-1.zip", {{"If-None-Match", tag}}).status, 304);
    auto part = Front("/packs/front-1.zip", {{"Range", "bytes=0-9"}});
    EXPECT_EQ(part.status, 206);
    EXPECT_EQ(part.body, archive.body.substr(0, 10));
    EXPECT_EQ(part.Header("Content-Range"), "bytes 0-9/" + std::to_string(archive.body.size()));
}

TEST_F(NginxFrontTest, HiddenNamesAndLinksStayClosedAndTheApiIsTheServers) {
    fs::create_directories(root / ".skyhop");
    std::ofstream(root / ".skyhop" / "review.db") << "SQLite format 3";
    fs::create_directories(root / "sub");
    fs::create_symlink("../.skyhop/review.db", root / "sub" / "db.bin");
    std::ofstream(root / "plain.txt") << "plain";
    const struct {
        const char* path;
        long status;
    } cases[] = {
        {"/.skyhop/review.db", 404}, {"/sub/../.skyhop/review.db", 404},
        {"/sub/db.bin", 404},        {"/sub/", 404},
        {"/missing.json", 404},      {"/plain.txt", 200},
    };
    for (const auto& c : cases) {
        auto r = Front(c.path);
        EXPECT_EQ(r.status, c.status) << c.path << ": " << r.body.substr(0, 80);
        EXPECT_EQ(r.body.find("SQLite"), std::string::npos) << c.path;
    }
    // An /api/ answer comes from skyhop-server: its refusal text, not an nginx page.
    auto wrong = engine::WebRequest::Post(front + UploadPath, "not a form", "text/plain").Perform();
    auto direct = engine::WebRequest::Post(base + UploadPath, "not a form", "text/plain").Perform();
    EXPECT_GE(direct.status, 400);
    EXPECT_EQ(wrong.status, direct.status);
    EXPECT_EQ(wrong.body, direct.body);
    EXPECT_EQ(queue->Count(), 0);
}

TEST_F(NginxFrontTest, UploadsFromOneSenderAreLimitedAtTheFront) {
    // The shipped limit: a burst of 10 and then 6 a minute.
    int taken = 0, limited = 0;
    for (int n = 1; n <= 14; ++n) {
        auto r = UploadThroughFront(n);
        taken += r.status == 201;
        limited += r.status == 429;
    }
    EXPECT_EQ(taken, 11);
    EXPECT_EQ(limited, 3);
    EXPECT_EQ(queue->Count(), 11);
}

}  // namespace
}  // namespace servertest
