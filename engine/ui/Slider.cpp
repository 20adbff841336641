// A slider: the value sets the fill's and handle's anchors, and a press or drag sets the value from the
// pointer's place along the handle area. Easy to get wrong: a reversed direction must flip both ways the
// same, and the pointer is read in the area's own space, through the inverse of its screen matrix.
#include "engine/ui/Slider.h"

#include <algorithm>
#include <cmath>

#include "engine/core/SceneObject.h"

namespace engine {

float Slider::Clamp(float v) const {
    // std::clamp needs its low bound first, so the limits are sorted in case minimum exceeds
    // maximum.
    v = std::clamp(v, std::min(mMin, mMax), std::max(mMin, mMax));
    if (mWhole) v = std::round(v);
    return v;
}

void Slider::Set(float v, bool notify) {
    const float nv = Clamp(v);
    const bool changed = nv != mValue;
    // Stored before the event is raised, so a handler that reads value() gets the new one.
    mValue = nv;
    UpdateVisuals();  // also when unchanged: the fill and handle may have been set after Awake
    if (changed && notify) onValueChanged.Invoke(mValue);
}

void Slider::SetValue(float v) {
    Set(v, true);
}
void Slider::SetValueWithoutNotify(float v) {
    Set(v, false);
}

void Slider::SetMinValue(float v) {
    mMin = v;
    // Redraws even if the value stays: 5 in 0..10 sits at 0.5, but in 0..20 at 0.25.
    Set(mValue, true);
}

void Slider::SetMaxValue(float v) {
    mMax = v;
    Set(mValue, true);
}

void Slider::SetWholeNumbers(bool on) {
    mWhole = on;
    Set(mValue, true);
}

float Slider::normalizedValue() const {
    // Equal limits would divide by zero.
    if (mMax == mMin) return 0;
    return std::clamp((mValue - mMin) / (mMax - mMin), 0.0f, 1.0f);
}

void Slider::SetNormalizedValue(float t) {
    SetValue(mMin + (mMax - mMin) * std::clamp(t, 0.0f, 1.0f));
}

void Slider::Awake() {
    Selectable::Awake();
    UpdateVisuals();
}

void Slider::UpdateVisuals() {
    const float t = normalizedValue();
    const bool horizontalAxis = direction == Direction::LeftToRight || direction == Direction::RightToLeft;
    const bool reversed = direction == Direction::RightToLeft || direction == Direction::TopToBottom;
    const int axis = horizontalAxis ? 0 : 1;
    auto setAxis = [axis](Vector2& v, float x) { (axis == 0 ? v.x : v.y) = x; };
    if (RectTransform* fill = fillRect.get()) {
        // The fill spans the cross axis fully. At t = 0.25 it covers 0 to 0.25, or 0.75 to 1 when
        // reversed.
        Vector2 mn{0, 0}, mx{1, 1};
        if (reversed)
            setAxis(mn, 1 - t);
        else
            setAxis(mx, t);
        fill->SetAnchors(mn, mx);
    }
    if (RectTransform* handle = handleRect.get()) {
        Vector2 mn{0, 0}, mx{1, 1};
        const float at = reversed ? 1 - t : t;
        setAxis(mn, at);
        setAxis(mx, at);
        handle->SetAnchors(mn, mx);
    }
}

void Slider::UpdateFromPointer(const PointerEventData& e) {
    RectTransform* area = handleArea.get();
    if (!area && handleRect) {
        SceneObject* p = handleRect->sceneObject()->parent();
        area = p ? p->GetComponent<RectTransform>() : nullptr;
    }
    if (!area) area = rectTransform();
    if (!area || !area->laidOut()) return;
    // The pointer is taken back into the area's local space. With r.x = -100, width 200 and
    // local.x = 50, t is 0.75, or 0.25 for RightToLeft. Positions beyond the ends are clamped in
    // SetNormalizedValue().
    const Vector2 local = area->localToScreen().Inverse().Apply(e.position);
    const Rect r = area->rect();
    const bool horizontalAxis = direction == Direction::LeftToRight || direction == Direction::RightToLeft;
    const float span = horizontalAxis ? r.width : r.height;
    if (span <= 0) return;
    float t = horizontalAxis ? (local.x - r.x) / span : (local.y - r.y) / span;
    if (direction == Direction::RightToLeft || direction == Direction::TopToBottom) t = 1 - t;
    SetNormalizedValue(t);
}

void Slider::OnPointerDown(PointerEventData& e) {
    Selectable::OnPointerDown(e);
    if (IsInteractable()) UpdateFromPointer(e);
}

void Slider::OnInitializePotentialDrag(PointerEventData& e) {
    // Without the threshold, small movements already drag the value.
    e.useDragThreshold = false;
}

void Slider::OnDrag(PointerEventData& e) {
    if (IsInteractable()) UpdateFromPointer(e);
}

}  // namespace engine
