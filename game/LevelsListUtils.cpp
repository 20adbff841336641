/*
 * Replaces the children of a scroll view's content with new level items and connects their buttons
 * to one click callback. The rebuild itself runs at once; only the jump to the top waits, in a
 * task started on the scroll view. Calling it again swaps in another set of levels, since the old
 * children are destroyed first.
 */
#include "game/LevelsListUtils.h"

#include <utility>

#include "engine/core/Log.h"
#include "engine/core/Task.h"
#include "engine/ui/Button.h"
#include "engine/ui/ScrollRect.h"
#include "game/ScrollRectUtils.h"

namespace Skyhop {

namespace {

engine::Task ScrollToTopAtEndOfFrame(engine::Ref<engine::ScrollRect> scrollRect) {
    co_await engine::EndOfFrame{};
    // The view can be destroyed while the task waits, so the Ref is tested after the wait.
    if (scrollRect) ScrollRectUtils::ScrollToTop(scrollRect.get());
}

}  // namespace

void LevelsListUtils::CreateItemsAndFill(engine::ScrollRect* scrollRect,
                                         const engine::Template<LevelInfoPanel>& levelItem,
                                         const std::vector<std::shared_ptr<ICommunityLevelInfo>>& levels,
                                         ItemClick click) {
    if (!scrollRect || !scrollRect->content) {
        engine::Log::Error("LevelsListUtils: no scroll view content to fill");
        return;
    }
    engine::SceneObject* content = scrollRect->content->sceneObject();
    // Counts down so that a child leaving the list during the loop can't shift the indices still
    // to visit.
    for (int i = content->childCount() - 1; i >= 0; --i)
        if (engine::SceneObject* child = content->GetChild(i); child && !child->IsDestroyed())
            engine::Object::Destroy(child);

    // One shared copy of the callback serves all the listeners, so its captures aren't copied for
    // each item.
    auto shared = std::make_shared<ItemClick>(std::move(click));
    for (const std::shared_ptr<ICommunityLevelInfo>& level : levels) {
        LevelInfoPanel* item = levelItem.Instantiate(content);
        if (!item) {
            engine::Log::Error("LevelsListUtils: the level item template made nothing", content);
            // A failed item ends the fill: those already made stay, and the scroll is not started.
            return;
        }
        item->Init(level);
        if (!item->Button) continue;
        engine::Ref<LevelInfoPanel> ref(item);
        item->Button->onClick.AddListener([ref, level, shared] {
            if (ref && *shared) (*shared)(ref.get(), level);
        });
    }
    scrollRect->StartTask(ScrollToTopAtEndOfFrame(engine::Ref<engine::ScrollRect>(scrollRect)));
}

}  // namespace Skyhop
