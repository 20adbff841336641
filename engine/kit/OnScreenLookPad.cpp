/*
 * Turns the drags of the one pointer that pressed first into look deltas; other pointers are
 * ignored until it lifts or the pad is disabled.
 */
#include "engine/kit/OnScreenLookPad.h"

#include "engine/core/Scene.h"

namespace engine {

void OnScreenLookPad::OnPointerDown(PointerEventData& e) {
    if (!held()) mPointer = e.pointerId;
}

void OnScreenLookPad::OnInitializePotentialDrag(PointerEventData& e) {
    // Looking starts with the finger; a threshold would swallow the first few pixels of every swipe.
    if (e.pointerId == mPointer) e.useDragThreshold = false;
}

void OnScreenLookPad::OnDrag(PointerEventData& e) {
    if (e.pointerId != mPointer) return;
    const RectTransform* rt = rectTransform();
    const float pixelsPerUnit = rt ? rt->localToScreen().Scale() : 1.0f;
    if (pixelsPerUnit <= 0) return;
    // Dragging 30 pixels at scale 3 with lookScale 0.1 gives 30 * (0.1 / 3) = 1 look unit.
    const Vector2 look = e.delta * (lookScale / pixelsPerUnit);
    mTotal = mTotal + look;
    if (KitInput* in = input.get()) in->AddLookDelta(look);
}

void OnScreenLookPad::OnPointerUp(PointerEventData& e) {
    if (e.pointerId == mPointer) mPointer = NoPointer;
}

void OnScreenLookPad::OnDisable() {
    mPointer = NoPointer;
}

}  // namespace engine
