#pragma once

#include <memory>
#include <string>
#include <vector>

#include "builder/MyLevelInfo.h"
#include "engine/data/Result.h"

// The player's levels as the command line names them: by the number the list shows.
namespace Skyhop::Cli {

// Every readable level, ordered by number; why not when the folder can't be read.
engine::Result<std::vector<std::shared_ptr<Skyhop::BuildingGame::MyLevelInfo>>> ListMyLevels();
// The level numbered `number`, or why there is none.
engine::Result<std::shared_ptr<Skyhop::BuildingGame::MyLevelInfo>> FindMyLevel(int number);
// A new level with the next number (the ten-level limit holds), or why it could not be made.
engine::Result<std::shared_ptr<Skyhop::BuildingGame::MyLevelInfo>> NewMyLevel();

}  // namespace Skyhop::Cli
