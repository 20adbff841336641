#include "game/InitialSceneController.h"

#include <exception>
#include <memory>
#include <string>

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "game/GameConfig.h"
#include "game/GlobalAppInfo.h"
#include "game/LevelsManagerUtils.h"
#include "game/SceneUtils.h"
#include "game/StringsManager.h"
#include "services/ads/AdsController.h"
#include "services/bridge/AndroidUtils.h"
#include "services/bridge/FirebaseAndroidUtils.h"
#include "services/common/ServiceStrings.h"
#include "services/remoteconfig/RemoteConfig.h"
#include "services/video/RewardedVideo.h"

namespace Skyhop {

void InitialSceneController::Awake() {
    // The services sit below the game and reach the strings table only through its lookup; the table is
    // filled here, on the main thread, before any SDK thread can ask for a text.
    StringsManager::PrepareForRun();
    // What the engine's application-load hook does on a phone; running it twice is harmless.
    RemoteConfig::Initialize();

    std::size_t initialLevels = 0;
    if (std::shared_ptr<GameConfig> config = GameConfig::Instance()) {
        for (const std::string& id : config->InitialLevelsIds) LevelsManagerUtils::InitIfNeed(id);
        initialLevels = config->InitialLevelsIds.size();
    }
    engine::Application::SetTargetFrameRate(TargetFrameRate);
    Larkspur::Components::Ads::AdsController::Instance().LoadBanner();
    Larkspur::Components::Ads::AdsController::Instance().HideBanner();
    RewardedVideo::Instance().Init();
    BuildingGame::FirebaseAndroidUtils::Init();
    // A missing utilities plug-in raises here; the frame loop logs it and Start still opens the menu.
    engine::Log::Info(
        "Start-up: " + std::to_string(initialLevels) + " initial level(s) unlocked, " +
        std::to_string(TargetFrameRate) +
        " fps, banner loaded and hidden, rewarded video and upload plug-in started; sending the "
        "cross-promotion request");
    AndroidUtils::StartAdsMyAppsRequest(GlobalAppInfo::MyAppsAdsUrl());
}

void InitialSceneController::Start() {
    SceneUtils::LoadScene(SceneUtils::MainScene);
}

}  // namespace Skyhop
