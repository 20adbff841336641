/*
 * Builds the bundle by passing the levels and page size to SplitIntoPages and wrapping the pages
 * it returns.
 */
#include "game/LevelsPagesBundle.h"

#include "game/ContentPagesDelegate.h"

namespace Skyhop {

LevelsPagesBundle LevelsPagesBundle::Split(const std::vector<std::shared_ptr<ICommunityLevelInfo>>& levels,
                                           std::int32_t pageSize) {
    return LevelsPagesBundle{SplitIntoPages(levels, pageSize)};
}

}  // namespace Skyhop
