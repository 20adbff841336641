/*
 * Ties the life of the button's click listeners to the item's own.
 */
#include "packs/LocalPackItem.h"

#include "engine/ui/Button.h"
#include "ui/ButtonExtentions.h"

namespace Skyhop {

void LocalPackItem::OnDestroy() {
    ButtonExtentions::DisposeOnClick(Button);
}

}  // namespace Skyhop
