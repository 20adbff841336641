#pragma once

#include <cstdint>

#include "engine/core/Math.h"
#include "engine/physics/CollisionWorld.h"

namespace engine {

// What the movement reads each fixed step. The input component, on-screen controls, scripted tests and
// the level solver all fill this same struct.
struct MovementInput {
    // x sideways (right +), z forward, in the heading frame; longer than 1 is cut to 1. y is unused here.
    Vector3 move;
    // Run instead of walk.
    bool run = false;
    // Jump when standing on something (held, it jumps again on landing).
    bool jump = false;
};

// The state the movement carries from one step to the next.
struct MovementState {
    Vector3 velocity;
    bool grounded = false;
};

// The movement rules without any scene object, shared by FirstPersonMovement and the level tools.
namespace MovementModel {

// Steers, jumps and applies gravity for one step of `dt` seconds at heading `yawDegrees`; returns the
// motion to try this step (velocity × dt).
Vector3 BeginStep(MovementState& state, const MovementInput& input, float yawDegrees, float dt);
// Takes in what the move did: landing and head bumps stop vertical speed, walls stop that axis.
void EndStep(MovementState& state, Vector3 wanted, Vector3 moved, CollisionFlags flags);
// One whole step of a box centred at `position` (body `mover` for ignore pairs) in `world`.
CollisionFlags Step(Vector3& position, MovementState& state, const MovementInput& input, float yawDegrees,
                    float dt, const CollisionWorld& world, std::uint32_t mover = 0);

}  // namespace MovementModel

}  // namespace engine
