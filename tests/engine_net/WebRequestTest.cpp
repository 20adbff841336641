/*
 * Checks the web request client end to end against a real local server: results and error
 * messages, size and time limits, cancelling, delivery on the main thread, downloads to a file and
 * certificate refusal. Most tests build a request, subscribe to its response and pump the
 * main-thread queue until the callback has stored a value. The cancel and certificate tests call
 * the blocking detail::PerformWebRequest directly and need no queue. The fixture registers the
 * common routes before each test, and some tests add their own.
 */
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Threads.h"
#include "engine/net/WebRequest.h"
#include "testing/TempFolder.h"
#include "tests/engine_net/TestServer.h"

// POSIX leaves this declaration to the program. It passes the test's own environment on to the
// spawned openssl process.
extern char** environ;

namespace engine {
namespace {

using namespace std::chrono_literals;
using nettest::DrainUntil;
using nettest::ReadAll;
using nettest::TestServer;

// Holds a fresh server and the common routes for each test. The upload handler writes its fields
// on a connection thread, so the tests read them under the same mutex.
class WebRequestTest : public ::testing::Test {
protected:
    void SetUp() override {
        MainThreadQueue::MarkMainThread();
        // The queue is one instance for the whole process. A job left by an earlier test could
        // call back into locals that no longer exist, so it is dropped before anything new is
        // sent.
        MainThreadQueue::Instance().Clear();

        server.Get("/hello", [](const nettest::Request&, nettest::Response& res) {
            res.SetHeader("X-Level-Count", "722");
            res.SetContent("hello from the server", "text/plain");
        });
        server.Get("/missing", [](const nettest::Request&, nettest::Response& res) {
            res.status = 404;
            // The text has 12 characters, so the body is 12 + 262144 = 262156 bytes and leaves in
            // 17 pieces. A client that reported progress for an error body would have many chances
            // to do so, which the failed download test relies on.
            res.SetContent("no such pack" + std::string(256 * 1024, '.'), "text/plain");
            res.trickle = true;
        });
        server.Get("/slow", [this](const nettest::Request&, nettest::Response& res) {
            server.WaitInSlowHandler();
            res.SetContent("late", "text/plain");
        });
        server.Get("/moved",
                   [](const nettest::Request&, nettest::Response& res) { res.SetRedirect("/hello"); });
        server.Post("/upload", [this](const nettest::Request& req, nettest::Response& res) {
            std::lock_guard lock(mutex);
            postedBody = req.body;
            postedType = req.Header("Content-Type");
            postedNick = req.Header("X-Nick");
            res.status = 201;
            res.SetContent("stored", "text/plain");
        });
        server.Get("/big", [this](const nettest::Request&, nettest::Response& res) {
            res.SetContent(bigBody, "application/octet-stream");
            res.trickle = true;
        });
        bigBody.resize(512 * 1024);
        // The pattern repeats every 251 bytes, which does not divide the 16384-byte pieces, so a
        // lost, doubled or swapped piece changes the content. Index 0 gives 0 and index 1 gives
        // 7919 % 251 = 138.
        for (std::size_t i = 0; i < bigBody.size(); ++i) bigBody[i] = static_cast<char>((i * 7919) % 251);
    }
    void TearDown() override { MainThreadQueue::Instance().Drain(); }

    // Sends and pumps the main queue until the response arrives.
    std::optional<WebResponse> SendAndWait(const WebRequest& request) {
        std::optional<WebResponse> response;
        auto sub = request.Send([&](WebResponse r) { response = std::move(r); });
        // A timeout is recorded without leaving the function, so the caller gets an empty optional
        // and must check it before reading the response.
        EXPECT_TRUE(DrainUntil([&] { return response.has_value(); })) << request.url;
        return response;
    }

