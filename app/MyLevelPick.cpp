/*
 * Finds and makes the player's levels for the command line. The two functions that pick or create
 * a level both start from the sorted list, so a folder that can't be read stops them with the same
 * error.
 */
#include "app/MyLevelPick.h"

#include <algorithm>

#include "builder/MyLevelNumbers.h"
#include "builder/MyLevelsUtils.h"

namespace Skyhop::Cli {

using Skyhop::BuildingGame::MyLevelInfo;
using Skyhop::BuildingGame::MyLevelNumbers;
using Skyhop::BuildingGame::MyLevelsUtils;
using LevelPtr = std::shared_ptr<MyLevelInfo>;

engine::Result<std::vector<LevelPtr>> ListMyLevels() {
    std::vector<LevelPtr> levels;
    bool failed = false;
    // The callbacks fill these locals by reference and the result is read straight after, so this
    // relies on MyLevels calling back before it returns.
    MyLevelsUtils::MyLevels([&](std::vector<LevelPtr> l) { levels = std::move(l); }, [&] { failed = true; });
    if (failed) return engine::Result<std::vector<LevelPtr>>::Failure("the my-levels folder can't be read");
    // Stable, so levels that share a number keep the order they were read in, and FindMyLevel
    // returns the first of them.
    std::stable_sort(levels.begin(), levels.end(),
                     [](const LevelPtr& a, const LevelPtr& b) { return a->LevelNumber < b->LevelNumber; });
    return levels;
}

engine::Result<LevelPtr> FindMyLevel(int number) {
    auto levels = ListMyLevels();
    if (!levels.ok()) return engine::Result<LevelPtr>::Failure(levels.error());
    for (const LevelPtr& l : levels.value())
        if (l->LevelNumber == number) return l;
    return engine::Result<LevelPtr>::Failure("there is no level " + std::to_string(number) +
                                             " (skyhop mylevels list shows them)");
}

engine::Result<LevelPtr> NewMyLevel() {
    auto levels = ListMyLevels();
    if (!levels.ok()) return engine::Result<LevelPtr>::Failure(levels.error());
    // With a limit of ten, nine stored levels let another be made and ten refuse it.
    if (int(levels.value().size()) >= MyLevelNumbers::MaxLevels)
        return engine::Result<LevelPtr>::Failure(MyLevelNumbers::MaxLevelsText);
    const int number = MyLevelNumbers::Next();
    LevelPtr made;
    // The failure callback does nothing, because made staying null already tells of it.
    MyLevelsUtils::CreateLevel(number, [&](LevelPtr l) { made = std::move(l); }, [] {});
    if (!made) return engine::Result<LevelPtr>::Failure("the level could not be created (see the log)");
    // The number is marked as used only after the level exists, so a failed creation doesn't
    // report it.
    MyLevelNumbers::Used(number);
    return made;
}

}  // namespace Skyhop::Cli
