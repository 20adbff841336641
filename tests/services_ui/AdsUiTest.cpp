// The house ads drawn with the UI: the player's taps on the banner, the card's close button and the
// video's Skip go through the real SDK objects and the controllers above them.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ServicesUiFixture.h"
#include "services/ads/AdsController.h"
#include "services/ui/ServiceOverlay.h"
#include "services/ui/UiAdPresenter.h"
#include "services/video/HouseRewardedVideoSdk.h"
#include "services/video/RewardedVideo.h"
#include "testing/RecordingAds.h"

namespace {

using namespace Skyhop::HouseAds;
using Larkspur::Components::Ads::AdsController;
using Larkspur::Components::Ads::AdSdk;
using Lines = std::vector<std::string>;

// Writes down the rewarded-video SDK's notifications.
class VideoListener : public Skyhop::IRewardedVideoListener {
public:
    void OnRewardedVideoReady(const std::string&) override {}
    void OnRewardedVideoError(const std::string&) override {}
    void OnRewardedVideoStart(const std::string&) override {}
    // The result is stored as its number, after the placement and a space: a skipped video gives
    // "rewardedVideo 1", a finished one "rewardedVideo 2".
    void OnRewardedVideoFinish(const std::string& placement, Skyhop::ShowResult result) override {
        results.push_back(placement + " " + std::to_string(int(result)));
    }
    Lines results;
};

// Puts the UI presenter under the house ads, so that an ad asked for through a controller becomes
// widgets the test can find and click. The ad SDK itself is installed by InstallAds, which the
// tests of banners and interstitials call first; the video tests install a video SDK instead.
class AdsUiTest : public servicesui::ServicesUiTest {
protected:
    // Taken off the SDK in TearDown, before the harness's reset drops the SDK.
    VideoListener videoListener;
    // Package names the ads asked to open in the store, added by the callback InstallAds passes to
    // Config.
    Lines opened;
    // What the controller asks of the house ads, each call passed on to them.
    std::shared_ptr<Skyhop::Testing::CallRecord> record = std::make_shared<Skyhop::Testing::CallRecord>();
    // The installed presenter under its concrete type, for its state queries. The cast gives null
    // if another kind is installed, which the banner test checks.
    std::shared_ptr<UiAdPresenter> presenter;

