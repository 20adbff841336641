#pragma once

#include <cstdint>
#include <span>

#include "engine/core/Mesh.h"

namespace engine {

// Bytes the packed stream spends on one quad face (four vertices, six indices).
constexpr std::size_t PackedBytesPerFace = 4 * sizeof(PackedVertex) + 6 * sizeof(std::uint16_t);

// Packs mesh lists whose vertices sit on whole positions 0..255 with axis normals and uvs in 0..1 (chunk
// meshes) into `out`, on any thread. `shade`, when not empty, gives one byte per vertex for the info bits
// 3-7 (corner shade in bits 0-1, edge flags in bits 2-3). False, with `out` empty, when the lists do not fit:
// an off-grid or out-of-range position, a slanted or missing normal, a uv outside 0..1, sizes that differ,
// or more vertices than 16-bit indices reach.
bool PackGridMesh(std::span<const Vector3> vertices, std::span<const Vector2> uv,
                  std::span<const Vector3> normals, std::span<const int> triangles,
                  std::span<const std::uint8_t> shade, PackedMesh& out);

}  // namespace engine
