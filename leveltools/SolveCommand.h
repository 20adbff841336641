#pragma once

#include <ostream>
#include <string>

#include "engine/data/Result.h"
#include "voxel/MapFile.h"

namespace Skyhop::LevelTools {

// What `skyhop level solve` was asked.
struct SolveCommandOptions {
    std::string target;    // a map file, or a level id ("2018_12", "community_31")
    std::string routeOut;  // where to write the route script (empty: nowhere)
    bool json = false;     // print the verdict and metrics as one JSON object
};

// The shipped resource path of a level id: "Levels/2018/2018_N" for the main series, the built-in
// pack's folder for "community_N"; empty when the id is neither.
std::string LevelResourcePath(const std::string& id);
// A map from a file, else from a level id through the shipped resources; the error says which failed.
engine::Result<Cubist::MapFileObject> LoadMapArgument(const std::string& target);

// `skyhop level solve FILE|ID [--route OUT] [--json]`: 0 and "passable" with the route's time and jumps,
// 1 and "not passable" with the farthest point reached, 2 when the map can't be read (or the route
// can't be written).
int RunSolveCommand(const SolveCommandOptions& options, std::ostream& out, std::ostream& err);

}  // namespace Skyhop::LevelTools
