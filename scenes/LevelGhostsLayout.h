#pragma once

#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/kit/FirstPersonMovement.h"
#include "game/LevelController.h"

namespace Skyhop::Level {

// The ghosts of the level scene: the see-through figures "BestRunGhost" and "WayGhost" at the scene's
// root, PausePanel/Frame/Buttons/ShowMeTheWayButton on the failed panel, SettingsPanel/Panel/GhostsButton
// in the settings, and LevelGhosts on the controller's object (after BuildLevelHud, whose timer it uses).
void BuildLevelGhosts(engine::Scene& scene, LevelController& controller, engine::FirstPersonMovement& movement);

}  // namespace Skyhop::Level
