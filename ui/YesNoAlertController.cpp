/*
 * Detaches the click handlers of both alert buttons when the component is destroyed.
 */
#include "ui/YesNoAlertController.h"

#include "ui/ButtonExtentions.h"

namespace Skyhop {

void YesNoAlertController::OnDestroy() {
    ButtonExtentions::DisposeOnClick(YesButton);
    ButtonExtentions::DisposeOnClick(NoButton);
}

}  // namespace Skyhop
