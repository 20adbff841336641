/*
 * Runs the building scene: loads a level's map, lets the player edit it or try it out, and saves
 * it on leaving. Awake connects the session, hands the map to the loader and wires the buttons;
 * Start then shows the first state. The UI state and the game mode drive the rest: their handlers
 * redraw the widgets and both end in CheckPlayerControllersStates, which enables walking or
 * editing. Saving runs from SaveAndExit through TakePreviewThenLeave to the level list, and a
 * reported failure leads back to the pause menu.
 */
#include "builder/BuildLevelContoller.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <optional>
#include <utility>

#include "builder/BuildingLevelUtils.h"
#include "builder/LevelValidationUtils.h"
#include "builder/MyLevelsUtils.h"
#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/core/StaticReset.h"
#include "engine/data/Files.h"
#include "engine/ui/Graphic.h"
#include "game/GlobalAppInfo.h"
#include "game/HandController.h"
#include "game/SceneUtils.h"
#include "game/ScreenChange.h"
#include "game/StringsManager.h"
#include "ui/ClickTable.h"
#include "ui/Shown.h"
#include "ui/Toast.h"
#include "voxel/BlockAim.h"
#include "voxel/MapFile.h"
#include "voxel/VoxelUtils.h"

namespace Skyhop::BuildingGame {

using UiState = BuildingLevelUiState;
using Mode = BuildLevelGameMode;

// The level to edit, handed over from outside the scene. Awake takes its own share in mLevel and
// OnDestroy clears this one, so it must be set again before the scene is next opened.
std::shared_ptr<MyLevelInfo> BuildLevelContoller::CurrentLEvelInfo;

namespace {
// Each test starts with no level to edit, as a fresh run of the game does.
const engine::ResetHook resetHook("BuildLevelContoller.CurrentLEvelInfo",
                                  [] { BuildLevelContoller::CurrentLEvelInfo.reset(); });

std::string Localised(const char* key) {
    return StringsManager::Instance().GetString(key);
}

// An empty text from the strings manager counts as missing, and the fallback is shown instead.
std::string Localised(const char* key, const char* fallback) {
    std::string text = StringsManager::Instance().GetString(key);
    return text.empty() ? std::string(fallback) : text;
}
}  // namespace

// The new value is stored before the handler runs, because the handler's helpers read _mState;
// listeners are told last, when the widgets already match. Setting the current value again does
// nothing, so a plain redraw has to call ChangeStateHandle directly.
void BuildLevelContoller::SetState(UiState value) {
    if (value == _mState) return;
    _mState = value;
    ChangeStateHandle(value);
    StateChanged.Invoke(value);
}

// Works in the same order as SetState: store, apply, then notify, and nothing at all for an
// unchanged mode.
void BuildLevelContoller::SetGameMode(Mode value) {
    if (value == _gameMode) return;
    _gameMode = value;
    GameModeChangeHandle(value);
    GameModeChanged.Invoke(value);
}

void BuildLevelContoller::Awake() {
    mLevel = CurrentLEvelInfo;
    if (!RootCanvas) engine::Log::Error("BuildLevelContoller: no root canvas is set", sceneObject());
    if (Player) {
        _playerCameraLook = Player->GetComponent<engine::CameraLook>();
        mInput = Player->GetComponent<engine::KitInput>();
    } else {
        engine::Log::Error("BuildLevelContoller: no player is set", sceneObject());
    }
    // The session has to begin before InitPlayerPosition, which takes the loader from it and
    // starts the load; the callbacks are then in place for whatever the loader reports.
    mSession.Begin(PlaySession::Canvas::Of(RootCanvas),
                   {.willLoad = [this](const Cubist::StartPositionInfo& s) { OnVoxelWillLoad(s); },
                    .didLoad =
                        [this](const Cubist::StartPositionInfo&) {
                            mLoadEnded = true;
                            CheckPlayerControllersStates();
                        },
                    .errorLoad =
                        [this] {
                            mLoadEnded = true;
                            ShowErrorLoadLevelAlert();
                        },
                    .finish = [this] { OnBlockTouched(); },
                    .hurt = [this] { OnBlockTouched(); },
                    .hideAll = [this] { HideAll(); },
                    .redraw = [this] { ChangeStateHandle(State()); },
                    .applySettings =
                        [this](float sensitivity, float size) {
                            UpdateCameraSensitivity(sensitivity);
                            UpdateJumpButtonSize(size);
                        }});
    InitPlayerPosition();
    InitClickButtons();
}

// Finds the player's components, then reads the level's map and passes it to the loader. Each
// failure marks the load as ended, shows the load error alert and returns; Awake still goes on to
// wire the buttons.
void BuildLevelContoller::InitPlayerPosition() {
    // Found before the load starts, since OnVoxelWillLoad uses it to place the player.
    mTeleportation = GetComponent<Skyhop::PlayerTeleportationController>();
    if (Player) {
        mMovement = Player->GetComponent<engine::FirstPersonMovement>();
        mEditController = Player->GetComponent<engine::FP_EditController>();
    }
    // Walking and editing both start disabled; CheckPlayerControllersStates enables the one that
    // fits the mode once the state is GamePlay.
    if (mMovement) mMovement->SetEnabled(false);
    if (mEditController) {
        mEditController->SetEnabled(false);
        // The edit controller gets the same history that Undo, Redo and the undo buttons use, so
        // edits made there can be taken back here.
        mEditController->History = History;
        Listen(mEditController->PlaceRefused, [this] { StartTask(FlashCrosshair()); });
    }
    Cubist::VoxelLoader* loader = mSession.loader();
    if (!loader) {
        mLoadEnded = true;
        ShowErrorLoadLevelAlert();
        return;
    }

    if (!mLevel) {
        engine::Log::Error("BuildLevelContoller: no level to edit", sceneObject());
        mLoadEnded = true;
        ShowErrorLoadLevelAlert();
        return;
    }
    engine::Result<std::filesystem::path> path = MyLevelsUtils::MapFilePath(*mLevel);
    // A path that can't be formed is turned into a failed read, so both errors are reported by the
    // one check below.
    engine::Result<std::string> text = path.ok() ? Cubist::ReadMapText(path.value())
                                                 : engine::Result<std::string>::Failure(path.error());
    if (!text.ok()) {
        engine::Log::Error("BuildLevelContoller: the level's map can't be read: " + text.error(), sceneObject());
        mLoadEnded = true;
        ShowErrorLoadLevelAlert();
        return;
    }
    std::string map = std::move(text).value();
    // Only the text in memory is mended here; the level's file stays as it was until the player
    // saves. The flag lets Start tell the player about the move.
    if (std::optional<std::string> mended = StartPutBackOnABlock(map)) {
        map = std::move(*mended);
        mStartPutBack = true;
    }
    loader->Load(std::move(map));
}

// Returns a map text with the start moved, or nullopt when the given text should be loaded as it
// stands: it is playable already, it can't be parsed, or moving the start would not be enough.
std::optional<std::string> BuildLevelContoller::StartPutBackOnABlock(const std::string& mapText) {
    Cubist::MapFileObject map;
    try {
        map = Cubist::VoxelUtils::ReadMapFileObject(mapText);
    } catch (const std::exception&) {
        return std::nullopt;  // not a map at all: the loader says so
    }
    if (!Cubist::PlayableProblem(map)) return std::nullopt;
    // Saved before the builder checked the start (a start flown far from every block): the level opens
    // with the start on the block nearest to where it was, rather than not at all.
    const Cubist::StartPositionInfo& s = map.StartPositionInfo;
    // With a NaN or infinite coordinate no distance makes sense. All distances are then 0, and the
    // first block found is taken.
    const bool finite = std::isfinite(s.posX) && std::isfinite(s.posY) && std::isfinite(s.posZ);
    const Cubist::BlockEntity* nearest = nullptr;
    double best = 0;
    for (const auto* list : {&map.CommonBlocks, &map.FinishBlocks, &map.HurtBlocks})
        for (const Cubist::BlockEntity& b : *list) {
            // Distances run from the old start to the block's centre, hence the 0.5: the block at
            // x = 3 is measured from 3.5. They stay squared, as only their order matters.
            const double dx = finite ? b.x + 0.5 - s.posX : 0, dy = finite ? b.y + 0.5 - s.posY : 0,
                         dz = finite ? b.z + 0.5 - s.posZ : 0;
            const double d = dx * dx + dy * dy + dz * dz;
            // Strictly less, so on a tie the earlier block wins, with common blocks before finish
            // and hurt ones.
            if (!nearest || d < best) nearest = &b, best = d;
        }
    Cubist::MapFileObject mended = map;
    // The new start is over the middle of the block's top: block (3, 4, 5) gives x 3.5, y 5 +
    // StartHeightAboveBlock, z 5.5. The old heading is kept if it is finite. A map without blocks
    // gets a start over cell (0, 0, 0).
    if (nearest)
        mended.StartPositionInfo = {float(nearest->x) + 0.5f, float(nearest->y) + 1.0f + StartHeightAboveBlock,
                                    float(nearest->z) + 0.5f, std::isfinite(s.rotY) ? s.rotY : 0.0f};
    else
        mended.StartPositionInfo = {0.5f, 1.0f + StartHeightAboveBlock, 0.5f, 0.0f};
    if (Cubist::PlayableProblem(mended)) return std::nullopt;  // something else is wrong: not ours to mend
    engine::Log::Warning("BuildLevelContoller: " + *Cubist::PlayableProblem(map) +
                         "; the start is put back on the nearest block");
    return mended.ToJson();
}

// Tells why a level with this start could not be opened, or nullopt if it could. It checks the
// terrain as edited so far, so a start that was fine can fail after blocks near it are removed.
// Without a terrain there is nothing to check, and no problem is reported.
std::optional<std::string> BuildLevelContoller::StartProblem(const Cubist::StartPositionInfo& start) const {
    if (!VoxelTerrain) return std::nullopt;
    if (std::optional<std::string> why = Cubist::PlayableProblem(BuildingLevelUtils::MapOf(*VoxelTerrain, start)))
        return Localised("start_too_far", "The start must be within 256 blocks of a block.") + " (" + *why + ")";
    return std::nullopt;
}

// The player appears where they last stood in this level, while the level's start remains the one
// from the map. A last position of zero means none was stored, and the map's start is used for
// both.
void BuildLevelContoller::OnVoxelWillLoad(const Cubist::StartPositionInfo& start) {
    if (_playerCameraLook) _playerCameraLook->Reset();
    Cubist::StartPositionInfo target = mLevel ? mLevel->LastPositionInfo : Cubist::StartPositionInfo{};
    if (target.IsZeroPosition()) target = start;
    if (!mTeleportation) return;
    mTeleportation->UpdateStartPosition(start);
    mTeleportation->TeleportTo(target);
    // The arrow marks the start position, not the place the player was just moved to.
    UpdateArrowPosition(mTeleportation->StartPositionInfo());
}

// Both the finish and the hurt callbacks come here, so in Passing mode touching either kind ends
// the run through Fail. While building, a touch changes nothing, and a second touch during Fail is
// ignored.
void BuildLevelContoller::OnBlockTouched() {
    if (_gameMode == Mode::Passing && _mState != UiState::Fail) SetState(UiState::Fail);
}

void BuildLevelContoller::Start() {
    if (RootCanvas && RootCanvas->SceneTransitionController)
        RootCanvas->SceneTransitionController->PlayDisappearAnimation(nullptr);
    if (mStartPutBack)
        Toast::Show(Localised("start_moved_to_block", "The start was far from every block; it is back on the nearest block."));
    ShowCurrentBlockName();
    SetState(UiState::GamePlay);
    // SetState does nothing if GamePlay is already the state, so the handler is called directly to
    // make sure the widgets are laid out. The mode below is treated the same way.
    ChangeStateHandle(State());
    SetGameMode(Mode::Building);
    GameModeChangeHandle(GameMode());
}

void BuildLevelContoller::Update() {
    engine::SceneObject* player = Player.get();
    if (!player || _gameMode != Mode::Passing || _triggered) return;
    // Strictly below: standing exactly at the limit is still in the world.
    if (player->transform().position().y < GlobalAppInfo::MinimumY) {
        // Stays set until the player has been taken back to the start, so one fall is handled once
        // although the player may remain below the limit for many frames.
        _triggered = true;
        if (_mState != UiState::Fail) SetState(UiState::Fail);
    }
}

void BuildLevelContoller::OnDestroy() {
    CurrentLEvelInfo.reset();
}

engine::Task BuildLevelContoller::FlashCrosshair() {
    // The click did not place: the crosshair turns red for a moment, so the click is seen to be heard.
    const int serial = ++mCrosshairFlashes;
    SetCrosshairColor(RefusedCrosshairColor);
    co_await engine::Seconds{0.3f};
    if (serial == mCrosshairFlashes) SetCrosshairColor(CrosshairColor);
}

// The colour goes to the images on the cross's direct children, not to the image on the cross
// object itself.
void BuildLevelContoller::SetCrosshairColor(const engine::Color& color) {
    if (!RootCanvas || !RootCanvas->CrossImage) return;
    engine::SceneObject* cross = RootCanvas->CrossImage->sceneObject();
    for (int i = 0; i < cross->childCount(); ++i)
        if (auto* image = cross->GetChild(i)->GetComponent<engine::Image>()) image->color = color;
}

// Only play is interrupted: if the palette or the help is open when the application pauses, it
// stays open.
void BuildLevelContoller::OnApplicationPause(bool paused) {
    if (paused && _mState == UiState::GamePlay) SetState(UiState::Pause);
}

// Hides all the state's widgets first and then shows those of the given state. A widget added to a
// state here must also be added to HideAll, or it stays on screen after the state is left.
void BuildLevelContoller::ChangeStateHandle(UiState state) {
    HideAll();
    if (BuildLevelCanvasController* c = RootCanvas.get()) {
        const bool building = _gameMode == Mode::Building;
        switch (state) {
            case UiState::GamePlay:
                SetShown(c->PauseButton, true);
                SetShown(c->PlayerControlsPanel, true);
                SetShown(c->CurrentBlockButton, building);
                SetShown(c->CrossImage, building);
                SetShown(c->GameModeText, true);
                SetShown(c->UndoButton, building);
                SetShown(c->RedoButton, building);
                SetShown(c->KeyHints, !engine::Application::isMobilePlatform());
                break;
            case UiState::Pause:
                SetPauseState();
                break;
            case UiState::Help:
                SetShown(c->BuildingGameHelpController, true);
                break;
            case UiState::Blocks:
                SetShown(c->BlocksPanelController, true);
                break;
            case UiState::Finish:
            case UiState::Fail:
                SetShown(c->PlayerControlsPanel, false);
                if (c->SceneTransitionController) {
                    // Runs once the transition has covered the screen: the player is moved back to
                    // the start, play resumes, and only then is the fall flag cleared and the
                    // screen uncovered.
                    c->SceneTransitionController->PlayAppearAnimation([this] {
                        TeleportToStart();
                        SetState(UiState::GamePlay);
                        _triggered = false;
                        if (RootCanvas && RootCanvas->SceneTransitionController)
                            RootCanvas->SceneTransitionController->PlayDisappearAnimation(nullptr);
                    });
                }
                break;
        }
    }
    RefreshKeyHints();
    RefreshUndoButtons();
    CheckPlayerControllersStates();
}

// Callers store the mode in _gameMode before calling: the mode name, the key hints and the
// controllers' check below read the field, not the argument.
void BuildLevelContoller::GameModeChangeHandle(Mode mode) {
    const bool building = mode == Mode::Building;
    SetHandShown(!building);
    if (BuildLevelCanvasController* c = RootCanvas.get()) {
        SetShown(c->PlaceBlockButton, building);
        SetShown(c->DestroyBlockButton, building);
    }
    Controls.SetButtonVisible(engine::KitButton::Up, building);
    Controls.SetButtonVisible(engine::KitButton::Down, building);
    Controls.SetButtonVisible(engine::KitButton::Run, !building);
    Controls.SetButtonVisible(engine::KitButton::Jump, !building);
    const std::string name = Localised(_gameMode == Mode::Building ? "building_mode" : "passing_mode");
    if (BuildLevelCanvasController* c = RootCanvas.get()) {
        if (c->ToggleGameModeButton)
            if (auto* text = c->ToggleGameModeButton->sceneObject()->GetComponentInChildren<engine::Text>(true))
                text->SetText(name);
        if (c->GameModeText) c->GameModeText->SetText(name);
        // Undo belongs to building; it goes at once rather than at the next layout.
        if (_mState == UiState::GamePlay) {
            // Done only in GamePlay, because in the other states HideAll has hidden these buttons
            // and the next ChangeStateHandle shows them if the mode calls for it.
            SetShown(c->UndoButton, building);
            SetShown(c->RedoButton, building);
        }
    }
    // The input component is told as well, so that the keys match the on-screen buttons chosen
    // above: flight while building, run and jump while passing.
    if (mInput) mInput->flightKeys = building;
    RefreshKeyHints();
    CheckPlayerControllersStates();
}

// The one place that decides who moves the player. Outside GamePlay both controllers are off; in
// GamePlay exactly one is enabled, walking for Passing and editing for Building. Call it after any
// change of state or mode.
void BuildLevelContoller::CheckPlayerControllersStates() {
    if (_mState != UiState::GamePlay) {
        if (mMovement) mMovement->SetEnabled(false);
        if (mEditController) mEditController->SetEnabled(false);
        return;
    }
    const bool passing = _gameMode == Mode::Passing;
    if (mMovement) mMovement->SetEnabled(passing);
    if (mEditController) mEditController->SetEnabled(!passing);
    if (_playerCameraLook) _playerCameraLook->headBob = passing;
}

// Shows the pause menu without changing the state, so RestoreAfterFailedSave can bring it back
// while the state is still Pause.
void BuildLevelContoller::SetPauseState() {
    BuildLevelCanvasController* c = RootCanvas.get();
    if (!c) return;
    SetShown(c->PausePanel, true);
    SetShown(c->ResumeButton, true);
    SetShown(c->ExitButton, true);
    SetShown(c->ExitAndSaveButton, true);
    SetShown(c->BuildingMenuPanel, true);
    SetShown(c->GameMenuPanel, true);
    SetShown(c->SettingsButton, true);
    RefreshUploadSize();
}

// The whole map is serialised to learn its size in bytes, so this is done when the pause menu is
// shown rather than in each frame.
void BuildLevelContoller::RefreshUploadSize() {
    BuildLevelCanvasController* c = RootCanvas.get();
    if (!c || !VoxelTerrain || !mTeleportation) return;
    // The map as saving would write it: its size is what the upload's minimum is measured on.
    const std::int64_t size = std::int64_t(
        BuildingLevelUtils::MapOf(*VoxelTerrain, mTeleportation->StartPositionInfo()).ToJson().size());
    if (c->UploadSizeText) c->UploadSizeText->SetText(LevelValidationUtils::UploadSizeText(size));
    // The fill's right anchor is the share reached: half the minimum gives 0.5, and the bar stops
    // at 1 for larger maps.
    if (c->UploadSizeFill)
        c->UploadSizeFill->anchorMax.x =
            std::min(1.0f, float(size) / float(LevelValidationUtils::MinimumUploadSize));
}

// Covers the widgets of all states at once, so a state change need not know which state came
// before.
void BuildLevelContoller::HideAll() {
    BuildLevelCanvasController* c = RootCanvas.get();
    if (!c) return;
    SetShown(c->PlayerControlsPanel, false);
    SetShown(c->PausePanel, false);
    SetShown(c->PauseButton, false);
    SetShown(c->ResumeButton, false);
    SetShown(c->ExitButton, false);
    SetShown(c->ExitAndSaveButton, false);
    SetShown(c->BuildingMenuPanel, false);
    SetShown(c->GameMenuPanel, false);
    SetShown(c->CurrentBlockButton, false);
    SetShown(c->BlocksPanelController, false);
    SetShown(c->BuildingGameHelpController, false);
    SetShown(c->CrossImage, false);
    SetShown(c->GameModeText, false);
    SetShown(c->SettingsButton, false);
    SetShown(c->SettingsController, false);
    SetShown(c->UndoButton, false);
    SetShown(c->RedoButton, false);
    SetShown(c->KeyHints, false);
}

void BuildLevelContoller::InitClickButtons() {
    BuildLevelCanvasController* c = RootCanvas.get();
    if (!c) return;
    // An empty Ref stands in for the back button of a panel that is not set, so the table below
    // can be written in one piece.
    static const engine::Ref<engine::Button> none;
    BlocksPanelController* palette = c->BlocksPanelController.get();
    BuildingGameHelpController* help = c->BuildingGameHelpController.get();
    using B = BuildLevelContoller;
    WireClicks<B>(*this, {{c->PauseButton, &B::OnPauseClick},
                          {c->ResumeButton, &B::OnResumeClick},
                          {c->ExitButton, &B::OnExitClick},
                          {c->ExitAndSaveButton, &B::OnExitAndSaveClick},
                          {c->SetStartingPositionButton, &B::OnSetStartingPositionClick},
                          {c->ToStartingPositionButton, &B::TeleportToStart},
                          {c->ToggleGameModeButton, &B::ToggleGameMode},
                          {c->CurrentBlockButton, &B::OnCurrentBlockClick},
                          {palette ? palette->BackButton : none, &B::OnPaletteBackClick},
                          {c->HelpButton, &B::OnHelpClick},
                          {help ? help->BackButton : none, &B::OnHelpBackClick},
                          {c->UndoButton, &B::OnUndoClick},
                          {c->RedoButton, &B::OnRedoClick}});
    if (palette) Listen(palette->BlockSelectionEvent, [this](const SelectedBlock& b) { OnBlockSelected(b); });
    // Covers changes from keys and from edits alike: the history reports them, and the buttons
    // follow.
    Listen(History->Changed, [this] { RefreshUndoButtons(); });
}

void BuildLevelContoller::OnPauseClick() {
    SetState(UiState::Pause);
}

void BuildLevelContoller::OnResumeClick() {
    SetState(UiState::GamePlay);
}

// Leaves without saving, but only after Yes; with No the pause menu is still there.
void BuildLevelContoller::OnExitClick() {
    Confirm(Localised("exit_without_save"), [this] { LeaveToMyLevels(); });
}

void BuildLevelContoller::OnExitAndSaveClick() {
    Confirm(Localised("exit_with_save"), [this] {
        // The interface and the hand are cleared away before saving, since the level's preview
        // picture is taken later on this path.
        HideAll();
        SetHandShown(false);
        SaveAndExit();
    });
}

void BuildLevelContoller::OnSetStartingPositionClick() {
    // A start the level could not be opened with is refused here, while the player can still fly back.
    if (mTeleportation) {
        // The check is made on the position the player is at now, before it becomes the start, so
        // a refusal leaves the old start and its arrow unchanged.
        if (std::optional<std::string> why = StartProblem(mTeleportation->CurrentPositionInfo())) {
            if (MessageAlertController* alert = CreateAndShowAlert(*why)) alert->CloseOnOk();
            return;
        }
        mTeleportation->SaveStatertedPosition();
        UpdateArrowPosition(mTeleportation->StartPositionInfo());
    }
    if (MessageAlertController* alert = CreateAndShowAlert(Localised("starting_position_was_changed")))
        alert->CloseOnOk();
}

void BuildLevelContoller::OnCurrentBlockClick() {
    SetState(UiState::Blocks);
}

void BuildLevelContoller::OnPaletteBackClick() {
    SetState(UiState::GamePlay);
}

void BuildLevelContoller::OnHelpClick() {
    SetState(UiState::Help);
}

void BuildLevelContoller::OnHelpBackClick() {
    SetState(UiState::Pause);
}

void BuildLevelContoller::OnUndoClick() {
    Undo();
}

void BuildLevelContoller::OnRedoClick() {
    Redo();
}

// A toggle changes the mode each time, so SetGameMode's test for an equal value is not needed; the
// order of store, apply and notify is the same.
void BuildLevelContoller::ToggleGameMode() {
    _gameMode = _gameMode == Mode::Building ? Mode::Passing : Mode::Building;
    GameModeChangeHandle(_gameMode);
    GameModeChanged.Invoke(_gameMode);
}

// Takes the palette's choice: the button gets the sheet and the item's rectangle, the edit
// controller gets the kind to place.
void BuildLevelContoller::OnBlockSelected(const SelectedBlock& block) {
    if (RootCanvas && RootCanvas->BlocksPanelController) {
        if (RootCanvas->CurrentBlockButton)
            if (auto* image = RootCanvas->CurrentBlockButton->sceneObject()->GetComponentInChildren<engine::RawImage>(true))
                image->texture = RootCanvas->BlocksPanelController->Texture;
        ShowCurrentBlock(block.uvRect);
    }
    if (mEditController) mEditController->CurrentBlock = block.BlockInfo;
    // Must follow the assignment above, since the name is read from the edit controller's current
    // block. The state change then closes the palette.
    ShowCurrentBlockName();
    SetState(UiState::GamePlay);
}

void BuildLevelContoller::ShowCurrentBlock(const engine::Rect& uvRect) {
    if (!RootCanvas || !RootCanvas->CurrentBlockButton) return;
    if (auto* image = RootCanvas->CurrentBlockButton->sceneObject()->GetComponentInChildren<engine::RawImage>(true))
        image->uvRect = uvRect;
}

// Chooses a kind by its index without opening the palette, for the number keys, the wheel and
// picking. An index outside the dictionary is ignored and the current choice stays, so the wheel
// stops at the last kind.
void BuildLevelContoller::SelectBlockIndex(int index) {
    Cubist::VoxelTerrain* terrain = VoxelTerrain.get();
    if (!terrain || !terrain->blockDictionary || index < 0 || std::size_t(index) >= terrain->blockDictionary->size())
        return;
    const int tiling = RootCanvas && RootCanvas->BlocksPanelController && RootCanvas->BlocksPanelController->Tiling > 0
                           ? RootCanvas->BlocksPanelController->Tiling
                           : 8;
    // Division and remainder turn the index back into the palette's cell: with a tiling of 8,
    // index 10 is row 1, column 2, whose rectangle starts at x 0.25, y -0.25.
    ShowCurrentBlock(BlocksPanelController::ItemRect(index / tiling, index % tiling));
    if (mEditController) mEditController->CurrentBlock = terrain->blockDictionary->blocksInfo[std::size_t(index)];
    ShowCurrentBlockName();
}

void BuildLevelContoller::ShowCurrentBlockName() {
    if (!RootCanvas || !RootCanvas->CurrentBlockButton) return;
    engine::SceneObject* name = RootCanvas->CurrentBlockButton->sceneObject()->Find("BlockNameText");
    // With no block chosen, or no edit controller, the name is cleared rather than left showing an
    // earlier kind.
    if (auto* text = name ? name->GetComponent<engine::Text>() : nullptr)
        text->SetText(mEditController && mEditController->CurrentBlock
                          ? BlocksPanelController::DisplayName(*mEditController->CurrentBlock)
                          : "");
}

// Returns -1 when nothing is chosen or there is no dictionary; callers have to allow for that, as
// the wheel does by raising its result to at least 0.
int BuildLevelContoller::CurrentBlockIndex() const {
    const Cubist::VoxelTerrain* terrain = VoxelTerrain.get();
    if (!terrain || !terrain->blockDictionary || !mEditController || !mEditController->CurrentBlock) return -1;
    return terrain->blockDictionary->IndexOf(mEditController->CurrentBlock->id);
}

// Makes the aimed block's kind the current one. Nothing changes if the aim finds nothing, if it
// hits the player, or if no layer holds a known kind there.
void BuildLevelContoller::PickAimedBlock() {
    Cubist::VoxelTerrain* terrain = VoxelTerrain.get();
    if (!terrain || !terrain->blockDictionary || !mEditController) return;
    std::optional<Cubist::BlockAim> aim = mEditController->Aim();
    if (!aim || aim->HitsPlayer()) return;
    // The cell that removing would act on, so the kind picked is that of the block looked at and
    // not of the free cell beside it.
    const engine::Vector3Int cell = aim->RemovingCell();
    // A cell is looked up layer by layer, and the first one with a known kind wins: common, then
    // finish, then hurt. An id of -1 marks a layer with no block in that cell.
    for (Cubist::ChunkType layer : {Cubist::ChunkType::Common, Cubist::ChunkType::Finish, Cubist::ChunkType::Hurt}) {
        const int index = terrain->blockDictionary->IndexOf(terrain->GetBlockID(cell.x, cell.y, cell.z, layer));
        if (terrain->GetBlockID(cell.x, cell.y, cell.z, layer) == -1 || index < 0) continue;
        SelectBlockIndex(index);
        return;
    }
}

// Returns false without a terrain; otherwise the history applies the step to the terrain and its
// result is passed on.
bool BuildLevelContoller::Undo() {
    return VoxelTerrain && History->Undo(*VoxelTerrain);
}

bool BuildLevelContoller::Redo() {
    return VoxelTerrain && History->Redo(*VoxelTerrain);
}

// Called on state changes as well as on history changes, so the buttons are right when they are
// shown again.
void BuildLevelContoller::RefreshUndoButtons() {
    if (!RootCanvas) return;
    if (RootCanvas->UndoButton) RootCanvas->UndoButton->SetInteractable(History->CanUndo());
    if (RootCanvas->RedoButton) RootCanvas->RedoButton->SetInteractable(History->CanRedo());
}

void BuildLevelContoller::RefreshKeyHints() {
    if (!RootCanvas || !RootCanvas->KeyHintsText) return;
    if (_gameMode == Mode::Building)
        RootCanvas->KeyHintsText->SetText(Localised(
            "builder_keys_building",
            "WASD fly · Space/C up/down · Shift fast · Left/right click remove/place · Wheel, 1-9 block · Q pick · "
            "B blocks · Ctrl+Z/Y undo/redo · F test · Tab cursor · Esc pause"));
    else
        RootCanvas->KeyHintsText->SetText(Localised(
            "builder_keys_passing", "WASD move · Mouse look · Space jump · Shift run · F build · Esc pause"));
}

void BuildLevelContoller::UpdateCameraSensitivity(float value) {
    if (_playerCameraLook) _playerCameraLook->sensitivity = value;
}

void BuildLevelContoller::UpdateJumpButtonSize(float size) {
    Controls.SetJumpButtonSize(size);
}

// The vertical look angle is set apart from the teleport, so the player faces level ahead after
// returning.
void BuildLevelContoller::TeleportToStart() {
    if (mTeleportation) mTeleportation->TeleportToStart();
    if (_playerCameraLook) _playerCameraLook->SetVerticalAngle(0);
}

void BuildLevelContoller::UpdateArrowPosition(const Cubist::StartPositionInfo& info) {
    engine::SceneObject* arrow = StartPositionArrow.get();
    if (!arrow) return;
    arrow->transform().SetPosition({info.posX, info.posY, info.posZ});
    // Only the heading is taken from the start; the arrow keeps the tilt it was given in the
    // scene. With angles (90, 0, 0) and rotY 45 it ends at (90, 45, 0).
    const engine::Vector3 e = arrow->transform().eulerAngles();
    arrow->transform().SetEulerAngles({e.x, info.rotY, e.z});
}

// Checks that there is something to save and that the result could be opened again, then writes
// the level. The scene is left only after the save reports success; on failure the alert's OK
// brings the pause menu back.
void BuildLevelContoller::SaveAndExit() {
    if (!mLevel || !VoxelTerrain || !mTeleportation) {
        engine::Log::Error("BuildLevelContoller: nothing to save", sceneObject());
        if (MessageAlertController* alert = CreateAndShowAlert(Localised("error_has_occurred")))
            alert->CloseOnOk([this] { RestoreAfterFailedSave(); });
        return;
    }
    // Taken once, so the start that is checked is the same one that is written.
    const Cubist::StartPositionInfo start = mTeleportation->StartPositionInfo();
    // Never write what could not be opened again (the blocks near the start may have been removed since).
    if (std::optional<std::string> why = StartProblem(start)) {
        if (MessageAlertController* alert = CreateAndShowAlert(*why)) alert->CloseOnOk([this] { RestoreAfterFailedSave(); });
        return;
    }
    mLeaving = true;
    BuildingLevelUtils::SaveLevel(
        *VoxelTerrain, *mLevel, start,
        [this] {
            StartTask(TakePreviewThenLeave());
        },
        [this](const std::string& message) {
            // The player stays in the scene after a failed save, so the leaving flag is taken back
            // before the alert is shown.
            mLeaving = false;
            if (MessageAlertController* alert = CreateAndShowAlert(message))
                alert->CloseOnOk([this] { RestoreAfterFailedSave(); });
        });
}

// Second half of saving, started once the level is written: takes the preview, covers the screen,
// stores the level's info and loads the level list.
engine::Task BuildLevelContoller::TakePreviewThenLeave() {
    // The press that saves comes after this frame's 3D draw list was built, with the hand (in Passing mode)
    // still in it: the preview is the next frame, the first drawn without the hand.
    SetHandShown(false);
    co_await engine::NextFrame{};
    StartTask(BuildingLevelUtils::TakeScreenshot(*mLevel, [this] {
        // Kept as a function because it may have to wait: with a transition it runs after the
        // screen is covered, otherwise at once.
        auto finish = [this] {
            // Stored in the level info so that the next opening puts the player back here;
            // OnVoxelWillLoad reads it.
            if (mTeleportation) mLevel->LastPositionInfo = mTeleportation->CurrentPositionInfo();
            // The map and preview are safe already; a lost info file would lose only the place the
            // player stood, but say so rather than leave as if all went well.
            if (!MyLevelsUtils::CreateLevelInfoFile(*mLevel)) {
                mLeaving = false;
                // The screen may already be covered by the transition, so it is uncovered first;
                // otherwise the alert and the pause menu would come up behind it.
                if (RootCanvas && RootCanvas->SceneTransitionController)
                    RootCanvas->SceneTransitionController->PlayDisappearAnimation(nullptr);
                if (MessageAlertController* alert = CreateAndShowAlert(Localised("error_has_occurred")))
                    alert->CloseOnOk([this] { RestoreAfterFailedSave(); });
                return;
            }
            if (RootCanvas) SetShown(RootCanvas->LoadingText, true);
            SceneUtils::LoadScene(MyLevelsSceneName);
        };
        if (RootCanvas && RootCanvas->SceneTransitionController)
            RootCanvas->SceneTransitionController->PlayAppearAnimation(finish);
        else
            finish();
    }));
}

void BuildLevelContoller::RestoreAfterFailedSave() {
    // The confirmation hid the hand for the preview; the pause menu comes back as it was.
    SetHandShown(_gameMode == Mode::Passing);
    SetPauseState();
}

// The way out without saving, used by the exit confirmation and by the load error alert. Without a
// canvas the level list is loaded directly; otherwise the session handles leaving.
void BuildLevelContoller::LeaveToMyLevels() {
    mLeaving = true;
    if (!RootCanvas) {
        SceneUtils::LoadScene(MyLevelsSceneName);
        return;
    }
    mSession.LeaveTo(MyLevelsSceneName);
}

void BuildLevelContoller::ShowErrorLoadLevelAlert() {
    mSession.ShowErrorAlert([this] { LeaveToMyLevels(); });
}

MessageAlertController* BuildLevelContoller::CreateAndShowAlert(const std::string& message) {
    return mSession.ShowAlert(message);
}

// Returns null when there is no template to build the question from, so callers must test the
// result.
YesNoAlertController* BuildLevelContoller::CreateAndShowYesNoAlert(const std::string& message) {
    if (!RootCanvas || !RootCanvas->YesNoAlertTemplate) {
        engine::Log::Error("BuildLevelContoller: no confirmation template to ask '" + message + "'", sceneObject());
        return nullptr;
    }
    YesNoAlertController* alert = RootCanvas->YesNoAlertTemplate.Instantiate(RootCanvas->sceneObject());
    if (alert && alert->MessageText) alert->MessageText->SetText(message);
    return alert;
}

// Asks a question and runs yes only if the Yes button is pressed. If the alert can't be made, the
// action does not run: leaving or saving without an answer would be worse than staying.
void BuildLevelContoller::Confirm(const std::string& message, std::function<void()> yes) {
    YesNoAlertController* alert = CreateAndShowYesNoAlert(message);
    if (!alert) return;
    // Held as a Ref, so closing does nothing if the alert has already been destroyed, for example
    // by a second press.
    engine::Ref<engine::SceneObject> made(alert->sceneObject());
    auto close = [made] {
        if (made) engine::Object::Destroy(made.get());
    };
    if (alert->NoButton) alert->NoButton->onClick.AddListener(close);
    if (alert->YesButton)
        alert->YesButton->onClick.AddListener([close, yes = std::move(yes)] {
            // The question is closed before the action runs, so an alert raised by the action,
            // such as a refused save, is not shown together with it.
            close();
            yes();
        });
}

// Switches the hand's object on or off and leaves its component in place. The hand is shown in
// Passing mode and hidden while building and for the preview.
void BuildLevelContoller::SetHandShown(bool shown) {
    if (!Player) return;
    if (auto* hand = Player->GetComponent<Skyhop::Level::HandController>())
        if (hand->Hand) hand->Hand->SetActive(shown);
}

}  // namespace Skyhop::BuildingGame
