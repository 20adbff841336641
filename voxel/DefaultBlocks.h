#pragma once

#include <cstdint>

namespace Cubist {

// The kinds of the default block catalogue ("Blocks/DefaultBlocks", written by tools/assetgen). A block's
// id is its position in the catalogue, so assetgen writes its kinds in exactly this order and checks it.
namespace DefaultBlocks {
enum Id : std::int16_t {
    Grass = 0,
    Dirt,
    Stone,
    Cobblestone,
    Sand,
    Sandstone,
    WoodPlanks,
    Log,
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
    Spikes,
    Cactus,
    Finish,
    Gravel,
    Basalt,
    Count
};
}  // namespace DefaultBlocks

}  // namespace Cubist
