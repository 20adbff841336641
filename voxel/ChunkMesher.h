#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

#include "engine/core/Math.h"
#include "engine/physics/GridFace.h"
#include "voxel/BlockInfo.h"
#include "voxel/ChunkStorage.h"

namespace Cubist {

// What a build needs of one block kind: its transparency and the texture coordinates of each face.
struct MeshKind {
    bool transparent = false;
    // [face][corner], faces in the order a block appends them: front (-z), left (-x), back (+z), right
    // (+x), top (+y), bottom (-y).
    std::array<std::array<engine::Vector2, 4>, 6> uv{};
};

// The lists a build appends to. Each face is a quad of four vertices and two triangles; normals (one flat
// normal per vertex) are filled alongside, and `faces` gets the same quads as the collider keeps them
// (cell and side, in chunk cells), so nothing has to read them back out of the triangles.
struct MeshLists {
    std::vector<engine::Vector3> vertices;
    std::vector<int> triangles;
    std::vector<engine::Vector2> uv;
    std::vector<engine::Vector3> normals;
    std::vector<engine::Face> faces;  // in cell order (x, y, z), each cell's sides in FaceDir order
    // One byte per vertex for the GPU stream: corner darkness 0..3 (bits 0-1, from the cells beside and
    // diagonal to the corner in front of the face) and whether the face's edges at that corner turn
    // convexly into air (bit 2 along the first of its plane's axes, bit 3 along the second).
    std::vector<std::uint8_t> shade;
};

// How a build ended.
enum class MeshBuildResult {
    Complete,     // every block was meshed
    Abandoned,    // the chunk became hidden; the lists must not be applied
    MissingKind,  // a block without kind stopped the build; the lists hold the faces before it
};

namespace ChunkMesher {

// Texture coordinates of corners 0..3 of a face showing atlas tile `tile` of a tiling x tiling atlas,
// inset by padding (a fraction of a cell); an index outside the atlas (or tiling < 1) gives four (0, 0).
std::array<engine::Vector2, 4> GetUVs(int tile, int tiling, float padding);

// The build data of one kind.
MeshKind MakeKind(const BlockInfo& info, int tiling, float padding);

// The build data of every kind of a dictionary, by dictionary index (the cells' kind indices).
std::vector<MeshKind> MakeKinds(const BlockDictionary& dictionary, int tiling, float padding);

// Face-culled mesh of a size^3 block of cells, appended to `out`. Cells outside the chunk count as empty.
// A face is emitted toward an empty neighbour, and from an opaque block toward a transparent one. When
// `visible` is given and reads false at a cell, the build stops as Abandoned.
MeshBuildResult Generate(int size, const Cell* cells, const std::vector<MeshKind>& kinds, MeshLists& out,
                         const std::atomic<bool>* visible = nullptr);

// The same result from the plain per-cell walk (what Generate uses for chunks wider than 62 cells).
MeshBuildResult GenerateByCell(int size, const Cell* cells, const std::vector<MeshKind>& kinds,
                               MeshLists& out, const std::atomic<bool>* visible = nullptr);

}  // namespace ChunkMesher

}  // namespace Cubist