    TestServer server;
    std::mutex mutex;
    std::string postedBody, postedType, postedNick;
    std::string bigBody;
};

TEST_F(WebRequestTest, GetDeliversStatusBodyAndHeaders) {
    auto response = SendAndWait(WebRequest::Get(server.Url("/hello")));
    ASSERT_TRUE(response);
    EXPECT_EQ(response->result, WebResult::Ok);
    EXPECT_EQ(response->status, 200);
    EXPECT_EQ(response->body, "hello from the server");
    // The server sends the name as "X-Level-Count". Both spellings must find it, because HTTP
    // header names ignore case, and an absent name gives an empty string rather than a failure.
    EXPECT_EQ(response->Header("x-level-count"), "722");
    EXPECT_EQ(response->Header("X-LEVEL-COUNT"), "722");
    EXPECT_EQ(response->Header("X-Absent"), "");
    EXPECT_TRUE(response->error.empty());
}

TEST_F(WebRequestTest, RedirectsAreFollowed) {
    // The /moved answer has a Location header and no body, while the level count and the text come
    // from /hello. Together the checks tell the final response from the first one.
    auto response = SendAndWait(WebRequest::Get(server.Url("/moved")));
    ASSERT_TRUE(response);
    EXPECT_EQ(response->result, WebResult::Ok);
    EXPECT_EQ(response->body, "hello from the server");
    EXPECT_EQ(response->Header("x-level-count"), "722");
    EXPECT_EQ(response->Header("location"), "") << "headers must be the final response's only";
}

TEST_F(WebRequestTest, FailuresAreValuesWithAKindAndAClearMessage) {
    const std::string closed = "http://127.0.0.1:" + std::to_string(nettest::ClosedPort());
    // A status of 0 stands for a request that ended without an HTTP answer. The message is the
    // expected start of the error text, with the method and the URL without its query.
    struct Case {
        const char* name;
        WebRequest request;
        WebResult result;
        long status;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"not found", WebRequest::Get(server.Url("/missing")), WebResult::HttpError, 404,
         "GET " + server.Url("/missing") + " failed: HTTP 404"},
        {"closed port", WebRequest::Get(closed + "/x"), WebResult::NetworkError, 0,
         "GET " + closed + "/x failed: connection refused"},
        {"slow server", WebRequest::Get(server.Url("/slow")).SetTimeout(300ms), WebResult::Timeout, 0,
         "GET " + server.Url("/slow") + " failed: timed out"},
        {"no address yet", WebRequest::Get(""), WebResult::NetworkError, 0, "GET  failed: bad URL"},
        {"file scheme refused", WebRequest::Get("file:///etc/hostname"), WebResult::NetworkError, 0,
         "GET file:///etc/hostname failed: bad URL"},
        {"token kept out of the message", WebRequest::Get(closed + "/x?token=secret"),
         WebResult::NetworkError, 0, "GET " + closed + "/x failed: connection refused"},
    };
    for (const auto& c : cases) {
        auto response = SendAndWait(c.request);
        ASSERT_TRUE(response) << c.name;
        EXPECT_EQ(response->result, c.result) << c.name << ": " << response->error;
        EXPECT_EQ(response->status, c.status) << c.name;
        // rfind with position 0 can only match at the start, so this is a prefix test and the
        // client may add detail after the expected message.
        EXPECT_EQ(response->error.rfind(c.message, 0), 0u) << c.name << ": " << response->error;
        EXPECT_EQ(response->error.find("secret"), std::string::npos) << c.name;
    }
    // The slow case timed out on the client's side only, and its handler is still waiting on the
    // server.
    server.ReleaseSlowHandlers();
}

// An answer past the request's size limit ends as TooLarge, whether it announces its length or streams
// without end; memory stays bounded either way.
TEST_F(WebRequestTest, BodiesPastTheSizeLimitEndAsTooLarge) {
    // Repeats a 64 KiB block, so 16 repeats fill a 1 MiB cap exactly and the next byte goes past
    // it.
    server.Get("/endless", [](const nettest::Request&, nettest::Response& res) {
        res.SetContent(std::string(64 * 1024, 'x'), "application/json");
        res.endless = true;
    });
    struct Case {
        const char* name;
        WebRequest request;
        WebResult result;
    };
    // The /big body is 512 * 1024 = 524288 bytes. A cap of the same size must still give Ok, so
    // the limit is inclusive, while a cap of 1000 is already exceeded by the announced length.
    const std::vector<Case> cases = {
        {"endless body, 1 MiB cap", WebRequest::Get(server.Url("/endless")).SetMaxBytes(1 << 20),
         WebResult::TooLarge},
        {"endless body, default cap", WebRequest::Get(server.Url("/endless")), WebResult::TooLarge},
        {"announced length over the cap", WebRequest::Get(server.Url("/big")).SetMaxBytes(1000),
         WebResult::TooLarge},
        {"exactly at the cap", WebRequest::Get(server.Url("/big")).SetMaxBytes(512 * 1024), WebResult::Ok},
    };
    for (const auto& c : cases) {
        // The cases are const, so the timeout is set on a copy. Hitting the cap must come before
        // these four seconds run out, or the result would be Timeout instead of TooLarge.
        auto response = SendAndWait(WebRequest(c.request).SetTimeout(4s));
        ASSERT_TRUE(response) << c.name;
        EXPECT_EQ(response->result, c.result) << c.name << ": " << response->error;
        if (c.result == WebResult::TooLarge) {
            EXPECT_TRUE(response->body.empty()) << c.name;
            EXPECT_NE(response->error.find("larger than the limit"), std::string::npos) << response->error;
        }
    }
    // The same limit applies when the body goes to a file. The folder starts empty, so a name
    // found in it afterwards is a leftover of the aborted download.
    TempFolder folder{"skyhop-net"};
    auto file = folder.path() / "pack.zip";
    std::optional<WebResponse> download;
    auto sub = WebRequest::Get(server.Url("/endless"))
                   .SetMaxBytes(1 << 20)
                   .SetTimeout(4s)
                   .DownloadToFile(file)
                   .Subscribe([&](WebResponse r) { download = std::move(r); });
    ASSERT_TRUE(DrainUntil([&] { return download.has_value(); }));
    EXPECT_EQ(download->result, WebResult::TooLarge) << download->error;
    EXPECT_TRUE(nettest::Names(folder.path()).empty()) << "no partial file is left";
}

// Timeouts from settings or documents: huge, negative or not-a-number values give a bounded deadline.
TEST_F(WebRequestTest, TimeoutsFromSecondsAreBounded) {
    // A finite value that is too large is cut to the maximum, but infinity counts as invalid and
    // gives zero, just like NaN and negative numbers.
    EXPECT_EQ(TimeoutFromSeconds(1e30), WebRequest::MaxTimeout);
    EXPECT_EQ(TimeoutFromSeconds(std::numeric_limits<double>::infinity()), 0ms);
    EXPECT_EQ(TimeoutFromSeconds(std::nan("")), 0ms);
    EXPECT_EQ(TimeoutFromSeconds(-3), 0ms);
    EXPECT_EQ(TimeoutFromSeconds(2.5), 2500ms);
    // A tiny positive time is rounded up to one millisecond, so it does not turn into the zero
    // that invalid input gives.
    EXPECT_EQ(TimeoutFromSeconds(1e-9), 1ms);
    // A request whose limits are absurd still runs with a deadline and answers.
    auto huge = SendAndWait(WebRequest::Get(server.Url("/hello"))
                                .SetTimeout(std::chrono::milliseconds::max())
                                .SetConnectTimeout(std::chrono::milliseconds::min()));
    ASSERT_TRUE(huge);
    EXPECT_EQ(huge->result, WebResult::Ok) << huge->error;
}

TEST_F(WebRequestTest, HttpErrorKeepsTheServersBody) {
    auto response = SendAndWait(WebRequest::Get(server.Url("/missing")));
    ASSERT_TRUE(response);
    // Only the start is compared, since the rest of the body is filler. The body must survive
    // although the result is an error, and ToError carries the HTTP status as its code.
    EXPECT_EQ(response->body.rfind("no such pack", 0), 0u);
    EXPECT_EQ(response->ToError().code, 404);
}

TEST_F(WebRequestTest, PostSendsBodyContentTypeAndHeaders) {
    // The JSON text has 16 characters, the zero byte is the 17th and "binary" adds 6, which makes
    // 23. Without the explicit length the string would end at the zero byte, and the test would
    // not show that binary data is sent whole.
    const std::string body = std::string("{\"name\":\"tower\"}\0binary", 23);
    auto response = SendAndWait(
        WebRequest::Post(server.Url("/upload"), body, "application/json").SetHeader("X-Nick", "builder7"));
    ASSERT_TRUE(response);
    EXPECT_EQ(response->result, WebResult::Ok);
    EXPECT_EQ(response->status, 201);
    // The handler filled these fields on a connection thread, so they are read under the lock it
    // used.
    std::lock_guard lock(mutex);
    EXPECT_EQ(postedBody, body);
    EXPECT_EQ(postedType, "application/json");
    EXPECT_EQ(postedNick, "builder7");
}

TEST_F(WebRequestTest, ResultWaitsForTheMainThreadDrain) {
    const auto mainId = std::this_thread::get_id();
    std::optional<std::thread::id> deliveredOn;
    auto sub = WebRequest::Get(server.Url("/hello")).Send([&](WebResponse) {
        deliveredOn = std::this_thread::get_id();
    });
    // Waits without draining, so the finished response sits in the queue. That makes the next
    // check meaningful: the transfer is over, yet the callback has not run.
    ASSERT_TRUE(nettest::WaitForPostedJob());
    EXPECT_FALSE(deliveredOn) << "a response must not arrive outside the main-thread drain";
    MainThreadQueue::Instance().Drain();
    ASSERT_TRUE(deliveredOn);
    EXPECT_EQ(*deliveredOn, mainId);
}

TEST_F(WebRequestTest, DisposingBeforeTheDrainDropsTheResponse) {
    bool called = false;
    auto sub = WebRequest::Get(server.Url("/hello")).Send([&](WebResponse) { called = true; });
    // By now the response is already queued, so this covers a dispose between the posting and the
    // delivery, not the abort of a running transfer.
    ASSERT_TRUE(nettest::WaitForPostedJob());
    sub.Dispose();
    MainThreadQueue::Instance().Drain();
    EXPECT_FALSE(called);
}

TEST_F(WebRequestTest, CancelAbortsATransferInFlight) {
    // PerformWebRequest blocks this thread until the transfer ends, so the flag has to be set from
    // another one. It is atomic because both threads use it at the same time.
    std::atomic<bool> cancel{false};
    std::thread canceller([&] {
        std::this_thread::sleep_for(100ms);
        cancel = true;
    });
    // The handler holds the answer until the test ends, so only the cancel can end this transfer early.
    WebResponse response =
        detail::PerformWebRequest(WebRequest::Get(server.Url("/slow")).SetTimeout(20s), &cancel, nullptr, {});
    // The thread refers to the local flag and must end before the flag goes out of scope.
    // Destroying a thread that is still joinable would also terminate the program.
    canceller.join();
    EXPECT_EQ(response.result, WebResult::Cancelled) << response.error;
    server.ReleaseSlowHandlers();
}

TEST_F(WebRequestTest, SendOrFailTurnsFailuresIntoStreamErrors) {
    // Two requests run side by side. The 404 must reach the error callback and the good answer the
    // value callback, so the wait ends only when both are set.
    std::optional<Error> error;
    std::optional<WebResponse> value;
    WebRequest::Get(server.Url("/missing"))
        .SendOrFail()
        .Subscribe([](WebResponse) {}, [&](Error e) { error = e; });
    WebRequest::Get(server.Url("/hello")).SendOrFail().Subscribe([&](WebResponse r) {
        value = std::move(r);
    });
    ASSERT_TRUE(DrainUntil([&] { return error && value; }));
    EXPECT_EQ(error->code, 404);
    EXPECT_NE(error->message.find("HTTP 404"), std::string::npos);
    EXPECT_EQ(value->body, "hello from the server");
}

TEST_F(WebRequestTest, SendRunsAnewForEachSubscription) {
    // Handlers run on the server's connection threads while the test reads the counter, hence the
    // atomic.
    std::atomic<int> hits{0};
    server.Get("/count", [&](const nettest::Request&, nettest::Response& res) {
        res.SetContent(std::to_string(++hits), "text/plain");
    });
    // Building the stream sends nothing, and each Subscribe starts a request of its own. The
    // bodies "1" and "2" show that the second subscriber got a new answer and not a replay of the
    // first.
    auto single = WebRequest::Get(server.Url("/count")).Send();
    EXPECT_EQ(hits.load(), 0);
    std::vector<std::string> bodies;
    single.Subscribe([&](WebResponse r) { bodies.push_back(r.body); });
    ASSERT_TRUE(DrainUntil([&] { return bodies.size() == 1; }));
    single.Subscribe([&](WebResponse r) { bodies.push_back(r.body); });
    ASSERT_TRUE(DrainUntil([&] { return bodies.size() == 2; }));
    EXPECT_EQ(bodies, (std::vector<std::string>{"1", "2"}));
}

TEST_F(WebRequestTest, DownloadWritesTheFileWholeAndReportsProgressUpToOne) {
    TempFolder folder{"skyhop-net"};
    const auto target = folder.path() / "pack.bin";
    std::vector<float> progress;
    std::optional<WebResponse> response;
    WebRequest::Get(server.Url("/big"))
        .DownloadToFile(target,
                        [&](float p) {
                            EXPECT_FALSE(response) << "progress after the result";
                            progress.push_back(p);
                        })
        .Subscribe([&](WebResponse r) { response = std::move(r); });
    ASSERT_TRUE(DrainUntil([&] { return response.has_value(); }));
    EXPECT_EQ(response->result, WebResult::Ok) << response->error;
    // The content went to the file, so the response carries none of it.
    EXPECT_TRUE(response->body.empty());
    EXPECT_EQ(ReadAll(target), bigBody);
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), 1.0f);
    EXPECT_GT(progress.size(), 1u) << "a body arriving in pieces must report steps before 1";
    // Rising order, a first value of at least 0 and a last value of 1 together keep each reported
    // step within 0 to 1.
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_GE(progress.front(), 0.0f);
    EXPECT_EQ(nettest::Names(folder.path()), std::vector<std::string>{"pack.bin"})
        << "no temp file may stay behind";
}

