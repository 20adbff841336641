#pragma once

#include "engine/core/Scene.h"

namespace Skyhop {

// "InitialScene": no UI, only the start-up. An object "InitialSceneController" with its component, and a
// camera that clears to the transition cover's colour for the one frame before the menu.
void BuildInitialScene(engine::Scene& scene);

}  // namespace Skyhop
