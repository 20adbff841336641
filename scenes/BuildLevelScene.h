#pragma once

#include "engine/core/Scene.h"

namespace Skyhop::BuildingGame {

// "BuildLevelScene": edits BuildLevelContoller::CurrentLEvelInfo. Object tree (names as scripts and tests
// find them):
//   Player (tag "Player")          CharacterController, KitInput, FirstPersonMovement, CameraLook,
//                                  HandController, FP_EditController
//     Camera (tag "MainCamera")    the eyes; Camera/Hand is the arm, shown only while testing
//   Terrain                        VoxelTerrain with the shipped blocks; finish chunks are drawn
//   RenderSettings                 sky, light and fog
//   StartPositionArrow             the start marker (an arrow on the ground pointing the start's way)
//   BlockHighlight                 the aimed block's outline and the placing ghost
//   BuildLevelContoller            PlayerTeleportationController, VoxelLoader, CollisionDetector,
//                                  BuildLevelContoller, BuildDesktopControls
//   Canvas                         BuildLevelCanvasController, SafeAreaController
//     SafeArea
//       PlayerControlsPanel/PlayerControls   joystick, look pad, Run/Jump/Up/Down/PlaceBlock/DestroyBlock
//       CrossImage  GameModeText  KeyHintsText
//       CurrentBlockButton (Icon)  UndoButton  RedoButton  PauseButton
//       PausePanel/Frame/BuildingMenuPanel/{ToggleGameMode,SetStartingPosition,ToStartingPosition,Help}Button
//       PausePanel/Frame/GameMenuPanel/{Resume,Settings,ExitAndSave,Exit}Button
//       BlocksPanel                Panel/Title, Panel/BlocksScroll (items "BlockItem"), Panel/BackButton
//       HelpPanel                  Panel/Slides/Slide1..4, Panel/{Previous,Next,Back}Button
//       SettingsPanel              as in the level scene
//     (alerts)
//     SceneTransition              the transition overlay
//     LoadingText
void BuildBuildLevelScene(engine::Scene& scene);

}  // namespace Skyhop::BuildingGame
