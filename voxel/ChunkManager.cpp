// Shows or hides a chunk by its distance to the main camera, checked every few seconds, and may dispose of
// it when far. Easy to get wrong: disposal frees the chunk and this component with it, so nothing may
// follow it, and only a chunk once shown and never edited is let go.
#include "voxel/ChunkManager.h"

#include "engine/core/SceneObject.h"
#include "engine/core/StaticReset.h"
#include "engine/core/Time.h"
#include "voxel/Chunk.h"
#include "voxel/VoxelTerrain.h"

namespace Cubist {

engine::Ref<engine::Camera> ChunkManager::_camera;

engine::Camera* ChunkManager::camera() {
    static const engine::ResetHook resetHook("Cubist.ChunkManager", [] { ChunkManager::_camera = nullptr; });
    if (!_camera) _camera = engine::Camera::main();
    return _camera.get();
}

engine::Vector3 ChunkManager::centeredPosition() const {
    const float half = parent ? float(parent->size) / 2.0f : 0.0f;
    return transform().position() + engine::Vector3{half, half, half};
}

// Distances change slowly next to the frame rate: each chunk looks every updateRate seconds, not every frame.
void ChunkManager::Tick() {
    if (timer > 0) {
        timer -= engine::Time::deltaTime();
        return;
    }
    UpdateChunk();
    timer = updateRate;
}

void ChunkManager::UpdateChunk() {
    if (!parent || !parent->parent()) return;
    engine::Camera* cam = camera();
    if (!cam) return;  // nothing to measure from: chunks stay as they are
    const VoxelTerrain& terrain = *parent->parent();
    engine::Vector3 eye = cam->transform().position();
    engine::Vector3 centre = centeredPosition();
    if (terrain.ignoreYAxis) eye.y = centre.y = 0;
    const float d = engine::Vector3::Distance(eye, centre);
    const bool inRange = d <= terrain.renderDistance;
    parent->SetVisible(inRange);
    if (inRange) {
        wasVisible = true;
    } else if (!dirty && wasVisible && destroyUnused && d > terrain.disposeDistance) {
        // Only a chunk once shown and with no edit waiting is let go: one loaded far away keeps its blocks.
        parent->Delete();  // frees the chunk; parent is null afterwards
    }
}

}  // namespace Cubist
