#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "game/LevelInfo.h"

namespace Skyhop {

// A community pack's levels split into pages, as the community levels screen keeps them.
struct LevelsPagesBundle {
    std::vector<std::vector<std::shared_ptr<ICommunityLevelInfo>>> Pages;

    // The levels in order, cut into consecutive pages of `pageSize` (the last holds the rest).
    static LevelsPagesBundle Split(const std::vector<std::shared_ptr<ICommunityLevelInfo>>& levels,
                                   std::int32_t pageSize);
    // Number of pages.
    std::int32_t PagesCount() const { return std::int32_t(Pages.size()); }
};

}  // namespace Skyhop
