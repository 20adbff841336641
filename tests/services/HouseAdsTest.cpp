/*
 * Drives the house ad banner, interstitial and rewarded video through a recording presenter, so
 * each test compares what would be drawn with an exact list of calls. Time moves only when a test
 * calls Advance or Frame, and loads, lead-ins and countdowns are checked on both sides of their
 * due moment. Ad events arrive through subscriptions, while button presses are made by calling the
 * callbacks the presenter kept. The later tests put the same ads under AdsController and
 * RewardedVideo, which need the SDK installed before they are used.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ServicesFixture.h"
#include "services/ads/AdsController.h"
#include "services/ads/HouseAdSdk.h"
#include "services/video/HouseRewardedVideoSdk.h"
#include "services/video/RewardedVideo.h"

namespace {

using namespace Skyhop::HouseAds;
using Calls = std::vector<std::string>;

// Records what would be drawn and keeps the buttons' callbacks so the test can press them.
class RecordingPresenter : public IAdPresenter {
public:
    void ShowBanner(const HouseCreative& c, BannerLayout layout, std::function<void()> tap) override {
        // The text built here is what the tests compare: creative "a" with top and fullWidth set
        // gives "ShowBanner a top full".
        calls.push_back("ShowBanner " + c.Id + (layout.top ? " top" : " bottom") +
                        (layout.fullWidth ? " full" : ""));
        // Each show replaces the kept callback, so a test presses the button of the latest banner.
        // Hiding doesn't clear it, and the same holds for the close and skip callbacks.
        tapBanner = std::move(tap);
    }
    void HideBanner() override { calls.push_back("HideBanner"); }
    void ShowInterstitial(const HouseCreative& c, std::function<void()> close) override {
        calls.push_back("ShowInterstitial " + c.Id);
        pressClose = std::move(close);
    }
    void HideInterstitial() override { calls.push_back("HideInterstitial"); }
    void ShowVideo(const HouseCreative& c, float seconds, std::function<void()> skip) override {
        // The seconds are cut to a whole number, so 3.0 is recorded as "ShowVideo a 3".
        calls.push_back("ShowVideo " + c.Id + " " + std::to_string(int(seconds)));
        pressSkip = std::move(skip);
    }
    // Kept apart from calls because it comes repeatedly while a video runs and would otherwise
    // break the exact call lists.
    void UpdateVideo(float secondsLeft) override { countdown.push_back(secondsLeft); }
    void HideVideo() override { calls.push_back("HideVideo"); }

    Calls calls;
    std::vector<float> countdown;
    std::function<void()> tapBanner, pressClose, pressSkip;
};

// Installs the recorder as the presenter and offers a ready config. The shared pointer lets the
// test read the recorder while the ads draw through it.
class HouseAdsTest : public servicestest::ServicesTest {
protected:
    // Members are initialised before this body runs, so presenter already exists although it is
    // declared further down.
    HouseAdsTest() { AdPresenter::Set(presenter); }

    // The roll is fixed at 0.5 and fill decides the outcome: at the default 1.0 loads succeed, at
    // 0.0 they fail.
    HouseAdConfig Config(float fill = 1.0f) {
        HouseAdConfig c;
        c.timing = servicestest::TestSettings().HouseAds;
        c.timing.FillRate = fill;
        // Two creatives make the rotation visible: the first load takes "a", the next one "b".
        // Only "a" has a package, the one a banner tap is expected to open.
        c.creatives = {HouseCreative{"a", "A", "", "#000000", "pkg.a"},
                       HouseCreative{"b", "B", "", "#FFFFFF", ""}};
        c.random = [] { return 0.5; };
        // Captures the fixture, so an SDK built from this config must not open a page once the
        // test object is gone.
        c.openStorePage = [this](const std::string& package) { opened.push_back(package); };
        return c;
    }
    // Hands over the calls made since the last Take, so each expectation covers just its own step.
    Calls Take() {
        Calls out = std::move(presenter->calls);
        // A moved-from vector is valid but its content is unspecified; clearing makes it surely
        // empty.
        presenter->calls.clear();
        return out;
    }

    std::shared_ptr<RecordingPresenter> presenter = std::make_shared<RecordingPresenter>();
    std::vector<std::string> opened;
};

TEST_F(HouseAdsTest, BannerAppearsAtTheTopOnceItsLoadLatencyHasPassed) {
    HouseAdSdk sdk(Config());
    auto banner = sdk.CreateBanner("unit", Larkspur::Components::Ads::AdSize::SmartBanner, AdPosition::Top);
    int loaded = 0;
    banner->OnAdLoaded.Subscribe([&](IBannerView*, const AdEventArgs&) { ++loaded; });
    banner->LoadAd(AdRequest{});
    // The first quarter second must bring neither the event nor a drawing; the second one, at 0.5
    // in total, brings both.
    Advance(0.25);
    EXPECT_EQ(loaded, 0);
    EXPECT_TRUE(Take().empty());
    Advance(0.25);
    EXPECT_EQ(loaded, 1);
    EXPECT_EQ(Take(), (Calls{"ShowBanner a top full"}));
    presenter->tapBanner();
    EXPECT_EQ(opened, (std::vector<std::string>{"pkg.a"}));
    banner->Hide();
    // The second Hide must add nothing, so the list below holds one HideBanner, and Show redraws
    // without another load.
    banner->Hide();
    banner->Show();
    EXPECT_EQ(Take(), (Calls{"HideBanner", "ShowBanner a top full"}));
    banner->Destroy();
    EXPECT_EQ(Take(), (Calls{"HideBanner"}));
    // After Destroy a Show is ignored, although the test still holds the pointer.
    banner->Show();
    EXPECT_TRUE(Take().empty());
}

TEST_F(HouseAdsTest, BannerHiddenBeforeItLoadsStaysOffScreen) {
    HouseAdSdk sdk(Config());
    // The factory returns the interface; the cast reaches state() and onScreen(). It is unchecked,
    // so it relies on HouseAdSdk making a HouseBanner.
    auto banner = std::static_pointer_cast<HouseBanner>(
        sdk.CreateBanner("unit", Larkspur::Components::Ads::AdSize::SmartBanner, AdPosition::Top));
    banner->LoadAd(AdRequest{});
    // Hiding while the load is under way doesn't cancel it: the banner ends up Loaded but undrawn
    // until Show is called.
    banner->Hide();
    Advance(1.0);
    EXPECT_EQ(banner->state(), HouseAdState::Loaded);
    EXPECT_FALSE(banner->onScreen());
    EXPECT_TRUE(Take().empty());
    banner->Show();
    EXPECT_TRUE(banner->onScreen());
}

TEST_F(HouseAdsTest, NoFillFailsTheLoadAndShowsNothing) {
    HouseAdSdk sdk(Config(0.0f));
    auto banner = sdk.CreateBanner("unit", Larkspur::Components::Ads::AdSize::SmartBanner, AdPosition::Top);
    auto interstitial = sdk.CreateInterstitial("unit");
    std::string bannerError;
    banner->OnAdFailedToLoad.Subscribe([&](IBannerView*, const std::string& m) { bannerError = m; });
    int interstitialFailures = 0;
    interstitial->OnAdFailedToLoad.Subscribe(
        [&](IInterstitialAd*, const std::string&) { ++interstitialFailures; });
    banner->LoadAd(AdRequest{});
    interstitial->LoadAd(AdRequest{});
    Advance(2.0);
    EXPECT_FALSE(bannerError.empty());
    EXPECT_EQ(interstitialFailures, 1);
    EXPECT_FALSE(interstitial->IsLoaded());
    // Showing an interstitial whose load failed must draw nothing.
    interstitial->Show();
    EXPECT_TRUE(Take().empty());
}

TEST_F(HouseAdsTest, InterstitialLoadsShowsAndClosesOnce) {
    HouseAdSdk sdk(Config());
    auto ad = std::static_pointer_cast<HouseInterstitial>(sdk.CreateInterstitial("unit"));
    Calls events;
    ad->OnAdOpening.Subscribe([&](IInterstitialAd*, const AdEventArgs&) { events.push_back("opening"); });
    ad->OnAdClosed.Subscribe([&](IInterstitialAd*, const AdEventArgs&) { events.push_back("closed"); });
    ad->LoadAd(AdRequest{});
    EXPECT_FALSE(ad->IsLoaded());
    Advance(1.0);
    ASSERT_TRUE(ad->IsLoaded());
    ad->Show();
    EXPECT_EQ(Take(), (Calls{"ShowInterstitial a"}));
    EXPECT_FALSE(ad->IsLoaded()) << "an ad on screen is used up";
    presenter->pressClose();
    // The presenter still holds the callback after closing, so this is a double press. It must
    // yield neither a second HideInterstitial nor a second "closed".
    presenter->pressClose();
    EXPECT_EQ(Take(), (Calls{"HideInterstitial"}));
    EXPECT_EQ(events, (Calls{"opening", "closed"}));
    ad->LoadAd(AdRequest{});
    Advance(5.0);
    EXPECT_EQ(ad->state(), HouseAdState::Closed) << "a used object never loads again";
}

// With a lead-in the ad opens at once but its card waits; destroyed during the wait it never appears.
TEST_F(HouseAdsTest, AnInterstitialsCardWaitsForItsLeadIn) {
    HouseAdConfig config = Config();
    config.timing.InterstitialLeadInSeconds = 0.5f;
    HouseAdSdk sdk(config);
    auto ad = sdk.CreateInterstitial("unit");
    // This counter hides the fixture's member of the same name, which holds store packages.
    int opened = 0;
    ad->OnAdOpening.Subscribe([&](IInterstitialAd*, const AdEventArgs&) { ++opened; });
    ad->LoadAd(AdRequest{});
    Advance(1.0);
    ad->Show();
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(Take().empty());
    // The lead-in is 0.5 seconds: at 0.3 the card is still due, at 0.6 it has been drawn.
    Advance(0.3);
    EXPECT_TRUE(Take().empty());
    Advance(0.3);
    EXPECT_EQ(Take(), (Calls{"ShowInterstitial a"}));

    auto early = sdk.CreateInterstitial("unit");
    early->LoadAd(AdRequest{});
    Advance(1.0);
    early->Show();
    early->Destroy();
    // Drops whatever Destroy itself caused, so the check below sees only a late card. The second
    // that follows is twice the lead-in.
    Take();
    Advance(1.0);
    EXPECT_TRUE(Take().empty()) << "a card for an ad already gone";
}

TEST_F(HouseAdsTest, DestroyingAShownInterstitialTakesItOffScreen) {
    HouseAdSdk sdk(Config());
    auto ad = sdk.CreateInterstitial("unit");
    ad->LoadAd(AdRequest{});
    Advance(1.0);
    ad->Show();
    // Drops the ShowInterstitial entry, leaving just what Destroy does.
    Take();
    ad->Destroy();
    EXPECT_EQ(Take(), (Calls{"HideInterstitial"}));
}

TEST_F(HouseAdsTest, ControllerCycleOverHouseAdsRaisesAdsWasShownAfterClose) {
    // Installed before the controller is first used here, so its interstitials come from the house
    // SDK.
    Larkspur::Components::Ads::AdSdk::Install(std::make_shared<HouseAdSdk>(Config()));
    auto& ads = Larkspur::Components::Ads::AdsController::Instance();
    int shown = 0;
    ads.AdsWasShownEvent.Subscribe([&] { ++shown; });
    ads.LoadInterstitial();
    Advance(1.0);
    ads.ShowInterstitial();
    EXPECT_EQ(Take(), (Calls{"ShowInterstitial a"}));
    presenter->pressClose();
    EXPECT_EQ(shown, 1);
    // The new object was asked at once and fills with the next creative.
    ads.ShowInterstitial();
    EXPECT_EQ(Take(), (Calls{"HideInterstitial"})) << "not loaded yet";
    Advance(1.0);
    ads.ShowInterstitial();
    EXPECT_EQ(Take(), (Calls{"ShowInterstitial b"}));
}

// With the log presenter nobody can press close, so it closes by itself. The state is still
// Showing right after Show, which proves the close isn't delivered inside that call.
TEST_F(HouseAdsTest, LogPresenterClosesTheInterstitialOnTheNextFrame) {
    AdPresenter::Set(std::make_shared<LogAdPresenter>());
    HouseAdSdk sdk(Config());
    auto ad = std::static_pointer_cast<HouseInterstitial>(sdk.CreateInterstitial("unit"));
    ad->LoadAd(AdRequest{});
    Advance(1.0);
    ad->Show();
    EXPECT_EQ(ad->state(), HouseAdState::Showing);
    Frame();
    EXPECT_EQ(ad->state(), HouseAdState::Closed);
}

TEST(SmartBanner, HeightFollowsTheScreenHeight) {
    struct Case {
        int screen, height;
    };
    // Tests both sides of each limit: up to 400 gives 32, 401 to 720 gives 50, and 721 gives 90.
    for (Case c : {Case{320, 32}, Case{400, 32}, Case{401, 50}, Case{720, 50}, Case{721, 90}})
        EXPECT_EQ(SmartBannerHeight(c.screen), c.height) << c.screen;
}

// The house rewarded "video" under the game's RewardedVideo.
class HouseVideoTest : public HouseAdsTest {
protected:
    // The base constructor has already run, so the recorder is in place. The SDK is installed
    // before RewardedVideo is first used.
    HouseVideoTest() {
        sdk = std::make_shared<HouseRewardedVideoSdk>(Config());
        Skyhop::RewardedVideoSdk::Install(sdk);
        auto& video = Skyhop::RewardedVideo::Instance();
        video.ShowResultFinishedEvent.Subscribe([this] { results.push_back("finished"); });
        video.ShowResultFailedEvent.Subscribe([this] { results.push_back("failed"); });
    }
    std::shared_ptr<HouseRewardedVideoSdk> sdk;
    Calls results;
};

TEST_F(HouseVideoTest, NotReadyUntilLoadedThenACountdownFinishes) {
    auto& video = Skyhop::RewardedVideo::Instance();
    EXPECT_FALSE(video.IsReady());
    video.Init();
    EXPECT_FALSE(video.IsReady());
    Advance(2.0);
    ASSERT_TRUE(video.IsReady());
    // The countdown starts at 3 seconds: the first one-second step reports 2.0, and the third
    // reports 0.0 and finishes the video.
    video.Show();
    EXPECT_EQ(Take(), (Calls{"ShowVideo a 3"}));
    EXPECT_FALSE(video.IsReady());
    Advance(1.0);
    Advance(1.0);
    EXPECT_TRUE(results.empty());
    Advance(1.0);
    EXPECT_EQ(results, (Calls{"finished"}));
    EXPECT_EQ(Take(), (Calls{"HideVideo"}));
    ASSERT_GE(presenter->countdown.size(), 3u);
    EXPECT_FLOAT_EQ(presenter->countdown.front(), 2.0f);
    EXPECT_FLOAT_EQ(presenter->countdown.back(), 0.0f);
    // The next video loads after the latency.
    Advance(2.0);
    EXPECT_TRUE(video.IsReady());
}

TEST_F(HouseVideoTest, SkipEndsTheVideoAsAFailure) {
    auto& video = Skyhop::RewardedVideo::Instance();
    video.Init();
    Advance(2.0);
    video.Show();
    Advance(1.0);
    presenter->pressSkip();
    EXPECT_EQ(results, (Calls{"failed"}));
    // Runs well past the 3 seconds the video would have lasted, so a countdown left running would
    // show up as "finished".
    Advance(5.0);
    EXPECT_EQ(results, (Calls{"failed"})) << "a skipped video never finishes later";
}

TEST_F(HouseVideoTest, ShowWithNothingReadyFailsOnTheNextFrame) {
    auto& video = Skyhop::RewardedVideo::Instance();
    video.Init();
    // Init has only started the load, so nothing is ready yet. The failure must wait for the next
    // frame, and no video is drawn.
    video.Show();
    EXPECT_TRUE(results.empty()) << "results never arrive inside Show";
    Frame();
    EXPECT_EQ(results, (Calls{"failed"}));
    EXPECT_TRUE(Take().empty());
}

TEST_F(HouseVideoTest, NoFillRetriesUntilAVideoLoads) {
    double roll = 0.99;
    HouseAdConfig c = Config(0.5f);
    // Reads roll at each attempt, so the test can change the luck between retries: 0.99 misses a
    // fill rate of 0.5, while 0.1 meets it.
    c.random = [&] { return roll; };
    sdk = std::make_shared<HouseRewardedVideoSdk>(c);
    Skyhop::RewardedVideoSdk::Install(sdk);
    sdk->Initialize("1001", false);
    Advance(2.0);
    EXPECT_EQ(sdk->state(), HouseAdState::Loading) << "failed, and retrying";
    roll = 0.1;
    Advance(60.0);
    EXPECT_TRUE(sdk->IsReady());
}

}  // namespace
