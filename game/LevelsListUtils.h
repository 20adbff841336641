#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "engine/core/Template.h"
#include "game/LevelInfo.h"
#include "game/LevelInfoPanel.h"

namespace engine {
class ScrollRect;
}

namespace Skyhop {

// Fills a scroll view with level items, as the community screens do for each page.
class LevelsListUtils {
public:
    // Called with the clicked item and its level.
    using ItemClick =
        std::function<void(LevelInfoPanel* item, const std::shared_ptr<ICommunityLevelInfo>& level)>;

    // Destroys every item under the view's content, makes one `levelItem` per level in order (Init with
    // the level, click calling `click`), and scrolls the view to the top at the end of this frame, once
    // the new items are laid out.
    static void CreateItemsAndFill(engine::ScrollRect* scrollRect,
                                   const engine::Template<LevelInfoPanel>& levelItem,
                                   const std::vector<std::shared_ptr<ICommunityLevelInfo>>& levels,
                                   ItemClick click);
};

}  // namespace Skyhop
