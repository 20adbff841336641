#pragma once

#include "engine/core/Scene.h"

namespace Skyhop {

// Builds "CommunityLevelsScene": the pack's levels nine to a page with the page buttons, the detail panel
// with the level's preview, the watch-video panel, the alert template, the loading text and the
// transition overlay. The pack comes from CommunityLevelsSceneController::currentLevels.
void BuildCommunityLevelsScene(engine::Scene& scene);

}  // namespace Skyhop
