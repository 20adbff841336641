#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {
class Button;
class Text;
}  // namespace engine

namespace Skyhop {

// One pack of the built-in packs screen (an object template): a button with the pack's name. The screen
// sets the name and wires the button.
class LocalPackItem : public engine::Behaviour {
public:
    engine::Ref<engine::Button> Button;
    engine::Ref<engine::Text> TitleText;
    // "3 / 20 passed" of the pack's levels (optional).
    engine::Ref<engine::Text> PassedText;

    // Removes every click listener of Button.
    void OnDestroy() override;
};

}  // namespace Skyhop
