#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/ui/Button.h"

namespace Skyhop::BuildingGame {

// The terms-of-use panel over the upload form; the screen wires its button.
class TermsOfUseBuildingGameController : public engine::Behaviour {
public:
    engine::Ref<engine::Button> BackButton;
};

}  // namespace Skyhop::BuildingGame
