#pragma once

#include "engine/kit/OnScreenControls.h"

namespace Skyhop {

// The kit's on-screen controls as the game's screens use them, under `parent` (the screen's controls panel
// or safe area): the kit's layout and English labels, each localised by its key ("run", "jump", "fly_up",
// "fly_down", "place_block", "destroy_block").
engine::OnScreenControls BuildPlayerControls(engine::SceneObject* parent, engine::KitInput* input);

}  // namespace Skyhop
