// The start-up scene: what it starts, in which order, and that it always ends on the main menu.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>

#include "ShellFixture.h"
#include "engine/core/Application.h"
#include "engine/data/Prefs.h"
#include "game/InitialSceneController.h"
#include "game/SceneUtils.h"
#include "services/bridge/NativeBridge.h"
#include "services/common/ServiceStrings.h"
#include "services/remoteconfig/RemoteConfig.h"
#include "services/video/RewardedVideo.h"

namespace shelltest {
namespace {

class StartupTest : public ShellTest {
protected:
    StartupTest() {
        // The menu itself is another test's business; here it only has to be reached.
        RegisterStub(Skyhop::SceneUtils::MainScene);
    }
    // Runs the start-up scene's creation and first frame, at whose end the menu loads.
    void StartUp() {
        ASSERT_TRUE(h.LoadScene(Skyhop::SceneUtils::InitialScene));
        h.Step();
    }
};

const std::string kPromoList = "http://promo.test/ad/ads/compatibility/sky_hop.txt";

TEST_F(StartupTest, StartsEveryServiceInOrderThenAsksForTheMainMenu) {
    ScratchAssets assets(R"({"InitialLevelsIds": ["2018_1", "Community_3"], "PackRanges": []})");
    StartUp();
    EXPECT_EQ(log.Take(),
              (Calls{
                  "remoteconfig.Fetch",
                  "prefs level_2018_1 = {}",
                  "prefs level_Community_3 = {}",
                  // The ad SDK starts on the first use of AdsController, after the frame rate is set.
                  "ads initialize",
                  "frame rate 60",
                  "ads create interstitial android-interstitial",
                  "ads create banner android-banner smart top",
                  "banner #1 load",
                  "banner #1 hide",
                  "video initialize 1001",
                  "video listen",
                  "upload.init TestActivity",
                  "utils.startAdMyAppsRequest " + kPromoList,
                  "load MainScene",
              }));
    EXPECT_EQ(engine::Application::targetFrameRate(), 60);
    EXPECT_EQ(ActiveScene(), "MainScene");
    EXPECT_NE(h.Find("Stub MainScene"), nullptr);
    EXPECT_TRUE(h.errors().empty());
}

TEST_F(StartupTest, AnUnlockedInitialLevelIsNotWrittenAgain) {
    ScratchAssets assets(R"({"InitialLevelsIds": ["2018_1", "2018_2"], "PackRanges": []})");
    engine::PlayerPrefs::SetString("level_2018_1", "{}");
    log.Take();
    StartUp();
    Calls calls = log.Take();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "prefs level_2018_1 = {}"), 0);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "prefs level_2018_2 = {}"), 1);
    EXPECT_EQ(engine::PlayerPrefs::GetString("level_2018_2"), "{}");
    EXPECT_EQ(ActiveScene(), "MainScene");
}

TEST_F(StartupTest, WithNoInitialLevelsNothingIsUnlockedAndTheMenuStillOpens) {
    ScratchAssets assets(R"({"InitialLevelsIds": [], "PackRanges": []})");
    StartUp();
    Calls calls = log.Take();
    for (const std::string& call : calls) EXPECT_EQ(call.rfind("prefs ", 0), std::string::npos) << call;
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back(), "load MainScene");
    EXPECT_EQ(ActiveScene(), "MainScene");
}

// The start-up waits for nothing and checks nothing: a broken plug-in is logged, the menu opens anyway.
TEST_F(StartupTest, AMissingUtilitiesPlugInIsLoggedAndTheMenuStillOpens) {
    Skyhop::NativeBridge::Unregister("test.Utils");
    StartUp();
    EXPECT_TRUE(h.HasError("test.Utils"));
    EXPECT_EQ(log.Take().back(), "load MainScene");
    EXPECT_EQ(ActiveScene(), "MainScene");
}

// A video SDK whose start throws, as a broken network library may.
class ThrowingVideoSdk : public Skyhop::Testing::RecordingVideoSdk {
public:
    using RecordingVideoSdk::RecordingVideoSdk;
    void Initialize(const std::string&, bool) override { throw std::runtime_error("video SDK broke"); }
};

// Each start-up step fails alone: the rewarded video throwing is logged, and the upload plug-in and the
// cross-promotion request after it still start (one throw used to skip every later step).
TEST_F(StartupTest, AFailingStepIsLoggedAndTheLaterStepsStillRun) {
    Skyhop::RewardedVideoSdk::Install(std::make_shared<ThrowingVideoSdk>(record));
    StartUp();
    EXPECT_TRUE(h.HasError("Start-up: the rewarded video did not start: video SDK broke"));
    Calls calls = log.Take();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "upload.init TestActivity"), calls.end());
    EXPECT_NE(std::find(calls.begin(), calls.end(), "utils.startAdMyAppsRequest " + kPromoList), calls.end());
    EXPECT_EQ(calls.back(), "load MainScene");
    EXPECT_EQ(ActiveScene(), "MainScene");
}

TEST_F(StartupTest, TheServicesReadTheGameStringsAndRemoteConfigurationIsUp) {
    remoteConfigJson = R"({"PrivacyPolicyAndroid": "https://policy.test/remote"})";
    ServeRemoteConfig(remoteConfigJson);
    language = "ru";
    StartUp();
    EXPECT_EQ(Skyhop::ServiceStrings::Get("share"), "Поделиться");
    // A key the table lacks comes back as itself, as without a table.
    EXPECT_EQ(Skyhop::ServiceStrings::Get("no_such_key"), "no_such_key");
    EXPECT_EQ(Skyhop::RemoteConfig::instance()->PrivacyPolicy(), "https://policy.test/remote");
    Calls calls = log.Take();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "remoteconfig.Fetch"), 1);
}

}  // namespace
}  // namespace shelltest
