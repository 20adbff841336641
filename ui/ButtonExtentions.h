#pragma once

#include "engine/core/Ref.h"
#include "engine/ui/Button.h"

namespace Skyhop {

// Button-listener cleanup that screens run at their destruction for every button they wired.
class ButtonExtentions {
public:
    // Removes every click listener of the button when it still exists; a missing or destroyed button is
    // left alone.
    static void DisposeOnClick(const engine::Ref<engine::Button>& button);
};

}  // namespace Skyhop
