/*
 * Runs level uploads end to end against a real HTTP server on localhost. The fixture writes a map
 * file, points the remote configuration at the server and records what each request carried;
 * Upload() sends the file through the bridge and pumps the main-thread queue until a callback
 * lands. The server's status, answer and delay are fields that tests set before uploading. The
 * remaining tests swap in plugins of their own, or check how the upload address is derived from
 * the configuration.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "FixedRemoteConfig.h"
#include "LocalHttpServer.h"
#include "ServicesFixture.h"
#include "engine/core/Log.h"
#include "engine/core/Threads.h"
#include "engine/data/Files.h"
#include "services/bridge/DesktopPlugins.h"
#include "services/bridge/DesktopUpload.h"
#include "services/bridge/FirebaseAndroidUtils.h"
#include "services/bridge/JavaRunnable.h"
#include "services/bridge/NativeBridge.h"
#include "services/common/ServiceStrings.h"
#include "services/remoteconfig/RemoteConfig.h"
#include "services/remoteconfig/RemoteConfigService.h"

namespace {

using namespace Skyhop;
using BuildingGame::FirebaseAndroidUtils;
using BuildingGame::UploadLevelInfo;
using servicestest::FixedConfig;
using servicestest::LocalHttpServer;
using servicestest::PumpUntil;

const std::string kFileName = "0123456789abcdef0123456789abcdef.map";

// Remote configuration with a fixed document and no fetch.
// What the test server saw of one upload.
struct Received {
    // Each text is the content of the form part of the same name, except mapFileName, which is the
    // file name sent along with the "map" part.
    std::string map, mapFileName, fileName, nickName, levelName, description, folder;
    // Kept apart from the text because a part that is absent and one that is empty both read as
    // "".
    bool hasDescription = false;
};

// The outcome of one upload as the caller saw it.
struct Outcome {
    // One entry for each callback, in order of arrival: "success", or "error " followed by the
    // message. Comparing the whole list therefore also catches a second callback.
    std::vector<std::string> calls;
    bool onMainThread = true;
};

// The constructor leaves a test ready to upload: plugins installed, server answering, address
// configured and map file on disk. Tests then change only the part they are about.
class LevelUploadTest : public servicestest::ServicesTest {
protected:
    LevelUploadTest() {
        // Wraps each key in angle brackets, so an expected "<error_has_occurred>" proves that the
        // text came through the lookup and which key was asked for.
        ServiceStrings::SetLookup([](const std::string& key) { return "<" + key + ">"; });
        InstallDesktopPlugins();
        // Runs on a server thread. It takes in the whole request first and answers last, so even
        // an upload that gives up waiting has been recorded.
        server.server.Post("/api/uploads", [this](const httplib::Request& req, httplib::Response& res) {
            Received r;
            if (req.has_file("map")) {
                r.map = req.get_file_value("map").content;
                r.mapFileName = req.get_file_value("map").filename;
            }
            r.fileName = req.get_file_value("fileName").content;
            r.nickName = req.get_file_value("nickName").content;
            r.levelName = req.get_file_value("levelName").content;
            r.hasDescription = req.has_file("description");
            r.description = req.get_file_value("description").content;
            r.folder = req.get_file_value("folder").content;
            {
                // The lock covers only the push. The delay below runs without it, so Seen() is not
                // held up by a slow answer.
                std::lock_guard lock(mutex);
                received.push_back(r);
            }
            if (delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
            res.status = status;
            res.set_content(answer, status == 201 ? "application/json" : "text/plain");
        });
        Address(server.Url("/api/uploads"));
        mapFile = std::filesystem::path(harness.dataDir()) / kFileName;
        // The explicit length of 22 counts 19 characters of JSON, the newline and the bytes 0x01
        // and 0xff. The last two are not plain text, so a transfer that treats the map as text
        // would alter them and fail the byte comparison.
        WriteMap(std::string("{\"CommonBlocks\":[]}\n\x01\xff", 22));
    }

    // Remote configuration naming `url` as the upload address (nothing at all for "-").
    void Address(const std::string& url) {
        // Installing again replaces the earlier configuration, which lets one test move between
        // addresses. With "-" the document is "{}", so the key is missing altogether rather than
        // empty.
        RemoteConfigService::Install(
            std::make_shared<FixedConfig>(url == "-" ? "{}" : R"({"LevelUploadUrl": ")" + url + "\"}"));
    }
    void WriteMap(const std::string& bytes) {
        // The temporary stream closes at the end of this statement, so the bytes are on disk
        // before an upload can read them. Binary mode keeps the newline as it is.
        std::ofstream(mapFile, std::ios::binary) << bytes;
        mapBytes = bytes;
    }
    // Starts an upload through the bridge and runs the main thread until its one callback came.
    Outcome Upload(UploadLevelInfo info = {"Nick", "Tall tower", "Up and up"}) {
        // Shared with both callbacks, so one that arrives after the wait has given up still writes
        // to a living object.
        auto outcome = std::make_shared<Outcome>();
        FirebaseAndroidUtils::UploadLevel(
            mapFile, kFileName, info, "2.1.0_Linux",
            [outcome](const std::string& message) {
                outcome->calls.push_back("error " + message);
                // Once false it stays false: a single callback off the main thread marks the whole
                // outcome.
                outcome->onMainThread &= engine::MainThreadQueue::IsMainThread();
            },
            [outcome] {
                outcome->calls.push_back("success");
                outcome->onMainThread &= engine::MainThreadQueue::IsMainThread();
            });
        EXPECT_TRUE(PumpUntil([&] { return !outcome->calls.empty(); }));
        // A second runnable would arrive through the same queue; give it the chance.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // Runs whatever was queued during the pause, so a late second callback is in the list
        // before it is copied out.
        engine::MainThreadQueue::Instance().Drain();
        return *outcome;
    }
    std::vector<Received> Seen() {
        std::lock_guard lock(mutex);
        return received;
    }

    std::filesystem::path mapFile;
    // What WriteMap last wrote, for comparison with what the server received.
    std::string mapBytes;
    // Guards received, which server threads fill and the test thread reads through Seen().
    std::mutex mutex;
    std::vector<Received> received;
    // Atomic, like delayMs, because the test thread sets it while server threads read it.
    std::atomic<int> status{201};
    std::atomic<int> delayMs{0};
    std::string answer = R"({"id": 42})";
    // Declared last, so it is destroyed first: its destructor joins the serving thread while the
    // fields used by the handler still exist.
    LocalHttpServer server;
};

TEST_F(LevelUploadTest, TheServerGetsTheExactBytesAndTextsAndTheIdIsLogged) {
    std::mutex logMutex;
    std::vector<std::string> lines;
    // The listener may be called from a thread other than the test's, hence the lock around lines.
    // It refers to locals, so it has to be removed before they go out of scope.
    int token = engine::Log::AddListener([&](engine::LogLevel, const std::string& line) {
        std::lock_guard lock(logMutex);
        lines.push_back(line);
    });
    Outcome outcome = Upload();
    engine::Log::RemoveListener(token);
    EXPECT_EQ(outcome.calls, std::vector<std::string>{"success"});
    EXPECT_TRUE(outcome.onMainThread);
    auto seen = Seen();
    // Stops the test here when nothing arrived, since the lines below index the first element.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].map, mapBytes);
    EXPECT_EQ(seen[0].mapFileName, kFileName);
    EXPECT_EQ(seen[0].fileName, kFileName);
    EXPECT_EQ(seen[0].nickName, "Nick");
    EXPECT_EQ(seen[0].levelName, "Tall tower");
    EXPECT_EQ(seen[0].description, "Up and up");
    EXPECT_EQ(seen[0].folder, "2.1.0_Linux");
    bool logged = false;
    std::lock_guard lock(logMutex);
    // Both the id from the server's answer, 42, and the file name must be in the same line; two
    // separate lines would not count.
    for (const auto& line : lines)
        logged |= line.find("upload 42") != std::string::npos && line.find(kFileName) != std::string::npos;
    EXPECT_TRUE(logged) << "the upload id reaches the log";
}

TEST_F(LevelUploadTest, AnEmptyDescriptionIsSentAsAnEmptyField) {
    EXPECT_EQ(Upload({"Nick", "Name", ""}).calls, std::vector<std::string>{"success"});
    auto seen = Seen();
    ASSERT_EQ(seen.size(), 1u);
    // The comparison with "" would also pass for a missing field, so this check is the one that
    // proves the field was sent.
    EXPECT_TRUE(seen[0].hasDescription);
    EXPECT_EQ(seen[0].description, "");
}

TEST_F(LevelUploadTest, EveryFailureReachesTheCallerAsTheErrorText) {
    struct Case {
        const char* what;
        int status;
        std::string answer;
        int delayMs;
        std::string address;  // empty: the test server
    };
    auto settings = servicestest::TestSettings();
    // Far below the 1500 ms delay of the timeout case, so that upload gives up long before the
    // answer is sent.
    settings.UploadTimeoutSeconds = 0.3f;
    PlatformSettings::Set(settings);
    // The status alone does not decide success: a 201 without an id fails, and so does a 200 with
    // one. The player sees the same text in each case, while the details go to the log.
    for (const Case& c : {
             Case{"server error", 500, "database is locked", 0, ""},
             Case{"refused by the server", 413, "level too large", 0, ""},
             Case{"created without an id", 201, "{}", 0, ""},
             Case{"not created", 200, R"({"id": 1})", 0, ""},
             Case{"timeout", 201, R"({"id": 1})", 1500, ""},
             Case{"connection refused", 201, "", 0, servicestest::RefusedUrl("/api/uploads")},
             Case{"no address at all", 201, "", 0, "-"},
         }) {
        status = c.status;
        answer = c.answer;
        delayMs = c.delayMs;
        Address(c.address.empty() ? server.Url("/api/uploads") : c.address);
        // Cleared for each case, so a message left by the previous one cannot satisfy the log
        // check.
        harness.ClearLog();
        EXPECT_EQ(Upload().calls, std::vector<std::string>{"error <error_has_occurred>"}) << c.what;
        // Holds when at least one warning or one error was logged; either level will do.
        EXPECT_FALSE(harness.warnings().empty() && harness.errors().empty()) << c.what << " is logged";
    }
}

TEST_F(LevelUploadTest, AMissingMapFileFailsAtOnceWithoutThePlugin) {
    std::atomic<int> pluginCalls{0};
    auto plugin = std::make_shared<NativePlugin>("test.Upload");
    plugin->AddMethod("UploadLevel", [&](const NativeArgs&) -> NativeValue {
        ++pluginCalls;
        return std::monostate{};
    });
    // Registered under the name the bridge looks up, so an upload that got as far as the plugin
    // would be counted here.
    NativeBridge::Register(plugin);
    std::filesystem::remove(mapFile);
    std::vector<std::string> calls;
    // Called directly instead of through Upload(), which pumps the queue and would hide whether
    // the callback came before the return.
    FirebaseAndroidUtils::UploadLevel(
        mapFile, kFileName, {"Nick", "Name", ""}, "f",
        [&](const std::string& message) { calls.push_back("error " + message); },
        [&] { calls.push_back("success"); });
    EXPECT_EQ(calls, std::vector<std::string>{"error <error_has_occurred>"}) << "before the call returns";
    EXPECT_EQ(pluginCalls.load(), 0);
    // Gives a callback left in the queue the chance to run; the count must still be one.
    Frame();
    EXPECT_EQ(calls.size(), 1u);
}

TEST_F(LevelUploadTest, APluginThatRunsBothRunnablesStillGivesOneOutcome) {
    std::vector<std::string> args;
    auto plugin = std::make_shared<NativePlugin>("test.Upload");
    plugin->AddMethod("UploadLevel", [&](const NativeArgs& a) -> NativeValue {
        // Arguments 1 to 5 are the texts, 6 is the error runnable and 7 the success runnable. A
        // plugin has to keep to these positions, and std::get throws if one holds another type.
        for (std::size_t i = 1; i <= 5; ++i) args.push_back(std::get<std::string>(a[i]));
        auto error = std::dynamic_pointer_cast<NativeProxy>(std::get<NativeObjectPtr>(a[6]));
        auto success = std::dynamic_pointer_cast<NativeProxy>(std::get<NativeObjectPtr>(a[7]));
        // Both runnables fire on a foreign thread, success first. The first one decides the
        // outcome, so the later error must be dropped. The join means both have run before the
        // plugin call returns.
        std::thread([success, error] {
            success->Invoke("run", {});
            error->Invoke("run", {});
        }).join();
        return std::monostate{};
    });
    NativeBridge::Register(plugin);
    EXPECT_EQ(Upload({"Nick", "Name", "Desc"}).calls, std::vector<std::string>{"success"});
    EXPECT_EQ(args, (std::vector<std::string>{kFileName, "Nick", "Name", "Desc", "2.1.0_Linux"}))
        << "file name, nickname, level name, description, folder, in this order";
}

TEST_F(LevelUploadTest, TheAddressComesFromRemoteConfiguration) {
    struct Case {
        std::string uploadUrl, packsPath, expected;
    };
    for (const Case& c : {
             Case{"https://up.test/in", "http://127.0.0.1:8780/packs/catalogue.json", "https://up.test/in"},
             Case{"", "http://127.0.0.1:8780/packs/catalogue.json", "http://127.0.0.1:8780/api/uploads"},
             Case{"", "https://cdn.test?x=1", "https://cdn.test/api/uploads"},
             Case{"", "", ""},
             Case{"", "file:///etc/passwd", ""},
             Case{"ftp://up.test/in", "http://127.0.0.1/c.json", ""},
             Case{"", "http://", ""},
         })
        EXPECT_EQ(RemoteConfig::LevelUploadUrlFrom(c.uploadUrl, c.packsPath), c.expected)
            << c.uploadUrl << " | " << c.packsPath;
}

TEST_F(LevelUploadTest, RemoteConfigurationPointsThePluginAtItsUploadAddress) {
    LocalHttpServer config;
    // Names only the packs address, on the upload server and not on the configuration server. The
    // expected upload address can therefore only come from deriving it.
    std::string document = R"({"LevelPacksPath": ")" + server.Url("/packs/catalogue.json") + "\"}";
    config.server.Get("/remote-config.json", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content(document, "application/json");
    });
    auto service = std::make_shared<HttpRemoteConfigService>(
        config.Url("/remote-config.json"), std::filesystem::path(), std::chrono::seconds(5));
    // Takes the place of the fixed configuration from the fixture, which named the upload address
    // directly.
    RemoteConfigService::Install(service);
    RemoteConfig::Initialize();
    ASSERT_TRUE(PumpUntil([&] { return service->fetchesDone() > 0; }));
    EXPECT_EQ(DesktopUpload::Address(), server.Url("/api/uploads"));
    // A real upload shows that the plugin uses the derived address and does not merely report it.
    EXPECT_EQ(Upload().calls, std::vector<std::string>{"success"});
}

}  // namespace
