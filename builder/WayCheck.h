#pragma once

#include <functional>
#include <memory>

#include "voxel/MapFile.h"

namespace Skyhop::BuildingGame {

// Asks the solver on a worker whether `map` has a way from its start to a finish block. `answer` runs on
// the main thread, unless `alive` has expired by then, with true when the solver is sure there is none; a
// search that ran out of time or tries says nothing for sure, and answers false.
void CheckForNoWay(Cubist::MapFileObject map, std::weak_ptr<int> alive,
                   std::function<void(bool noWay)> answer);

// True when a solver's stop reason is a verdict on the level rather than the search giving up.
bool IsAVerdict(const std::string& reason);

}  // namespace Skyhop::BuildingGame
