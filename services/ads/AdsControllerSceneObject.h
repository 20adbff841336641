#pragma once

#include "engine/core/Component.h"
#include "services/common/ConcurrentEvent.h"

namespace Larkspur::Components::Ads {

// On the level scene's controller object: shows the banner and preloads an interstitial when the level
// starts, hides the banner when the scene goes, and offers an interstitial on every finish.
class AdsControllerSceneObject : public engine::Behaviour {
public:
    // Shows the banner, subscribes to AdsWasShownEvent and asks for an interstitial.
    void Start() override;
    // Hides the banner.
    void OnDestroy() override;

    // A level was finished: offers the interstitial (shown only if one is loaded).
    void DispatchLevelFinish();
    // A level was failed: no ad.
    void DispatchLevelFail();

private:
    void ShowInterstitial();
    void AdsWasShownHandle();
};

}  // namespace Larkspur::Components::Ads
