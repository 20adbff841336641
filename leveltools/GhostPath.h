#pragma once

#include <optional>
#include <vector>

#include "engine/core/Math.h"
#include "engine/kit/MovementModel.h"
#include "leveltools/LevelWorld.h"
#include "leveltools/RouteScript.h"

// Runs recorded as the movement saw them, and the paths their ghosts follow. Movement is a fixed step,
// so a run's inputs replayed from the start put the body at exactly the places it was.

namespace Skyhop::LevelTools {

// Pivot positions after each step of `steps`, from the map's start at rest (as Replay starts).
std::vector<engine::Vector3> SimulatePath(const LevelWorld& world, const std::vector<StepInput>& steps);
// The first step that moves or jumps (a run's clock starts there); steps.size() when none does.
std::size_t FirstActiveStep(const std::vector<StepInput>& steps);
// The step input a script can hold for what the movement used (a heading of `yawDegrees`, read back from
// the player's rotation): keys when the move is one the keys make, else the stick as the movement got it;
// nothing when the move is past -1..1 on an axis, or no written heading turns into exactly that one.
std::optional<StepInput> RecordableStep(const engine::MovementInput& input, float yawDegrees);

}  // namespace Skyhop::LevelTools
