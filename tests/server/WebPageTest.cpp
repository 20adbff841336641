#include <gtest/gtest.h>

#include <httplib.h>

#include <fstream>
#include <string>

#include "ServerFixture.h"

namespace servertest {
namespace {

// A browser build's folder beside the root: the page, its program, and a gzip twin of the program.
class WebPageTest : public ServerTest {
protected:
    Skyhop::Server::ServerOptions Options() override {
        fs::create_directories(dir / "play");
        std::ofstream(dir / "play/index.html") << "<!doctype html><title>Skyhop</title>";
        std::ofstream(dir / "play/skyhop.wasm", std::ios::binary) << std::string("\0asm\1\0\0\0", 8);
        std::ofstream(dir / "play/skyhop.js") << "var Module;";
        std::ofstream(dir / "play/skyhop.wasm.gz", std::ios::binary) << "gzipped bytes";
        std::ofstream(dir / "play/skyhop.js.gz", std::ios::binary) << "never sent";
        std::ofstream(dir / "secret.txt") << "outside";
        Skyhop::Server::ServerOptions o = ServerTest::Options();
        o.web = dir / "play";
        return o;
    }
};

TEST_F(WebPageTest, ThePageAndItsProgramComeWithTheirTypes) {
    httplib::Client client("127.0.0.1", server->Port());
    struct Case {
        const char* path;
        const char* type;
        std::string body;
    };
    const Case cases[] = {
        {"/play/", "text/html; charset=utf-8", "<!doctype html><title>Skyhop</title>"},
        {"/play/index.html", "text/html; charset=utf-8", "<!doctype html><title>Skyhop</title>"},
        // Browsers compile a module as it streams in only when it says it is one.
        {"/play/skyhop.wasm", "application/wasm", std::string("\0asm\1\0\0\0", 8)},
        {"/play/skyhop.js", "text/javascript; charset=utf-8", "var Module;"},
    };
    for (const Case& c : cases) {
        auto response = client.Get(c.path, httplib::Headers{{"Accept-Encoding", "identity"}});
        ASSERT_TRUE(response) << c.path;
        EXPECT_EQ(response->status, 200) << c.path;
        EXPECT_EQ(response->get_header_value("Content-Type"), c.type) << c.path;
        EXPECT_EQ(response->body, c.body) << c.path;
        EXPECT_FALSE(response->has_header("Content-Encoding")) << c.path;
        // Isolated: the page gets shared memory for its threads.
        EXPECT_EQ(response->get_header_value("Cross-Origin-Opener-Policy"), "same-origin") << c.path;
        EXPECT_EQ(response->get_header_value("Cross-Origin-Embedder-Policy"), "require-corp") << c.path;
    }
    auto bare = client.Get("/play");
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->status, 302);
    EXPECT_EQ(bare->get_header_value("Location"), "/play/");
}

TEST_F(WebPageTest, ABrowserTakingGzipGetsCompressedAnswers) {
    httplib::Client client("127.0.0.1", server->Port());
    client.set_decompress(false);
    // The program goes as its twin, once: not compressed again on the way.
    auto zipped = client.Get("/play/skyhop.wasm", httplib::Headers{{"Accept-Encoding", "gzip, br"}});
    ASSERT_TRUE(zipped);
    EXPECT_EQ(zipped->status, 200);
    EXPECT_EQ(zipped->get_header_value("Content-Encoding"), "gzip");
    EXPECT_EQ(zipped->get_header_value("Content-Type"), "application/wasm");
    EXPECT_EQ(zipped->body, "gzipped bytes");
    // Text is compressed as it goes, whatever lies beside it; the browser unpacks the script itself.
    httplib::Client unpacking("127.0.0.1", server->Port());
    auto script = unpacking.Get("/play/skyhop.js", httplib::Headers{{"Accept-Encoding", "gzip"}});
    ASSERT_TRUE(script);
    EXPECT_EQ(script->get_header_value("Content-Encoding"), "gzip");
    EXPECT_EQ(script->body, "var Module;");
}

TEST_F(WebPageTest, NothingOutsideThePageFolderIsServedFromIt) {
    httplib::Client client("127.0.0.1", server->Port());
    for (const char* path : {"/play/../secret.txt", "/play/%2e%2e/secret.txt", "/play/missing.js",
                             "/play/.hidden", "/play//index.html"}) {
        auto response = client.Get(path);
        ASSERT_TRUE(response) << path;
        EXPECT_EQ(response->status, 404) << path;
        EXPECT_EQ(response->body.find("outside"), std::string::npos) << path;
    }
    // The root is still served beside the page.
    EXPECT_EQ(client.Get("/remote-config.json")->status, 200);
}

}  // namespace
}  // namespace servertest
