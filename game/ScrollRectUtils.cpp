/*
 * Sets a scroll view's normalised position to the top left, skipping null.
 */
#include "game/ScrollRectUtils.h"

#include "engine/ui/ScrollRect.h"

namespace Skyhop {

void ScrollRectUtils::ScrollToTop(engine::ScrollRect* scrollRect) {
    if (scrollRect) scrollRect->SetNormalizedPosition({0, 1});
}

}  // namespace Skyhop
