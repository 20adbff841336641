#include "leveltools/Generator.h"
#include "voxel/DefaultBlocks.h"

namespace Skyhop::LevelTools {

namespace {

// Looks are built of the default catalogue's kinds; the level tests hold each to its layer.
using namespace Cubist::DefaultBlocks;

// In the order of BlockStyle: floor, accent, pillar, obstacle, start, hurt, finish, trunk, crown, ice.
constexpr BlockStyle GroupStyles[GroupCount] = {
    {Grass, WoodPlanks, Dirt, Log, Cobblestone, Spikes, Finish, Log, Leaves, Ice},        // 1: meadow
    {Sand, Sandstone, Sandstone, Crate, Clay, Cactus, Finish, Sandstone, Sand, Ice},      // 2: desert
    {WoodPlanks, Log, Log, Leaves, MossyStone, Spikes, Finish, Log, Leaves, Ice},         // 3: woods
    {MossyStone, Stone, Cobblestone, Gravel, Stone, Lava, Finish, Log, MossyStone, Ice},  // 4: old stone
    {Snow, Ice, Stone, Snow, Marble, Spikes, Finish, Log, Snow, Ice},                     // 5: snow and ice
    {Bricks, Clay, Bricks, Crate, Cobblestone, Lava, Finish, Log, Leaves, Ice},           // 6: brickworks
    {Basalt, MetalPlate, Basalt, Stone, Gravel, Lava, Finish, Basalt, Gravel, Ice},       // 7: volcano
    {MetalPlate, Marble, Glass, Crate, Marble, Spikes, Finish, Glass, Marble, Ice},       // 8: sky works
};
constexpr BlockStyle PackStyles[] = {
    {Grass, Leaves, Log, Crate, WoodPlanks, Cactus, Finish, Log, Leaves, Ice},            // Meadow Hops
    {Basalt, Bricks, Cobblestone, MetalPlate, Stone, Lava, Finish, Basalt, Bricks, Ice},  // Ember Works
    {Marble, Snow, Glass, Ice, MetalPlate, Spikes, Finish, Glass, Snow, Ice},             // Cloud Steps
};

}  // namespace

const BlockStyle& StyleFor(int style) {
    const int pack = style - PackStyleBase;
    if (pack >= 0 && pack < int(std::size(PackStyles))) return PackStyles[pack];
    if (style < 1 || style > GroupCount) style = 1;
    return GroupStyles[style - 1];
}

}  // namespace Skyhop::LevelTools
