#include "ui/SafeAreaController.h"

#include <algorithm>
#include <cmath>

#include "engine/core/SceneObject.h"
#include "engine/render/Screen.h"
#include "engine/ui/Canvas.h"

namespace Skyhop {

void SafeAreaController::Update() {
    const engine::Rect area = engine::Screen::safeArea();
    if (area == _currentSafeArea) return;
    const float w = float(engine::Screen::width()), h = float(engine::Screen::height());
    // A minimised window has no size, and its safe area none or a stale one: keep the last fit and redo
    // it once the screen is back, rather than fit the panels to nothing (or to NaN).
    const bool usable = w > 0 && h > 0 && std::isfinite(area.x) && std::isfinite(area.y) && area.width > 0 &&
                        area.height > 0 && area.x >= -0.5f && area.y >= -0.5f &&
                        area.x + area.width <= w + 0.5f && area.y + area.height <= h + 0.5f;
    if (!usable) return;
    for (const engine::Ref<engine::RectTransform>& rect : Rects) {
        if (!rect) continue;
        rect->anchorMin = {area.x / w, area.y / h};
        rect->anchorMax = {(area.x + area.width) / w, (area.y + area.height) / h};
    }
    const float r = std::min(area.width / w, area.height / h);
    if (auto* scaler = GetComponent<engine::CanvasScaler>())
        scaler->matchWidthOrHeight = std::fabs(r - 1) * 2;
    _currentSafeArea = area;
}

}  // namespace Skyhop
