#pragma once

#include <span>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Mesh.h"
#include "engine/physics/CollisionWorld.h"

namespace engine {

// Small block worlds without the voxel layer (tests and benchmarks): the faces of a set of
// unit cells that no other cell of the set covers.
namespace CellMesh {

// The exposed faces of `cells` (each cell a solid unit cube; duplicates are fine).
std::vector<Face> ExposedFaces(std::span<const Vector3Int> cells);
// A mesh of those faces, relative to `origin`: two triangles per face, wound so RecalculateNormals points
// outward, normals filled.
MeshPtr MakeMesh(std::span<const Vector3Int> cells, Vector3Int origin = {});
// A mesh of the given faces relative to `origin` (any face list, exposed or not).
MeshPtr MakeMesh(std::span<const Face> faces, Vector3Int origin = {});
// Every cell of the box from `lo` to `hi` inclusive.
std::vector<Vector3Int> Box(Vector3Int lo, Vector3Int hi);

}  // namespace CellMesh

}  // namespace engine
