/*
 * Ties a block's id to its catalogue entry, at construction or later on request.
 */
#include "voxel/Block.h"

#include "engine/core/Log.h"
#include "voxel/Chunk.h"
#include "voxel/VoxelTerrain.h"

namespace Cubist {

Block::Block(Chunk* chunk, std::int16_t blockId) : id(blockId), parent(chunk) {
    if (chunk && chunk->parent()) {
        SetBlockInfo(chunk->parent()->blockDictionary.get());
    } else {
        engine::Log::Warning(
            "A block has been created using 'new Block()', please create block using "
            "VoxelTerrain.SetBlockID() "
            "instead.");
    }
}

void Block::SetBlockInfo(const BlockDictionary* dictionary) {
    if (!dictionary) return;
    // Points into the dictionary's own vector, so it holds only while that vector is neither
    // resized nor destroyed.
    if (const BlockInfo* info = dictionary->Find(id)) blockInfo = info;
}

}  // namespace Cubist
