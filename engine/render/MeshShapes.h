#pragma once

#include "engine/core/Math.h"
#include "engine/core/Mesh.h"

namespace engine {

// A box of `size` centred on its origin, faces wound clockwise seen from outside (the front side) with
// outward normals; the uv run 0..uvRepeats across each face.
MeshPtr CreateBoxMesh(Vector3 size, float uvRepeats = 1);
// Adds a box of `size` centred on `centre` to `mesh` (as CreateBoxMesh makes it), renewing its version.
void AppendBox(Mesh& mesh, Vector3 centre, Vector3 size);

}  // namespace engine
