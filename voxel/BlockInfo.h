#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/data/Json.h"
#include "voxel/ChunkType.h"

namespace Cubist {

// The atlas tile of each face of a block kind; all 0 on construction.
struct BlockTexture {
    std::int32_t front = 0;   // face looking toward -z
    std::int32_t left = 0;    // face looking toward -x
    std::int32_t back = 0;    // face looking toward +z
    std::int32_t right = 0;   // face looking toward +x
    std::int32_t top = 0;     // face looking toward +y
    std::int32_t bottom = 0;  // face looking toward -y

    static constexpr auto JsonFields() {
        return std::make_tuple(engine::json::Field("front", &BlockTexture::front),
                               engine::json::Field("left", &BlockTexture::left),
                               engine::json::Field("back", &BlockTexture::back),
                               engine::json::Field("right", &BlockTexture::right),
                               engine::json::Field("top", &BlockTexture::top),
                               engine::json::Field("bottom", &BlockTexture::bottom));
    }
};

// One block kind of the catalogue.
struct BlockInfo {
    std::int16_t id = 0;
    std::string blockName = "Block";
    bool transparent = false;
    Cubist::ChunkType chunkType = Cubist::ChunkType::Common;
    BlockTexture blockTexture;

    // The editor's check after an edit: clamps id to 0..32767 (-1 stays reserved for empty cells).
    void OnValidate() {
        if (id < 0) id = 0;
    }

    static constexpr auto JsonFields() {
        return std::make_tuple(engine::json::Field("id", &BlockInfo::id),
                               engine::json::Field("blockName", &BlockInfo::blockName),
                               engine::json::Field("transparent", &BlockInfo::transparent),
                               engine::json::Field("chunkType", &BlockInfo::chunkType),
                               engine::json::Field("blockTexture", &BlockInfo::blockTexture));
    }
};

// The block catalogue: kinds in palette order.
struct BlockDictionary {
    std::vector<BlockInfo> blocksInfo;

    // Position of the first entry with this id, or -1 when none has it.
    int IndexOf(std::int16_t id) const {
        for (std::size_t i = 0; i < blocksInfo.size(); ++i)
            if (blocksInfo[i].id == id) return static_cast<int>(i);
        return -1;
    }
    // The first entry with this id, or null when none has it.
    const BlockInfo* Find(std::int16_t id) const {
        int i = IndexOf(id);
        return i < 0 ? nullptr : &blocksInfo[static_cast<std::size_t>(i)];
    }
    // Number of kinds.
    std::size_t size() const { return blocksInfo.size(); }
    // True when the catalogue holds no kind.
    bool empty() const { return blocksInfo.empty(); }

    static constexpr auto JsonFields() {
        return std::make_tuple(engine::json::Field("blocksInfo", &BlockDictionary::blocksInfo));
    }
};

}  // namespace Cubist
