/*
 * Turns the player's position into finish and hurt events. Awake resolves the proxy, terrain and
 * player once; each Update then passes a layer's previous result into CheckTrigger and stores the
 * new one, so those two flags are the only state carried between frames. CheckTrigger asks
 * Contains about the cell and calls Raise on a change from outside to inside.
 */
#include "voxel/CollisionDetector.h"

#include <cstdint>

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/kit/FirstPersonMovement.h"
#include "voxel/ChunkMath.h"
#include "voxel/IVoxelProxy.h"
#include "voxel/VoxelTerrain.h"

namespace Cubist {

void CollisionDetector::Awake() {
    IVoxelProxy* proxy = GetComponent<IVoxelProxy>();
    if (!proxy) {
        engine::Log::Error("CollisionDetector: no IVoxelProxy on this object, nothing will be detected",
                           sceneObject());
        // The references stay null on this path, so CheckTrigger returns false every frame without
        // raising anything.
        return;
    }
    // Cross-cast from the interface to its component base, the type the reference holds;
    // voxelProxy() casts back.
    _voxelProxy = dynamic_cast<engine::Component*>(proxy);
    _voxelTerrain = proxy->Terrain();
    _player = proxy->PlayerSceneObject();
    if (!_voxelTerrain)
        engine::Log::Warning("CollisionDetector: the voxel proxy has no terrain", sceneObject());
    if (!_player) engine::Log::Warning("CollisionDetector: the voxel proxy has no player", sceneObject());
}

void CollisionDetector::Update() {
    // Finish first: a cell that is both ends the level before it fails the attempt.
    _mLastFinishTriggered = CheckTrigger(Cubist::ChunkType::Finish, _mLastFinishTriggered);
    // The flag is assigned after CheckTrigger returns, so a handler run by the event still reads
    // the previous value.
    _mLastHurtTriggered = CheckTrigger(Cubist::ChunkType::Hurt, _mLastHurtTriggered);
}

bool CollisionDetector::Contains(Cubist::ChunkType layer, engine::Vector3 p) const {
    VoxelTerrain* terrain = _voxelTerrain.get();
    if (!terrain) return false;
    Chunk* chunk = terrain->FindChunk(p, layer);
    if (!chunk) return false;
    const engine::Vector3Int cell = ChunkMath::ToCell(p);
    // Terrain cell to chunk-local cell: x = -3 in a chunk starting at -16 gives 13. Widening to 64
    // bits first keeps the subtraction from overflowing 32 bits.
    return chunk
        ->GetBlock(int(std::int64_t(cell.x) - chunk->x), int(std::int64_t(cell.y) - chunk->y),
                   int(std::int64_t(cell.z) - chunk->z))
        .has_value();
}

bool CollisionDetector::CheckTrigger(Cubist::ChunkType layer, bool lastTriggered) {
    if (!_voxelTerrain) return false;
    engine::SceneObject* player = _player.get();
    if (!player) return false;

    // The pivot alone, no body extent: the cell that contains it, where the body was last stepped to.
    // Between two steps the drawn position can cut a corner through a cell the body never entered.
    const engine::FirstPersonMovement* body = player->GetComponent<engine::FirstPersonMovement>();
    if (!Contains(layer, body ? body->bodyPosition() : player->transform().position())) return false;

    // Results of false, true, true, false, true over five frames raise on the second and the
    // fifth.
    if (!lastTriggered) Raise(layer);
    return true;
}

void CollisionDetector::Raise(Cubist::ChunkType layer) {
    switch (layer) {
        case Cubist::ChunkType::Hurt:
            if (HurtWasTriggered.Count() > 0) HurtWasTriggered.Invoke();
            break;
        case Cubist::ChunkType::Finish:
            if (FinishWasTriggered.Count() > 0) FinishWasTriggered.Invoke();
            break;
        case Cubist::ChunkType::Common:
            break;
    }
}

IVoxelProxy* CollisionDetector::voxelProxy() const {
    // A null reference casts to null, so callers must check the result.
    return dynamic_cast<IVoxelProxy*>(_voxelProxy.get());
}
VoxelTerrain* CollisionDetector::voxelTerrain() const {
    return _voxelTerrain.get();
}
engine::SceneObject* CollisionDetector::player() const {
    return _player.get();
}

}  // namespace Cubist
