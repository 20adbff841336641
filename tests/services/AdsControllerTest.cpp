/*
 * Checks the ad controller by the exact order of the SDK calls it makes. A scripted SDK takes the
 * place of the real one, writes load, show, hide, create and destroy calls into one shared log,
 * and numbers the ads it creates, so a replacement can be told from the ad before it. Tests set an
 * ad's loaded flag and raise its closed event by hand, then take the log, which also empties it,
 * and compare it with a list. The last group reaches the same controller through a component in a
 * scene that is stepped frame by frame.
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

namespace {

using namespace Larkspur::Components::Ads;
using Calls = std::vector<std::string>;

// An ad SDK that writes every call into one log and lets the test decide when ads load and close.
class ScriptedAdSdk : public IAdSdk {
public:
    class Banner : public IBannerView {
    public:
        // The log is held by reference, so the SDK object that owns it has to outlive the calls
        // made on this banner.
        Banner(Calls& log, std::string name) : log(log), name(std::move(name)) {}
        void LoadAd(const AdRequest&) override { log.push_back(name + ".LoadAd"); }
        void Show() override { log.push_back(name + ".Show"); }
        void Hide() override { log.push_back(name + ".Hide"); }
        void Destroy() override { log.push_back(name + ".Destroy"); }
        Calls& log;
        std::string name;
    };

    class Interstitial : public IInterstitialAd {
    public:
        Interstitial(Calls& log, std::string name) : log(log), name(std::move(name)) {}
        void LoadAd(const AdRequest&) override { log.push_back(name + ".LoadAd"); }
        // Left out of the log, so the controller may ask as often as it likes without changing the
        // expected lists.
        bool IsLoaded() const override { return loaded; }
        void Show() override {
            log.push_back(name + ".Show");
            // Showing uses the ad up: a second show finds nothing loaded until a test sets the
            // flag again.
            loaded = false;
        }
        void Destroy() override { log.push_back(name + ".Destroy"); }
        // What the SDK does when the player closes the ad.
        void Close() { OnAdClosed.Invoke(this, AdEventArgs{}); }
        Calls& log;
        std::string name;
        bool loaded = false;
    };

    void Initialize(std::function<void(const InitializationStatus&)> done) override {
        log.push_back("Initialize");
        // The callback runs before Initialize returns, on the caller's thread, so tests have no
        // start-up to wait for. It may be empty.
        if (done) done(InitializationStatus{true});
    }
    std::shared_ptr<IBannerView> CreateBanner(const std::string& unitId, AdSize size,
                                              AdPosition position) override {
        // The number is the count made so far plus one, so Banner1 is banners[0] and Banner2 is
        // banners[1].
        std::string name = "Banner" + std::to_string(banners.size() + 1);
        log.push_back("CreateBanner " + name + " " + unitId +
                      (size == AdSize::SmartBanner ? " smart" : " other") +
                      (position == AdPosition::Top ? " top" : " bottom"));
        banners.push_back(std::make_shared<Banner>(log, name));
        return banners.back();
    }
    std::shared_ptr<IInterstitialAd> CreateInterstitial(const std::string& unitId) override {
        std::string name = "Interstitial" + std::to_string(interstitials.size() + 1);
        log.push_back("CreateInterstitial " + name + " " + unitId);
        // The SDK keeps its own share of the ad, so a test can still close Interstitial1 after the
        // controller has let go of it.
        interstitials.push_back(std::make_shared<Interstitial>(log, name));
        return interstitials.back();
    }

    Calls log;
    std::vector<std::shared_ptr<Banner>> banners;
    std::vector<std::shared_ptr<Interstitial>> interstitials;
};

class AdsControllerTest : public servicestest::ServicesTest {
protected:
    // The SDK has to be in place before a test first calls AdsController::Instance(), because that
    // call initialises it. The sdk member is already built here: member initialisers run before
    // the constructor body, even for members declared further down.
    AdsControllerTest() { AdSdk::Install(sdk); }
    // The calls since the last look.
    Calls Take() {
        Calls out = std::move(sdk->log);
        // A moved-from vector may hold anything, so it is emptied explicitly before the next calls
        // are logged.
        sdk->log.clear();
        return out;
    }
    std::shared_ptr<ScriptedAdSdk> sdk = std::make_shared<ScriptedAdSdk>();
};

TEST_F(AdsControllerTest, FirstUseInitialisesTheSdkOnceAndMakesTheFirstInterstitial) {
    AdsController& first = AdsController::Instance();
    // The interstitial is only created at first use. There is no LoadAd in the list, so loading
    // waits for LoadInterstitial.
    EXPECT_EQ(Take(), (Calls{"Initialize", "CreateInterstitial Interstitial1 android-interstitial"}));
    EXPECT_EQ(&AdsController::Instance(), &first);
    EXPECT_TRUE(Take().empty());
}

TEST_F(AdsControllerTest, StartUpLoadsTheBannerOnceAndHidesIt) {
    auto& ads = AdsController::Instance();
    ads.LoadBanner();
    ads.HideBanner();
    EXPECT_EQ(Take(),
              (Calls{"Initialize", "CreateInterstitial Interstitial1 android-interstitial",
                     "CreateBanner Banner1 android-banner smart top", "Banner1.LoadAd", "Banner1.Hide"}));
    // The level scene then only shows and hides the same banner.
    ads.ShowBanner();
    ads.HideBanner();
    EXPECT_EQ(Take(), (Calls{"Banner1.Show", "Banner1.Hide"}));
}

TEST_F(AdsControllerTest, LoadBannerAgainDestroysTheOldOneFirst) {
    auto& ads = AdsController::Instance();
    ads.LoadBanner();
    // Drops the calls of first use and of the first banner, so the list below holds only what the
    // second load does.
    Take();
    ads.LoadBanner();
    // Destroying comes before creating, so two live banners never overlap. The show that follows
    // must reach Banner2 and not the destroyed one.
    EXPECT_EQ(Take(),
              (Calls{"Banner1.Destroy", "CreateBanner Banner2 android-banner smart top", "Banner2.LoadAd"}));
    ads.ShowBanner();
    EXPECT_EQ(Take(), (Calls{"Banner2.Show"}));
}

TEST_F(AdsControllerTest, ShowAndHideWithoutABannerDoNothing) {
    auto& ads = AdsController::Instance();
    Take();
    ads.ShowBanner();
    ads.HideBanner();
    // An empty log also shows that no banner was created on demand.
    EXPECT_TRUE(Take().empty());
}

TEST_F(AdsControllerTest, LoadInterstitialAsksOnlyWhileNothingIsLoaded) {
    auto& ads = AdsController::Instance();
    Take();
    ads.LoadInterstitial();
    EXPECT_EQ(Take(), (Calls{"Interstitial1.LoadAd"}));
    // LoadAd on the scripted ad only logs, so the test decides here that loading has finished.
    sdk->interstitials[0]->loaded = true;
    ads.LoadInterstitial();
    EXPECT_TRUE(Take().empty());
}

TEST_F(AdsControllerTest, ShowInterstitialShowsOnlyALoadedAdAndNeverLoads) {
    auto& ads = AdsController::Instance();
    Take();
    ads.ShowInterstitial();
    EXPECT_TRUE(Take().empty()) << "no ad loaded: nothing shown and no load requested";
    sdk->interstitials[0]->loaded = true;
    ads.ShowInterstitial();
    EXPECT_EQ(Take(), (Calls{"Interstitial1.Show"}));
}

TEST_F(AdsControllerTest, ClosingMakesANewInterstitialLoadsItThenRaisesAdsWasShown) {
    auto& ads = AdsController::Instance();
    // The subscriber writes into the SDK's own log, which gives the event a place among the SDK
    // calls. It must come last, when the replacement has already been created and asked to load.
    ads.AdsWasShownEvent.Subscribe([this] { sdk->log.push_back("AdsWasShownEvent"); });
    sdk->interstitials[0]->loaded = true;
    ads.ShowInterstitial();
    Take();
    sdk->interstitials[0]->Close();
    EXPECT_EQ(Take(), (Calls{"Interstitial1.Destroy", "CreateInterstitial Interstitial2 android-interstitial",
                             "Interstitial2.LoadAd", "AdsWasShownEvent"}));
    // The used object is cut off: a stray second close from it changes nothing.
    sdk->interstitials[0]->Close();
    EXPECT_TRUE(Take().empty());
    // The next finish shows the new ad once it has loaded.
    sdk->interstitials[1]->loaded = true;
    ads.ShowInterstitial();
    EXPECT_EQ(Take(), (Calls{"Interstitial2.Show"}));
}

TEST_F(AdsControllerTest, ClosedEventIsHandledOnTheSdkThread) {
    // First use happens on the test thread, so Interstitial1 exists before the other thread closes
    // it.
    auto& ads = AdsController::Instance();
    std::thread::id raisedOn;
    ads.AdsWasShownEvent.Subscribe([&] { raisedOn = std::this_thread::get_id(); });
    std::thread::id sdkThread;
    std::thread t([&] {
        sdkThread = std::this_thread::get_id();
        sdk->interstitials[0]->Close();
    });
    // Both ids are plain variables written on the other thread, so they may be read only after the
    // join.
    t.join();
    // Equal ids mean the event was raised inside Close itself and not handed over to the main
    // thread.
    EXPECT_EQ(raisedOn, sdkThread);
    EXPECT_EQ(sdk->interstitials.size(), 2u);
}

TEST_F(AdsControllerTest, UnitIdsFollowThePlatform) {
    struct Case {
        std::optional<engine::RuntimePlatform> platform;
        std::string banner, interstitial, app;
    };
    for (const Case& c :
         {Case{engine::RuntimePlatform::Android, "android-banner", "android-interstitial", "android-app"},
          Case{engine::RuntimePlatform::LinuxPlayer, "android-banner", "android-interstitial", "android-app"},
          Case{engine::RuntimePlatform::IPhonePlayer, "ios-banner", "ios-interstitial", "ios-app"}}) {
        // The controller is a single object for the whole loop, so the ids must be worked out from
        // the current platform when asked, not kept from first use. Linux gets the Android ids.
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
    AdsSceneObjectTest() {
        engine::SceneManager::RegisterScene("AdsLevel", [this](engine::Scene& scene) {
            // Runs when the scene is built, not when it is registered, so component stays null
            // until AdsLevel has loaded.
            component = scene.CreateObject("LevelController")->AddComponent<AdsControllerSceneObject>();
        });
        engine::SceneManager::RegisterScene("AdsOther",
                                            [](engine::Scene& scene) { scene.CreateObject("Empty"); });
        // Start-up has run: banner loaded and hidden.
        AdsController::Instance().LoadBanner();
        AdsController::Instance().HideBanner();
        Take();
    }
    AdsControllerSceneObject* component = nullptr;
};

TEST_F(AdsSceneObjectTest, LevelStartShowsTheBannerAndAsksForAnInterstitial) {
    ASSERT_TRUE(harness.LoadScene("AdsLevel"));
    EXPECT_TRUE(Take().empty()) << "nothing before the first frame";
    harness.Step();
    // The banner was loaded at start-up, so the level only shows it. The interstitial made at
    // first use is asked to load now, ahead of the finish that may show it.
    EXPECT_EQ(Take(), (Calls{"Banner1.Show", "Interstitial1.LoadAd"}));
    EXPECT_EQ(AdsController::Instance().AdsWasShownEvent.Count(), 1u);
}

TEST_F(AdsSceneObjectTest, LeavingTheLevelHidesTheBannerAndUnsubscribes) {
    ASSERT_TRUE(harness.LoadScene("AdsLevel"));
    harness.Step();
    Take();
    engine::SceneManager::LoadScene("AdsOther");
    // The old scene's component has been cleaned up by the end of this step.
    harness.Step();
    EXPECT_EQ(Take(), (Calls{"Banner1.Hide"}));
    // The controller outlives the scene, so a subscription left behind would call into a component
    // that is gone.
    EXPECT_EQ(AdsController::Instance().AdsWasShownEvent.Count(), 0u);
}

TEST_F(AdsSceneObjectTest, FinishOffersTheInterstitialAndFailNeverShowsOne) {
    ASSERT_TRUE(harness.LoadScene("AdsLevel"));
    harness.Step();
    Take();
    component->DispatchLevelFinish();
    EXPECT_TRUE(Take().empty()) << "none loaded: no show and no load at the finish";
    sdk->interstitials[0]->loaded = true;
    // An ad is loaded by now, so the empty log shows that failing offers none, and not merely that
    // there was none to show.
    component->DispatchLevelFail();
    EXPECT_TRUE(Take().empty());
    component->DispatchLevelFinish();
    EXPECT_EQ(Take(), (Calls{"Interstitial1.Show"}));
    // Closed, a new one loads; a finish after a restart in the same scene shows it once loaded.
    sdk->interstitials[0]->Close();
    Take();
    // Interstitial2 exists and has been asked to load, but its flag is still false, so this finish
    // passes without an ad.
    component->DispatchLevelFinish();
    EXPECT_TRUE(Take().empty());
    sdk->interstitials[1]->loaded = true;
    component->DispatchLevelFinish();
    EXPECT_EQ(Take(), (Calls{"Interstitial2.Show"}));
}

}  // namespace
