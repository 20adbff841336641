#include "game/LevelDesktopControls.h"

#include "engine/core/Application.h"
#include "engine/input/Input.h"
#include "engine/ui/Button.h"
#include "game/LevelRootCanvasController.h"

namespace Skyhop::Level {

void LevelDesktopControls::Update() {
    LevelController* c = controller.get();
    if (!c) return;
    if (engine::Input::GetKeyDown(engine::KeyCode::Escape) && c->RootCanvas) {
        engine::Button* b = nullptr;
        if (c->State() == LevelUiState::GamePlay) b = c->RootCanvas->PauseButton.get();
        if (c->State() == LevelUiState::Pause) b = c->RootCanvas->ResumeButton.get();
        // Only a button on screen: Esc never resumes from under an open panel or alert.
        if (b && b->sceneObject()->activeInHierarchy() && b->IsInteractable()) b->onClick.Invoke();
    }
    // An alert can come up while the state is still the play state (a failed load): it needs the cursor.
    const bool play =
        c->State() == LevelUiState::GamePlay && engine::Application::isFocused() && !c->PanelOrAlertShown();
    const engine::CursorLockMode want = play ? engine::CursorLockMode::Locked : engine::CursorLockMode::None;
    if (engine::Cursor::lockState() != want) engine::Cursor::SetLockState(want);
}

void LevelDesktopControls::OnDisable() {
    engine::Cursor::SetLockState(engine::CursorLockMode::None);
}

}  // namespace Skyhop::Level
