// The layout pass, top down: preferred sizes by the layout rules, then per object its fitter, its rect,
// its group's placing of the children, the children, and a scroll view's clamp. Easy to get wrong: that
// order: a group must place its children before they work out their own rects, and a scroll clamps last.
#include "engine/ui/UiLayout.h"

#include <algorithm>

#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"

namespace engine::uilayout {

// The first component found for a role keeps the slot and later ones are ignored. The roles are
// tested independently, so one component can fill several slots, for example both a graphic and
// the text.
NodeParts Classify(const SceneObject* object) {
    NodeParts p;
    const int n = object->componentCount();
    for (int i = 0; i < n; ++i) {
        Component* c = object->GetComponentAt(i);
        if (c->IsDestroyed()) continue;
        auto* ui = dynamic_cast<UiBehaviour*>(c);
        if (!ui) continue;
        const unsigned roles = ui->uiRoles();
        // Taken before the enabled test below, so the rect is found whatever its enabled state;
        // the other roles count only while enabled.
        if (roles & UiRole::RectTransform) {
            if (!p.rect) p.rect = static_cast<RectTransform*>(ui);
            continue;
        }
        if (!ui->enabled()) continue;
        // The array holds four graphics, kept in component order, which is also their draw order.
        // A fifth is left out, so it is neither drawn nor hit.
        if ((roles & UiRole::Graphic) && p.graphicCount < int(p.graphics.size()))
            p.graphics[std::size_t(p.graphicCount++)] = static_cast<Graphic*>(ui);
        if ((roles & UiRole::Text) && !p.text) p.text = static_cast<Text*>(ui);
        if ((roles & UiRole::Canvas) && !p.canvas) p.canvas = static_cast<Canvas*>(ui);
        if ((roles & UiRole::CanvasGroup) && !p.group) p.group = static_cast<CanvasGroup*>(ui);
        if ((roles & UiRole::Mask) && !p.mask) p.mask = static_cast<RectMask2D*>(ui);
        if ((roles & UiRole::LayoutGroup) && !p.layout) p.layout = static_cast<LayoutGroup*>(ui);
        if ((roles & UiRole::LayoutElement) && !p.element) p.element = static_cast<LayoutElement*>(ui);
        if ((roles & UiRole::Fitter) && !p.fitter) p.fitter = static_cast<ContentSizeFitter*>(ui);
        if ((roles & UiRole::ScrollRect) && !p.scroll) p.scroll = static_cast<ScrollRect*>(ui);
    }
    return p;
}

// `parts` must come from Classify(child). A child without a RectTransform is left out too, as a
// group would have nothing to place.
bool InLayout(const SceneObject* child, const NodeParts& parts) {
    if (child->IsDestroyed() || !child->activeSelf() || !parts.rect) return false;
    return !(parts.element && parts.element->ignoreLayout);
}

Vector2 CurrentSize(const NodeParts& parts) {
    // sizeDelta is the size once a group has pinned the anchors to its corner, and it is what an author
    // writes for a child a group will place, whatever anchors the child was made with.
    return parts.rect ? parts.rect->sizeDelta : Vector2{};
}

// The first source that applies wins: an explicit preferredHeight (a negative one means unset),
// then the object's own layout group, then its text, then sizeDelta. An element whose
// preferredHeight is unset therefore still lets the group or text decide.
float PreferredHeight(const SceneObject* object, const NodeParts& parts, float width, float pixelScale) {
    float h;
    if (parts.element && parts.element->preferredHeight >= 0)
        h = parts.element->preferredHeight;
    else if (parts.layout)
        h = parts.layout->PreferredHeight(const_cast<SceneObject*>(object), width, pixelScale);
    else if (parts.text)
        h = parts.text->GetPreferredHeight(width, pixelScale);
    else
        h = CurrentSize(parts).y;
    // The minimum only ever raises the result: preferred 40 with minimum 60 gives 60, while a
    // negative minimum leaves a height of 0 or more alone.
    if (parts.element) h = std::max(h, parts.element->minHeight);
    return h;
}

// Same order of sources as PreferredHeight, but no height is passed in: widths are settled first
// and heights then follow from them.
float PreferredWidth(const SceneObject* object, const NodeParts& parts, float pixelScale) {
    float w;
    if (parts.element && parts.element->preferredWidth >= 0)
        w = parts.element->preferredWidth;
    else if (parts.layout)
        w = parts.layout->PreferredWidth(const_cast<SceneObject*>(object), pixelScale);
    else if (parts.text)
        w = parts.text->GetPreferredWidth(pixelScale);
    else
        w = CurrentSize(parts).x;
    if (parts.element) w = std::max(w, parts.element->minWidth);
    return w;
}

namespace {
// Returns a set minimum as it is, even when the preferred height is larger. Without one it falls
// back to the preferred height, so both fit modes then give the same result.
float MinHeight(const SceneObject* object, const NodeParts& parts, float width, float pixelScale) {
    if (parts.element && parts.element->minHeight >= 0) return parts.element->minHeight;
    return PreferredHeight(object, parts, width, pixelScale);
}
float MinWidth(const SceneObject* object, const NodeParts& parts, float pixelScale) {
    if (parts.element && parts.element->minWidth >= 0) return parts.element->minWidth;
    return PreferredWidth(object, parts, pixelScale);
}

// Needs both parts.rect and parts.fitter to be non-null. The result is written into sizeDelta, so
// an axis that is fitted loses whatever was set there before, on every layout pass.
void ApplyFitter(const SceneObject* object, const NodeParts& parts, const Rect& parentRect,
                 float pixelScale) {
    RectTransform* rt = parts.rect;
    const ContentSizeFitter& f = *parts.fitter;
    using Fit = ContentSizeFitter::FitMode;
    if (f.horizontalFit != Fit::Unconstrained) {
        const float w = f.horizontalFit == Fit::MinSize ? MinWidth(object, parts, pixelScale)
                                                        : PreferredWidth(object, parts, pixelScale);
        // sizeDelta is what gets added to the span between the anchors, so that span is taken off
        // first. With anchors 0 to 1 in a parent 400 wide and a wanted width of 300, it becomes
        // 300 - 400 = -100; with both anchors at one point it is simply 300.
        rt->sizeDelta.x = w - (rt->anchorMax.x - rt->anchorMin.x) * parentRect.width;
    }
    if (f.verticalFit != Fit::Unconstrained) {
        // Read after the horizontal fit has written sizeDelta.x, so the height is measured at the
        // new width. Swapping the two blocks would measure wrapped text at the previous width.
        const float width = rt->SizeIn({parentRect.width, parentRect.height}).x;
        const float h = f.verticalFit == Fit::MinSize ? MinHeight(object, parts, width, pixelScale)
                                                      : PreferredHeight(object, parts, width, pixelScale);
        rt->sizeDelta.y = h - (rt->anchorMax.y - rt->anchorMin.y) * parentRect.height;
    }
}
}  // namespace

// An inactive object ends the walk for its whole subtree, whose rects keep their earlier values.
// An object without a RectTransform passes its parent's rect and matrix straight on to its
// children.
void LayoutNode(SceneObject* object, const Rect& parentRect, const Affine2& parentToScreen) {
    if (object->IsDestroyed() || !object->activeSelf()) return;
    const NodeParts parts = Classify(object);
    Rect rect = parentRect;
    Affine2 m = parentToScreen;
    if (RectTransform* rt = parts.rect) {
        // The fitter must run before ComputeLayout, which turns the fields it changes into the
        // rect. The object's own matrix isn't known yet, so the parent's scale is used here, while
        // Arrange below gets the object's own.
        if (parts.fitter) ApplyFitter(object, parts, parentRect, parentToScreen.Scale());
        rt->ComputeLayout(parentRect, parentToScreen);
        rect = rt->rect();
        m = rt->localToScreen();
    }
    if (parts.layout) parts.layout->Arrange(object, rect, m.Scale());
    const int n = object->childCount();
    for (int i = 0; i < n; ++i) LayoutNode(object->GetChild(i), rect, m);
    if (parts.scroll) parts.scroll->ClampAfterLayout();
}

// Divides by the scale factor, which must not be zero. A screen 1920 × 1080 at scale 1.5 gives a
// canvas of 1280 × 720 units.
void LayoutCanvas(Canvas& canvas, int width, int height) {
    SceneObject* object = canvas.sceneObject();
    RectTransform* rt = canvas.rectTransform();
    const float s = canvas.scaleFactor();
    const Vector2 size{float(width) / s, float(height) / s};
    // A root canvas covers the screen whatever its own fields say.
    rt->anchorMin = {0, 0};
    rt->anchorMax = {1, 1};
    rt->sizeDelta = {0, 0};
    rt->anchoredPosition = {0, 0};
    // The local origin sits at the pivot. With pivot 0.5 and 1280 × 720 units the rect starts at
    // (-640, -360); the matrix first shifts that corner to (0, 0) and then scales, so the opposite
    // corner (640, 360) lands on pixel (1920, 1080) at scale 1.5.
    const Rect rect{-rt->pivot.x * size.x, -rt->pivot.y * size.y, size.x, size.y};
    const Affine2 m = Affine2::ScaleBy(s) * Affine2::Translate({rt->pivot.x * size.x, rt->pivot.y * size.y});
    rt->SetLayout(rect, m);
    const NodeParts parts = Classify(object);
    // Only the group is run for the canvas object itself. A fitter on it is not consulted, because
    // its size is the screen's.
    if (parts.layout) parts.layout->Arrange(object, rect, s);
    const int n = object->childCount();
    for (int i = 0; i < n; ++i) LayoutNode(object->GetChild(i), rect, m);
}

}  // namespace engine::uilayout
