#include "services/anothergames/AnotherGameItem.h"

namespace Skyhop {

// ButtonExtentions lives above the services, so the item drops its listeners itself, the same way.
void AnotherGameItem::OnDestroy() {
    if (Button) Button->onClick.RemoveAllListeners();
}

}  // namespace Skyhop
