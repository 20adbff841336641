#include "game/InitialSceneController.h"

#include <exception>
#include <functional>
#include <memory>
#include <string>

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "game/GameConfig.h"
#include "game/GlobalAppInfo.h"
#include "game/LevelLink.h"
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

namespace {

// Runs one start-up step; a step that throws is logged and the others still run.
void Step(const char* what, const std::function<void()>& step) {
    try {
        step();
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("Start-up: ") + what + " did not start: " + e.what());
    } catch (...) {
        engine::Log::Error(std::string("Start-up: ") + what + " did not start");
    }
}

}  // namespace

void InitialSceneController::Awake() {
    // The services sit below the game and reach the strings table only through its lookup; the table is
    // filled here, on the main thread, before any SDK thread can ask for a text.
    Step("the strings table", [] { StringsManager::PrepareForRun(); });
    // What the engine's application-load hook does on a phone; running it twice is harmless.
    Step("the remote configuration", [] { RemoteConfig::Initialize(); });

    std::size_t initialLevels = 0;
    Step("the initial levels", [&] {
        if (std::shared_ptr<GameConfig> config = GameConfig::Instance()) {
            for (const std::string& id : config->InitialLevelsIds) LevelsManagerUtils::InitIfNeed(id);
            initialLevels = config->InitialLevelsIds.size();
        }
    });
    engine::Application::SetTargetFrameRate(TargetFrameRate);
    Step("the banner", [] {
        Larkspur::Components::Ads::AdsController::Instance().LoadBanner();
        Larkspur::Components::Ads::AdsController::Instance().HideBanner();
    });
    Step("the rewarded video", [] { RewardedVideo::Instance().Init(); });
    Step("the upload plug-in", [] { BuildingGame::FirebaseAndroidUtils::Init(); });
    engine::Log::Info("Start-up: " + std::to_string(initialLevels) + " initial level(s) unlocked, " +
                      std::to_string(TargetFrameRate) + " fps; sending the cross-promotion request");
    Step("the cross-promotion request",
         [] { AndroidUtils::StartAdsMyAppsRequest(GlobalAppInfo::MyAppsAdsUrl()); });
}

void InitialSceneController::Start() {
    // A link to a level opens it (as far as the player's progress allows) in place of the menu.
    if (LevelLink::OpenPending()) return;
    SceneUtils::LoadScene(SceneUtils::MainScene);
}

}  // namespace Skyhop