    AdsUiTest() {
        Skyhop::InstallUiAdPresenter();
        presenter = std::dynamic_pointer_cast<UiAdPresenter>(AdPresenter::Get());
    }
    // The recording SDK wraps a real HouseAdSdk, so calls are written down and still have their
    // full effect on the screen.
    void InstallAds() {
        AdSdk::Install(std::make_shared<Skyhop::Testing::RecordingAdSdk>(
            record,
            std::make_shared<HouseAdSdk>(Config([this](const std::string& p) { opened.push_back(p); }))));
    }
    // The SDK's and the interstitials' calls since the last look, and the controller's "ads were shown".
    Lines Take() { return record->Take({"ads", "interstitial", "AdsWasShownEvent"}); }
    // The widget must have a RectTransform. Its rectangle is read only after the layout call,
    // whose returned position is not needed.
    engine::Rect ScreenRectOf(engine::SceneObject* o) {
        engine::ui::WidgetInputPosition(o);  // lays the UI out
        return o->GetComponent<engine::RectTransform>()->screenRect();
    }
};

TEST_F(AdsUiTest, BannerIsAFullWidthStripAtTheTopThatOutlivesTheScreen) {
    ASSERT_TRUE(presenter);
    InstallAds();
    LoadScreen("First");
    AdsController::Instance().LoadBanner();
    // The test settings give a banner 0.5 s to load, so 0.6 s is enough.
    h.StepSeconds(0.6);
    engine::SceneObject* banner = engine::ui::FindWidget("ServiceOverlay/Banner/AdBanner");
    ASSERT_NE(banner, nullptr);
    const engine::Rect r = ScreenRectOf(banner);
    EXPECT_NEAR(r.x, 0, 0.01);
    EXPECT_NEAR(r.width, 1280, 0.01);
    // Screen y grows upwards, so a strip at the top of the 1280 by 720 screen has its upper edge,
    // y plus height, at 720.
    EXPECT_NEAR(r.y + r.height, 720, 0.01);
    EXPECT_NEAR(r.height, SmartBannerHeight(720), 0.01);
    EXPECT_EQ(ui.TextOf("AdBanner/Title"), "Creative A");
    EXPECT_EQ(ui.TextOf("AdBanner/Text"), "Text of A");

    // It sits above the screen's own cover (authored covering until the screen uncovers itself).
    ASSERT_TRUE(ui.Click(banner));
    EXPECT_EQ(opened, (Lines{"pkg.a"}));

    // A new screen gets the same banner.
    LoadScreen("Second");
    // Looked up afresh, since the earlier pointer was found in the previous screen.
    banner = engine::ui::FindWidget("ServiceOverlay/Banner/AdBanner");
    ASSERT_NE(banner, nullptr);
    EXPECT_EQ(ui.TextOf("AdBanner/Title"), "Creative A");
    AdsController::Instance().HideBanner();
    h.Step();
    EXPECT_EQ(engine::ui::FindWidget("AdBanner"), nullptr);
    EXPECT_FALSE(presenter->bannerShown());
    // Hiding has to survive a scene change too: the new screen must not bring the banner back by
    // itself.
    LoadScreen("Third");
    EXPECT_EQ(engine::ui::FindWidget("AdBanner"), nullptr);
    AdsController::Instance().ShowBanner();
    // One frame is enough here, with no 0.5 s wait, because a hidden banner is shown again without
    // a new load.
    h.Step();
    EXPECT_NE(engine::ui::FindWidget("AdBanner"), nullptr);
}

TEST_F(AdsUiTest, InterstitialCloseButtonClosesTheCardAndRunsTheCloseCycleInOrder) {
    InstallAds();
    LoadScreen();
    AdsController& ads = AdsController::Instance();
    // Writes into the same record as the SDK calls, which lets the test check the order between
    // the two.
    ads.AdsWasShownEvent.Subscribe([this] { record->Add("AdsWasShownEvent", ""); });
    ads.LoadInterstitial();
    // An interstitial takes 1.0 s to load under the test settings.
    h.StepSeconds(1.1);
    EXPECT_EQ(Take(), (Lines{"ads initialize", "ads create interstitial android-interstitial",
                             "interstitial #1 load"}));

    ads.ShowInterstitial();
    h.Step();
    EXPECT_EQ(Take(), (Lines{"interstitial #1 shown"}));
    engine::SceneObject* card = engine::ui::FindWidget("ServiceOverlay/Interstitial/AdInterstitial");
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(ui.TextOf("AdInterstitial/Title"), "Creative A");
    const engine::Rect r = ScreenRectOf(card);
    EXPECT_NEAR(r.width, 1280, 0.01);
    EXPECT_NEAR(r.height, 720, 0.01);

    ASSERT_TRUE(ui.Click("AdInterstitial/CloseButton"));
    // The used object goes, a new one is made and loading, and only then are the subscribers told.
    EXPECT_EQ(Take(), (Lines{"interstitial #1 closed", "interstitial #1 destroy",
                             "ads create interstitial android-interstitial", "interstitial #2 load",
                             "AdsWasShownEvent"}));
    EXPECT_EQ(engine::ui::FindWidget("AdInterstitial"), nullptr);
    EXPECT_FALSE(presenter->interstitialShown());

    // The next finish shows the second creative once it has loaded.
    h.StepSeconds(1.1);
    ads.ShowInterstitial();
    h.Step();
    EXPECT_EQ(ui.TextOf("AdInterstitial/Title"), "Creative B");
    ASSERT_TRUE(ui.Click("AdInterstitial/CloseButton"));
    // Nothing was taken since the first close, so the list runs from showing the second card to
    // the third object's load.
    EXPECT_EQ(Take(), (Lines{"interstitial #2 shown", "interstitial #2 closed", "interstitial #2 destroy",
                             "ads create interstitial android-interstitial", "interstitial #3 load",
                             "AdsWasShownEvent"}));
}

TEST_F(AdsUiTest, InterstitialCardSwallowsPressesMeantForTheScreen) {
    InstallAds();
    int pressed = 0;
    LoadScreen("Screen", [&](Skyhop::CommonTemplates::ScreenCanvas& s) {
        engine::ui::CreateButton(s.safeArea->sceneObject(), "GameButton", "Play")->onClick.AddListener([&] {
            ++pressed;
        });
        // The transition cover lies over the screen and would take the click before GameButton.
        s.transition->sceneObject()->SetActive(false);
    });
    // Shows that the button works while no card is up; otherwise the unchanged count below could
    // have another cause.
    ASSERT_TRUE(ui.Click("GameButton"));
    ASSERT_EQ(pressed, 1);
    AdsController::Instance().LoadInterstitial();
    h.StepSeconds(1.1);
    AdsController::Instance().ShowInterstitial();
    h.Step();
    // Click returns true even though the card lies on top, so the counter, not the return value,
    // tells whether the button got the press. The count stays at 1.
    ASSERT_TRUE(ui.Click("GameButton"));
    EXPECT_EQ(pressed, 1);
    // A press on the card away from its close button does not close it either.
    EXPECT_TRUE(presenter->interstitialShown());
}

// Watches each video at two levels: videoListener hears the SDK directly, while finished and
// failed count the events RewardedVideo raises from the same notification.
class VideoUiTest : public AdsUiTest {
protected:
    std::shared_ptr<HouseRewardedVideoSdk> sdk;
    int finished = 0, failed = 0;

