/*
 * Each frame the keys become presses on the level's buttons first and the cursor lock is chosen
 * afterwards, so a state change made by a key already counts for the cursor in that frame. An
 * alert comes first, then a panel lying over the state's widgets, then those widgets themselves.
 * Nothing is kept here between frames: the state is read anew from the controller and its canvas.
 */
#include "game/LevelDesktopControls.h"

#include "engine/core/Application.h"
#include "engine/input/Input.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "game/LevelRootCanvasController.h"
#include "ui/KeyboardNavigation.h"

namespace Skyhop::Level {

namespace {

bool OnScreen(const engine::Ref<engine::Button>& b) {
    return b && b->sceneObject()->activeInHierarchy() && b->IsInteractable();
}

}  // namespace

// One button stands for each state's whole set, so whatever hides or disables that button makes
// this false. A missing canvas or button gives false as well.
bool LevelDesktopControls::StateWidgetsUp() const {
    const LevelController* c = controller.get();
    const LevelRootCanvasController* canvas = c ? c->RootCanvas.get() : nullptr;
    if (!canvas) return false;
    switch (c->State()) {
        case LevelUiState::GamePlay:
            return OnScreen(canvas->PauseButton);
        case LevelUiState::Pause:
            return OnScreen(canvas->ResumeButton);
        case LevelUiState::Finish:
        case LevelUiState::Fail:
            return OnScreen(canvas->RestartButton);
    }
    return false;
}

// The overlay counts only above an alpha of 0.01, so the last trace of a fade no longer holds the
// keys back, while at 0.5 they still wait.
bool LevelDesktopControls::Covered() const {
    const LevelController* c = controller.get();
    const LevelRootCanvasController* canvas = c ? c->RootCanvas.get() : nullptr;
    if (!canvas || !canvas->SceneTransitionController) return false;
    const auto* group = canvas->SceneTransitionController->sceneObject()->GetComponent<engine::CanvasGroup>();
    return group && group->sceneObject()->activeInHierarchy() && group->alpha > 0.01f;
}

void LevelDesktopControls::Update() {
    LevelController* c = controller.get();
    if (!c) return;
    LevelRootCanvasController* canvas = c->RootCanvas.get();
    // Keys wait while the overlay covers the screen: a second R or Esc mid-fade would start it again.
    if (canvas && !Covered()) HandleKeys(*c, *canvas);
    // An alert can come up while the state is still the play state (a failed load): it needs the cursor.
    const bool play =
        c->State() == LevelUiState::GamePlay && engine::Application::isFocused() && !c->PanelOrAlertShown();
    const engine::CursorLockMode want = play ? engine::CursorLockMode::Locked : engine::CursorLockMode::None;
    if (engine::Cursor::lockState() != want) engine::Cursor::SetLockState(want);
}

void LevelDesktopControls::HandleKeys(LevelController& c, LevelRootCanvasController& canvas) {
    const bool escape = engine::Input::GetKeyDown(engine::KeyCode::Escape);
    const bool enter = engine::Input::GetKeyDown(engine::KeyCode::Return) ||
                       engine::Input::GetKeyDown(engine::KeyCode::KeypadEnter);
    const bool restart = engine::Input::GetKeyDown(engine::KeyCode::R);
    if (!escape && !enter && !restart) return;

    // R looks for an alert too: finding one makes stateUp false, which stops the restart at the
    // end.
    engine::Button* alert = KeyboardNavigation::AlertButton(!escape);
    const bool stateUp = !alert && StateWidgetsUp();
    // Esc is served first and returns, so Esc and Enter in the same frame act once, as Esc.
    if (escape) {
        if (alert) {
            alert->Press();
        } else if (!stateUp) {
            // A panel over the state's widgets (settings, share, watch-video): its own way out.
            if (engine::Button* out = KeyboardNavigation::CancelButton()) out->Press();
        } else if (c.State() == LevelUiState::GamePlay) {
            // No null test is needed here: stateUp is true only after OnScreen has found
            // PauseButton set.
            canvas.PauseButton->onClick.Invoke();
        } else if (c.State() == LevelUiState::Pause) {
            canvas.ResumeButton->onClick.Invoke();
        }
        return;
    }
    if (enter) {
        if (alert)
            alert->Press();
        else if (c.State() != LevelUiState::GamePlay)
            KeyboardNavigation::Enter();
        return;
    }
    // R: the Restart button's own path, also while playing where the button is not shown.
    const bool restartable = c.State() == LevelUiState::GamePlay ? c.loadEnded()
                                                                 : c.State() != LevelUiState::Finish;
    // In GamePlay and Pause stateUp tested another button, so RestartButton needs its own null
    // test. While playing, R waits for loadEnded; in Finish it does nothing.
    if (restart && stateUp && restartable && canvas.RestartButton) canvas.RestartButton->onClick.Invoke();
}

// Update stops once the component is disabled, so a captured cursor would otherwise stay captured.
void LevelDesktopControls::OnDisable() {
    engine::Cursor::SetLockState(engine::CursorLockMode::None);
}

}  // namespace Skyhop::Level
