/*
 * Clears a button's click listeners, skipping a reference that no longer resolves.
 */
#include "ui/ButtonExtentions.h"

namespace Skyhop {

void ButtonExtentions::DisposeOnClick(const engine::Ref<engine::Button>& button) {
    if (!button) return;
    button->onClick.RemoveAllListeners();
}

}  // namespace Skyhop
