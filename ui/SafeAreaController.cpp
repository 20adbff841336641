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
