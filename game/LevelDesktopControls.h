#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "game/LevelController.h"

namespace Skyhop::Level {

// The desktop's keys for the level scene. Esc: an alert's OK or No, a panel's way out (settings, share,
// watch-video), else the pause button while playing and the resume button in the pause menu. Enter: the
// alert's or the panel's default button (resume, next level, restart). R: the restart button's path in
// GamePlay, Pause and Fail. No key acts while the transition overlay covers the screen. The cursor is
// captured for mouse look only while playing.
class LevelDesktopControls : public engine::Behaviour {
public:
    engine::Ref<LevelController> controller;

    // True while the current state's own widgets are up (no panel or alert over them).
    bool StateWidgetsUp() const;
    // True while the transition overlay covers the screen.
    bool Covered() const;

    void Update() override;
    // Frees the cursor.
    void OnDisable() override;

private:
    void HandleKeys(LevelController& c, LevelRootCanvasController& canvas);
};

}  // namespace Skyhop::Level
