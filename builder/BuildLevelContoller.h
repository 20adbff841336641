#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "builder/BlocksPanelController.h"
#include "builder/BuildLevelCanvasController.h"
#include "builder/BuildLevelUiState.h"
#include "builder/MyLevelInfo.h"
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"
#include "engine/kit/CameraLook.h"
#include "engine/kit/FirstPersonMovement.h"
#include "engine/kit/KitInput.h"
#include "engine/kit/OnScreenControls.h"
#include "game/PlaySession.h"
#include "game/SceneUtils.h"
#include "voxel/CollisionDetector.h"
#include "voxel/EditHistory.h"
#include "voxel/FP_EditController.h"
#include "voxel/IVoxelProxy.h"
#include "voxel/PlayerTeleportationController.h"
#include "voxel/VoxelLoader.h"
#include "voxel/VoxelTerrain.h"

namespace Skyhop::BuildingGame {

// Runs "BuildLevelScene": loads the player's level into the terrain, switches between building (flying
// and editing) and passing (trying the level as a player), drives the pause menu, help, palette and
// settings panels, the fail transition, and saves map, preview and info file on the way out. It sits on
// one object with VoxelLoader, CollisionDetector and PlayerTeleportationController (put them before it),
// which find the terrain and the player through it.
class BuildLevelContoller : public engine::Behaviour, public LayoutVoxelProxy {
public:
    static constexpr const char* SceneName = SceneUtils::BuildLevelScene;
    static constexpr const char* MyLevelsSceneName = SceneUtils::BuildingGameMyLevelsScene;

    // The level the next building scene edits; the my-levels screen sets it, the scene clears it when it
    // goes.
    static std::shared_ptr<MyLevelInfo> CurrentLEvelInfo;

    // Set by the scene layout (VoxelTerrain and Player too, from LayoutVoxelProxy).
    engine::Ref<BuildLevelCanvasController> RootCanvas;
    engine::Ref<engine::SceneObject> StartPositionArrow;
    // The kit's on-screen controls of the player (jump button size, the buttons each mode shows).
    engine::OnScreenControls Controls;
    // The visit's undo history, shared with the editing tool.
    std::shared_ptr<Cubist::EditHistory> History = std::make_shared<Cubist::EditHistory>();

    // Raised with the new state / mode whenever it changes.
    engine::Event<BuildingLevelUiState> StateChanged;
    engine::Event<BuildLevelGameMode> GameModeChanged;

    BuildingLevelUiState State() const { return _mState; }
    // Stores a different state and applies it; the same state does nothing.
    void SetState(BuildingLevelUiState value);
    BuildLevelGameMode GameMode() const { return _gameMode; }
    // Stores a different mode and applies it; the same mode does nothing.
    void SetGameMode(BuildLevelGameMode value);
    // True once a fall below the world was reported and not yet cleared.
    bool triggered() const { return _triggered; }
    // The level this visit edits (kept after CurrentLEvelInfo is cleared).
    const std::shared_ptr<MyLevelInfo>& levelInfo() const { return mLevel; }
    // True once the map's load ended: the player can move, or the error alert is up.
    bool loadEnded() const { return mLoadEnded; }
    // True once the player chose to leave (save and exit, or exit): late answers must not act any more.
    bool leaving() const { return mLeaving; }
    // True when the saved start was far from every block and this visit put it back on the nearest one.
    bool startPutBack() const { return mStartPutBack; }

    // How far above a block's top face a start put back on it is placed (the pivot, as the maps store it).
    static constexpr float StartHeightAboveBlock = 1.0f;
    // The crosshair's colour, and its colour for a moment after a place that could not be made.
    static constexpr engine::Color CrosshairColor{1, 1, 1, 0.9f};
    static constexpr engine::Color RefusedCrosshairColor{1, 0.25f, 0.2f, 1};
    // A map text whose start the playable-map check refuses only for where the start is, with the start
    // put on the block nearest to it; nullopt when the map is fine, not a map, or wrong for another reason.
    static std::optional<std::string> StartPutBackOnABlock(const std::string& mapText);
    // Why the level with its blocks as they are now and `start` as its start could not be opened again
    // (localised, for the player), or nullopt.
    std::optional<std::string> StartProblem(const Cubist::StartPositionInfo& start) const;

