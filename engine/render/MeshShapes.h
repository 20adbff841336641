#pragma once

#include "engine/core/Math.h"
#include "engine/render/Mesh.h"

namespace engine {

// A box of `size` centred on `centre` (its origin by default), faces wound clockwise seen from outside (the
// front side) with outward normals; the uv run 0..uvRepeats across each face.
MeshPtr CreateBoxMesh(Vector3 size, float uvRepeats = 1, Vector3 centre = {});

}  // namespace engine
