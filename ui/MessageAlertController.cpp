#include "ui/MessageAlertController.h"

#include "ui/ButtonExtentions.h"

namespace Skyhop {

void MessageAlertController::OnDestroy() {
    ButtonExtentions::DisposeOnClick(OkButton);
}

}  // namespace Skyhop
