#pragma once

#include "engine/core/Math.h"
#include "engine/core/Mesh.h"

namespace engine {

// A box of `size` centred on its origin, faces wound clockwise seen from outside (the front side) with
// outward normals; the uv run 0..uvRepeats across each face.
MeshPtr CreateBoxMesh(Vector3 size, float uvRepeats = 1);

}  // namespace engine