    void SetUp() override {
        sdk = std::make_shared<HouseRewardedVideoSdk>(Config());
        Skyhop::RewardedVideoSdk::Install(sdk);
        sdk->AddListener(&videoListener);
        LoadScreen();
        Skyhop::RewardedVideo& video = Skyhop::RewardedVideo::Instance();
        video.Init();
        video.ShowResultFinishedEvent.Subscribe([this] { ++finished; });
        video.ShowResultFailedEvent.Subscribe([this] { ++failed; });
    }
    // The SDK was given a bare pointer to a fixture member, and that member is destroyed before
    // the base class's harness.
    void TearDown() override { sdk->RemoveListener(&videoListener); }
    // Waits for the next video to load and starts it.
    void StartVideo() {
        // A video takes 2.0 s to load under the test settings.
        h.StepSeconds(2.1);
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_TRUE(Skyhop::RewardedVideo::Instance().IsReady());
        Skyhop::RewardedVideo::Instance().Show();
        h.Step();
        ASSERT_NE(engine::ui::FindWidget("ServiceOverlay/Video/RewardedVideo"), nullptr);
    }
};

TEST_F(VideoUiTest, TheVideoCountsDownToFinishedAndSkipGivesSkipped) {
    struct Case {
        const char* name;
        bool skip;
        std::string result;  // placement and ShowResult as the SDK reports them
        int finished, failed;
    };
    const Case cases[] = {
        {"skip", true, "rewardedVideo 1", 0, 1},
        {"watched to the end", false, "rewardedVideo 2", 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        videoListener.results.clear();
        // Both cases share one SDK and one set of subscriptions, so the counts have to start from
        // zero again.
        finished = failed = 0;
        StartVideo();
        // The countdown rounds up. One frame into a 3 s video slightly less than 3 s remain, shown
        // as 3; after 1.5 s more, slightly less than 1.5 s remain, shown as 2.
        EXPECT_EQ(presenter->countdownText(), "3");
        h.StepSeconds(1.5);
        EXPECT_EQ(presenter->countdownText(), "2");
        auto* fill =
            engine::ui::FindWidget("RewardedVideo/Progress/Fill")->GetComponent<engine::RectTransform>();
        // 1.5 s of 3 s is half the bar. The tolerance leaves room for the frame StartVideo has
        // already stepped.
        EXPECT_NEAR(fill->anchorMax.x, 0.5f, 0.03f);
        EXPECT_TRUE(videoListener.results.empty());
        if (c.skip) {
            ASSERT_TRUE(ui.Click("RewardedVideo/SkipButton"));
        } else {
            // Together with the 1.5 s above this makes 3.1 s, just past the end of the video.
            h.StepSeconds(1.6);
        }
        EXPECT_EQ(videoListener.results, (Lines{c.result}));
        EXPECT_EQ(finished, c.finished);
        EXPECT_EQ(failed, c.failed);
        EXPECT_EQ(engine::ui::FindWidget("RewardedVideo"), nullptr);
        EXPECT_FALSE(presenter->videoShown());
    }
}

TEST_F(VideoUiTest, AVideoRunningAcrossASceneChangeIsDrawnInTheNewScene) {
    StartVideo();
    LoadScreen("Elsewhere");
    ASSERT_NE(engine::ui::FindWidget("RewardedVideo"), nullptr);
    // A little over 1 s of the 3 s has now gone, so just under 2 s remain, which rounds up to 2.
    h.StepSeconds(1.0);
    EXPECT_EQ(presenter->countdownText(), "2");
    ASSERT_TRUE(ui.Click("RewardedVideo/SkipButton"));
    EXPECT_EQ(videoListener.results, (Lines{"rewardedVideo 1"}));
}

TEST(ServiceOverlayTest, HexColoursParseAndBadOnesAreRejected) {
    struct Case {
        const char* text;
        bool ok;
        engine::Color color;
    };
    // Six digits mean an opaque colour, and eight add alpha, so 80 becomes 128/255; lower case is
    // accepted. The rejected rows lack the #, have the wrong length, hold a character that is no
    // hex digit, or are empty.
    const Case cases[] = {
        {"#FF0000", true, {1, 0, 0, 1}},
        {"#00ff0080", true, {0, 1, 0, 128.0f / 255}},
        {"#2E7D5B", true, {0x2E / 255.0f, 0x7D / 255.0f, 0x5B / 255.0f, 1}},
        {"FF0000", false, {}},
        {"#FF00", false, {}},
        {"#GG0000", false, {}},
        {"", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto parsed = Skyhop::ServiceOverlay::ParseHexColor(c.text);
        // Has to stop the test on a mismatch, because the lines below read the parsed value.
        ASSERT_EQ(parsed.has_value(), c.ok);
        if (c.ok) {
            EXPECT_FLOAT_EQ(parsed->r, c.color.r);
            EXPECT_FLOAT_EQ(parsed->g, c.color.g);
            EXPECT_FLOAT_EQ(parsed->b, c.color.b);
            EXPECT_FLOAT_EQ(parsed->a, c.color.a);
        }
    }
}

}  // namespace
