#pragma once

#include "engine/core/Event.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UiEvent.h"

namespace engine {

// A pressable widget: a click (pointer down and up over it without a drag taking over) runs the
// listeners of onClick, unless it is not interactable or not active.
class Button : public Selectable, public IPointerClickHandler {
public:
    Button() = default;

    // The click listeners.
    UiEvent<> onClick;

    // Raised for every button pressed by a click or by Press, before its listeners run (click sounds).
    static Event<Button&>& AnyPressed();

    // Presses the button as a click would (a key standing in for the pointer); false when not interactable.
    bool Press();

    void OnPointerClick(PointerEventData& e) override;
};

}  // namespace engine
