/*
 * Adds a fixed yaw in world space each frame, so a tilted camera still turns about the vertical.
 */
#include "game/MainMenuCameraRotation.h"

#include "engine/core/Transform.h"

namespace Skyhop {

void MainMenuCameraRotation::Update() {
    transform().Rotate({0, DegreesPerFrame, 0}, engine::Space::World);
}

}  // namespace Skyhop
