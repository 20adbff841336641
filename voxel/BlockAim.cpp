// What the centre of the view points at, and the cells to place into and remove from. Easy to get wrong:
// the hit point lies on the face itself, so it is moved half a block along the normal, out or in, before
// it is floored to a cell; flooring the point alone would pick either side by rounding.
#include "voxel/BlockAim.h"

#include "engine/core/SceneObject.h"
#include "engine/physics/Physics.h"
#include "engine/render/MeshComponents.h"

namespace Cubist {

engine::Vector3Int BlockAim::CellOf(engine::Vector3 p) {
    return engine::Vector3Int::FloorToInt(p);
}

engine::Vector3Int BlockAim::PlacingCell() const {
    return CellOf(PlacingPoint());
}

engine::Vector3Int BlockAim::RemovingCell() const {
    return CellOf(point - normal * 0.5f);
}

bool BlockAim::HitsPlayer() const {
    return hitObject && hitObject->tag == "Player";
}

std::optional<BlockAim> BlockAim::FromCamera(const engine::Camera* camera) {
    if (!camera) return std::nullopt;
    // The viewport's centre (0.5, 0.5) is the camera's own forward axis.
    const engine::Transform& t = camera->transform();
    engine::RaycastHit hit;
    if (!engine::Physics::Raycast(engine::Ray(t.position(), t.forward()), hit)) return std::nullopt;
    return BlockAim{hit.point, hit.normal, hit.sceneObject()};
}

}  // namespace Cubist
