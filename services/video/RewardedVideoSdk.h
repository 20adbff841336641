#pragma once

#include <memory>
#include <string>

// The rewarded-video ad SDK as the game sees it. The desktop build plugs in the house "video"
// (HouseRewardedVideoSdk.h); tests plug in a scripted one.

namespace Skyhop {

// How a shown video ended, as the SDK reports it.
enum class ShowResult { Failed = 0, Skipped = 1, Finished = 2 };

// Receives the SDK's notifications, on whatever thread the SDK delivers them.
class IRewardedVideoListener {
public:
    virtual ~IRewardedVideoListener() = default;
    // A video of that placement can be shown.
    virtual void OnRewardedVideoReady(const std::string& placementId) = 0;
    // Something went wrong inside the SDK.
    virtual void OnRewardedVideoError(const std::string& message) = 0;
    // A video of that placement is on screen.
    virtual void OnRewardedVideoStart(const std::string& placementId) = 0;
    // A shown video of that placement ended this way.
    virtual void OnRewardedVideoFinish(const std::string& placementId, ShowResult result) = 0;
};

class IRewardedVideoSdk {
public:
    virtual ~IRewardedVideoSdk() = default;
    // True when rewarded video can run on this device.
    virtual bool IsSupported() const = 0;
    // True once Initialize has run.
    virtual bool IsInitialized() const = 0;
    // Starts the SDK for the game id; testMode asks the network for test ads.
    virtual void Initialize(const std::string& gameId, bool testMode) = 0;
    // Adds a listener; it stays until RemoveListener.
    virtual void AddListener(IRewardedVideoListener* listener) = 0;
    // Removes a listener; unknown ones are ignored.
    virtual void RemoveListener(IRewardedVideoListener* listener) = 0;
    // Readiness of the default placement.
    virtual bool IsReady() const = 0;
    // Shows a placement; the outcome arrives through the listeners.
    virtual void Show(const std::string& placementId) = 0;
};

// The rewarded-video SDK in use by this process.
class RewardedVideoSdk {
public:
    // The installed SDK; the first call without one installs the desktop house "video".
    static IRewardedVideoSdk& Get();
    // The same, shared (for holders that must outlive a reset safely).
    static std::shared_ptr<IRewardedVideoSdk> Shared();
    // Installs an SDK (tests install scripted ones); done before RewardedVideo's first use.
    static void Install(std::shared_ptr<IRewardedVideoSdk> sdk);
    // Drops the installed SDK (the test reset point).
    static void Reset();
};

}  // namespace Skyhop
