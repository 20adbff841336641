#pragma once

#include <memory>
#include <string>

#include "engine/core/Event.h"
#include "game/LevelInfo.h"

namespace Skyhop {

// Scene names (the scene list registers the game's scenes under them) and the one way every screen
// starts a level.
class SceneUtils {
public:
    static constexpr const char* InitialScene = "InitialScene";  // the first scene the game loads
    static constexpr const char* MainScene = "MainScene";
    static constexpr const char* Levels2018Scene = "Levels2018Scene";
    static constexpr const char* CommunityLevelsPacksScene = "CommunityLevelsPacksScene";
    static constexpr const char* ExternalCommunityLevelsManagerScene = "ExternalCommunityLevelsManagerScene";
    static constexpr const char* BuildingGameMyLevelsScene = "BuildingGameMyLevelsScene";
    static constexpr const char* CommunityLevelsScene = "CommunityLevelsScene";
    static constexpr const char* CompletePassingLevelScene = "CompletePassingLevelScene";
    static constexpr const char* AnotherGamesScene = "AnotherGamesScene";
    // The level scene's own name.
    static constexpr const char* LevelScene = "LevelScene";
    // The level builder's scene (BuildLevelContoller::CurrentLEvelInfo is the level it edits).
    static constexpr const char* BuildLevelScene = "BuildLevelScene";

    // Stores the level in LevelController::CurrentLevelInfo, then loads "LevelScene".
    static void LoadLevelScene(std::shared_ptr<ILevelInfo> level);
    // Asks for scene `name` to be loaded at the end of this frame (an unknown name is logged and the scene
    // stays), after telling SceneLoadRequested.
    static void LoadScene(const std::string& name);
    // Raised with the name of every load asked for through LoadScene (scripted runs report them).
    static engine::Event<const std::string&>& SceneLoadRequested();
};

}  // namespace Skyhop
