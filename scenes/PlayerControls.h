#pragma once

#include "engine/kit/OnScreenControls.h"

namespace Skyhop {

// The kit's on-screen controls as the game's screens use them: the kit's layout with the localised
// labels ("run", "jump", "fly_up", "fly_down", "place_block", "destroy_block").
engine::OnScreenControlsStyle LocalizedControlsStyle();
// BuildOnScreenControls with those labels, under `parent` (the screen's controls panel or safe area).
engine::OnScreenControls BuildPlayerControls(engine::SceneObject* parent, engine::KitInput* input);

}  // namespace Skyhop
