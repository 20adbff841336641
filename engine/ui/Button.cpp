/*
 * Sends pointer clicks and direct calls through one press path that, on an interactable button,
 * raises the shared event before its own listeners.
 */
#include "engine/ui/Button.h"

#include "engine/core/StaticReset.h"

namespace engine {

Event<Button&>& Button::AnyPressed() {
    static Event<Button&> event;
    static const engine::ResetHook resetHook("Button::AnyPressed", [] { event.Clear(); });
    return event;
}

bool Button::Press() {
    if (!IsInteractable()) return false;
    AnyPressed().Invoke(*this);
    onClick.Invoke();
    return true;
}

void Button::OnPointerClick(PointerEventData&) {
    Press();
}

}  // namespace engine
