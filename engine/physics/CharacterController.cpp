// Moves the player's box through the collision world. Easy to get wrong: the box is asked of the world's
// grid sweep, not of colliders one by one, so a move stops at whole planes and never ends half inside a
// block it ran into; velocity() reads one Move as one fixed step of the movement clock.
#include "engine/physics/CharacterController.h"

#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/physics/Physics.h"

namespace engine {

// The box is asked of the collision world, not of the colliders one by one: the grid sweep stops it at
// whole planes, so a move never ends half inside a block it ran into.
CollisionFlags CharacterController::Move(Vector3 motion) {
    if (!isLive()) return CollisionFlags::None;
    Transform& t = transform();
    Vector3 start = t.position();
    BoxMoveResult r = Physics::world().MoveBox(start, size * 0.5f, motion, colliderId());
    t.SetPosition(r.center);
    mFlags = r.flags;
    // velocity() reads a Move as one fixed step of the movement clock.
    float step = Time::fixedDeltaTime();
    mVelocity = step > 0 ? (r.center - start) / step : Vector3{};
    return mFlags;
}

Bounds CharacterController::bounds() const {
    return Bounds::FromCenterSize(transform().position(), size);
}

// Leaving goes through Collider's own unregister; only coming back needs the controller list.
void CharacterController::OnLiveChanged(bool live) {
    if (live) Physics::RegisterController(this);
}

}  // namespace engine
