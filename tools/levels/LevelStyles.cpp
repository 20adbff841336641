#include "tools/levels/Generator.h"

namespace Skyhop::Levels {

namespace {

// Block ids per look, in the order of BlockStyle: floor, accent, pillar, obstacle, start, hurt, finish.
// The catalogue ("Blocks/DefaultBlocks") is still being made; these are the slots to fill from it. Until
// then every look uses the catalogue's first kinds and only the layers differ.
constexpr BlockStyle GroupStyles[GroupCount] = {
    {0, 0, 0, 0, 0, 0, 0},  // 1: meadow
    {0, 0, 0, 0, 0, 0, 0},  // 2: sand and sandstone
    {0, 0, 0, 0, 0, 0, 0},  // 3: woods
    {0, 0, 0, 0, 0, 0, 0},  // 4: stone and moss
    {0, 0, 0, 0, 0, 0, 0},  // 5: snow and ice
    {0, 0, 0, 0, 0, 0, 0},  // 6: bricks
    {0, 0, 0, 0, 0, 0, 0},  // 7: basalt and glow
    {0, 0, 0, 0, 0, 0, 0},  // 8: sky metal
};
constexpr BlockStyle PackStyles[] = {
    {0, 0, 0, 0, 0, 0, 0},  // pack 1
    {0, 0, 0, 0, 0, 0, 0},  // pack 2
    {0, 0, 0, 0, 0, 0, 0},  // pack 3
};

}  // namespace

const BlockStyle& StyleFor(int style) {
    const int pack = style - PackStyleBase;
    if (pack >= 0 && pack < int(std::size(PackStyles))) return PackStyles[pack];
    if (style < 1 || style > GroupCount) style = 1;
    return GroupStyles[style - 1];
}

}  // namespace Skyhop::Levels
