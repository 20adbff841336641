/*
 * Keeps the next level number in one preference: Used(3) raises it to 4, and a later Used(2)
 * changes nothing.
 */
#include "builder/MyLevelNumbers.h"

#include "engine/data/Prefs.h"

namespace Skyhop::BuildingGame {

std::int32_t MyLevelNumbers::Next() {
    return engine::PlayerPrefs::GetInt(LevelIncrementKey, 1);
}

void MyLevelNumbers::Used(std::int32_t number) {
    if (number + 1 > Next()) engine::PlayerPrefs::SetInt(LevelIncrementKey, number + 1);
}

}  // namespace Skyhop::BuildingGame
