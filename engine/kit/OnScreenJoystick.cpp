// The on-screen stick: the first pointer down on the base owns it until it lifts, and its offset from the
// centre, cut to the travel radius, is the move. Easy to get wrong: every drag and up must check that it
// comes from the owning pointer, or a second finger snatches or recentres the stick.
#include "engine/kit/OnScreenJoystick.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Scene.h"

namespace engine {

float OnScreenJoystick::travelRadius() const {
    if (radius > 0) return radius;
    const RectTransform* rt = rectTransform();
    if (!rt) return 0;
    const Rect r = rt->rect();
    return std::min(r.width, r.height) * 0.5f;
}

void OnScreenJoystick::OnPointerDown(PointerEventData& e) {
    if (held()) return;  // the first finger keeps the stick
    mPointer = e.pointerId;
    Follow(e.position);
}

void OnScreenJoystick::OnInitializePotentialDrag(PointerEventData& e) {
    // The stick moves with the finger from the first pixel, not after the UI's drag threshold.
    if (e.pointerId == mPointer) e.useDragThreshold = false;
}

void OnScreenJoystick::OnDrag(PointerEventData& e) {
    if (e.pointerId == mPointer) Follow(e.position);
}

void OnScreenJoystick::OnPointerUp(PointerEventData& e) {
    if (e.pointerId == mPointer) Recentre();
}

void OnScreenJoystick::OnDisable() {
    // A scene going away takes the input with it; telling it anything then may reach dead listeners.
    if (scene() && scene()->unloading()) {
        mPointer = NoPointer;
        return;
    }
    Recentre();
}

void OnScreenJoystick::Recentre() {
    mPointer = NoPointer;
    mValue = {};
    if (RectTransform* h = handle.get()) h->anchoredPosition = {};
    if (KitInput* in = input.get()) in->SetJoystick({});
}

void OnScreenJoystick::Follow(Vector2 pixels) {
    const RectTransform* rt = rectTransform();
    if (!rt || !rt->laidOut()) return;
    const Rect r = rt->rect();
    const Vector2 centre{r.x + r.width * 0.5f, r.y + r.height * 0.5f};
    Vector2 offset = rt->localToScreen().Inverse().Apply(pixels) - centre;
    const float travel = travelRadius();
    if (travel <= 0) return;
    const float length = offset.magnitude();
    if (length > travel) offset = offset * (travel / length);
    mValue = offset * (1.0f / travel);
    if (RectTransform* h = handle.get()) h->anchoredPosition = offset;
    if (KitInput* in = input.get()) in->SetJoystick(mValue);
}

}  // namespace engine
