#include "services/ads/AdsControllerSceneObject.h"

#include "services/ads/AdsController.h"

namespace Larkspur::Components::Ads {

void AdsControllerSceneObject::Start() {
    auto& ads = AdsController::Instance();
    ads.ShowBanner();
    mShownToken = ads.AdsWasShownEvent.Subscribe([this] { AdsWasShownHandle(); });
    mSubscribed = true;
    ads.LoadInterstitial();
}

void AdsControllerSceneObject::OnDestroy() {
    auto& ads = AdsController::Instance();
    ads.HideBanner();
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
