#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Task.h"
#include "engine/kit/CameraLook.h"
#include "engine/kit/FirstPersonMovement.h"
#include "game/LevelInfo.h"
#include "game/LevelRootCanvasController.h"
#include "game/LevelUiState.h"
#include "game/PlaySession.h"
#include "services/ads/AdsControllerSceneObject.h"
#include "voxel/CollisionDetector.h"
#include "voxel/IVoxelProxy.h"
#include "voxel/MapFile.h"
#include "voxel/PlayerTeleportationController.h"
#include "voxel/VoxelLoader.h"
#include "voxel/VoxelTerrain.h"

namespace Skyhop::Level {

// Plays one level in "LevelScene": loads its map into the terrain, puts the player at the start, turns
// finish and hurt blocks and falling out of the world into the Finish and Fail states, and drives the
// pause, passed and failed panels with their buttons, the rewarded-video pass, sharing and settings.
// It sits on one object with VoxelLoader, CollisionDetector, PlayerTeleportationController,
// AdsControllerSceneObject and an AudioSource, which find the terrain and the player through it.
class LevelController : public engine::Behaviour, public LayoutVoxelProxy {
public:
    // The level the next level scene plays (SceneUtils::LoadLevelScene sets it); kept across scenes.
    static std::shared_ptr<ILevelInfo> CurrentLevelInfo;

    // Set by the scene layout (VoxelTerrain and Player too, from LayoutVoxelProxy).
    engine::Ref<LevelRootCanvasController> RootCanvas;
    engine::AudioClipPtr FizzSound;
    engine::AudioClipPtr FallsSound;
    // The on-screen jump button of the player's input; its local scale is the jump button size.
    engine::Ref<engine::SceneObject> JumpButton;

    // Raised with the new state each time State changes.
    engine::Event<LevelUiState> StateChanged;
    // Raised when a restart has put the player back at the start, after the state went to GamePlay.
    engine::Event<> Restarted;
    // Raised once the level's load ended with the player able to move.
    engine::Event<> LevelReady;

    // The current state.
    LevelUiState State() const { return _mState; }
    // Changes the state and applies it to the UI; setting the value it has does nothing.
    void SetState(LevelUiState state);
    // The level being played (null when none was set).
    const std::shared_ptr<ILevelInfo>& levelInfo() const { return _levelInfo; }
    // True once the fall out of the world has been handled (until a restart).
    bool triggered() const { return _triggered; }
    // True once the level's load ended: the map is in and the player can move, or it failed.
    bool loadEnded() const { return mLoadEnded; }
    // The map as the loader parsed it (null until the load completed, and after a failed one).
    const Cubist::LoadedMap& loadedMap() const { return mLoadedMap; }
    // True while an alert this controller showed, or one of the level's panels (pause, settings, share,
    // watch-video), is on screen: the desktop cursor must be free then, whatever the state.
    bool PanelOrAlertShown() const;

    // Applies a state to the UI: the banner, the widgets of that state, the character controller.
    void ChangeStateHandle(LevelUiState state);
    // Hides every widget the states switch (LoadingText stays as it is).
    void HideAllWidgets();
    // Sets the on-screen jump button's local scale to (size, size, size).
    void ApplyJumpButtonSize(float size);
    // Hides every widget and shows "error_has_occurred"; its OK leads back to "MainScene".
    void ShowErrorLoadLevelAlert();
    // Instantiates the message alert under the canvas just below the transition overlay, with `message`.
    MessageAlertController* CreateAndShowAlert(const std::string& message);

    // Finds its neighbours, applies the settings, subscribes and wires, and enters GamePlay.
    void Awake() override;
    // Loads the level, then uncovers the screen.
    void Start() override;
    // Tests the fall out of the world.
    void Update() override;
    // Going to the background pauses a game in play.
    void OnApplicationPause(bool paused) override;

private:
    void LoadLevel();
    void SetCharacterControllerEnabled(bool enabled);
    void PlaySound(const engine::AudioClipPtr& clip);
    void WireButtons();
    // The buttons' handlers, wired in one table by WireButtons.
    void OnPauseClick();
    void OnResumeClick();
    void OnMainMenuClick();
    void OnRestartClick();
    void OnNextLevelClick();
    void OnCanNotPassLevelClick();
    void OnShareClick();
    void OnRateGameClick();
    // Back from a panel over the state (share, watch-video): the state's widgets again.
    void BackToState();
    void OnVoxelWillLoad(const Cubist::StartPositionInfo& start);
    // Ends the load once the common chunks around the start have their colliders (or after a while).
    engine::Task FinishLoadWhenTheStartIsSolid();
    bool StartChunksHaveColliders() const;
    void OnVoxelDidLoad();
    void OnVoxelErrorLoad();
    void OnFinishTriggered();
    void OnHurtTriggered();
    void ShowResultFinishedHandle();
    void ShowResultFailedHandle();
    // Covers the screen, then shows LoadingText and asks for `scene`.
    void LeaveTo(const std::string& scene);

    std::shared_ptr<ILevelInfo> _levelInfo;
    engine::Ref<Larkspur::Components::Ads::AdsControllerSceneObject> _adsController;
    engine::Ref<engine::AudioSource> _audioSource;
    engine::Ref<engine::CameraLook> _playerCameraLook;
    LevelUiState _mState = LevelUiState::GamePlay;
    bool _triggered = false;

    engine::Ref<engine::FirstPersonMovement> mCharacterController;
    engine::Ref<Skyhop::PlayerTeleportationController> mTeleportation;
    PlaySession mSession{*this, "LevelController"};
    Cubist::LoadedMap mLoadedMap;
    bool mLoadEnded = false;
    bool mLoadFailed = false;
    // The play state, after a load that ended well: only then does the player move.
    bool PlayerMayMove() const;
    engine::Vector3 mStartPivot;  // where the load put the player
};

}  // namespace Skyhop::Level
