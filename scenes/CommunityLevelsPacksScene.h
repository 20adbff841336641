#pragma once

#include "engine/core/Scene.h"

namespace Skyhop {

// Builds "CommunityLevelsPacksScene": the packs shipped with the game (LevelsPacksList::ResourcePath),
// one wide item each, with the back button, the loading text and the transition overlay.
void BuildCommunityLevelsPacksScene(engine::Scene& scene);

}  // namespace Skyhop
