#pragma once

#include "engine/core/Scene.h"

namespace Skyhop {

// The main menu's resource map: the block world the camera turns over.
inline constexpr const char* MenuWorldResource = "Levels/Menu/MenuWorld";

// "MainScene": the main menu over a turning block world.
//   Main Camera                  the camera with MainMenuCameraRotation, high over the world's centre
//   Terrain, MenuWorld           the terrain and the menu's map loader (VoxelLoaderForMenuController)
//   RenderSettings               sky and fog to the terrain's render distance
//   Canvas                       MainSceneController; SafeArea holds
//     Shade                      a dark gradient on the left, so the menu reads over a bright sky
//     TitleText                  the game's name
//     Menu/LevelsButton, CommunityLevelsButton, BuildingGameButton, AnotherGamesButton
//     Corner/ShareButton, RateGameButton, PrivacyPolicyButton
//     VersionText
//     LevelsAlert                the chooser: Panel/LocalLevelsButton, ExternalLevelsButton,
//                                CloseLevelsAlertButton (hidden until asked for)
//     SharePanel                 the share panel template (hidden by the controller)
//   Canvas/SceneTransition       the overlay; Canvas/LoadingText above it
void BuildMainScene(engine::Scene& scene);

}  // namespace Skyhop
