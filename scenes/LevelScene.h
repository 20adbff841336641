#pragma once

#include "engine/core/Scene.h"
#include "ui/SettingsController.h"

namespace engine {
class Button;
class Camera;
class KitInput;
class SceneObject;
}  // namespace engine
namespace Cubist {
class VoxelTerrain;
}

namespace Skyhop::Level {

// "LevelScene": plays LevelController::CurrentLevelInfo. Object tree (names as scripts and tests find them):
//   Player (tag "Player")          CharacterController, KitInput, FirstPersonMovement, CameraLook,
//   HandController
//     Camera (tag "MainCamera")    the eyes; Camera/Hand is the first-person arm
//   Terrain                        VoxelTerrain with the shipped block catalogue and atlas
//   RenderSettings                 sky, light and fog; the fog ends at the terrain's render distance
//   LevelController                LevelController, VoxelLoader, CollisionDetector,
//                                  PlayerTeleportationController, AdsControllerSceneObject, AudioSource,
//                                  LevelDesktopControls
//   Canvas                         LevelRootCanvasController, SafeAreaController
//     SafeArea
//       PlayerControlsPanel/PlayerControls   joystick, look pad, RunButton, JumpButton
//       PauseButton
//       PausePanel                 the dimmed backdrop with Frame/StateText, Frame/LevelNameText and
//                                  Frame/Buttons/{NextLevel,Resume,Restart,CanNotPassLevel,Settings,Share,
//                                  RateGame,MainMenu}Button
//       WatchVideoPanel            WatchVideoQuestionText, VideoHasBeenWatched, YesButton, NoButton, OkButton
//       SharePanel                 the share panel template (Panel/ShareButton, Panel/BackButton, ...)
//       SettingsPanel              Panel/Camera, Panel/Controls pages with their sliders, Panel/BackButton
//     (alerts come here, just below the overlay)
//     SceneTransition              the transition overlay
//     LoadingText                  above the overlay: it is shown once the screen is covered
void BuildLevelScene(engine::Scene& scene);

// What the level scene and the building scene share.
struct PlayWorld {
    engine::SceneObject* player = nullptr;
    engine::KitInput* input = nullptr;
    engine::Camera* camera = nullptr;
    Cubist::VoxelTerrain* terrain = nullptr;
};
// The player ("Player" with its kit, "Camera" and the hand), the terrain with the shipped blocks drawn to
// 48 blocks (finish chunks too) and "RenderSettings" with the fog ending there; `sceneName` names the
// scene in log lines.
PlayWorld BuildPlayWorld(engine::Scene& scene, const char* sceneName);

// The first-person arm under the player's camera object, in camera space; returns its object.
engine::SceneObject* BuildHand(engine::SceneObject* camera);
// The pause button (two white bars) at the top right of `parent`.
engine::Button* BuildPauseButton(engine::SceneObject* parent);

// The settings panel (camera sensitivity and jump button size on two pages) under `parent`, inactive.
SettingsController* BuildSettingsPanel(engine::SceneObject* parent);

}  // namespace Skyhop::Level
