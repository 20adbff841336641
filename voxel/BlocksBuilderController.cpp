/*
 * Edits the terrain at the cell the camera points at and keeps the kind to place next. Placing,
 * removing and picking each cast a fresh ray and do nothing without a hit. Edits go through the
 * history when there is one, otherwise straight to the terrain, and end with a refresh. Picking
 * and stepping meet in SelectIndex, which keeps the index, the current kind and the icon in step.
 */
#include "voxel/BlocksBuilderController.h"

#include "engine/render/MeshComponents.h"
#include "voxel/BlockDisplayController.h"
#include "voxel/EditHistory.h"
#include "voxel/VoxelTerrain.h"

namespace Cubist {

void BlocksBuilderController::Awake() {
    if (!mCamera) mCamera = engine::Camera::main();
}

std::optional<BlockAim> BlocksBuilderController::Aim() const {
    return BlockAim::FromCamera(mCamera ? mCamera.get() : engine::Camera::main());
}

void BlocksBuilderController::Show() {
    if (BlockDisplayController && CurrentBlock) BlockDisplayController->Display(CurrentBlock->id);
}

void BlocksBuilderController::PlaceBlock() {
    VoxelTerrain* terrain = Terrain.get();
    if (!terrain || !CurrentBlock) return;
    std::optional<BlockAim> aim = Aim();
    if (!aim) return;
    const engine::Vector3Int c = aim->PlacingCell();
    if (History)
        History->Set(*terrain, c.x, c.y, c.z, CurrentBlock->id, CurrentBlock->chunkType);
    else
        terrain->SetBlockID(c.x, c.y, c.z, CurrentBlock->id, CurrentBlock->chunkType);
    terrain->FastRefresh();
}

void BlocksBuilderController::DestroyBlock() {
    VoxelTerrain* terrain = Terrain.get();
    if (!terrain) return;
    std::optional<BlockAim> aim = Aim();
    if (!aim) return;
    const engine::Vector3Int c = aim->RemovingCell();
    // Layers are separate, so one cell may hold a block in several. The break after the first
    // match makes each call remove one at most, and the next call takes the next layer.
    for (ChunkType layer : {ChunkType::Common, ChunkType::Hurt, ChunkType::Finish}) {
        if (!terrain->ContainsBlock(c.x, c.y, c.z, layer)) continue;
        if (History)
            History->Set(*terrain, c.x, c.y, c.z, -1, layer);
        else
            terrain->RemoveBlockAt(c.x, c.y, c.z, layer);
        break;
    }
    terrain->FastRefresh();
}

void BlocksBuilderController::Pipette() {
    VoxelTerrain* terrain = Terrain.get();
    if (!terrain || !BlockDictionary) return;
    std::optional<BlockAim> aim = Aim();
    if (!aim) return;
    const engine::Vector3Int c = aim->RemovingCell();
    for (ChunkType layer : {ChunkType::Common, ChunkType::Finish, ChunkType::Hurt}) {
        const std::int16_t id = terrain->GetBlockID(c.x, c.y, c.z, layer);
        if (id == -1) continue;
        const int index = BlockDictionary->IndexOf(id);
        // An id without a catalogue entry does not end the search; a lower-priority layer may
        // still hold a known kind.
        if (index < 0) continue;
        SelectIndex(index);
        return;
    }
}

void BlocksBuilderController::SelectIndex(std::int32_t index) {
    if (!BlockDictionary || index < 0 || std::size_t(index) >= BlockDictionary->size()) return;
    mCurrentBlockIndex = index;
    // This is a copy, so later changes to the catalogue entry do not reach CurrentBlock until it
    // is selected again.
    CurrentBlock = BlockDictionary->blocksInfo[std::size_t(index)];
    Show();
}

void BlocksBuilderController::NextBlock() {
    if (!BlockDictionary) return;
    // Adding 1 to the index rather than subtracting 1 from the unsigned size keeps an empty
    // catalogue from wrapping around.
    if (std::size_t(mCurrentBlockIndex) + 1 < BlockDictionary->size()) SelectIndex(mCurrentBlockIndex + 1);
}

void BlocksBuilderController::PreviousBlock() {
    if (mCurrentBlockIndex > 0) SelectIndex(mCurrentBlockIndex - 1);
}

}  // namespace Cubist
