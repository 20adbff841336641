#pragma once

#include <cmath>
#include <filesystem>
#include <set>
#include <string>
#include <tuple>

#include "engine/core/Math.h"
#include "engine/kit/MovementConstants.h"
#include "engine/kit/MovementModel.h"
#include "engine/physics/CollisionWorld.h"
#include "leveltools/RouteScript.h"
#include "testing/CellMesh.h"
#include "testing/TempFolder.h"
#include "voxel/MapFile.h"

namespace levels_test {

// Hand-made maps for the solver: boxes of blocks per layer and a start.
struct MapMaker {
    Cubist::MapFileObject map;

    MapMaker& Common(engine::Vector3Int lo, engine::Vector3Int hi) { return Box(map.CommonBlocks, lo, hi); }
    MapMaker& Hurt(engine::Vector3Int lo, engine::Vector3Int hi) { return Box(map.HurtBlocks, lo, hi); }
    MapMaker& Finish(engine::Vector3Int lo, engine::Vector3Int hi) { return Box(map.FinishBlocks, lo, hi); }
    MapMaker& Start(float x, float y, float z, float rotY = 0) {
        map.StartPositionInfo = {x, y, z, rotY};
        return *this;
    }

private:
    MapMaker& Box(std::vector<Cubist::BlockEntity>& list, engine::Vector3Int lo, engine::Vector3Int hi) {
        for (int x = lo.x; x <= hi.x; ++x)
            for (int y = lo.y; y <= hi.y; ++y)
                for (int z = lo.z; z <= hi.z; ++z) list.push_back({1, x, y, z});
        return *this;
    }
};

// A 3-wide runway along +z (x -1..1, z 0..5, top at 1) with the player on its back row facing +z.
inline MapMaker Runway() {
    MapMaker m;
    m.Common({-1, 0, 0}, {1, 0, 5}).Start(0.5f, 2.0f, 0.5f, 0);
    return m;
}

// Plays a script with the engine's own pieces only (exposed cell faces, MovementModel::Step) and the
// detector's rule, so a route is judged without the solver's world: true when the pivot reaches a finish
// cell before it touches a hurt cell or falls. For maps without removals (id -1).
inline bool ReachesFinishOnItsOwn(const Cubist::MapFileObject& map,
                                  const Skyhop::LevelTools::RouteScript& route) {
    std::vector<engine::Vector3Int> cells;
    for (const auto& b : map.CommonBlocks) cells.push_back({b.x, b.y, b.z});
    engine::CollisionWorld world;
    world.SetBodyFaces(1, engine::CellMesh::ExposedFaces(cells));
    auto key = [](engine::Vector3Int c) { return std::make_tuple(c.x, c.y, c.z); };
    std::set<std::tuple<int, int, int>> hurt, finish;
    for (const auto& b : map.HurtBlocks) hurt.insert(key({b.x, b.y, b.z}));
    for (const auto& b : map.FinishBlocks) finish.insert(key({b.x, b.y, b.z}));
    const auto& s = map.StartPositionInfo;
    engine::Vector3 pos{s.posX, s.posY, s.posZ};
    engine::MovementState state;
    for (const Skyhop::LevelTools::StepInput& in : Skyhop::LevelTools::ExpandRoute(route, s.rotY)) {
        engine::MovementModel::Step(pos, state, in.ToMovementInput(), Skyhop::LevelTools::SceneYaw(in.yaw),
                                    engine::MovementConstants::FixedStep, world);
        const engine::Vector3Int c{int(std::floor(pos.x)), int(std::floor(pos.y)), int(std::floor(pos.z))};
        if (hurt.count(key(c)) || pos.y < -100.0f) return false;
        if (finish.count(key(c))) return true;
    }
    return false;
}

}  // namespace levels_test
