/*
 * Tests the calls from game code into named platform classes, whose methods are looked up by text
 * at run time. Some tests register recording plug-ins and compare the method names and arguments
 * that arrive; others let the desktop plug-ins answer and check their visible effects, such as an
 * opened page, copied text or a web request. Failures are covered as well: a missing class, method
 * or activity, and results or arguments of the wrong kind. Work that finishes in the background is
 * awaited by polling a counter, and the final test runs the whole game as a separate process.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "LocalHttpServer.h"
#include "ServicesFixture.h"
#include "engine/core/Application.h"
#include "services/bridge/AndroidUtils.h"
#include "services/bridge/DesktopPlugins.h"
#include "services/bridge/FirebaseAndroidUtils.h"
#include "services/bridge/JavaRunnable.h"
#include "services/bridge/NativeBridge.h"
#include "services/bridge/SharePlugin.h"
#include "testing/CommandRun.h"
#include "testing/TestHarness.h"

namespace {

using namespace Skyhop;

// One recorded bridge call: the method and a readable form of its arguments.
struct Call {
    std::string method;
    // In the order they were passed, each as Describe writes it.
    std::vector<std::string> args;
    // Lets a test compare whole lists of calls, so a missing, extra or reordered call fails as
    // well as a wrong argument.
    bool operator==(const Call&) const = default;
};

// Text is put in quotes so that the word null sent as a string reads differently from a real null.
// An object pointer holding nothing gets its own wording, and kinds not handled here, such as
// bytes, show only their type name.
std::string Describe(const NativeValue& v) {
    if (std::holds_alternative<std::monostate>(v)) return "null";
    if (auto* s = std::get_if<std::string>(&v)) return "'" + *s + "'";
    if (auto* b = std::get_if<bool>(&v)) return *b ? "true" : "false";
    if (auto* o = std::get_if<NativeObjectPtr>(&v)) return *o ? "<" + (*o)->className() + ">" : "null object";
    return std::string(NativeTypeName(v));
}

// A plug-in whose methods record their calls and answer what the test says.
std::shared_ptr<NativePlugin> Recording(const std::string& className, std::vector<Call>& calls,
                                        const std::vector<std::pair<std::string, NativeValue>>& methods) {
    auto plugin = std::make_shared<NativePlugin>(className);
    for (const auto& [name, answer] : methods) {
        // The name and answer are copied because the method list may be gone by the time of the
        // call. The call list is held by reference, so it must outlive every use of the plug-in.
        plugin->AddMethod(name, [&calls, name, answer](const NativeArgs& args) {
            Call c{name, {}};
            for (const auto& a : args) c.args.push_back(Describe(a));
            calls.push_back(c);
            return answer;
        });
    }
    return plugin;
}

// Supplies the activity that share and upload calls read from the player class. Its class name
// appears as <TestActivity> in the recorded arguments.
std::shared_ptr<NativePlugin> PlayerClass() {
    auto player = std::make_shared<NativePlugin>("test.Player");
    player->AddField("currentActivity", NativeObjectPtr(std::make_shared<PlatformObject>("TestActivity")));
    return player;
}

class BridgeTest : public servicestest::ServicesTest {
protected:
    // The recording plug-ins write into this list by reference, so none of them may be called once
    // the fixture is gone.
    std::vector<Call> calls;
};

TEST_F(BridgeTest, UtilitiesCallTheirMethodsByNameWithTheirArguments) {
    NativeBridge::Register(Recording("test.Utils", calls,
                                     {{"isInstalledApplication", true},
                                      {"openInGooglePlay", std::monostate{}},
                                      {"startAdMyAppsRequest", std::monostate{}},
                                      {"getLanguage", std::string("ru")}}));
    EXPECT_TRUE(AndroidUtils::IsInstalledApplication("org.other.game"));
    AndroidUtils::OpenInGooglePlay("org.other.game");
    AndroidUtils::StartAdsMyAppsRequest("http://promo.test/list.txt");
    EXPECT_EQ(CompatUtils::GetLanguage(), "ru");
    CompatUtils::RateApp();
    // The last entry comes from RateApp, which takes no argument and fills in the game's own
    // application id.
    EXPECT_EQ(calls, (std::vector<Call>{{"isInstalledApplication", {"'org.other.game'"}},
                                        {"openInGooglePlay", {"'org.other.game'"}},
                                        {"startAdMyAppsRequest", {"'http://promo.test/list.txt'"}},
                                        {"getLanguage", {}},
                                        {"openInGooglePlay", {"'test.skyhop.app'"}}}));
}

TEST_F(BridgeTest, MissingClassMethodOrWrongResultRaiseAtTheCallSite) {
    // The method exists but answers with a bool, so the first check fails on the type of the
    // result and not on the lookup.
    NativeBridge::Register(Recording("test.Utils", calls, {{"getLanguage", true}}));
    EXPECT_THROW(AndroidUtils::GetLanguage(), NativeBridgeError) << "a bool where a string is expected";
    EXPECT_THROW(AndroidUtils::OpenInGooglePlay("x"), NativeBridgeError) << "no such method";
    NativeBridge::Unregister("test.Utils");
    EXPECT_THROW(AndroidUtils::GetLanguage(), NativeBridgeError) << "no such class";
    // Once the test has registered a class of its own, the desktop plug-ins do not step in for
    // missing ones; the share call then fails for want of the activity.
    EXPECT_THROW(SharePlugin::IsSocialAvailable("x"), NativeBridgeError) << "no player class either";
    try {
        // Creating the object is enough to raise the error: the class is looked up here, not at
        // the first call. FAIL catches the case where nothing is thrown.
        NativeClass("test.Nowhere");
        FAIL();
    } catch (const NativeBridgeError& e) {
        EXPECT_NE(std::string(e.what()).find("test.Nowhere"), std::string::npos);
    }
}

TEST_F(BridgeTest, ShareCallsPassTheCurrentActivityFirst) {
    NativeBridge::Register(PlayerClass());
    NativeBridge::Register(
        Recording("test.Share", calls, {{"isSocialAvailable", false}, {"Share", std::monostate{}}}));
    EXPECT_FALSE(SharePlugin::IsSocialAvailable("com.vkontakte.android"));
    // Without a chosen application the third argument still goes out, as null, so the method
    // always gets three.
    SharePlugin::Share("Come and play", std::nullopt);
    SharePlugin::Share("Come and play", std::string("ru.ok.android"));
    EXPECT_EQ(calls,
              (std::vector<Call>{{"isSocialAvailable", {"<TestActivity>", "'com.vkontakte.android'"}},
                                 {"Share", {"<TestActivity>", "'Come and play'", "null"}},
                                 {"Share", {"<TestActivity>", "'Come and play'", "'ru.ok.android'"}}}));
}

TEST_F(BridgeTest, UploadInitPassesTheActivityAndOnlyLogsAFailure) {
    NativeBridge::Register(PlayerClass());
    NativeBridge::Register(Recording("test.Upload", calls, {{"init", std::monostate{}}}));
    BuildingGame::FirebaseUtils::Init();
    EXPECT_EQ(calls, (std::vector<Call>{{"init", {"<TestActivity>"}}}));
    // With the class gone the same start-up call would raise a bridge error; Init has to catch it
    // and leave only a warning, so the game can go on.
    NativeBridge::Unregister("test.Upload");
    EXPECT_NO_THROW(BuildingGame::FirebaseAndroidUtils::Init());
    EXPECT_FALSE(harness.warnings().empty());
}

// Game code calls run directly, while the platform side reaches it by name through Invoke. Both
// must end in the same action, hence two runs, and any other method name is an error.
TEST_F(BridgeTest, JavaRunnableRunsItsActionFromEitherSide) {
    int runs = 0;
    auto runnable = std::make_shared<BuildingGame::JavaRunnable>([&] { ++runs; });
    EXPECT_EQ(runnable->className(), "java.lang.Runnable");
    runnable->run();
    runnable->Invoke("run", {});
    EXPECT_EQ(runs, 2);
    EXPECT_THROW(runnable->Invoke("call", {}), NativeBridgeError);
}

TEST_F(BridgeTest, WithNothingRegisteredTheDesktopPluginsAnswer) {
    std::vector<std::string> opened;
    // The hook takes the address in place of a browser, so the test opens no window and can read
    // what was asked for.
    engine::Application::SetOpenUrlHook([&](const std::string& url) { opened.push_back(url); });
    CompatUtils::RateApp();
    EXPECT_EQ(opened, (std::vector<std::string>{"https://store.test/apps?id=test.skyhop.app"}));
    // The language depends on the machine running the test, so only an empty answer counts as
    // wrong.
    EXPECT_FALSE(CompatUtils::GetLanguage().empty());
    EXPECT_FALSE(SharePlugin::IsSocialAvailable("com.facebook.katana"));
    EXPECT_FALSE(AndroidUtils::IsInstalledApplication("org.other.game"));
}

TEST_F(BridgeTest, DesktopReportsOnlyConfiguredApplicationsAsInstalled) {
    auto settings = servicestest::TestSettings();
    settings.DesktopInstalledApplications = {"org.other.game"};
    // The settings are edited in a local copy and take effect only through Set.
    PlatformSettings::Set(settings);
    EXPECT_TRUE(AndroidUtils::IsInstalledApplication("org.other.game"));
    EXPECT_FALSE(AndroidUtils::IsInstalledApplication("org.third.game"));
}

TEST_F(BridgeTest, DesktopPluginsCheckTheirArguments) {
    // Installed by hand because the classes are used directly here, without the game's wrapper
    // functions.
    InstallDesktopPlugins();
    NativeClass share("test.Share");
    // The activity has to come first, so a single text is too few arguments.
    EXPECT_THROW(share.CallStatic("Share", "text only"), NativeBridgeError);
    // Here the number of arguments is right, but the activity is null.
    EXPECT_THROW(share.CallStatic<bool>("isSocialAvailable", nullptr, "pkg"), NativeBridgeError);
    NativeClass upload("test.Upload");
    EXPECT_THROW(upload.CallStatic("init"), NativeBridgeError);
    // The map must arrive as bytes; text in its place is refused at the call, before any upload
    // begins.
    EXPECT_THROW(
        upload.CallStatic("UploadLevel", "not bytes", "f", "n", "l", "d", "folder", nullptr, nullptr),
        NativeBridgeError);
}

TEST_F(BridgeTest, DesktopUploadWithoutAnAddressReportsFailureThroughTheErrorRunnable) {
    InstallDesktopPlugins();
    // Atomic because the runnables may be run by the upload's own thread while the test reads the
    // counts.
    std::atomic<int> errors{0}, successes{0};
    auto error = std::make_shared<BuildingGame::JavaRunnable>([&] { ++errors; });
    auto success = std::make_shared<BuildingGame::JavaRunnable>([&] { ++successes; });
    // The error runnable comes before the success one; swapping them would report a failed upload
    // as done.
    NativeClass("test.Upload")
        .CallStatic("UploadLevel", NativeBytes{'{', '}'}, "level_1.json", "nick", "My level", "",
                    "2.1.0_Linux", NativeObjectPtr(error), NativeObjectPtr(success));
    ASSERT_TRUE(servicestest::PumpUntil([&] { return errors.load() == 1; }));
    // The short wait gives a wrongly sent success time to arrive; without it the check below could
    // pass too early.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(successes.load(), 0);
    EXPECT_TRUE(harness.HasError("no upload address"));
}

TEST_F(BridgeTest, DesktopShareCopiesTheTextAndTellsThePlayer) {
    std::vector<std::string> clipboard, told;
    DesktopShare::SetClipboardWriter([&](const std::string& text) {
        clipboard.push_back(text);
        // This result reaches the notifier as its copied flag, which is why both expected messages
        // end in a plus sign.
        return true;
    });
    DesktopShare::SetNotifier(
        [&](const std::string& text, bool copied) { told.push_back(text + (copied ? " +" : " -")); });
    SharePlugin::Share("Play this https://store.test", std::nullopt);
    // Naming an application makes no difference on the desktop: the text is copied just as in the
    // call above.
    SharePlugin::Share("https://store.test", std::string("com.facebook.katana"));
    EXPECT_EQ(clipboard, (std::vector<std::string>{"Play this https://store.test", "https://store.test"}));
    EXPECT_EQ(told, (std::vector<std::string>{"Play this https://store.test +", "https://store.test +"}));
}

TEST_F(BridgeTest, DesktopCrossPromotionRequestIsAGetThatNobodyWaitsFor) {
    servicestest::LocalHttpServer server;
    // Counted on the server's thread and read by the test, so it has to be atomic.
    std::atomic<int> gets{0};
    server.server.Get("/ad/ads/compatibility/sky_hop.txt",
                      [&](const httplib::Request&, httplib::Response& res) {
                          ++gets;
                          res.set_content("list", "text/plain");
                      });
    auto settings = servicestest::TestSettings();
    // The server's port is known only at run time, so the host is put together here and the
    // settings add the path of the list.
    settings.MyAppsAdsHost = "http://127.0.0.1:" + std::to_string(server.port) + "/";
    PlatformSettings::Set(settings);
    // The call gives back no result and no handle, so the server's counter is the only sign that
    // the request was made.
    AndroidUtils::StartAdsMyAppsRequest(settings.MyAppsAdsUrl());
    ASSERT_TRUE(servicestest::PumpUntil([&] { return gets.load() == 1; }));
}

TEST(DesktopLanguage, LocaleTextsGiveTheirLanguageCode) {
    struct Case {
        const char* locale;
        const char* language;
    };
    // The language is the part before the first underscore, hyphen, colon or dot, in lower case:
    // "pt-BR" gives "pt", and the list "uk:en" gives its first entry. C and POSIX name no
    // language, so they come out empty, even with an encoding attached as in "C.UTF-8".
    for (Case c : {Case{"ru_RU.UTF-8", "ru"}, Case{"en_GB", "en"}, Case{"DE", "de"}, Case{"pt-BR", "pt"},
                   Case{"uk:en", "uk"}, Case{"C", ""}, Case{"POSIX", ""}, Case{"C.UTF-8", ""}, Case{"", ""}})
        EXPECT_EQ(LanguageFromLocale(c.locale), c.language) << c.locale;
}

}  // namespace

namespace {

// The whole game pointed at another server asks that server, not the default one, for the promotion list.
TEST(CrossPromotion, AGameSentToAnotherServerAsksThatServer) {
    servicestest::LocalHttpServer server;
    std::atomic<int> gets{0};
    server.server.Get("/ad/ads/compatibility/sky_hop.txt", [&](const httplib::Request&, httplib::Response& res) {
        ++gets;
        res.set_content("list", "text/plain");
    });
    engine::TestHarness h;  // fresh folders
    const std::string binary = std::string(SKYHOP_BUILD_DIR) + "/app/skyhop";
    // The test needs the built game program, and stops here with its path if the app target has
    // not been built.
    ASSERT_TRUE(std::filesystem::exists(binary)) << "missing " << binary;
    // Only the configuration address is passed to the game; the host for the promotion list has to
    // follow from it.
    const std::string url = "http://127.0.0.1:" + std::to_string(server.port) + "/remote-config.json";
    // The frame limit makes the game end by itself, and the single quotes keep paths with spaces
    // in one piece.
    const engine::CommandRun run =
        engine::RunCommand("'" + binary + "' --data-dir '" + h.dataDir() + "' --cache-dir '" + h.cacheDir() +
                           "' --headless --null-device --frames 30 --remote-config-url '" + url + "'");
    EXPECT_EQ(run.exitCode, 0) << run.out;
    // The game has already exited, so a request it never sent cannot still turn up; the polling
    // only allows for the server's thread to count it.
    EXPECT_TRUE(servicestest::PumpUntil([&] { return gets.load() >= 1; })) << run.out;
}

}  // namespace
