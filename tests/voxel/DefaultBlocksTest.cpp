#include <gtest/gtest.h>

#include "voxel/DefaultBlocks.h"
#include "voxel/MapTool.h"

namespace {

using namespace Cubist::DefaultBlocks;

// The shipped catalogue (made by assetgen) holds every kind at the id the game's code names it by, in
// its layer: shipped levels, the demo map and the level looks all build on these ids.
TEST(DefaultBlocks, TheShippedCatalogueHoldsEachKindAtItsId) {
    Cubist::MapTool::Catalogue catalogue = Cubist::MapTool::LoadDefaultCatalogue();
    ASSERT_TRUE(catalogue.dictionary) << catalogue.problem;
    const Cubist::BlockDictionary& kinds = *catalogue.dictionary;
    EXPECT_EQ(kinds.blocksInfo.size(), std::size_t(Count));
    struct Case {
        Id id;
        const char* name;
        Cubist::ChunkType layer;
    };
    const Case cases[] = {
        {Grass, "Grass", Cubist::ChunkType::Common},
        {Dirt, "Dirt", Cubist::ChunkType::Common},
        {Stone, "Stone", Cubist::ChunkType::Common},
        {WoodPlanks, "Wood Planks", Cubist::ChunkType::Common},
        {Log, "Log", Cubist::ChunkType::Common},
        {Bricks, "Bricks", Cubist::ChunkType::Common},
        {Glass, "Glass", Cubist::ChunkType::Common},
        {Leaves, "Leaves", Cubist::ChunkType::Common},
        {MossyStone, "Mossy Stone", Cubist::ChunkType::Common},
        {MetalPlate, "Metal Plate", Cubist::ChunkType::Common},
        {Lava, "Lava", Cubist::ChunkType::Hurt},
        {Spikes, "Spikes", Cubist::ChunkType::Hurt},
        {Cactus, "Cactus", Cubist::ChunkType::Hurt},
        {Finish, "Finish", Cubist::ChunkType::Finish},
        {Basalt, "Basalt", Cubist::ChunkType::Common},
    };
    for (const Case& c : cases) {
        const Cubist::BlockInfo* info = kinds.Find(c.id);
        ASSERT_NE(info, nullptr) << c.name;
        EXPECT_EQ(info->blockName, c.name);
        EXPECT_EQ(int(info->chunkType), int(c.layer)) << c.name;
    }
}

}  // namespace
