#include "scenes/SceneRegistry.h"

#include "engine/core/Scene.h"
#include "scenes/AnotherGamesScene.h"
#include "scenes/BuildingGameMyLevelsScene.h"
#include "scenes/CommunityLevelsPacksScene.h"
#include "scenes/CommunityLevelsScene.h"
#include "scenes/CompletePassingLevelScene.h"
#include "scenes/ControlsGalleryScene.h"
#include "scenes/InitialScene.h"
#include "scenes/Levels2018Scene.h"
#include "scenes/LevelScene.h"
#include "scenes/MainScene.h"
#include "scenes/UiGalleryScene.h"

namespace Skyhop {

void RegisterAllScenes() {
    engine::SceneManager::RegisterScene(InitialSceneName, BuildInitialScene);
    engine::SceneManager::RegisterScene("MainScene", BuildMainScene);
    engine::SceneManager::RegisterScene("AnotherGamesScene", BuildAnotherGamesScene);
    engine::SceneManager::RegisterScene("CompletePassingLevelScene", BuildCompletePassingLevelScene);
    engine::SceneManager::RegisterScene(Levels2018SceneName, BuildLevels2018Scene);
    engine::SceneManager::RegisterScene("CommunityLevelsScene", BuildCommunityLevelsScene);
    engine::SceneManager::RegisterScene("CommunityLevelsPacksScene", BuildCommunityLevelsPacksScene);
    engine::SceneManager::RegisterScene("UiGallery", BuildUiGallery);
    engine::SceneManager::RegisterScene("ControlsGallery", BuildControlsGallery);
    engine::SceneManager::RegisterScene("LevelScene", Level::BuildLevelScene);
    engine::SceneManager::RegisterScene(BuildingGameMyLevelsSceneName, BuildBuildingGameMyLevelsScene);
}

}  // namespace Skyhop
