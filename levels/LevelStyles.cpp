#include "levels/Generator.h"

namespace Skyhop::Levels {

namespace {

// Kinds of the default catalogue ("Blocks/DefaultBlocks", made by assetgen: the id is the palette
// position). The level tests hold these to the catalogue's names and layers.
enum Kind : std::int16_t {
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
    FinishPad,
    Gravel,
    Basalt
};

// In the order of BlockStyle: floor, accent, pillar, obstacle, start, hurt, finish, trunk, crown, ice.
constexpr BlockStyle GroupStyles[GroupCount] = {
    {Grass, WoodPlanks, Dirt, Log, Cobblestone, Spikes, FinishPad, Log, Leaves, Ice},        // 1: meadow
    {Sand, Sandstone, Sandstone, Crate, Clay, Cactus, FinishPad, Sandstone, Sand, Ice},      // 2: desert
    {WoodPlanks, Log, Log, Leaves, MossyStone, Spikes, FinishPad, Log, Leaves, Ice},         // 3: woods
    {MossyStone, Stone, Cobblestone, Gravel, Stone, Lava, FinishPad, Log, MossyStone, Ice},  // 4: old stone
    {Snow, Ice, Stone, Snow, Marble, Spikes, FinishPad, Log, Snow, Ice},                // 5: snow and ice
    {Bricks, Clay, Bricks, Crate, Cobblestone, Lava, FinishPad, Log, Leaves, Ice},      // 6: brickworks
    {Basalt, MetalPlate, Basalt, Stone, Gravel, Lava, FinishPad, Basalt, Gravel, Ice},  // 7: volcano
    {MetalPlate, Marble, Glass, Crate, Marble, Spikes, FinishPad, Glass, Marble, Ice},  // 8: sky works
};
constexpr BlockStyle PackStyles[] = {
    {Grass, Leaves, Log, Crate, WoodPlanks, Cactus, FinishPad, Log, Leaves, Ice},            // Meadow Hops
    {Basalt, Bricks, Cobblestone, MetalPlate, Stone, Lava, FinishPad, Basalt, Bricks, Ice},  // Ember Works
    {Marble, Snow, Glass, Ice, MetalPlate, Spikes, FinishPad, Glass, Snow, Ice},             // Cloud Steps
};

}  // namespace

const BlockStyle& StyleFor(int style) {
    const int pack = style - PackStyleBase;
    if (pack >= 0 && pack < int(std::size(PackStyles))) return PackStyles[pack];
    if (style < 1 || style > GroupCount) style = 1;
    return GroupStyles[style - 1];
}

}  // namespace Skyhop::Levels
