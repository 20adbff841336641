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

// In the order of BlockStyle: floor, accent, pillar, obstacle, start, hurt, finish.
constexpr BlockStyle GroupStyles[GroupCount] = {
    {Grass, WoodPlanks, Dirt, Log, Cobblestone, Spikes, FinishPad},    // 1: meadow
    {Sand, Sandstone, Sandstone, Crate, Clay, Cactus, FinishPad},      // 2: desert
    {WoodPlanks, Log, Log, Leaves, MossyStone, Spikes, FinishPad},     // 3: woods
    {MossyStone, Stone, Cobblestone, Gravel, Stone, Lava, FinishPad},  // 4: old stone
    {Snow, Ice, Stone, Snow, Marble, Spikes, FinishPad},               // 5: snow and ice
    {Bricks, Clay, Bricks, Crate, Cobblestone, Lava, FinishPad},       // 6: brickworks
    {Basalt, MetalPlate, Basalt, Stone, Gravel, Lava, FinishPad},      // 7: volcano
    {MetalPlate, Marble, Glass, Crate, Marble, Spikes, FinishPad},     // 8: sky works
};
constexpr BlockStyle PackStyles[] = {
    {Grass, Leaves, Log, Crate, WoodPlanks, Cactus, FinishPad},         // Meadow Hops
    {Basalt, Bricks, Cobblestone, MetalPlate, Stone, Lava, FinishPad},  // Ember Works
    {Marble, Snow, Glass, Ice, MetalPlate, Spikes, FinishPad},          // Cloud Steps
};

}  // namespace

const BlockStyle& StyleFor(int style) {
    const int pack = style - PackStyleBase;
    if (pack >= 0 && pack < int(std::size(PackStyles))) return PackStyles[pack];
    if (style < 1 || style > GroupCount) style = 1;
    return GroupStyles[style - 1];
}

}  // namespace Skyhop::Levels
