#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Scene.h"
#include "engine/render/SceneRenderer.h"
#include "game/LevelController.h"
#include "ui/SettingsController.h"
#include "voxel/VoxelTerrain.h"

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

// Keeps the scene's fog and far end of the world at the terrain's render distance.
class TerrainRenderDistance : public engine::Behaviour {
public:
    engine::Ref<Cubist::VoxelTerrain> terrain;
    engine::Ref<engine::RenderSettings> settings;
    engine::Ref<engine::Camera> camera;

    // Copies the distance now.
    void Apply();
    void Awake() override { Apply(); }
    void LateUpdate() override { Apply(); }
};

// The desktop's keys for the level scene: Esc does what the pause button does while playing and what the
// resume button does in the pause menu (only while that button is on screen), and the cursor is captured
// for mouse look only while playing.
class LevelDesktopControls : public engine::Behaviour {
public:
    engine::Ref<LevelController> controller;

    void Update() override;
    // Frees the cursor.
    void OnDisable() override;
};

// The first-person arm under the player's camera object, in camera space; returns its object.
engine::SceneObject* BuildHand(engine::SceneObject* camera);
// The pause button (two white bars) at the top right of `parent`.
engine::Button* BuildPauseButton(engine::SceneObject* parent);

// The settings panel (camera sensitivity and jump button size on two pages) under `parent`, inactive.
SettingsController* BuildSettingsPanel(engine::SceneObject* parent);

}  // namespace Skyhop::Level
