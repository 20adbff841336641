#pragma once

#include <string>
#include <string_view>

#include "engine/data/Result.h"
#include "voxel/BlockInfo.h"

namespace Skyhop {

// The shipped block catalogue and the pictures that go with it (all generated at build time).
class BlockCatalogue {
public:
    // The block dictionary (JSON).
    static constexpr const char* DictionaryPath = "Blocks/DefaultBlocks";
    // The terrain atlas (PNG): 16 x 16 tiles of 16 px, tile t at column t % 16, row t / 16 from the top.
    static constexpr const char* AtlasPath = "Blocks/TerrainAtlas";
    // The palette's icon sheet (PNG): 8 x 8 cells, cell k (row by row from the top left) pictures kind k.
    static constexpr const char* IconsPath = "Blocks/BlockIcons";
    // Tiles per side of the atlas, and cells per side of the icon sheet.
    static constexpr int AtlasTiling = 16;
    // Pixels per side of one atlas tile.
    static constexpr int TilePixels = 16;
    // How far faces sample inside their tile, as a fraction of it: half a texel, so a face's edge samples
    // the middle of its own edge texel and never the neighbouring tile, at any distance or angle.
    static constexpr float TileInset = 0.5f / float(TilePixels);
    static constexpr int IconTiling = 8;

    // The shipped dictionary, or why it cannot be read or used.
    static engine::Result<Cubist::BlockDictionary> LoadDefault();
    // A dictionary from its JSON text: at least one kind, ids 0..32767 given once, known layers, tiles of
    // the atlas; otherwise why not.
    static engine::Result<Cubist::BlockDictionary> Parse(std::string_view text);
    // One kind as a line of `skyhop blocks`: id, name, layer and transparent, tab-separated.
    static std::string ListLine(const Cubist::BlockInfo& kind);
};

}  // namespace Skyhop
