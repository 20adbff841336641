#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "voxel/BlockInfo.h"
#include "voxel/MapFile.h"

// The block world that turns behind the main menu: floating islands all round a central one, so the
// camera that turns in place over the centre always has something to look at.
namespace menuworld {

// Kind names the world is made of, looked up in the block catalogue by name.
struct Palette {
    std::int16_t grass, dirt, stone, cobblestone, sand, sandstone, planks, log, bricks, snow, ice, glass,
        leaves, clay, mossyStone, marble, lava, cactus, finish, gravel, basalt;
};

// The palette's ids from the catalogue; false (and the missing name in `error`) when a kind is absent.
bool FindPalette(const Cubist::BlockDictionary& dictionary, Palette& palette, std::string& error);

// Builds the world from `seed`: the same seed gives the same map, block for block.
Cubist::MapFileObject Generate(const Palette& palette, std::uint32_t seed);

}  // namespace menuworld
