/*
 * Ties scene names to the functions that build them, in one constant table that RegisterAllScenes
 * hands to the scene manager row by row. Registering builds nothing, as only the function pointers
 * are passed on.
 */
#include "scenes/SceneRegistry.h"

#include "engine/core/Scene.h"
#include "game/SceneUtils.h"
#include "scenes/AnotherGamesScene.h"
#include "scenes/BuildLevelScene.h"
#include "scenes/BuildingGameMyLevelsScene.h"
#include "scenes/CommunityLevelsPacksScene.h"
#include "scenes/CommunityLevelsScene.h"
#include "scenes/CompletePassingLevelScene.h"
#include "scenes/ExternalCommunityLevelsManagerScene.h"
#include "scenes/InitialScene.h"
#include "scenes/LevelScene.h"
#include "scenes/Levels2018Scene.h"
#include "scenes/MainScene.h"

namespace Skyhop {

namespace {

// One row of the table. The build function receives the scene to fill and returns nothing, so a
// new scene needs a function of this signature and a row below.
struct SceneEntry {
    const char* name;
    void (*build)(engine::Scene&);
};

// Every scene of the game, under its SceneUtils name.
const SceneEntry GameScenes[] = {
    {SceneUtils::InitialScene, BuildInitialScene},
    {SceneUtils::MainScene, BuildMainScene},
    {SceneUtils::AnotherGamesScene, BuildAnotherGamesScene},
    {SceneUtils::CompletePassingLevelScene, BuildCompletePassingLevelScene},
    {SceneUtils::Levels2018Scene, BuildLevels2018Scene},
    {SceneUtils::CommunityLevelsScene, BuildCommunityLevelsScene},
    {SceneUtils::CommunityLevelsPacksScene, BuildCommunityLevelsPacksScene},
    {SceneUtils::ExternalCommunityLevelsManagerScene, BuildExternalCommunityLevelsManagerScene},
    {SceneUtils::LevelScene, Level::BuildLevelScene},
    {SceneUtils::BuildLevelScene, BuildingGame::BuildBuildLevelScene},
    {SceneUtils::BuildingGameMyLevelsScene, BuildBuildingGameMyLevelsScene},
};

}  // namespace

// The table is constant and is only read here, so a repeated call passes the same pairs again. A
// scene without a row is not registered by this call.
void RegisterAllScenes() {
    for (const SceneEntry& e : GameScenes) engine::SceneManager::RegisterScene(e.name, e.build);
}

}  // namespace Skyhop
