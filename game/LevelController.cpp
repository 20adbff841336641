/*
 * Runs the play session of one level: it loads the map, holds the player still until the floor is
 * ready, and switches the canvas between play, pause, finish and fail. Awake takes the chosen
 * level and connects the session callbacks, buttons and video events; Start then begins the load.
 * Triggers and clicks go through SetState, which redraws the widgets with ChangeStateHandle before
 * telling the StateChanged listeners. PlayerMayMove joins the stored state with the load flags to
 * decide whether the character controller runs.
 */
#include "game/LevelController.h"

#include <exception>
#include <utility>

#include "engine/core/Log.h"
#include "engine/core/StaticReset.h"
#include "engine/core/Time.h"
#include "game/GlobalAppInfo.h"
#include "game/LevelsManagerUtils.h"
#include "game/SceneUtils.h"
#include "game/ScreenChange.h"
#include "game/StringsManager.h"
#include "services/ads/AdsController.h"
#include "services/analytics/AnalyticsUtils.h"
#include "services/bridge/AndroidUtils.h"
#include "services/video/RewardedVideo.h"
#include "ui/ClickTable.h"
#include "ui/Shown.h"
#include "voxel/Chunk.h"
#include "voxel/VoxelTerrain.h"

namespace Skyhop::Level {

using Larkspur::Components::Ads::AdsController;
using Larkspur::Components::Ads::AdsControllerSceneObject;

// Carries the chosen level into the scene. Awake copies it to _levelInfo, so a later change here
// does not affect a controller that is already running.
std::shared_ptr<ILevelInfo> LevelController::CurrentLevelInfo;

namespace {
// Each test starts without a level chosen, as a fresh run of the game does.
const engine::ResetHook resetHook("LevelController.CurrentLevelInfo",
                                  [] { LevelController::CurrentLevelInfo.reset(); });

std::string Localised(const char* key) {
    return StringsManager::Instance().GetString(key);
}

// Gives the strings table key for an overlay's heading. GamePlay has none, as ChangeStateHandle
// writes StateText only for the other states.
const char* StateTextKey(LevelUiState state) {
    switch (state) {
        case LevelUiState::Pause:
            return "pause";
        case LevelUiState::Finish:
            return "level_passed";
        case LevelUiState::Fail:
            return "level_not_passed";
        case LevelUiState::GamePlay:
            break;
    }
    return "";
}
}  // namespace

// Setting the current state again neither redraws nor notifies, so code that needs a redraw calls
// ChangeStateHandle itself. The new state is stored first because ChangeStateHandle ends by asking
// PlayerMayMove, which reads _mState. Listeners come last and find the widgets already switched.
void LevelController::SetState(LevelUiState state) {
    if (state == _mState) return;
    _mState = state;
    ChangeStateHandle(state);
    StateChanged.Invoke(state);
}

void LevelController::Awake() {
    _levelInfo = CurrentLevelInfo;

    _adsController = GetComponent<AdsControllerSceneObject>();
    _audioSource = GetComponent<engine::AudioSource>();
    mTeleportation = GetComponent<Skyhop::PlayerTeleportationController>();
    if (Player) {
        mCharacterController = Player->GetComponent<engine::FirstPersonMovement>();
        _playerCameraLook = Player->GetComponent<engine::CameraLook>();
    } else {
        engine::Log::Error("LevelController: no player is set", sceneObject());
    }
    if (!RootCanvas) engine::Log::Error("LevelController: no root canvas is set", sceneObject());

    // The callbacks are registered here, before Start asks the session's loader to run, so they
    // are in place for the whole load. The redraw callback uses ChangeStateHandle because the
    // state itself has not changed and SetState would return early.
    mSession.Begin(PlaySession::Canvas::Of(RootCanvas),
                   {.willLoad = [this](const Cubist::StartPositionInfo& s) { OnVoxelWillLoad(s); },
                    .didLoad = [this](const Cubist::StartPositionInfo&) { OnVoxelDidLoad(); },
                    .errorLoad = [this] { OnVoxelErrorLoad(); },
                    .finish = [this] { OnFinishTriggered(); },
                    .hurt = [this] { OnHurtTriggered(); },
                    .hideAll = [this] { HideAllWidgets(); },
                    .redraw = [this] { ChangeStateHandle(State()); },
                    .applySettings =
                        [this](float sensitivity, float size) {
                            if (_playerCameraLook) _playerCameraLook->sensitivity = sensitivity;
                            ApplyJumpButtonSize(size);
                        }});
    // The player stays frozen from here until FinishLoadWhenTheStartIsSolid sets mLoadEnded.
    SetCharacterControllerEnabled(false);

    if (RootCanvas) SetShown(RootCanvas->SharePanelController, false);

    if (_levelInfo && RootCanvas && RootCanvas->LevelNameText)
        RootCanvas->LevelNameText->SetText("№: " + std::to_string(_levelInfo->number()));

    WireButtons();

    SetState(LevelUiState::GamePlay);
    // SetState returns early if GamePlay is already stored, so this direct call makes sure the
    // first layout is drawn either way.
    ChangeStateHandle(State());

    RewardedVideo& video = RewardedVideo::Instance();
    // The service may report on its own thread.
    ListenOnMainThread(video.ShowResultFailedEvent, [this] { ShowResultFailedHandle(); });
    ListenOnMainThread(video.ShowResultFinishedEvent, [this] { ShowResultFinishedHandle(); });
}

void LevelController::Start() {
    LoadLevel();
    if (RootCanvas && RootCanvas->SceneTransitionController)
        RootCanvas->SceneTransitionController->PlayDisappearAnimation(nullptr);
}

// Starts the loader when there is both a map and a loader. Otherwise it ends the load as failed by
// itself, because no loader callback will come to do so; it sets the same flags as
// OnVoxelErrorLoad, and they keep the player still even if the state returns to GamePlay.
void LevelController::LoadLevel() {
    std::optional<std::string> map = _levelInfo ? _levelInfo->levelData() : std::nullopt;
    // The map is moved out only inside this branch, so the error checks below can still test
    // whether there was one.
    if (Cubist::VoxelLoader* loader = mSession.loader(); map && loader) {
        loader->StartTask(loader->LoadMapWithDelay(std::move(*map)));
        return;
    }
    if (!_levelInfo)
        engine::Log::Error("LevelController: no level to play", sceneObject());
    else if (!map)
        engine::Log::Error("LevelController: level " + _levelInfo->id() + " has no map", sceneObject());
    SetCharacterControllerEnabled(false);
    mLoadEnded = true;
    mLoadFailed = true;
    ShowErrorLoadLevelAlert();
}

void LevelController::Update() {
    engine::SceneObject* player = Player.get();
    if (!player) return;
    // Strictly below: a player at exactly MinimumY is still in the world.
    if (player->transform().position().y < GlobalAppInfo::MinimumY && !_triggered) {
        // The player stays below the limit in the frames that follow; without this flag each of
        // them would dispatch another fail and start the sound again.
        _triggered = true;
        if (_adsController) _adsController->DispatchLevelFail();
        PlaySound(FallsSound);
        SetState(LevelUiState::Fail);
    }
}

// Pauses only from GamePlay, so going to the background during Finish or Fail keeps that overlay
// and its buttons.
void LevelController::OnApplicationPause(bool paused) {
    // Coming back changes nothing: the player resumes from the pause menu.
    if (paused && State() == LevelUiState::GamePlay) SetState(LevelUiState::Pause);
}

// Draws a state from scratch: everything is hidden, then what the state needs is shown. Repeated
// calls therefore give the same layout, and any open share, video or settings panel is closed on
// the way.
void LevelController::ChangeStateHandle(LevelUiState state) {
    if (state == LevelUiState::GamePlay) {
        AdsController::Instance().ShowBanner();
        HideAllWidgets();
        if (RootCanvas) {
            SetShown(RootCanvas->PauseButton, true);
            SetShown(RootCanvas->PlayerControlsPanel, true);
        }
    } else {
        AdsController::Instance().HideBanner();
        HideAllWidgets();
        if (LevelRootCanvasController* c = RootCanvas.get()) {
            SetShown(c->PausePanel, true);
            SetShown(c->LevelNameText, true);
            SetShown(c->StateText, true);
            SetShown(c->MainMenuButton, true);
            SetShown(c->RestartButton, true);
            SetShown(c->RateGameButton, true);
            SetShown(c->ShareButton, true);
            // The remaining buttons depend on the overlay: Pause offers resume, settings and the
            // video, Fail only the video, Finish only the next level.
            SetShown(c->ResumeButton, state == LevelUiState::Pause);
            SetShown(c->SettingsButton, state == LevelUiState::Pause);
            SetShown(c->CanNotPassLevelButton, state == LevelUiState::Pause || state == LevelUiState::Fail);
            SetShown(c->NextLevelButton, state == LevelUiState::Finish);
            if (c->StateText) c->StateText->SetText(Localised(StateTextKey(state)));
        }
    }
    // The stored state decides, not the one just drawn: re-applying an overlay's state never frees the
    // player while a panel is up, nor before the load has ended.
    SetCharacterControllerEnabled(PlayerMayMove());
}

// Any widget shown by ChangeStateHandle or by a click handler must be listed here too; one left
// out would stay on screen in the next state. Alerts belong to the session and are not touched.
void LevelController::HideAllWidgets() {
    LevelRootCanvasController* c = RootCanvas.get();
    if (!c) return;
    SetShown(c->PlayerControlsPanel, false);
    SetShown(c->MainMenuButton, false);
    SetShown(c->PausePanel, false);
    SetShown(c->NextLevelButton, false);
    SetShown(c->PauseButton, false);
    SetShown(c->RestartButton, false);
    SetShown(c->RateGameButton, false);
    SetShown(c->LevelNameText, false);
    SetShown(c->ResumeButton, false);
    SetShown(c->CanNotPassLevelButton, false);
    SetShown(c->WatchVideoPanelController, false);
    SetShown(c->SharePanelController, false);
    SetShown(c->StateText, false);
    SetShown(c->ShareButton, false);
    SetShown(c->SettingsButton, false);
    SetShown(c->SettingsController, false);
}

void LevelController::ApplyJumpButtonSize(float size) {
    if (JumpButton) JumpButton->transform().SetLocalScale({size, size, size});
}

void LevelController::ShowErrorLoadLevelAlert() {
    mSession.ShowErrorAlert([this] { LeaveTo(SceneUtils::MainScene); });
}

MessageAlertController* LevelController::CreateAndShowAlert(const std::string& message) {
    return mSession.ShowAlert(message);
}

// The session's alert is asked about first because it does not depend on RootCanvas being set.
bool LevelController::PanelOrAlertShown() const {
    if (mSession.AlertShown()) return true;
    if (!RootCanvas) return false;
    const LevelRootCanvasController& c = *RootCanvas;
    return IsShown(c.PausePanel) || IsShown(c.SettingsController) || IsShown(c.SharePanelController) ||
           IsShown(c.WatchVideoPanelController);
}

void LevelController::SetCharacterControllerEnabled(bool enabled) {
    if (mCharacterController) mCharacterController->SetEnabled(enabled);
}

// One audio source serves every sound here, so the clip has to be set before each Play.
void LevelController::PlaySound(const engine::AudioClipPtr& clip) {
    if (!_audioSource) return;
    _audioSource->clip = clip;
    _audioSource->Play();
}

void LevelController::LeaveTo(const std::string& scene) {
    mSession.LeaveTo(scene);
}

void LevelController::OnVoxelWillLoad(const Cubist::StartPositionInfo& start) {
    // Kept for StartChunksHaveColliders, which looks up the chunks around this point once the map
    // is in.
    mStartPivot = {start.posX, start.posY, start.posZ};
    if (_playerCameraLook) _playerCameraLook->Reset();
    if (mTeleportation) {
        // The start must be updated before the teleport, or the player would be sent to the
        // previous start position.
        mTeleportation->UpdateStartPosition(start);
        mTeleportation->TeleportToStart();
    }
}

// The map has arrived, but its chunks may still be waiting to be built, so the load does not count
// as ended yet; the task started here decides that.
void LevelController::OnVoxelDidLoad() {
    if (const auto* loader = GetComponent<Cubist::VoxelLoader>()) mLoadedMap = loader->loadedMap();
    StartTask(FinishLoadWhenTheStartIsSolid());
}

// A single dirty chunk of the Common type near the start is enough to answer no; other chunk types
// are not waited for. Without a terrain the answer is yes, as there is nothing to wait for.
bool LevelController::StartChunksHaveColliders() const {
    Cubist::VoxelTerrain* terrain = Terrain();
    if (!terrain) return true;
    for (const Cubist::Chunk* chunk : terrain->GetChunks(mStartPivot, 1))
        if (chunk->ChunkType == Cubist::ChunkType::Common && chunk->dirty) return false;
    return true;
}

engine::Task LevelController::FinishLoadWhenTheStartIsSolid() {
    // Chunk colliders come from builds off the main thread; a player freed before the floor under the
    // start has its collider falls through it (or sinks into it) on a busy machine.
    const double giveUpAt = engine::Time::timeAsDouble() + 10.0;
    // Ends on whichever comes first, the chunks or the deadline: a wait begun at time 5 gives up
    // just after 15.
    co_await engine::Until{
        [this, giveUpAt] { return StartChunksHaveColliders() || engine::Time::timeAsDouble() > giveUpAt; }};
    // The wait does not tell which condition ended it, so the chunks are checked again.
    if (!StartChunksHaveColliders())
        engine::Log::Warning("LevelController: the chunks around the start are still unbuilt; playing on",
                             sceneObject());
    mLoadEnded = true;
    // Paused (or ended) while the map loaded: the player stays still until the play state comes back.
    SetCharacterControllerEnabled(PlayerMayMove());
    // Fires after a timeout and while paused as well, so listeners must not take it to mean that
    // the player can already move.
    LevelReady.Invoke();
}

// A failed load sets mLoadEnded too, so mLoadFailed needs its own test; without it, resuming after
// a failure would free the player in a world with no map.
bool LevelController::PlayerMayMove() const {
    return _mState == LevelUiState::GamePlay && mLoadEnded && !mLoadFailed;
}

void LevelController::OnVoxelErrorLoad() {
    SetCharacterControllerEnabled(false);
    mLoadEnded = true;
    mLoadFailed = true;
    ShowErrorLoadLevelAlert();
}

void LevelController::OnFinishTriggered() {
    // The ad, the report and the unlock come whatever the state; a second touch in Finish repeats them.
    if (_adsController) _adsController->DispatchLevelFinish();
    if (_levelInfo) {
        AnalyticsUtils::TrackLevelComplete(*_levelInfo, true);
        // The level is marked as passed before the state changes, so StateChanged listeners and
        // the next level button already find it passed.
        LevelsManagerUtils::LevelWasPassed(*_levelInfo);
    }
    // On a repeated touch Finish is already stored, so this neither redraws nor notifies again.
    SetState(LevelUiState::Finish);
}

void LevelController::OnHurtTriggered() {
    if (_adsController) _adsController->DispatchLevelFail();
    PlaySound(FizzSound);
    SetState(LevelUiState::Fail);
}

// A fully watched video counts as passing the level, but the report carries false where a real
// finish carries true. The state is not changed here; the move to Finish is one of the callbacks
// given to the panel in WireButtons.
void LevelController::ShowResultFinishedHandle() {
    if (RootCanvas && RootCanvas->WatchVideoPanelController)
        RootCanvas->WatchVideoPanelController->SetLevelPassedState();
    if (_levelInfo) {
        AnalyticsUtils::TrackLevelComplete(*_levelInfo, false);
        LevelsManagerUtils::LevelWasPassed(*_levelInfo);
    }
}

void LevelController::ShowResultFailedHandle() {
    // A skipped or failed video grants nothing.
}

void LevelController::WireButtons() {
    LevelRootCanvasController* c = RootCanvas.get();
    if (!c) return;
    WireClicks<LevelController>(*this, {{c->PauseButton, &LevelController::OnPauseClick},
                                        {c->ResumeButton, &LevelController::OnResumeClick},
                                        {c->MainMenuButton, &LevelController::OnMainMenuClick},
                                        {c->RestartButton, &LevelController::OnRestartClick},
                                        {c->NextLevelButton, &LevelController::OnNextLevelClick},
                                        {c->CanNotPassLevelButton, &LevelController::OnCanNotPassLevelClick},
                                        {c->ShareButton, &LevelController::OnShareClick},
                                        {c->RateGameButton, &LevelController::OnRateGameClick}});

    // The entries are positional: go back to the stored state, move to Finish, show an alert,
    // redraw. Their order must match the panel's own struct.
    if (WatchVideoPanelController* panel = c->WatchVideoPanelController.get())
        panel->Wire({[this] { BackToState(); },
                     [this] { SetState(LevelUiState::Finish); },
                     [this](const std::string& message) { return CreateAndShowAlert(message); },
                     [this] { ChangeStateHandle(State()); },
                     {}});
    if (c->SharePanelController && c->SharePanelController->BackButton)
        c->SharePanelController->BackButton->AddListener([this] { BackToState(); });
}

void LevelController::OnPauseClick() {
    SetState(LevelUiState::Pause);
}

// Safe to press while the map is still loading: the play widgets return, but PlayerMayMove keeps
// the player still until the load has ended.
void LevelController::OnResumeClick() {
    SetState(LevelUiState::GamePlay);
}

void LevelController::OnMainMenuClick() {
    LeaveTo(SceneUtils::MainScene);
}

// Restarts without loading the map again: the camera and the player go back to the start and play
// resumes. With a transition controller this happens once the screen is covered, otherwise at
// once.
void LevelController::OnRestartClick() {
    auto restart = [this] {
        if (_playerCameraLook) _playerCameraLook->Reset();
        if (mTeleportation) mTeleportation->TeleportToStart();
        SetState(LevelUiState::GamePlay);
        if (RootCanvas && RootCanvas->SceneTransitionController)
            RootCanvas->SceneTransitionController->PlayDisappearAnimation(nullptr);
        // Arms the fall check in Update again; otherwise a fall after a restart would not end the
        // level.
        _triggered = false;
        // Comes last, so listeners find the player back at the start and the state at GamePlay.
        Restarted.Invoke();
    };
    if (RootCanvas && RootCanvas->SceneTransitionController)
        RootCanvas->SceneTransitionController->PlayAppearAnimation(restart);
    else
        restart();
}

void LevelController::OnNextLevelClick() {
    auto next = [this] {
        // No level and no next level both give null here, and both lead to the completion scene.
        std::shared_ptr<ILevelInfo> level = _levelInfo ? _levelInfo->nextLevel() : nullptr;
        if (level)
            SceneUtils::LoadLevelScene(std::move(level));
        else
            SceneUtils::LoadScene(SceneUtils::CompletePassingLevelScene);
    };
    if (RootCanvas)
        ScreenChange::LeaveAfterTransition(RootCanvas->SceneTransitionController, RootCanvas->LoadingText,
                                           sceneObject(), next);
    else
        next();
}

// Swaps the overlay's buttons for the video panel without touching _mState. Pause or Fail stays
// stored, which is what lets BackToState bring the right overlay back.
void LevelController::OnCanNotPassLevelClick() {
    HideAllWidgets();
    if (!RootCanvas) return;
    SetShown(RootCanvas->PausePanel, true);
    SetShown(RootCanvas->WatchVideoPanelController, true);
    if (RootCanvas->WatchVideoPanelController) RootCanvas->WatchVideoPanelController->SetQuestionState();
}

// The stored state is kept here as well: closing a share panel opened from Finish draws the Finish
// overlay again, with its next level button.
void LevelController::OnShareClick() {
    HideAllWidgets();
    if (!RootCanvas) return;
    SetShown(RootCanvas->PausePanel, true);
    SetShown(RootCanvas->SharePanelController, true);
}

void LevelController::OnRateGameClick() {
    // A missing store plug-in must not take the frame down with it.
    try {
        CompatUtils::RateApp();
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("LevelController: can't open the store page: ") + e.what(),
                           sceneObject());
    }
}

// Uses ChangeStateHandle rather than SetState, which would do nothing because the state never
// changed while the panel was open.
void LevelController::BackToState() {
    HideAllWidgets();
    ChangeStateHandle(State());
}

}  // namespace Skyhop::Level
