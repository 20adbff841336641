#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "game/LevelController.h"

namespace Skyhop::Level {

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

}  // namespace Skyhop::Level
