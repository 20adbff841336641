// The hazards a route's body passes through while its pivot stays out of them.
#include <gtest/gtest.h>

#include <vector>

#include "leveltools/BrushedHazards.h"
#include "leveltools/LevelWorld.h"
#include "voxel/MapFile.h"

namespace {

using engine::Vector3;
using engine::Vector3Int;

// A 9 x 9 floor, lava at (5, 1, 5), the finish in a corner.
Cubist::MapFileObject Floor() {
    Cubist::MapFileObject map;
    for (int x = 0; x < 9; ++x)
        for (int z = 0; z < 9; ++z) map.CommonBlocks.push_back({2, x, 0, z});
    // This cell spans 5 to 6 in x, 1 to 2 in y and 5 to 6 in z, resting on the floor's top face at
    // y = 1. The positions in the cases below are measured against these faces.
    map.HurtBlocks.push_back({18, 5, 1, 5});
    map.FinishBlocks.push_back({21, 8, 1, 8});
    map.StartPositionInfo = {1.5f, 1.9f, 1.5f, 0};
    return map;
}

TEST(BrushedHazards, OnlyTheCellsTheBodyEntersAndThePivotDoesNot) {
    // The paths are given by hand and not simulated, so a pivot may even lie inside a floor block,
    // as the one at y = 0.2 does.
    const Skyhop::LevelTools::LevelWorld world(Floor());
    ASSERT_TRUE(world.playableProblem().empty()) << world.playableProblem();
    const struct {
        const char* name;
        std::vector<Vector3> path;
        // At x = 4.8 the pivot is 0.2 from the lava's face and the body reaches in; at 4.7 the
        // distance is 0.3 and it merely touches, which doesn't count.
        std::vector<Vector3Int> brushed;
    } cases[] = {
        {"the body's side in the lava", {{4.8f, 1.9f, 5.5f}}, {{5, 1, 5}}},
        {"its head reaching into it from below", {{5.5f, 0.2f, 5.5f}}, {{5, 1, 5}}},
        {"only touching its face", {{4.7f, 1.9f, 5.5f}}, {}},
        {"far from it", {{2.5f, 1.9f, 2.5f}}, {}},
        {"the pivot inside (that fails the route)", {{5.5f, 1.9f, 5.5f}}, {}},
        {"brushed twice, listed once",
         {{4.8f, 1.9f, 5.5f}, {4.8f, 1.9f, 5.6f}, {2.5f, 1.9f, 2.5f}},
         {{5, 1, 5}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Skyhop::LevelTools::BrushedHazards(world, c.path), c.brushed) << c.name;
}

}  // namespace
