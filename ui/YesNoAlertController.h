#pragma once

#include "engine/core/Component.h"
#include "engine/core/InstanceRegistry.h"
#include "engine/core/Ref.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"

namespace Skyhop {

// The root of the confirmation template: a text with yes and no buttons, wired and destroyed by the screen
// that made it.
class YesNoAlertController : public engine::ListedWhileEnabled<YesNoAlertController> {
public:
    engine::Ref<engine::Text> MessageText;
    engine::Ref<engine::Button> YesButton;
    engine::Ref<engine::Button> NoButton;

    // Removes both buttons' listeners.
    void OnDestroy() override;
};

}  // namespace Skyhop
