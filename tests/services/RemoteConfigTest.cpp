/*
 * Tests how the game's remote configuration is fetched, checked, kept on disk and served. A test
 * installs an HTTP service aimed at a local server, starts the fetch, pumps the main-thread queue
 * until it ends and compares all four properties as one line. Values come from the fetched
 * document, else from the kept file, else from the defaults. Restarts are imitated by resetting
 * the static state, after which the platform settings must be set again. The last tests cover the
 * command that prints the configuration.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>

#include "LocalHttpServer.h"
#include "ServicesFixture.h"
#include "engine/core/Application.h"
#include "engine/core/StaticReset.h"
#include "engine/data/Files.h"
#include "services/remoteconfig/RemoteConfig.h"
#include "services/remoteconfig/RemoteConfigReport.h"

namespace {

using servicestest::LocalHttpServer;
using servicestest::PumpUntil;
using Skyhop::HttpRemoteConfigService;
using Skyhop::RemoteConfig;
using Skyhop::RemoteConfigService;

// Every value differs from its default, so a line from Read() shows at once where each one came
// from.
const char* kFullDocument = R"({
    "LevelPacksPath": "https://packs.test/catalogue.json",
    "ActualPacksVersion": 7,
    "PrivacyPolicyAndroid": "https://policy.test/remote",
    "LevelUploadFolderName": "3.0.0"
})";

class RemoteConfigTest : public servicestest::ServicesTest {
protected:
    // The handler reads status and body anew for each request, so a test changes the answer by
    // setting the fields and needs no new route.
    RemoteConfigTest() {
        server.server.Get("/config.json", [this](const httplib::Request&, httplib::Response& res) {
            ++requests;
            res.status = status;
            res.set_content(body, "application/json");
        });
    }
    // Tests write, check or delete this same file to play the part of an earlier run.
    std::filesystem::path CacheFile() const { return engine::Files::DataDir() / "remote_config.json"; }
    // Puts an HTTP service for url in place, keeping its values in the data folder as the game does.
    std::shared_ptr<HttpRemoteConfigService> UseService(const std::string& url) {
        auto service = std::make_shared<HttpRemoteConfigService>(url, CacheFile(), std::chrono::seconds(5));
        RemoteConfigService::Install(service);
        return service;
    }
    // Starts the game's fetch and waits, as only a test may, until it has ended.
    void FetchAndWait(const std::shared_ptr<HttpRemoteConfigService>& service) {
        // Counting from the present value makes this wait for a new fetch even when the service
        // has already finished one. Failed fetches count too, so it also works with a server that
        // is down.
        int before = service->fetchesDone();
        RemoteConfig::Initialize();
        // A failed ASSERT leaves only this helper; the calling test goes on and fails at its own
        // checks.
        ASSERT_TRUE(PumpUntil([&] { return service->fetchesDone() > before; }));
    }
    // The four properties as one line, so tables compare whole states.
    static std::string Read() {
        RemoteConfig* c = RemoteConfig::instance();
        return c->LevelPacksPath() + " | " + std::to_string(c->ActualPacksVersion()) + " | " +
               c->PrivacyPolicy() + " | " + c->LevelUploadFolderName();
    }

    std::atomic<int> requests{0};
    int status = 200;
    std::string body = kFullDocument;
    // Last, so it stops before the fields its handlers read go away.
    LocalHttpServer server;
};

// What Read() gives when nothing was fetched or kept: no packs address, version 0, the policy
// address from the test settings, and the upload folder with the platform name joined on.
const char* kDefaults = " | 0 | https://policy.test/privacy | 2.1.0_Linux";

TEST_F(RemoteConfigTest, BeforeAnyFetchTheDefaultsServe) {
    UseService(server.Url("/config.json"));
    RemoteConfig::Initialize();
    // Nothing pumps the main-thread queue between Initialize and this read, so the fetched values
    // must not show yet.
    EXPECT_EQ(Read(), kDefaults) << "read before the answer came in";
}

TEST_F(RemoteConfigTest, UploadFolderJoinsThePlatformName) {
    // An empty address leaves the service without a server, so only the defaults are in play.
    UseService("");
    engine::Application::SetPlatformOverride(engine::RuntimePlatform::Android);
    EXPECT_EQ(RemoteConfig::instance()->LevelUploadFolderName(), "2.1.0_Android");
    engine::Application::SetPlatformOverride(engine::RuntimePlatform::IPhonePlayer);
    EXPECT_EQ(RemoteConfig::instance()->LevelUploadFolderName(), "2.1.0_iOS");
}

TEST_F(RemoteConfigTest, FetchedValuesReplaceTheDefaults) {
    auto service = UseService(server.Url("/config.json"));
    FetchAndWait(service);
    // The platform name is joined to a fetched folder as well: "3.0.0" becomes "3.0.0_Linux".
    EXPECT_EQ(Read(), "https://packs.test/catalogue.json | 7 | https://policy.test/remote | 3.0.0_Linux");
}

TEST_F(RemoteConfigTest, AbsentOrMistypedKeysFallBackToTheirDefaults) {
    struct Case {
        std::string document, expected;
    };
    // The version must be a whole number that fits an int. So 7.0 and 3e0 are accepted as 7 and 3,
    // while 2.5 and 99999999999, which is above 2147483647, leave the default. Unknown keys such
    // as "Other" do no harm.
    for (const Case& c : {
             Case{"{}", kDefaults},
             Case{R"({"ActualPacksVersion": 3})", " | 3 | https://policy.test/privacy | 2.1.0_Linux"},
             Case{R"({"LevelUploadFolderName": "x"})", " | 0 | https://policy.test/privacy | x_Linux"},
             Case{R"({"LevelPacksPath": 5, "ActualPacksVersion": "7", "PrivacyPolicyAndroid": null})",
                  kDefaults},
             Case{R"({"ActualPacksVersion": 2.5})", kDefaults},
             Case{R"({"ActualPacksVersion": 99999999999})", kDefaults},
             Case{R"({"ActualPacksVersion": 7.0})", " | 7 | https://policy.test/privacy | 2.1.0_Linux"},
             Case{R"({"ActualPacksVersion": 3e0, "Other": [1]})",
                  " | 3 | https://policy.test/privacy | 2.1.0_Linux"},
         }) {
        // Each case starts like a new process. Without the reset the values of the previous case
        // would still be held, and Initialize, which fetches once per process, would not fetch
        // again.
        engine::StaticReset::ResetAll();
        Skyhop::PlatformSettings::Set(servicestest::TestSettings());
        std::filesystem::remove(CacheFile());  // nothing held: a refused document leaves the defaults
        body = c.document;
        auto service = UseService(server.Url("/config.json"));
        FetchAndWait(service);
        EXPECT_EQ(Read(), c.expected) << c.document;
    }
}

TEST_F(RemoteConfigTest, ServerDownGivesDefaultsWithoutACrash) {
    auto service = UseService(servicestest::RefusedUrl("/config.json"));
    // A refused connection also ends the fetch, so this returns instead of running into the pump's
    // time limit.
    FetchAndWait(service);
    EXPECT_EQ(Read(), kDefaults);
    EXPECT_FALSE(harness.warnings().empty());
}

TEST_F(RemoteConfigTest, LastFetchedValuesServeTheNextStartWhenTheServerIsDown) {
    FetchAndWait(UseService(server.Url("/config.json")));
    // Without the kept file the rest of the test would have nothing to prove.
    ASSERT_TRUE(engine::Files::Exists(CacheFile()));

    // Next start: a fresh process state, the server gone.
    engine::StaticReset::ResetAll();
    Skyhop::PlatformSettings::Set(servicestest::TestSettings());
    // Url() still gives the old port after this, so the new service meets a refused connection.
    server.Stop();
    auto service = UseService(server.Url("/config.json"));
    EXPECT_EQ(Read(), "https://packs.test/catalogue.json | 7 | https://policy.test/remote | 3.0.0_Linux")
        << "kept values serve before the fetch ends";
    // There is no Initialize call in this second start, yet a fetch is expected to end, so
    // installing the service or reading through the instance is enough to begin one.
    ASSERT_TRUE(PumpUntil([&] { return service->fetchesDone() > 0; }));
    EXPECT_EQ(Read(), "https://packs.test/catalogue.json | 7 | https://policy.test/remote | 3.0.0_Linux");
}

TEST_F(RemoteConfigTest, BadAnswersKeepWhatIsHeld) {
    struct Case {
        int status;
        std::string body;
    };
    // Well-formed JSON with the right type, but over two million characters long (2 << 20 is
    // 2097152), so its size is the only ground for refusing it.
    const std::string huge = R"({"LevelPacksPath": ")" + std::string(2 << 20, 'a') + "\"}";
    // An answer is taken whole or not at all. In the case with version 7.5 the packs address
    // beside it is valid, and still it must not be used.
    for (const Case& c :
         {Case{500, kFullDocument}, Case{404, ""}, Case{200, "{\"LevelPacksPath\": "}, Case{200, "[1, 2]"},
          Case{200, "not json"},
          // The game's keys with the wrong types: the whole answer is refused.
          Case{200, R"({"ActualPacksVersion": "7"})"},
          Case{200, R"({"ActualPacksVersion": 7.5, "LevelPacksPath": "https://x.test"})"},
          Case{200, R"({"ActualPacksVersion": 99999999999})"}, Case{200, R"({"LevelPacksPath": 5})"},
          Case{200, R"({"PrivacyPolicyAndroid": null})"},
          Case{200, R"({"LevelUploadFolderName": ["3.0.0"]})"}, Case{200, huge}}) {
        engine::StaticReset::ResetAll();
        Skyhop::PlatformSettings::Set(servicestest::TestSettings());
        // What an earlier run kept.
        ASSERT_TRUE(engine::Files::WriteFileAtomic(CacheFile(), R"({"ActualPacksVersion": 4})"));
        status = c.status;
        body = c.body;
        FetchAndWait(UseService(server.Url("/config.json")));
        EXPECT_EQ(Read(), " | 4 | https://policy.test/privacy | 2.1.0_Linux")
            << c.status << " " << c.body.substr(0, 80);
        auto kept = engine::Files::ReadText(CacheFile());
        ASSERT_TRUE(kept.ok());
        // Compared as text, so even rewriting the file with equal values in another layout would
        // fail.
        EXPECT_EQ(kept.value(), R"({"ActualPacksVersion": 4})")
            << "a bad answer never overwrites the kept file";
    }
}

TEST_F(RemoteConfigTest, ABrokenKeptFileIsIgnored) {
    // The file exists but cannot be parsed, which must count as having no kept values and not as a
    // failure to start.
    ASSERT_TRUE(engine::Files::WriteFileAtomic(CacheFile(), "{ broken"));
    UseService("");
    EXPECT_EQ(Read(), kDefaults);
    EXPECT_FALSE(harness.warnings().empty());
}

TEST_F(RemoteConfigTest, InitializeFetchesOncePerProcessAndNeverWaits) {
    // The server holds its answer until the test lets it go, so a waiting Initialize would hang here.
    struct Gate {
        std::mutex m;
        std::condition_variable cv;
        bool open = false;
        void Open() {
            {
                // The flag changes under the lock, so a handler cannot test it, miss the
                // notification and then sleep for good.
                std::lock_guard lock(m);
                open = true;
            }
            cv.notify_all();
        }
    };
    auto gate = std::make_shared<Gate>();
    // A failing ASSERT returns early from the test. This opens the gate on that path as well,
    // before the fixture's server is destroyed; otherwise its destructor would wait for a handler
    // that never ends. Opening twice is harmless.
    struct OpenOnExit {
        std::shared_ptr<Gate> gate;
        ~OpenOnExit() { gate->Open(); }
    } openOnExit{gate};
    // The handler holds its own reference to the gate, because the route outlives the test body.
    server.server.Get("/slow.json", [this, gate](const httplib::Request&, httplib::Response& res) {
        ++requests;
        std::unique_lock lock(gate->m);
        // The predicate covers both a spurious wake-up and a gate that was opened before the
        // handler got here.
        gate->cv.wait(lock, [&] { return gate->open; });
        res.set_content(kFullDocument, "application/json");
    });
    auto service = UseService(server.Url("/slow.json"));
    RemoteConfig::Initialize();
    RemoteConfig::Initialize();
    // The gate is still closed, so the fetch cannot have ended; getting here at all shows that
    // neither call waited.
    EXPECT_EQ(service->fetchesDone(), 0);
    EXPECT_EQ(Read(), kDefaults);
    gate->Open();
    ASSERT_TRUE(PumpUntil([&] { return service->fetchesDone() > 0; }));
    // Checked once the fetch has ended, so the single request is the result of both Initialize
    // calls.
    EXPECT_EQ(requests.load(), 1);
    EXPECT_EQ(Read(), "https://packs.test/catalogue.json | 7 | https://policy.test/remote | 3.0.0_Linux");
}

TEST_F(RemoteConfigTest, AnAnswerAfterAResetNeverReachesTheNewService) {
    auto service = UseService(server.Url("/config.json"));
    RemoteConfig::Initialize();
    // Gives up the test's own reference, so that it does not keep the old service alive past the
    // reset.
    service.reset();
    engine::StaticReset::ResetAll();
    Skyhop::PlatformSettings::Set(servicestest::TestSettings());
    UseService("");
    // Let the old answer arrive; it must not reach the new service or crash.
    ASSERT_TRUE(PumpUntil([&] { return requests.load() > 0; }));
    // Fifty frames with a pause of 2 ms give the answer at least 100 ms to arrive and be handled
    // on the main thread.
    for (int i = 0; i < 50; ++i) {
        Frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(Read(), kDefaults);
    // Work still running on the shared pool ends here, before the fixture and its server are taken
    // down.
    engine::ThreadPool::Shared().WaitIdle();
}

TEST_F(RemoteConfigTest, ConfigCommandPrintsServedValuesAndDefaultsForMissingKeys) {
    body = R"({"LevelPacksPath": "https://packs.test/c.json", "ActualPacksVersion": 12})";
    std::ostringstream out;
    // The command gets an address and a time limit and needs no service installed by the test. A
    // result of 0 means success.
    EXPECT_EQ(Skyhop::PrintRemoteConfig(server.Url("/config.json"), std::chrono::seconds(5), out), 0);
    EXPECT_EQ(out.str(),
              "LevelPacksPath: https://packs.test/c.json\n"
              "ActualPacksVersion: 12\n"
              "PrivacyPolicy: https://policy.test/privacy\n"
              "LevelUploadFolderName: 2.1.0_Linux\n");
}

// A server must not be able to forge lines of the report: control characters are printed escaped.
TEST_F(RemoteConfigTest, ConfigCommandPrintsValuesEscaped) {
    // In these raw strings the escapes belong to the JSON: the parser turns \n into a real line
    // break, which printed as it is would start a second "ActualPacksVersion" line.
    body = R"({"LevelPacksPath": "a\nActualPacksVersion: 99\r\u0000\u001b[2J\\", )"
           R"("LevelUploadFolderName": "caf\u00e9\t\"x\""})";
    std::ostringstream out;
    EXPECT_EQ(Skyhop::PrintRemoteConfig(server.Url("/config.json"), std::chrono::seconds(5), out), 0);
    // Control characters come out as \n, \r, \t or \x with two hex digits, and a backslash is
    // doubled so that it cannot be mistaken for an escape. Quotes and the accented letter pass
    // unchanged, and the version stays 0 because the forged one was only text.
    EXPECT_EQ(out.str(),
              "LevelPacksPath: a\\nActualPacksVersion: 99\\r\\x00\\x1b[2J\\\\\n"
              "ActualPacksVersion: 0\n"
              "PrivacyPolicy: https://policy.test/privacy\n"
              "LevelUploadFolderName: caf\u00e9\\t\"x\"_Linux\n");
}

TEST_F(RemoteConfigTest, ConfigCommandWithTheServerDownPrintsTheDefaults) {
    std::ostringstream out;
    // A server that cannot be reached is not a failure of the command: it still returns 0 and
    // prints what the game would use.
    EXPECT_EQ(
        Skyhop::PrintRemoteConfig(servicestest::RefusedUrl("/config.json"), std::chrono::seconds(5), out), 0);
    EXPECT_EQ(out.str(),
              "LevelPacksPath: \n"
              "ActualPacksVersion: 0\n"
              "PrivacyPolicy: https://policy.test/privacy\n"
              "LevelUploadFolderName: 2.1.0_Linux\n");
}

}  // namespace
