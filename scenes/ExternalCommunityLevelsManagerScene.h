#pragma once

#include "engine/core/Scene.h"

namespace Skyhop {

// Builds "ExternalCommunityLevelsManagerScene": the downloadable packs six to a page with previous / next,
// the full-screen message, and the detail panel (name; play, download, update, delete; progress; error).
void BuildExternalCommunityLevelsManagerScene(engine::Scene& scene);

}  // namespace Skyhop
