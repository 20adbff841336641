#pragma once

#include "tools/assetgen/Image.h"

namespace assetgen {

// Side of one atlas tile in pixels.
inline constexpr int TileSize = 16;

// Every picture the blocks use; a kind names one per face.
enum class Tile {
    GrassTop,
    GrassSide,
    Dirt,
    Stone,
    Cobblestone,
    Sand,
    SandstoneTop,
    SandstoneSide,
    Planks,
    LogSide,
    LogTop,
    Bricks,
    Snow,
    Ice,
    Glass,
    Leaves,
    Clay,
    MossyStone,
    MetalPlate,
    Crate,
    Marble,
    Lava,
    SpikesSide,
    SpikesTop,
    CactusSide,
    CactusTop,
    Finish,
    Gravel,
    BasaltSide,
    BasaltTop,
};

// Paints one 16 x 16 tile, row 0 at the top, seamless at its edges where the material allows.
Image PaintTile(Tile tile);

}  // namespace assetgen
