#pragma once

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

    void OnPointerClick(PointerEventData& e) override;
};

}  // namespace engine
