/*
 * Enrols canvases with UiSystem while they are enabled, derives their pixel scale from the screen
 * size, and resolves group settings by walking up the parents.
 */
#include "engine/ui/Canvas.h"

#include <cmath>

#include "engine/core/SceneObject.h"
#include "engine/render/Screen.h"
#include "engine/ui/UiSystem.h"

namespace engine {

Canvas::Canvas() : UiBehaviour(UiRole::Canvas) {}

float Canvas::scaleFactor() const {
    const CanvasScaler* scaler = GetComponent<CanvasScaler>();
    if (!scaler || !scaler->isActiveAndEnabled()) return 1;
    return scaler->ComputeScale(Screen::width(), Screen::height());
}

bool Canvas::isRootCanvas() const {
    // The walk starts at the parent, and disabled canvases above do not count.
    for (SceneObject* o = sceneObject() ? sceneObject()->parent() : nullptr; o; o = o->parent())
        if (Canvas* c = o->GetComponent<Canvas>(); c && c->enabled()) return false;
    return true;
}

void Canvas::OnEnable() {
    UiSystem::RegisterCanvas(this);
}
void Canvas::OnDisable() {
    UiSystem::UnregisterCanvas(this);
}

float CanvasScaler::ComputeScale(int width, int height) const {
    if (uiScaleMode == ScaleMode::ConstantPixelSize) return scaleFactor > 0 ? scaleFactor : 1;
    if (width <= 0 || height <= 0 || referenceResolution.x <= 0 || referenceResolution.y <= 0) return 1;
    const float logWidth = std::log2(float(width) / referenceResolution.x);
    const float logHeight = std::log2(float(height) / referenceResolution.y);
    // Blending logs balances doubling against halving: a 2560 x 360 screen on a 1280 x 720
    // reference gives 1 and -1, so a match of 0.5 yields scale 1.
    return std::exp2(Mathf::Lerp(logWidth, logHeight, matchWidthOrHeight));
}

GroupState GroupStateAt(const SceneObject* object) {
    GroupState s;
    for (const SceneObject* o = object; o; o = o->parent()) {
        const CanvasGroup* g = o->GetComponent<CanvasGroup>();
        if (!g || !g->enabled()) continue;
        s.alpha *= g->alpha;
        s.interactable = s.interactable && g->interactable;
        s.blocksRaycasts = s.blocksRaycasts && g->blocksRaycasts;
        // Stops after this group's own values are applied, so it still affects the result while
        // its ancestors do not.
        if (g->ignoreParentGroups) break;
    }
    return s;
}

}  // namespace engine
