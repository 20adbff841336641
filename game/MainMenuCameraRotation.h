#pragma once

#include "engine/core/Component.h"

namespace Skyhop {

// Turns the main menu's camera slowly over the block world behind the menu.
class MainMenuCameraRotation : public engine::Behaviour {
public:
    // Degrees turned each frame. A fixed step, not scaled by frame time: 12 degrees a second at 60 fps.
    static constexpr float DegreesPerFrame = 0.2f;

    // Turns its object by DegreesPerFrame about the world's vertical axis.
    void Update() override;
};

}  // namespace Skyhop
