#include "game/TerrainRenderDistance.h"

#include <algorithm>

namespace Skyhop::Level {

void TerrainRenderDistance::Apply() {
    if (!terrain) return;
    const float distance = terrain->renderDistance;
    if (settings) settings->renderDistance = distance;
    // Chunks show while their centre is in range, so their far corners reach a chunk further.
    if (camera) camera->farClipPlane = std::max(50.0f, distance + 2.0f * float(terrain->ChunkSize));
}

}  // namespace Skyhop::Level
