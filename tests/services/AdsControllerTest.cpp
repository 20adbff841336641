/*
 * Drives the ads controller against a recording SDK and compares the exact list of SDK calls it
 * makes. Ads load and close only when a test says so, which makes each state reachable without a
 * network. Most tests empty the record with Take after their set-up, so the next look holds only
 * the calls under test. The later fixture runs the level scene's component through real frames and
 * checks how it uses the shared controller, including what it lets go of when the scene ends.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ServicesFixture.h"
#include "engine/core/Application.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "services/ads/AdsController.h"
#include "services/ads/AdsControllerSceneObject.h"
#include "testing/RecordingAds.h"

namespace {

using namespace Larkspur::Components::Ads;
using Calls = std::vector<std::string>;

class AdsControllerTest : public servicestest::ServicesTest {
protected:
    // The SDK must be in place before the first Instance call, since that call initialises it.
    // Members are built before this body runs, so sdk is ready here.
    AdsControllerTest() { AdSdk::Install(sdk); }
    // The calls since the last look.
    Calls Take() { return record->Take(); }
    // Every call into the SDK; ads load and close when the test says.
    std::shared_ptr<Skyhop::Testing::CallRecord> record = std::make_shared<Skyhop::Testing::CallRecord>();
    // Declared after record because it is built from it; swapping the two would hand over a
    // pointer not yet set.
    std::shared_ptr<Skyhop::Testing::RecordingAdSdk> sdk =
        std::make_shared<Skyhop::Testing::RecordingAdSdk>(record);
};

// The first Instance call does the whole set-up, and later calls return the same object without
// touching the SDK. The interstitial is only created at this point; nothing loads it until
// LoadInterstitial is called.
TEST_F(AdsControllerTest, FirstUseInitialisesTheSdkOnceAndMakesTheFirstInterstitial) {
    AdsController& first = AdsController::Instance();
    EXPECT_EQ(Take(), (Calls{"ads initialize", "ads create interstitial android-interstitial"}));
    EXPECT_EQ(&AdsController::Instance(), &first);
    EXPECT_TRUE(Take().empty());
}

TEST_F(AdsControllerTest, StartUpLoadsTheBannerOnceAndHidesIt) {
    auto& ads = AdsController::Instance();
    ads.LoadBanner();
    ads.HideBanner();
    EXPECT_EQ(Take(),
              (Calls{"ads initialize", "ads create interstitial android-interstitial",
                     "ads create banner android-banner smart top", "banner #1 load", "banner #1 hide"}));
    // The level scene then only shows and hides the same banner.
    ads.ShowBanner();
    ads.HideBanner();
    EXPECT_EQ(Take(), (Calls{"banner #1 show", "banner #1 hide"}));
}

// The old banner is destroyed before the new one is created, so two never exist side by side.
// Later shows go to banner #2.
TEST_F(AdsControllerTest, LoadBannerAgainDestroysTheOldOneFirst) {
    auto& ads = AdsController::Instance();
    ads.LoadBanner();
    Take();
    ads.LoadBanner();
    EXPECT_EQ(Take(),
              (Calls{"banner #1 destroy", "ads create banner android-banner smart top", "banner #2 load"}));
    ads.ShowBanner();
    EXPECT_EQ(Take(), (Calls{"banner #2 show"}));
}

// Between Instance and LoadBanner there is no banner object, and both calls must cope with that.
TEST_F(AdsControllerTest, ShowAndHideWithoutABannerDoNothing) {
    auto& ads = AdsController::Instance();
    Take();
    ads.ShowBanner();
    ads.HideBanner();
    EXPECT_TRUE(Take().empty());
}

TEST_F(AdsControllerTest, LoadInterstitialAsksOnlyWhileNothingIsLoaded) {
    auto& ads = AdsController::Instance();
    Take();
    ads.LoadInterstitial();
    EXPECT_EQ(Take(), (Calls{"interstitial #1 load"}));
    // Objects are listed in the order they were made, so index 0 is the ad recorded as #1.
    sdk->interstitials()[0]->SetLoaded(true);
    ads.LoadInterstitial();
    EXPECT_TRUE(Take().empty());
}

// Showing never turns into a load: without a ready ad the call is dropped, and a later show has to
// be asked for again.
TEST_F(AdsControllerTest, ShowInterstitialShowsOnlyALoadedAdAndNeverLoads) {
    auto& ads = AdsController::Instance();
    Take();
    ads.ShowInterstitial();
    EXPECT_TRUE(Take().empty()) << "no ad loaded: nothing shown and no load requested";
    sdk->interstitials()[0]->SetLoaded(true);
    ads.ShowInterstitial();
    EXPECT_EQ(Take(), (Calls{"interstitial #1 shown"}));
}

// The replacement is created and asked to load before the event goes out, so a subscriber already
// finds the new ad in place.
TEST_F(AdsControllerTest, ClosingMakesANewInterstitialLoadsItThenRaisesAdsWasShown) {
    auto& ads = AdsController::Instance();
    // The event is written into the same record as the SDK calls, which lets one list prove the
    // order between them.
    ads.AdsWasShownEvent.Subscribe([this] { record->Add("AdsWasShownEvent", ""); });
    sdk->interstitials()[0]->SetLoaded(true);
    ads.ShowInterstitial();
    Take();
    sdk->interstitials()[0]->Close();
    EXPECT_EQ(Take(), (Calls{"interstitial #1 closed", "interstitial #1 destroy",
                             "ads create interstitial android-interstitial", "interstitial #2 load",
                             "AdsWasShownEvent"}));
    // The used object is cut off: a stray second close from it changes nothing.
    sdk->interstitials()[0]->Close();
    // The single entry is the SDK noting its own close; no create, load or event follows it.
    EXPECT_EQ(Take(), Calls{"interstitial #1 closed"});
    // The next finish shows the new ad once it has loaded.
    sdk->interstitials()[1]->SetLoaded(true);
    ads.ShowInterstitial();
    EXPECT_EQ(Take(), (Calls{"interstitial #2 shown"}));
}

// The controller does not hand the close over to another thread: subscribers run on whichever
// thread the SDK closes the ad from, so they cannot assume the main one.
TEST_F(AdsControllerTest, ClosedEventIsHandledOnTheSdkThread) {
    auto& ads = AdsController::Instance();
    std::thread::id raisedOn;
    ads.AdsWasShownEvent.Subscribe([&] { raisedOn = std::this_thread::get_id(); });
    std::thread::id sdkThread;
    std::thread t([&] {
        sdkThread = std::this_thread::get_id();
        sdk->interstitials()[0]->Close();
    });
    // The join must come before the two ids are read, because the other thread writes them without
    // a lock.
    t.join();
    EXPECT_EQ(raisedOn, sdkThread);
    // The replacement ad was made during that close as well, making two in total.
    EXPECT_EQ(sdk->interstitials().size(), 2u);
}

TEST_F(AdsControllerTest, UnitIdsFollowThePlatform) {
    struct Case {
        std::optional<engine::RuntimePlatform> platform;
        std::string banner, interstitial, app;
    };
    // Linux shares the Android ids; only the iPhone player gets the other set.
    for (const Case& c :
         {Case{engine::RuntimePlatform::Android, "android-banner", "android-interstitial", "android-app"},
          Case{engine::RuntimePlatform::LinuxPlayer, "android-banner", "android-interstitial", "android-app"},
          Case{engine::RuntimePlatform::IPhonePlayer, "ios-banner", "ios-interstitial", "ios-app"}}) {
        // The platform changes while the same controller lives on, so the getters must look at it
        // on every call and not keep ids from the first use.
        engine::Application::SetPlatformOverride(c.platform);
        auto& ads = AdsController::Instance();
        EXPECT_EQ(ads.GetBannerUnitId(), c.banner);
        EXPECT_EQ(ads.GetInterstitialUnitId(), c.interstitial);
        EXPECT_EQ(ads.GetAdNetworkAppId(), c.app);
    }
}

// The level scene's ad component, in a real scene run by the frame loop.
class AdsSceneObjectTest : public AdsControllerTest {
protected:
    // The base constructor has already installed the recording SDK, so the controller can be used
    // here. The scene function runs on each load of AdsLevel and notes the component it made.
    AdsSceneObjectTest() {
        engine::SceneManager::RegisterScene("AdsLevel", [this](engine::Scene& scene) {
            component = scene.CreateObject("LevelController")->AddComponent<AdsControllerSceneObject>();
        });
        engine::SceneManager::RegisterScene("AdsOther",
                                            [](engine::Scene& scene) { scene.CreateObject("Empty"); });
        // Start-up has run: banner loaded and hidden.
        AdsController::Instance().LoadBanner();
        AdsController::Instance().HideBanner();
        // Drops the start-up calls, so each test begins with an empty record.
        Take();
    }
    // Null until AdsLevel is loaded. The scene owns the component, so the pointer is good only
    // while that scene lives.
    AdsControllerSceneObject* component = nullptr;
};

TEST_F(AdsSceneObjectTest, LevelStartShowsTheBannerAndAsksForAnInterstitial) {
    ASSERT_TRUE(harness.LoadScene("AdsLevel"));
    EXPECT_TRUE(Take().empty()) << "nothing before the first frame";
    // Loading the scene only builds the component; its start-up work runs in the first frame.
    harness.Step();
    EXPECT_EQ(Take(), (Calls{"banner #1 show", "interstitial #1 load"}));
    EXPECT_EQ(AdsController::Instance().AdsWasShownEvent.Count(), 1u);
}

// The controller outlives the scene. A subscription left behind would call into a component that
// is gone, so the count must fall back to 0.
TEST_F(AdsSceneObjectTest, LeavingTheLevelHidesTheBannerAndUnsubscribes) {
    ASSERT_TRUE(harness.LoadScene("AdsLevel"));
    harness.Step();
    Take();
    // The change of scene is carried out by the next Step, so the hide is looked for after it.
    engine::SceneManager::LoadScene("AdsOther");
    harness.Step();
    EXPECT_EQ(Take(), (Calls{"banner #1 hide"}));
    EXPECT_EQ(AdsController::Instance().AdsWasShownEvent.Count(), 0u);
}

TEST_F(AdsSceneObjectTest, FinishOffersTheInterstitialAndFailNeverShowsOne) {
    ASSERT_TRUE(harness.LoadScene("AdsLevel"));
    harness.Step();
    Take();
    component->DispatchLevelFinish();
    EXPECT_TRUE(Take().empty()) << "none loaded: no show and no load at the finish";
    sdk->interstitials()[0]->SetLoaded(true);
    // An ad is ready by now, so the empty record shows that failing a level leaves it alone; the
    // finish that follows can still show it.
    component->DispatchLevelFail();
    EXPECT_TRUE(Take().empty());
    component->DispatchLevelFinish();
    EXPECT_EQ(Take(), (Calls{"interstitial #1 shown"}));
    // Closed, a new one loads; a finish after a restart in the same scene shows it once loaded.
    sdk->interstitials()[0]->Close();
    Take();
    // The close has asked for ad #2, but it has not loaded yet, so this finish passes without an
    // ad.
    component->DispatchLevelFinish();
    EXPECT_TRUE(Take().empty());
    sdk->interstitials()[1]->SetLoaded(true);
    component->DispatchLevelFinish();
    EXPECT_EQ(Take(), (Calls{"interstitial #2 shown"}));
}

}  // namespace
