#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"

namespace Skyhop::BuildingGame {

// The my-levels help panel; the screen wires its button.
class HelpPanelController : public engine::Behaviour {
public:
    engine::Ref<engine::Button> BackButton;
    engine::Ref<engine::Text> HelpText;
};

}  // namespace Skyhop::BuildingGame
