/*
 * Turns the desktop's keys into actions of the building scene, frame by frame. An open alert takes
 * the keys first, then Esc acts according to the UI state, and the remaining keys work only in
 * GamePlay, so at most one of these branches runs in a frame. Menu actions go through the canvas
 * buttons and so respect their visibility and interactable state, while block choice and history
 * call the controller directly. The cursor lock is worked out last, from the state those actions
 * left behind.
 */
#include "builder/BuildDesktopControls.h"

#include <algorithm>

#include "builder/BuildLevelContoller.h"
#include "engine/core/Application.h"
#include "engine/core/Scene.h"
#include "engine/input/Input.h"
#include "ui/KeyboardNavigation.h"
#include "voxel/VoxelTerrain.h"

namespace Skyhop::BuildingGame {

namespace {
using engine::Input;
using engine::KeyCode;

// Presses a button the way a click would: only when it is on screen and can be pressed.
bool Press(const engine::Ref<engine::Button>& button) {
    engine::Button* b = button.get();
    if (!b || !b->sceneObject()->activeInHierarchy() || !b->IsInteractable()) return false;
    b->onClick.Invoke();
    return true;
}

// An alert waits for its own buttons: no key acts behind it. Alerts list themselves while shown, so this
// per-frame question reads that short list instead of searching the scene.
template <class T>
bool AnyListedIn(const engine::Scene* scene) {
    for (const T* alert : T::Listed())
        if (alert->sceneObject()->scene() == scene) return true;
    return false;
}

// An object that belongs to no scene counts as having no alert. Both kinds of alert are looked
// for, and those of other scenes are passed over.
bool AlertOpen(const engine::SceneObject& anyObject) {
    const engine::Scene* scene = anyObject.scene();
    return scene && (AnyListedIn<MessageAlertController>(scene) || AnyListedIn<YesNoAlertController>(scene));
}
}  // namespace

void BuildDesktopControls::Update() {
    BuildLevelContoller* c = controller.get();
    if (!c || !c->RootCanvas) return;
    BuildLevelCanvasController& canvas = *c->RootCanvas;
    const BuildingLevelUiState state = c->State();
    // Read once, before the keys: the key press that closes an alert then does nothing else in
    // this frame, and the cursor stays free until the next one.
    const bool alert = AlertOpen(*sceneObject());

    if (alert) {
        // As on every other screen: Esc is the alert's way out (OK, or No), Enter its OK or Yes.
        const bool enter = Input::GetKeyDown(KeyCode::Return) || Input::GetKeyDown(KeyCode::KeypadEnter);
        if (Input::GetKeyDown(KeyCode::Escape)) {
            if (engine::Button* b = KeyboardNavigation::AlertButton(false)) b->Press();
        } else if (enter) {
            if (engine::Button* b = KeyboardNavigation::AlertButton(true)) b->Press();
        }
    } else if (Input::GetKeyDown(KeyCode::Escape)) {
        switch (state) {
            case BuildingLevelUiState::GamePlay:
                Press(canvas.PauseButton);
                break;
            case BuildingLevelUiState::Pause:
                // From the settings panel, Esc is its back button.
                if (canvas.SettingsController && canvas.SettingsController->sceneObject()->activeInHierarchy())
                    Press(canvas.SettingsController->BackButton);
                else
                    Press(canvas.ResumeButton);
                break;
            case BuildingLevelUiState::Blocks:
                if (canvas.BlocksPanelController) Press(canvas.BlocksPanelController->BackButton);
                break;
            case BuildingLevelUiState::Help:
                if (canvas.BuildingGameHelpController) Press(canvas.BuildingGameHelpController->BackButton);
                break;
            // Esc does nothing in the other states, such as Fail, where the controller returns to
            // play by itself.
            default:
                break;
        }
    } else if (state == BuildingLevelUiState::GamePlay) {
        // Taken before F is handled, so the building keys of this frame still follow the mode the
        // frame began with.
        const bool building = c->GameMode() == BuildLevelGameMode::Building;
        const bool ctrl = Input::GetKey(KeyCode::LeftControl) || Input::GetKey(KeyCode::RightControl);
        if (Input::GetKeyDown(KeyCode::Tab)) mCursorFreed = !mCursorFreed;
        if (Input::GetKeyDown(KeyCode::F)) c->ToggleGameMode();
        if (building) {
            if (Input::GetKeyDown(KeyCode::B)) Press(canvas.CurrentBlockButton);
            // Digits count from 1 and indices from 0: key 3 chooses index 2.
            for (int d = 1; d <= 9; ++d)
                if (Input::GetKeyDown(KeyCode(int(KeyCode::Alpha0) + d))) c->SelectBlockIndex(d - 1);
            const float wheel = Input::mouseScrollDelta().y;
            // The wheel moves one kind per frame however far it turned. With no kind chosen the
            // current index is -1, and either direction gives 0; past the last kind
            // SelectBlockIndex ignores the request.
            if (wheel != 0) c->SelectBlockIndex(std::max(0, c->CurrentBlockIndex() + (wheel > 0 ? 1 : -1)));
            if (Input::GetKeyDown(KeyCode::Q)) c->PickAimedBlock();
            if (ctrl && Input::GetKeyDown(KeyCode::Z)) c->Undo();
            if (ctrl && Input::GetKeyDown(KeyCode::Y)) c->Redo();
        }
    }

    // The state is asked for again because a key above may have changed it: when Esc has just
    // paused the game, the cursor is released in the same frame.
    const bool play = c->State() == BuildingLevelUiState::GamePlay && !alert && !mCursorFreed &&
                      engine::Application::isFocused();
    const engine::CursorLockMode want = play ? engine::CursorLockMode::Locked : engine::CursorLockMode::None;
    if (engine::Cursor::lockState() != want) engine::Cursor::SetLockState(want);
}

// Update no longer runs while disabled, so a captured cursor has to be released here.
void BuildDesktopControls::OnDisable() {
    engine::Cursor::SetLockState(engine::CursorLockMode::None);
}

}  // namespace Skyhop::BuildingGame
