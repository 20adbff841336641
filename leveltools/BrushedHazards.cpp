// Lists the hurt cells a route's body overlaps without its pivot entering them, which therefore do no
// harm. Easy to get wrong: the box is shrunk by a hair, since touching a face is not being inside.
#include "leveltools/BrushedHazards.h"

#include <algorithm>
#include <cmath>

#include "engine/kit/MovementConstants.h"

namespace Skyhop::LevelTools {

std::vector<engine::Vector3Int> BrushedHazards(const LevelWorld& world,
                                               const std::vector<engine::Vector3>& path) {
    // Touching a face is not being inside: the box is shrunk a hair, as the collision keeps it out of walls.
    constexpr float Skin = 1e-3f;
    const float half = engine::MovementConstants::BodyWidth / 2 - Skin,
                halfHeight = engine::MovementConstants::BodyHeight / 2 - Skin;
    std::vector<engine::Vector3Int> found;
    for (const engine::Vector3& p : path) {
        const engine::Vector3Int pivot = LevelWorld::CellOf(p);
        const int x0 = int(std::floor(p.x - half)), x1 = int(std::floor(p.x + half));
        const int y0 = int(std::floor(p.y - halfHeight)), y1 = int(std::floor(p.y + halfHeight));
        const int z0 = int(std::floor(p.z - half)), z1 = int(std::floor(p.z + half));
        for (int x = x0; x <= x1; ++x)
            for (int y = y0; y <= y1; ++y)
                for (int z = z0; z <= z1; ++z) {
                    const engine::Vector3Int c{x, y, z};
                    if (c == pivot || !world.IsHurt(c)) continue;
                    if (std::find(found.begin(), found.end(), c) == found.end()) found.push_back(c);
                }
    }
    return found;
}

}  // namespace Skyhop::LevelTools
