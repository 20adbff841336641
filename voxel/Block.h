#pragma once

#include <cstdint>
#include <string>

#include "voxel/BlockInfo.h"

namespace Cubist {

class Chunk;

// One stored cell as the game sees it: an id, the kind it resolved to and the chunk holding it. Chunks
// keep cells compact (see ChunkStorage.h) and hand out Blocks as values.
class Block {
public:
    std::int16_t id = -1;
    const BlockInfo* blockInfo = nullptr;  // the kind, or null when it has none
    Chunk* parent = nullptr;

    // A block of `chunk`: resolves its kind from the chunk's terrain dictionary; without a terrain it logs
    // a warning and keeps no kind.
    Block(Chunk* chunk, std::int16_t blockId);
    // A view of a stored cell, its kind already resolved (no lookup, no log).
    Block(Chunk* chunk, std::int16_t blockId, const BlockInfo* info)
        : id(blockId), blockInfo(info), parent(chunk) {}

    // Looks the kind up again in `dictionary`; when no entry matches, the kind stays as it was.
    void SetBlockInfo(const BlockDictionary* dictionary);
    // The kind's blockName, or "ERROR" when it has none.
    std::string ToString() const { return blockInfo ? blockInfo->blockName : std::string("ERROR"); }
};

}  // namespace Cubist
