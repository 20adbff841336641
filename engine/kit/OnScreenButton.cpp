/*
 * Turns pointer presses on a button into one Press and one Release on the linked input. The list
 * of held pointer ids is the only held state: its change from empty to one entry presses, and its
 * return to empty releases and restores the colour.
 */
#include "engine/kit/OnScreenButton.h"

#include <algorithm>

#include "engine/core/Scene.h"

namespace engine {

void OnScreenButton::Awake() {
    if (!targetGraphic) targetGraphic = GetComponent<Graphic>();
    ShowState();
}

void OnScreenButton::SetInteractable(bool on) {
    interactable = on;
    if (!on) ReleaseAll();
}

void OnScreenButton::OnPointerDown(PointerEventData& e) {
    if (!interactable) return;
    if (std::find(mPointers.begin(), mPointers.end(), e.pointerId) != mPointers.end()) return;
    mPointers.push_back(e.pointerId);
    if (mPointers.size() == 1) {
        ShowState();
        if (KitInput* in = input.get()) in->Press(button);
    }
}

void OnScreenButton::OnPointerUp(PointerEventData& e) {
    auto it = std::find(mPointers.begin(), mPointers.end(), e.pointerId);
    // An id is unknown here if its press was ignored or ReleaseAll already dropped it, so a late
    // lift sends no second Release.
    if (it == mPointers.end()) return;
    mPointers.erase(it);
    if (mPointers.empty()) {
        ShowState();
        if (KitInput* in = input.get()) in->Release(button);
    }
}

void OnScreenButton::ReleaseAll() {
    if (mPointers.empty()) return;
    // Cleared before ShowState, which picks the colour from held().
    mPointers.clear();
    ShowState();
    if (KitInput* in = input.get()) in->Release(button);
}

void OnScreenButton::OnDisable() {
    // A scene going away takes the input with it; telling it anything then may reach dead listeners.
    if (scene() && scene()->unloading()) {
        mPointers.clear();
        return;
    }
    ReleaseAll();
}

void OnScreenButton::ShowState() {
    if (Graphic* g = targetGraphic.get()) g->color = held() ? pressedColor : normalColor;
}

}  // namespace engine
