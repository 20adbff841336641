#pragma once

#include <optional>

#include "engine/core/Math.h"

namespace engine {
class Camera;
class SceneObject;
}  // namespace engine

namespace Cubist {

// What the centre of the view points at, and the two cells the editing tools act on.
struct BlockAim {
    engine::Vector3 point;   // where the ray met a collider
    engine::Vector3 normal;  // the face's normal there
    engine::SceneObject* hitObject = nullptr;  // read it at once; not kept across frames

    // The point in front of the face a block is placed at: point + normal * 0.5.
    engine::Vector3 PlacingPoint() const { return point + normal * 0.5f; }
    // The empty cell in front of the face: floor(PlacingPoint()).
    engine::Vector3Int PlacingCell() const;
    // The block behind the face: floor(point - normal * 0.5).
    engine::Vector3Int RemovingCell() const;
    // True when the collider hit belongs to an object tagged "Player".
    bool HitsPlayer() const;

    // Casts the ray from `camera` through the centre of its view (no distance limit); nothing when it
    // meets no collider or there is no camera.
    static std::optional<BlockAim> FromCamera(const engine::Camera* camera);
    // The cell containing a point (each coordinate rounded down).
    static engine::Vector3Int CellOf(engine::Vector3 p);
};

}  // namespace Cubist
