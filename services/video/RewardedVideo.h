#pragma once

#include <memory>
#include <string>

#include "services/common/ConcurrentEvent.h"
#include "services/video/RewardedVideoSdk.h"

namespace Skyhop {

// The process-wide face of the rewarded-video SDK: start-up calls Init once, the screens that offer a
// video call IsReady and Show and listen to the two result events.
class RewardedVideo : public IRewardedVideoListener {
public:
    // The single instance, made on first use.
    static RewardedVideo& Instance();

    // Initialises the SDK and registers as its listener, if the SDK is supported and not yet started.
    void Init();
    // The SDK's readiness of its default placement.
    bool IsReady() const;
    // Asks the SDK to show PlacementId; the outcome arrives later as one of the two events.
    void Show();

    // Raised when a video was watched to the end; and when it ended any other way.
    ConcurrentEvent<> ShowResultFinishedEvent;
    ConcurrentEvent<> ShowResultFailedEvent;

    // The placement Show asks for.
    const std::string PlacementId{"rewardedVideo"};

    // SDK listener: only the finish is acted on, whatever its placement.
    void OnRewardedVideoReady(const std::string& placementId) override;
    void OnRewardedVideoError(const std::string& message) override;
    void OnRewardedVideoStart(const std::string& placementId) override;
    void OnRewardedVideoFinish(const std::string& placementId, ShowResult result) override;

    ~RewardedVideo() override;
    RewardedVideo(const RewardedVideo&) = delete;
    RewardedVideo& operator=(const RewardedVideo&) = delete;

private:
    RewardedVideo() = default;
    std::string GetGameId() const;
    void HandleShowResult(ShowResult result);

    // The SDK this object listens to, so a reset can unregister it from that one.
    std::weak_ptr<IRewardedVideoSdk> mListeningTo;
};

}  // namespace Skyhop
