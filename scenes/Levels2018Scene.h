#pragma once

#include "engine/core/Scene.h"

namespace Skyhop {

// Builds "Levels2018Scene": the group chooser and the eight lists, the watch-video panels, the alert
// template, the loading text and the transition overlay.
void BuildLevels2018Scene(engine::Scene& scene);

}  // namespace Skyhop
