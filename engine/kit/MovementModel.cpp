// The movement rules, free of scene objects so the game and the level tools step alike: instant ground
// steering, limited air control, jump, gravity. Easy to get wrong: after a side hit only the axis that
// fell short of the asked motion loses its speed, so sliding along a wall keeps the other.
#include "engine/kit/MovementModel.h"

#include <algorithm>
#include <cmath>

#include "engine/kit/MovementConstants.h"

namespace engine::MovementModel {

namespace C = MovementConstants;

Vector3 BeginStep(MovementState& s, const MovementInput& in, float yawDegrees, float dt) {
    Quaternion heading = Quaternion::Euler(0, yawDegrees, 0);
    Vector3 forward = heading * Vector3::forward(), right = heading * Vector3::right();
    Vector3 wish = right * in.move.x + forward * in.move.z;
    wish.y = 0;
    float len = wish.magnitude();
    // Only longer input is cut, so a half-pushed stick walks at half speed, while (1, 0, 1)
    // becomes about 0.71 on each axis.
    if (len > 1) wish = wish / len;
    Vector3 target = wish * (in.run ? C::RunSpeed : C::WalkSpeed);

    Vector3 horizontal{s.velocity.x, 0, s.velocity.z};
    if (s.grounded) {
        // On the ground the feet follow the input at once: crisp, and every jump starts at full speed.
        horizontal = target;
    } else {
        Vector3 diff = target - horizontal;
        float dist = diff.magnitude(), maxStep = C::AirControl * dt;
        // With dt = 1/120 the change is at most about 0.083 blocks per second; the first case also
        // keeps a zero dist out of the division.
        horizontal = dist <= maxStep ? target : horizontal + diff * (maxStep / dist);
        // Steering may turn the speed, never raise it past a run.
        float speed = horizontal.magnitude();
        if (speed > C::RunSpeed) horizontal = horizontal * (C::RunSpeed / speed);
    }
    float vy = s.velocity.y;
    if (s.grounded && in.jump) {
        vy = C::JumpSpeed;
        s.grounded = false;
    }
    // Gravity also acts while grounded: the slight downward motion lets the move meet the floor
    // and report Below, without which EndStep would clear grounded.
    vy = std::max(vy - C::Gravity * dt, -C::TerminalSpeed);
    s.velocity = {horizontal.x, vy, horizontal.z};
    return s.velocity * dt;
}

void EndStep(MovementState& s, Vector3 wanted, Vector3 moved, CollisionFlags flags) {
    s.grounded = HasFlag(flags, CollisionFlags::Below);
    if (HasFlag(flags, CollisionFlags::Below) && s.velocity.y < 0) s.velocity.y = 0;
    if (HasFlag(flags, CollisionFlags::Above) && s.velocity.y > 0) s.velocity.y = 0;
    if (HasFlag(flags, CollisionFlags::Sides)) {
        // The blocked axis is the one that fell short of what was asked.
        if (std::fabs(moved.x - wanted.x) > 1e-6f) s.velocity.x = 0;
        if (std::fabs(moved.z - wanted.z) > 1e-6f) s.velocity.z = 0;
    }
}

CollisionFlags Step(Vector3& position, MovementState& s, const MovementInput& in, float yawDegrees, float dt,
                    const CollisionWorld& world, std::uint32_t mover) {
    Vector3 wanted = BeginStep(s, in, yawDegrees, dt);
    Vector3 half{C::BodyWidth * 0.5f, C::BodyHeight * 0.5f, C::BodyWidth * 0.5f};
    BoxMoveResult r = world.MoveBox(position, half, wanted, mover);
    // Needs the old position, so it must run before the assignment below.
    EndStep(s, wanted, r.center - position, r.flags);
    position = r.center;
    return r.flags;
}

}  // namespace engine::MovementModel
