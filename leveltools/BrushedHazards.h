#pragma once

#include <vector>

#include "engine/core/Math.h"
#include "leveltools/LevelWorld.h"

namespace Skyhop::LevelTools {

// The hurt cells the body passes through along `path` (pivot positions, one a step) without the pivot
// entering them: they do nothing, as the detector only looks at the pivot's cell, so a maker may wonder why
// lava did not fail the route. Each cell once, in the order first brushed.
std::vector<engine::Vector3Int> BrushedHazards(const LevelWorld& world,
                                               const std::vector<engine::Vector3>& path);

}  // namespace Skyhop::LevelTools
