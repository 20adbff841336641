#pragma once

#include <limits>

#include "engine/physics/Collider.h"
#include "engine/core/Ray.h"

namespace engine {

class SceneObject;
class Transform;
class CharacterController;

// Where a ray met a collider. Read it at once: the collider pointer is not kept across frames.
struct RaycastHit {
    Vector3 point;
    Vector3 normal;
    float distance = 0;
    Collider* collider = nullptr;

    // The scene object of the collider hit (its tag tells what was hit).
    SceneObject* sceneObject() const;
    // The transform of the collider hit.
    Transform* transform() const;
};

// Queries over every live collider: mesh colliders' grid faces and character controllers' boxes.
class Physics {
public:
    // Nearest collider the ray meets within maxDistance (no limit: until past the last collider); a ray
    // starting inside a block or a controller box does not meet that one. Fills `hit` on success.
    static bool Raycast(const Ray& ray, RaycastHit& hit,
                        float maxDistance = std::numeric_limits<float>::infinity());
    // The same from an origin and a direction (normalised here).
    static bool Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit,
                        float maxDistance = std::numeric_limits<float>::infinity());
    // Makes `a` and `b` pass through each other (or collide again); kept until either is destroyed.
    // Ray casts are not affected.
    static void IgnoreCollision(Collider* a, Collider* b, bool ignore = true);
    // True when the pair has been set to ignore each other.
    static bool GetIgnoreCollision(Collider* a, Collider* b);

    // The grid faces of every live mesh collider (engine use; tools may query it directly).
    static const CollisionWorld& world();

private:
    friend class Collider;
    friend class MeshCollider;
    friend class CharacterController;
    static CollisionWorld& MutableWorld();
    // Puts a mesh collider's faces (at its cell offset) into the world, replacing earlier ones.
    static void RegisterMesh(MeshCollider* c);
    // Lets ray casts meet a controller's box.
    static void RegisterController(CharacterController* c);
    // Takes a collider out of the world (faces or box); safe to repeat.
    static void Unregister(Collider* c);
    // Drops every ignore pair with this collider.
    static void Forget(Collider* c);
};

}  // namespace engine
