#pragma once

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "voxel/ChunkType.h"

namespace engine {
class SceneObject;
}

namespace Cubist {

class IVoxelProxy;
class VoxelTerrain;

// Hurt and finish blocks do not stop the player (their chunks ignore its collider), so contact is found
// here: every frame the cell holding the player's pivot is looked up in the Finish layer, then in the
// Hurt layer, and each layer's event fires once when the pivot enters a block of it. Walking on from one
// block of a layer into the next raises nothing; one frame outside re-arms it. The proxy, terrain and
// player are read once at creation from the IVoxelProxy on the same scene object.
class CollisionDetector : public engine::Behaviour {
public:
    // The player's pivot entered a hurt block.
    engine::Event<> HurtWasTriggered;
    // The player's pivot entered a finish block.
    engine::Event<> FinishWasTriggered;

    CollisionDetector() = default;

    // True when the player's pivot is inside a block of `layer`; raises that layer's event when it is and
    // `lastTriggered` is false. False (no event) when the terrain or the player is gone.
    bool CheckTrigger(Cubist::ChunkType layer, bool lastTriggered);
    // True when the cell holding `point` has a block of `layer` (no event).
    bool Contains(Cubist::ChunkType layer, engine::Vector3 point) const;
    // Whether the pivot was inside a finish / hurt block at the last check of that layer.
    bool lastFinishTriggered() const { return _mLastFinishTriggered; }
    bool lastHurtTriggered() const { return _mLastHurtTriggered; }
    // The proxy, terrain and player read at creation (null when missing or gone).
    IVoxelProxy* voxelProxy() const;
    VoxelTerrain* voxelTerrain() const;
    engine::SceneObject* player() const;

    void Awake() override;
    void Update() override;

private:
    // Raises the event of `layer` (none for Common).
    void Raise(Cubist::ChunkType layer);

    engine::Ref<engine::Component> _voxelProxy;
    engine::Ref<VoxelTerrain> _voxelTerrain;
    engine::Ref<engine::SceneObject> _player;
    bool _mLastFinishTriggered = false;
    bool _mLastHurtTriggered = false;
};

}  // namespace Cubist
