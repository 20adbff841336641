#pragma once

#include "engine/physics/Collider.h"

namespace engine {

// The player's body: an axis-aligned box (pivot at its centre) that never rotates, moved against the grid
// faces of every live MeshCollider. Ray casts hit the box too. Teleporting is just setting the position.
class CharacterController : public Collider {
public:
    // Full box size: 0.6 wide, 1.8 tall, so the feet are 0.9 under the pivot.
    Vector3 size{0.6f, 1.8f, 0.6f};

    CharacterController() = default;

    // Moves by `motion` (y, then x, then z), each axis stopped at the first opposing face; updates the
    // object's position and returns what it touched. Does nothing while disabled or inactive.
    CollisionFlags Move(Vector3 motion);
    // True when the last Move was stopped from below (standing on something).
    bool isGrounded() const { return HasFlag(mFlags, CollisionFlags::Below); }
    // The distance actually moved by the last Move over one fixed step (Time's fixed step length).
    Vector3 velocity() const { return mVelocity; }
    // World-space box around the body at its current position.
    Bounds bounds() const override;

protected:
    void OnLiveChanged(bool live) override;

private:
    CollisionFlags mFlags = CollisionFlags::None;
    Vector3 mVelocity;
};

}  // namespace engine
