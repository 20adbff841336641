#pragma once

#include "engine/core/SceneObject.h"
#include "engine/kit/FirstPersonMovement.h"
#include "engine/kit/KitInput.h"
#include "engine/kit/OnScreenControls.h"
#include "game/LevelController.h"

namespace Skyhop::Level {

// The level scene's play aids and sounds around the state widgets, under the canvas's safe area:
//   SafeArea/TimerText, SafeArea/CenterDot, SafeArea/KeyHints/Text, PausePanel/Frame/ResultText and
//   PausePanel/Frame/NewBestText, with LevelRunTimer, LevelHud and LevelSounds on the controller's object,
//   the finish burst, and TouchControlsGate on the canvas keeping the on-screen controls to touch players.
void BuildLevelHud(engine::SceneObject* safe, LevelController& controller, engine::KitInput& input,
                   engine::FirstPersonMovement& movement, const engine::OnScreenControls& controls);

}  // namespace Skyhop::Level