TEST_F(WebRequestTest, FailedDownloadLeavesTheOldFileUntouched) {
    TempFolder folder{"skyhop-net"};
    const auto target = folder.path() / "pack.bin";
    // The temporary stream is closed at the end of this statement, so the old content is on disk
    // before the download starts.
    std::ofstream(target, std::ios::binary) << "old content";
    // Covers two ways to fail: an error status with a large body, and a timeout before the first
    // byte. In both the target keeps its content, no progress is reported and no second file
    // appears.
    for (const std::string path : {"/missing", "/slow"}) {
        std::optional<WebResponse> response;
        bool progressed = false;
        WebRequest::Get(server.Url(path))
            .SetTimeout(300ms)
            .DownloadToFile(target, [&](float) { progressed = true; })
            .Subscribe([&](WebResponse r) { response = std::move(r); });
        ASSERT_TRUE(DrainUntil([&] { return response.has_value(); })) << path;
        EXPECT_FALSE(response->Ok()) << path;
        EXPECT_FALSE(progressed) << path;
        EXPECT_EQ(ReadAll(target), "old content") << path;
        EXPECT_EQ(nettest::Names(folder.path()), std::vector<std::string>{"pack.bin"}) << path;
    }
    server.ReleaseSlowHandlers();
}

TEST_F(WebRequestTest, DownloadIntoAnUnwritablePlaceIsAFileError) {
    TempFolder folder{"skyhop-net"};
    // A plain file stands where the download needs a folder. Creating a file below it fails for
    // every user, even for root, which a test based on permissions could not promise.
    const auto blocker = folder.path() / "not_a_folder";
    std::ofstream(blocker) << "x";
    std::optional<WebResponse> response;
    WebRequest::Get(server.Url("/big")).DownloadToFile(blocker / "pack.bin").Subscribe([&](WebResponse r) {
        response = std::move(r);
    });
    ASSERT_TRUE(DrainUntil([&] { return response.has_value(); }));
    EXPECT_EQ(response->result, WebResult::FileError);
    EXPECT_NE(response->error.find("pack.bin"), std::string::npos) << response->error;
}

