/*
 * Drives RewardedVideo, which stands between the game and an installed rewarded-video SDK, over an
 * SDK that records its calls. Calls going down (initialize, listen, ready, show) are checked as
 * text lines in a shared record. Calls coming up are made by the tests themselves: they take the
 * listener that Init registered and notify it as an SDK would, then look at which show-result
 * event fired. Init therefore has to run before a test can ask for the listener.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ServicesFixture.h"
#include "engine/core/StaticReset.h"
#include "services/video/RewardedVideo.h"
#include "testing/CallRecord.h"
#include "testing/RecordingVideoSdk.h"

namespace {

using Skyhop::IRewardedVideoListener;
using Skyhop::RewardedVideo;
using Skyhop::ShowResult;

class RewardedVideoTest : public servicestest::ServicesTest {
protected:
    // Members are initialised before the constructor body runs, so sdk already exists when it is
    // installed here.
    RewardedVideoTest() { Skyhop::RewardedVideoSdk::Install(sdk); }
    void Subscribe() {
        auto& video = RewardedVideo::Instance();
        video.ShowResultFinishedEvent.Subscribe([this] { results.push_back("finished"); });
        video.ShowResultFailedEvent.Subscribe([this] { results.push_back("failed"); });
    }
    // The one listener the SDK has (null, and the test fails, when it has another number of them).
    IRewardedVideoListener* Listener() {
        EXPECT_EQ(sdk->listeners().size(), 1u);
        return sdk->listeners().size() == 1 ? sdk->listeners()[0] : nullptr;
    }

    // Must stay declared before sdk: members are initialised in declaration order, and sdk's
    // initialiser takes this pointer.
    std::shared_ptr<Skyhop::Testing::CallRecord> record = std::make_shared<Skyhop::Testing::CallRecord>();
    std::shared_ptr<Skyhop::Testing::RecordingVideoSdk> sdk =
        std::make_shared<Skyhop::Testing::RecordingVideoSdk>(record);
    std::vector<std::string> results;
};

TEST_F(RewardedVideoTest, InitStartsTheSdkWithTheGameIdAndListensOnce) {
    RewardedVideo::Instance().Init();
    RewardedVideo::Instance().Init();
    // 1001 is the Android game id from TestSettings. The comparison is exact, so a second
    // initialize or listen from the repeated Init would fail it.
    EXPECT_EQ(record->Lines(), (std::vector<std::string>{"video initialize 1001", "video listen"}));
    EXPECT_EQ(sdk->listeners(), (std::vector<IRewardedVideoListener*>{&RewardedVideo::Instance()}));
}

TEST_F(RewardedVideoTest, InitDoesNothingWhenUnsupportedOrAlreadyStarted) {
    struct Case {
        bool supported, alreadyInitialized;
    };
    // The fourth combination, supported and not yet started, is the one where Init acts; the test
    // above covers it.
    for (Case c : {Case{false, false}, Case{true, true}, Case{false, true}}) {
        // The reset comes before Install because it also drops the installed SDK; the other way
        // round, the case would run without its own one.
        engine::StaticReset::ResetAll();
        auto own = std::make_shared<Skyhop::Testing::RecordingVideoSdk>(record);
        Skyhop::RewardedVideoSdk::Install(own);
        own->supported = c.supported;
        if (c.alreadyInitialized) own->Initialize("started before", false);
        // Forgets what the Initialize above recorded, so that any line left afterwards can only
        // come from Init.
        record->Clear();
        RewardedVideo::Instance().Init();
        EXPECT_TRUE(record->Lines().empty()) << c.supported << " " << c.alreadyInitialized;
        EXPECT_TRUE(own->listeners().empty()) << c.supported << " " << c.alreadyInitialized;
    }
}

TEST_F(RewardedVideoTest, IsReadyIsTheSdksAnswerAndShowAsksForTheRewardedPlacement) {
    sdk->ready = false;
    EXPECT_FALSE(RewardedVideo::Instance().IsReady());
    sdk->ready = true;
    EXPECT_TRUE(RewardedVideo::Instance().IsReady());
    EXPECT_EQ(RewardedVideo::Instance().PlacementId, "rewardedVideo");
    RewardedVideo::Instance().Show();
    // Each IsReady call asks the SDK again and leaves a line with the answer, so the two answers
    // come before the show.
    EXPECT_EQ(record->Lines(), (std::vector<std::string>{"video not ready", "video ready", "video show"}));
    EXPECT_EQ(sdk->shown(), (std::vector<std::string>{"rewardedVideo"}));
}

TEST_F(RewardedVideoTest, OnlyAFinishedResultRewardsWhateverThePlacement) {
    struct Case {
        std::string placement;
        ShowResult result;
        std::string event;
    };
    RewardedVideo::Instance().Init();
    IRewardedVideoListener* listener = Listener();
    ASSERT_NE(listener, nullptr);
    Subscribe();
    for (const Case& c : {Case{"rewardedVideo", ShowResult::Finished, "finished"},
                          Case{"rewardedVideo", ShowResult::Skipped, "failed"},
                          Case{"rewardedVideo", ShowResult::Failed, "failed"},
                          Case{"someOtherPlacement", ShowResult::Finished, "finished"},
                          Case{"", ShowResult::Skipped, "failed"}}) {
        results.clear();
        listener->OnRewardedVideoFinish(c.placement, c.result);
        // The exact one-element list also catches a result that raises both events, or the same
        // event twice. The placement does not matter: someOtherPlacement with Finished still gives
        // finished.
        EXPECT_EQ(results, (std::vector<std::string>{c.event})) << c.placement << " " << int(c.result);
    }
}

TEST_F(RewardedVideoTest, TheOtherNotificationsAndUnsubscribedEventsDoNothing) {
    RewardedVideo::Instance().Init();
    IRewardedVideoListener* listener = Listener();
    ASSERT_NE(listener, nullptr);
    auto& video = RewardedVideo::Instance();
    // Only a failed handler: a finish has nobody to tell, and must not reach it.
    video.ShowResultFailedEvent.Subscribe([this] { results.push_back("failed"); });
    listener->OnRewardedVideoReady("rewardedVideo");
    listener->OnRewardedVideoStart("rewardedVideo");
    listener->OnRewardedVideoError("boom");
    listener->OnRewardedVideoFinish("rewardedVideo", ShowResult::Finished);
    EXPECT_TRUE(results.empty());
}

TEST_F(RewardedVideoTest, EveryCurrentSubscriberHearsTheResult) {
    RewardedVideo::Instance().Init();
    IRewardedVideoListener* listener = Listener();
    ASSERT_NE(listener, nullptr);
    auto& video = RewardedVideo::Instance();
    int a = 0, b = 0;
    auto tokenA = video.ShowResultFinishedEvent.Subscribe([&] { ++a; });
    video.ShowResultFinishedEvent.Subscribe([&] { ++b; });
    listener->OnRewardedVideoFinish("rewardedVideo", ShowResult::Finished);
    // Only the first subscriber leaves between the two finishes, so a stays at 1 while b reaches
    // 2.
    video.ShowResultFinishedEvent.Unsubscribe(tokenA);
    listener->OnRewardedVideoFinish("rewardedVideo", ShowResult::Finished);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2);
}

TEST_F(RewardedVideoTest, AResetUnregistersTheListenerFromItsSdk) {
    RewardedVideo::Instance().Init();
    // Without this check the empty listener list at the end would prove nothing, as it would also
    // be empty if Init had never registered.
    ASSERT_NE(Listener(), nullptr);
    record->Clear();
    engine::StaticReset::ResetAll();
    EXPECT_EQ(record->Lines(), (std::vector<std::string>{"video unlisten"}));
    // The fixture's own shared pointer keeps the SDK alive past the reset, so its list can still
    // be read.
    EXPECT_TRUE(sdk->listeners().empty());
}

}  // namespace
