#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ServicesFixture.h"
#include "engine/core/StaticReset.h"
#include "services/video/RewardedVideo.h"

namespace {

using Skyhop::IRewardedVideoListener;
using Skyhop::RewardedVideo;
using Skyhop::ShowResult;
using ::testing::_;
using ::testing::NiceMock;
using ::testing::Return;

class MockVideoSdk : public Skyhop::IRewardedVideoSdk {
public:
    MOCK_METHOD(bool, IsSupported, (), (const, override));
    MOCK_METHOD(bool, IsInitialized, (), (const, override));
    MOCK_METHOD(void, Initialize, (const std::string& gameId, bool testMode), (override));
    MOCK_METHOD(void, AddListener, (IRewardedVideoListener * listener), (override));
    MOCK_METHOD(void, RemoveListener, (IRewardedVideoListener * listener), (override));
    MOCK_METHOD(bool, IsReady, (), (const, override));
    MOCK_METHOD(void, Show, (const std::string& placementId), (override));
};

class RewardedVideoTest : public servicestest::ServicesTest {
protected:
    RewardedVideoTest() {
        Skyhop::RewardedVideoSdk::Install(sdk);
        ON_CALL(*sdk, IsSupported()).WillByDefault(Return(true));
        ON_CALL(*sdk, IsInitialized()).WillByDefault([this] { return initialized; });
        ON_CALL(*sdk, Initialize(_, _)).WillByDefault([this](const std::string&, bool) {
            initialized = true;
        });
        ON_CALL(*sdk, AddListener(_)).WillByDefault([this](IRewardedVideoListener* l) {
            listeners.push_back(l);
        });
    }
    void Subscribe() {
        auto& video = RewardedVideo::Instance();
        video.ShowResultFinishedEvent.Subscribe([this] { results.push_back("finished"); });
        video.ShowResultFailedEvent.Subscribe([this] { results.push_back("failed"); });
    }

    std::shared_ptr<NiceMock<MockVideoSdk>> sdk = std::make_shared<NiceMock<MockVideoSdk>>();
    bool initialized = false;
    std::vector<IRewardedVideoListener*> listeners;
    std::vector<std::string> results;
};

TEST_F(RewardedVideoTest, InitStartsTheSdkWithTheGameIdAndListensOnce) {
    EXPECT_CALL(*sdk, Initialize("1001", false)).Times(1);
    EXPECT_CALL(*sdk, AddListener(&RewardedVideo::Instance())).Times(1);
    RewardedVideo::Instance().Init();
    RewardedVideo::Instance().Init();
    EXPECT_EQ(listeners.size(), 1u);
}

TEST_F(RewardedVideoTest, InitDoesNothingWhenUnsupportedOrAlreadyStarted) {
    struct Case {
        bool supported, alreadyInitialized;
    };
    for (Case c : {Case{false, false}, Case{true, true}, Case{false, true}}) {
        engine::StaticReset::ResetAll();
        auto mock = std::make_shared<NiceMock<MockVideoSdk>>();
        Skyhop::RewardedVideoSdk::Install(mock);
        ON_CALL(*mock, IsSupported()).WillByDefault(Return(c.supported));
        ON_CALL(*mock, IsInitialized()).WillByDefault(Return(c.alreadyInitialized));
        EXPECT_CALL(*mock, Initialize(_, _)).Times(0);
        EXPECT_CALL(*mock, AddListener(_)).Times(0);
        RewardedVideo::Instance().Init();
        ::testing::Mock::VerifyAndClearExpectations(mock.get());
    }
}

TEST_F(RewardedVideoTest, IsReadyIsTheSdksAnswerAndShowAsksForTheRewardedPlacement) {
    EXPECT_CALL(*sdk, IsReady()).WillOnce(Return(false)).WillOnce(Return(true));
    EXPECT_FALSE(RewardedVideo::Instance().IsReady());
    EXPECT_TRUE(RewardedVideo::Instance().IsReady());
    EXPECT_EQ(RewardedVideo::Instance().PlacementId, "rewardedVideo");
    EXPECT_CALL(*sdk, Show("rewardedVideo")).Times(1);
    RewardedVideo::Instance().Show();
}

TEST_F(RewardedVideoTest, OnlyAFinishedResultRewardsWhateverThePlacement) {
    struct Case {
        std::string placement;
        ShowResult result;
        std::string event;
    };
    RewardedVideo::Instance().Init();
    ASSERT_EQ(listeners.size(), 1u);
    Subscribe();
    for (const Case& c : {Case{"rewardedVideo", ShowResult::Finished, "finished"},
                          Case{"rewardedVideo", ShowResult::Skipped, "failed"},
                          Case{"rewardedVideo", ShowResult::Failed, "failed"},
                          Case{"someOtherPlacement", ShowResult::Finished, "finished"},
                          Case{"", ShowResult::Skipped, "failed"}}) {
        results.clear();
        listeners[0]->OnRewardedVideoFinish(c.placement, c.result);
        EXPECT_EQ(results, (std::vector<std::string>{c.event})) << c.placement << " " << int(c.result);
    }
}

TEST_F(RewardedVideoTest, TheOtherNotificationsAndUnsubscribedEventsDoNothing) {
    RewardedVideo::Instance().Init();
    auto& video = RewardedVideo::Instance();
    // Only a failed handler: a finish has nobody to tell, and must not reach it.
    video.ShowResultFailedEvent.Subscribe([this] { results.push_back("failed"); });
    listeners[0]->OnRewardedVideoReady("rewardedVideo");
    listeners[0]->OnRewardedVideoStart("rewardedVideo");
    listeners[0]->OnRewardedVideoError("boom");
    listeners[0]->OnRewardedVideoFinish("rewardedVideo", ShowResult::Finished);
    EXPECT_TRUE(results.empty());
}

TEST_F(RewardedVideoTest, EveryCurrentSubscriberHearsTheResult) {
    RewardedVideo::Instance().Init();
    auto& video = RewardedVideo::Instance();
    int a = 0, b = 0;
    auto tokenA = video.ShowResultFinishedEvent.Subscribe([&] { ++a; });
    video.ShowResultFinishedEvent.Subscribe([&] { ++b; });
    listeners[0]->OnRewardedVideoFinish("rewardedVideo", ShowResult::Finished);
    video.ShowResultFinishedEvent.Unsubscribe(tokenA);
    listeners[0]->OnRewardedVideoFinish("rewardedVideo", ShowResult::Finished);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2);
}

TEST_F(RewardedVideoTest, AResetUnregistersTheListenerFromItsSdk) {
    RewardedVideo::Instance().Init();
    EXPECT_CALL(*sdk, RemoveListener(listeners[0])).Times(1);
    engine::StaticReset::ResetAll();
    ::testing::Mock::VerifyAndClearExpectations(sdk.get());
}

}  // namespace
