#pragma once

#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/kit/FirstPersonMovement.h"
#include "game/GhostFigure.h"
#include "game/LevelController.h"

namespace Skyhop::Level {

// The ghosts of the level scene: the see-through figures "BestRunGhost" and "WayGhost" at the scene's
// root, PausePanel/Frame/Buttons/ShowMeTheWayButton on the failed panel, SettingsPanel/Panel/GhostsButton
// in the settings, and LevelGhosts on the controller's object (after BuildLevelHud, whose timer it uses).
// The colours of the figures: the best run pale blue, the way through gold, both see-through.
inline constexpr engine::Color BestRunGhostColor{0.85f, 0.92f, 1.0f, 0.38f};
inline constexpr engine::Color WayGhostColor{1.0f, 0.82f, 0.25f, 0.45f};
// The shape every ghost is drawn with: a blocky person of the player's height centred on the pivot.
engine::MeshPtr GhostFigureMesh();
// A see-through figure of the player's size at the scene's root, hidden until it has a run to follow.
GhostFigure* BuildGhostFigure(engine::Scene& scene, const char* name, engine::Color color);

void BuildLevelGhosts(engine::Scene& scene, LevelController& controller, engine::FirstPersonMovement& movement);

}  // namespace Skyhop::Level
