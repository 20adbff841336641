/*
 * Forwards level events to the shared AdsController, which outlives this component; that is why
 * Start's subscription is paired with an Unsubscribe in OnDestroy. A finish only shows an ad that
 * Start or an earlier close has already loaded.
 */
#include "services/ads/AdsControllerSceneObject.h"

#include "engine/core/Ref.h"
#include "services/ads/AdsController.h"

namespace Larkspur::Components::Ads {

void AdsControllerSceneObject::Start() {
    auto& ads = AdsController::Instance();
    ads.ShowBanner();
    // The event may come on an SDK thread; the handler checks that this component still exists.
    engine::Ref<AdsControllerSceneObject> self(this);
    mShownToken = ads.AdsWasShownEvent.Subscribe([self] {
        if (self) self->AdsWasShownHandle();
    });
    mSubscribed = true;
    ads.LoadInterstitial();
}

void AdsControllerSceneObject::OnDestroy() {
    auto& ads = AdsController::Instance();
    ads.HideBanner();
    // Start may never have run, in which case mShownToken stands for no subscription.
    if (mSubscribed) ads.AdsWasShownEvent.Unsubscribe(mShownToken);
    mSubscribed = false;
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
