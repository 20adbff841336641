/*
 * Turns its object a little each frame, scaled by frame time so the speed does not follow the
 * frame rate.
 */
#include "ui/LoadingIndicatorController.h"

#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"

namespace Skyhop {

void LoadingIndicatorController::Update() {
    transform().Rotate(engine::Vector3::back(), 90.0f * engine::Time::deltaTime(), engine::Space::Self);
}

}  // namespace Skyhop
