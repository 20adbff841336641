#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"

namespace Skyhop {

// The root of the message alert template: a text and an OK button. It does nothing on OK by itself: the
// screen that made it sets the text, adds its own OK listener and destroys the alert.
class MessageAlertController : public engine::Behaviour {
public:
    engine::Ref<engine::Text> MessageText;
    engine::Ref<engine::Button> OkButton;

    // Removes the OK button's listeners.
    void OnDestroy() override;
};

}  // namespace Skyhop
