#pragma once

#include <cstdint>

#include "engine/core/Math.h"

namespace engine {

// The six sides of a unit cell, named by the way their normal points. Builders of grid meshes (the
// chunk mesher) and the collision world speak this one enum, so faces pass between them as they are.
enum class FaceDir : std::uint8_t { PosX, NegX, PosY, NegY, PosZ, NegZ };

// One unit quad on the integer grid: the side `dir` of the cell `cell` (the cell behind the quad; the
// normal points out of it). Only its front, the side the normal points to, can be hit.
struct Face {
    Vector3Int cell;
    FaceDir dir = FaceDir::PosY;
    constexpr bool operator==(const Face&) const = default;
};

// The outward unit normal of a side.
constexpr Vector3 FaceNormal(FaceDir dir) {
    constexpr Vector3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    return std::uint8_t(dir) < 6 ? normals[std::uint8_t(dir)] : Vector3{};
}
// The side whose normal is `sign` (+1 or -1) along `axis` (0 x, 1 y, 2 z).
constexpr FaceDir FaceDirOf(int axis, int sign) {
    return FaceDir(axis * 2 + (sign > 0 ? 0 : 1));
}

}  // namespace engine
