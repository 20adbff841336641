#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"

namespace Skyhop::BuildingGame {

// The actions panel of the chosen level; the my-levels screen wires its buttons.
class LevelActionsController : public engine::Behaviour {
public:
    engine::Ref<engine::Button> CancelButton;
    engine::Ref<engine::Button> PlayButton;
    engine::Ref<engine::Button> UploadToServerButton;
    engine::Ref<engine::Button> DeleteLevelButton;
    engine::Ref<engine::Text> LevelNameText;
};

}  // namespace Skyhop::BuildingGame
