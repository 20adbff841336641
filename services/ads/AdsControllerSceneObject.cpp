#include "services/ads/AdsControllerSceneObject.h"

#include "engine/core/Ref.h"
#include "services/ads/AdsController.h"

namespace Larkspur::Components::Ads {

void AdsControllerSceneObject::Start() {
    auto& ads = AdsController::Instance();
    ads.ShowBanner();
    // The event may come on an SDK thread; the handler checks that this component still exists.
    engine::Ref<AdsControllerSceneObject> self(this);
    Listen(ads.AdsWasShownEvent, [self] {
        if (self) self->AdsWasShownHandle();
    });
    ads.LoadInterstitial();
}

void AdsControllerSceneObject::OnDestroy() {
    auto& ads = AdsController::Instance();
    ads.HideBanner();
}

void AdsControllerSceneObject::DispatchLevelFinish() {
    ShowInterstitial();
}

void AdsControllerSceneObject::DispatchLevelFail() {}

void AdsControllerSceneObject::ShowInterstitial() {
    AdsController::Instance().ShowInterstitial();
}

void AdsControllerSceneObject::AdsWasShownHandle() {}

}  // namespace Larkspur::Components::Ads
