#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/render/MeshComponents.h"

namespace Cubist {

class Chunk;

// Sits on each chunk's scene object: shows the chunk while it is within the terrain's render distance of
// the main camera, checked once every updateRate seconds. The terrain's ChunkWatch ticks it each frame
// while it is near the camera or shown; a far hidden chunk is not ticked at all.
class ChunkManager : public engine::Behaviour {
public:
    bool destroyUnused = false;  // allow disposal when far away (nothing in the game switches it on)
    bool dirty = false;    // a block of the chunk was changed; never cleared; such chunks are never disposed
    float updateRate = 1;  // seconds between distance checks
    Chunk* parent = nullptr;                     // the chunk it manages (cleared when the chunk goes)
    static engine::Ref<engine::Camera> _camera;  // cached main camera, shared
    float timer = 0;                             // seconds until the next check
    bool wasVisible = false;                     // the chunk has been within render distance at least once

    // The cached main camera, fetched again from the scene when the cached one is gone.
    static engine::Camera* camera();
    // The centre of the chunk in world space.
    engine::Vector3 centeredPosition() const;
    // Shows or hides the chunk by its distance to the camera; may dispose a far, unused chunk.
    void UpdateChunk();

    // One frame: counts the timer down, or checks and restarts it.
    void Tick();
};

}  // namespace Cubist
