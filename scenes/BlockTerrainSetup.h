#pragma once

#include "engine/render/Material.h"

namespace Cubist {
class VoxelTerrain;
}

namespace Skyhop {

// The shipped block atlas as a point-filtered, alpha-clipped material; untextured (logged for `scene`)
// when the atlas is missing or broken.
engine::MaterialPtr BlockTerrainMaterial(const char* scene);
// Gives `terrain` the shipped block dictionary (an empty one, logged, when it does not load), the atlas
// material and its tiling.
void UseShippedBlocks(Cubist::VoxelTerrain& terrain, const char* scene);

}  // namespace Skyhop
