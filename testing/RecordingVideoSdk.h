#pragma once

#include <memory>
#include <string>
#include <vector>

#include "services/video/RewardedVideoSdk.h"
#include "testing/CallRecord.h"

namespace Skyhop::Testing {

// The one rewarded-video double: every call written to a CallRecord ("video initialize <game id>[ test]",
// "video listen" / "unlisten", "video ready" / "not ready", "video show", and how a shown video ended:
// "video Finished" / "Skipped" / "Failed"), passed on to a real network when one stands behind it or
// answered here: supported, readiness as `ready` says, and a shown video ends when the test calls Finish.
class RecordingVideoSdk : public Skyhop::IRewardedVideoSdk, public Skyhop::IRewardedVideoListener {
public:
    explicit RecordingVideoSdk(std::shared_ptr<CallRecord> record,
                               std::shared_ptr<Skyhop::IRewardedVideoSdk> inner = nullptr);
    ~RecordingVideoSdk() override;

    bool IsSupported() const override;
    bool IsInitialized() const override;
    void Initialize(const std::string& gameId, bool testMode) override;
    void AddListener(Skyhop::IRewardedVideoListener* listener) override;
    void RemoveListener(Skyhop::IRewardedVideoListener* listener) override;
    bool IsReady() const override;
    void Show(const std::string& placementId) override;

    // Without a network: the shown video ends this way, told to every listener.
    void Finish(Skyhop::ShowResult result, const std::string& placementId = "rewardedVideo");
    // The placements shown so far, in order.
    const std::vector<std::string>& shown() const { return mShown; }
    // Without a network: the listeners now, in the order added.
    const std::vector<Skyhop::IRewardedVideoListener*>& listeners() const { return mListeners; }

    // Without a network: whether rewarded video runs on this device, and whether a video is ready.
    bool supported = true;
    bool ready = true;

    void OnRewardedVideoReady(const std::string&) override {}
    void OnRewardedVideoError(const std::string&) override {}
    void OnRewardedVideoStart(const std::string&) override {}
    void OnRewardedVideoFinish(const std::string& placementId, Skyhop::ShowResult result) override;

    // The name a result is written down with.
    static const char* ResultName(Skyhop::ShowResult result);

private:
    std::shared_ptr<CallRecord> mRecord;
    std::shared_ptr<Skyhop::IRewardedVideoSdk> mInner;
    bool mInitialized = false;
    bool mListening = false;
    std::vector<Skyhop::IRewardedVideoListener*> mListeners;
    std::vector<std::string> mShown;
};

}  // namespace Skyhop::Testing