// An HTTPS server with a self-signed certificate: a client that verifies must refuse it.
TEST_F(WebRequestTest, UntrustedCertificateIsRefused) {
    if (std::system("command -v openssl > /dev/null 2>&1") != 0) GTEST_SKIP() << "openssl tool missing";
    TempFolder folder{"skyhop-net"};
    const std::string cert = (folder.path() / "cert.pem").string();
    const std::string key = (folder.path() / "key.pem").string();
    // The certificate is signed with its own key, so no trusted authority vouches for it. -nodes
    // leaves the key unencrypted, which lets the server start without asking for a passphrase.
    const std::string make =
        "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 1 "
        "-subj /CN=127.0.0.1 -keyout " +
        key + " -out " + cert + " > /dev/null 2>&1";
    ASSERT_EQ(std::system(make.c_str()), 0);

    // Here the helper supplies a free port number, which the openssl server then listens on.
    const std::string port = std::to_string(nettest::ClosedPort());
    std::vector<std::string> args = {"openssl", "s_server", "-quiet", "-accept", port,
                                     "-cert",   cert,       "-key",   key,       "-www"};
    // posix_spawnp takes an array of char pointers that ends with a null pointer. The pointers
    // refer into the strings of args, so args must stay unchanged until the process is spawned.
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawnp(&pid, "openssl", nullptr, nullptr, argv.data(), environ), 0);

    std::optional<WebResponse> response;
    auto deadline = std::chrono::steady_clock::now() + 5s;
    // Retry while the server is still starting (refused), then take the real answer.
    while (std::chrono::steady_clock::now() < deadline) {
        response = detail::PerformWebRequest(
            WebRequest::Get("https://127.0.0.1:" + port + "/").SetTimeout(5s), nullptr, nullptr, {});
        // Only a refused connection means that the server is not listening yet. Every other
        // outcome, success included, ends the loop and is judged below.
        if (response->error.find("connection refused") == std::string::npos) break;
        std::this_thread::sleep_for(20ms);
    }
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);

    // The server process is stopped and reaped before these checks, because a failing ASSERT
    // returns from the test at once and would leave it running.
    ASSERT_TRUE(response);
    EXPECT_EQ(response->result, WebResult::NetworkError) << response->error;
    // The connection ends during the TLS handshake, before an HTTP status can arrive.
    EXPECT_EQ(response->status, 0);
    EXPECT_NE(response->error.find("TLS"), std::string::npos) << response->error;
}

}  // namespace
}  // namespace engine
