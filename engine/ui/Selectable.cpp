// The state tint of pressable widgets. Easy to get wrong: the state's precedence: disabled over all (a
// CanvasGroup above may forbid it), and pressed only while the press is held and the pointer is inside.
#include "engine/ui/Selectable.h"

#include "engine/core/SceneObject.h"
#include "engine/ui/Canvas.h"

namespace engine {

// Derives one State from the interactable checks, the press and hover flags and the selection
// flag, and pushes the matching colour to the target graphic. The pointer handlers set the flags
// and tint at once, while LateUpdate tints again so that changes arriving without a tint call,
// such as SetInteractable or a CanvasGroup above, also show. Interactability is worked out afresh
// on each call, so nothing here has to be told when a group changes.
bool Selectable::IsInteractable() const {
    return mInteractable && isActiveAndEnabled() && GroupStateAt(sceneObject()).interactable;
}

Selectable::State Selectable::currentState() const {
    if (!IsInteractable()) return State::Disabled;
    // A held press that slides off falls through to the states below, and shows as pressed again
    // if the pointer returns before release.
    if (mPointerDown && mPointerInside) return State::Pressed;
    if (mSelected) return State::Selected;
    if (mPointerInside) return State::Highlighted;
    return State::Normal;
}

void Selectable::Awake() {
    if (!targetGraphic) targetGraphic = GetComponent<Graphic>();
}

void Selectable::ApplyTint() {
    Graphic* g = targetGraphic.get();
    if (!g) return;
    switch (currentState()) {
        case State::Normal:
            g->SetStateTint(colors.normalColor);
            break;
        case State::Highlighted:
            g->SetStateTint(colors.highlightedColor);
            break;
        case State::Pressed:
            g->SetStateTint(colors.pressedColor);
            break;
        case State::Selected:
            g->SetStateTint(colors.selectedColor);
            break;
        case State::Disabled:
            g->SetStateTint(colors.disabledColor);
            break;
    }
}

void Selectable::LateUpdate() {
    ApplyTint();
}

void Selectable::OnDisable() {
    // Hover and press are dropped so they cannot show as stale after re-enabling; mSelected is
    // left to OnDeselect. The normal colour is set directly because currentState() reports
    // Disabled for a component that is not enabled.
    mPointerDown = mPointerInside = false;
    if (Graphic* g = targetGraphic.get()) g->SetStateTint(colors.normalColor);
}

void Selectable::OnPointerDown(PointerEventData&) {
    if (!IsInteractable()) return;
    mPointerDown = true;
    EventSystem::SetSelectedGameObject(sceneObject());
    ApplyTint();
}

void Selectable::OnPointerUp(PointerEventData&) {
    // Not gated on IsInteractable(), so a widget switched off in mid-press still forgets the
    // press.
    mPointerDown = false;
    ApplyTint();
}

void Selectable::OnPointerEnter(PointerEventData&) {
    mPointerInside = true;
    ApplyTint();
}

void Selectable::OnPointerExit(PointerEventData&) {
    mPointerInside = false;
    ApplyTint();
}

void Selectable::OnSelect() {
    mSelected = true;
}
void Selectable::OnDeselect() {
    mSelected = false;
}

}  // namespace engine