    // Makes kind `index` of the catalogue the one placing uses, as choosing it in the palette does but
    // without leaving the current state (number keys, the wheel, picking).
    void SelectBlockIndex(int index);
    // The index of the kind placing uses (-1 when none).
    int CurrentBlockIndex() const;
    // What ToggleGameModeButton does: the other mode, applied at once.
    void ToggleGameMode();
    // Takes the kind of the aimed block (Common, then Finish, then Hurt).
    void PickAimedBlock();
    // Undo / redo of the last block edit; false when there was none.
    bool Undo();
    bool Redo();
    // The editing tool on the player (null when missing).
    engine::FP_EditController* editController() const { return mEditController.get(); }

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;
    void OnApplicationPause(bool paused) override;

private:
    void ChangeStateHandle(BuildingLevelUiState state);
    void GameModeChangeHandle(BuildLevelGameMode mode);
    void CheckPlayerControllersStates();
    // Writes the map's way to the upload minimum into the pause menu.
    void RefreshUploadSize();
    void SetPauseState();
    void HideAll();
    void InitPlayerPosition();
    void InitClickButtons();
    // The buttons' handlers, wired in one table by InitClickButtons.
    void OnPauseClick();
    void OnResumeClick();
    void OnExitClick();
    void OnExitAndSaveClick();
    void OnSetStartingPositionClick();
    void OnCurrentBlockClick();
    void OnPaletteBackClick();
    void OnHelpClick();
    void OnHelpBackClick();
    void OnUndoClick();
    void OnRedoClick();
    // A finish or hurt block touched while passing fails the try.
    void OnBlockTouched();
    void UpdateCameraSensitivity(float value);
    void UpdateJumpButtonSize(float size);
    void TeleportToStart();
    void UpdateArrowPosition(const Cubist::StartPositionInfo& info);
    void SaveAndExit();
    // After a save that could not be made: the hand as the mode has it, and the pause menu again.
    void RestoreAfterFailedSave();
    // After a save: hides the hand, waits for a frame drawn without it, takes the preview, then leaves.
    // Writes the current kind's name under its picture.
    void ShowCurrentBlockName();
    engine::Task FlashCrosshair();
    void SetCrosshairColor(const engine::Color& color);
    engine::Task TakePreviewThenLeave();
    void ShowErrorLoadLevelAlert();
    MessageAlertController* CreateAndShowAlert(const std::string& message);
    YesNoAlertController* CreateAndShowYesNoAlert(const std::string& message);
    // A confirmation with `message`: No closes it; Yes closes it, then runs `yes`.
    void Confirm(const std::string& message, std::function<void()> yes);

    void OnVoxelWillLoad(const Cubist::StartPositionInfo& start);
    void OnBlockSelected(const SelectedBlock& block);
    void ShowCurrentBlock(const engine::Rect& uvRect);
    void RefreshUndoButtons();
    void RefreshKeyHints();
    void LeaveToMyLevels();
    void SetHandShown(bool shown);

    engine::Ref<engine::CameraLook> _playerCameraLook;
    BuildingLevelUiState _mState = BuildingLevelUiState::GamePlay;
    BuildLevelGameMode _gameMode = BuildLevelGameMode::Building;
    bool _triggered = false;

    std::shared_ptr<MyLevelInfo> mLevel;
    engine::Ref<Skyhop::PlayerTeleportationController> mTeleportation;
    PlaySession mSession{*this, "BuildLevelContoller"};
    engine::Ref<engine::FirstPersonMovement> mMovement;
    engine::Ref<engine::FP_EditController> mEditController;
    engine::Ref<engine::KitInput> mInput;
    int mCrosshairFlashes = 0;
    bool mLoadEnded = false;
    bool mLeaving = false;
    bool mStartPutBack = false;
};

}  // namespace Skyhop::BuildingGame
