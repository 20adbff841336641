#include "engine/physics/CharacterController.h"

#include "engine/core/SceneObject.h"
#include "engine/physics/Physics.h"

namespace engine {

namespace {
// velocity() reads a Move as one fixed step of the movement clock.
constexpr float StepsPerSecond = 120.0f;
}  // namespace

CollisionFlags CharacterController::Move(Vector3 motion) {
    if (!isLive()) return CollisionFlags::None;
    Transform& t = transform();
    Vector3 start = t.position();
    BoxMoveResult r = Physics::world().MoveBox(start, size * 0.5f, motion, colliderId());
    t.SetPosition(r.center);
    mFlags = r.flags;
    mVelocity = (r.center - start) * StepsPerSecond;
    return mFlags;
}

Bounds CharacterController::bounds() const { return Bounds::FromCenterSize(transform().position(), size); }

void CharacterController::OnLiveChanged(bool live) {
    if (live) Physics::RegisterController(this);
}

}  // namespace engine
