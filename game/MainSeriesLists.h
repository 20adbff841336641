#pragma once

#include <array>
#include <memory>
#include <string>

#include "game/GroupsLevelsController.h"
#include "game/LevelsList.h"

namespace Skyhop {

// The resource path of group `group`'s (1..8) level list: "Levels/2018/Lists/Group_<group>".
std::string MainSeriesListPath(int group);
// The eight groups' level lists: the shipped list of each group when there is one; for a group without
// one (logged) its range of the main series made from the level numbers ("2018_<n>", linked in order
// through the whole series, no pictures).
std::array<std::shared_ptr<LevelsList>, GroupsLevelsController::GroupCount> MainSeriesGroupLists();

}  // namespace Skyhop
