#pragma once

namespace engine {
class ScrollRect;
}

namespace Skyhop {

// Small helpers for the list screens' scroll views.
class ScrollRectUtils {
public:
    // Moves the scroll view to its top left (normalised position (0, 1)); a null view is ignored.
    static void ScrollToTop(engine::ScrollRect* scrollRect);
};

}  // namespace Skyhop
