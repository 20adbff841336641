#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Mesh.h"
#include "engine/physics/CollisionWorld.h"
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
    // The same uvs as the packed stream holds them (u | v << 16, each times 65535), and whether all of them
    // lie in 0..1 so they can be packed. MakeKind fills both (PackUV again after changing `uv` by hand); the
    // defaults match the default uv of (0, 0).
    std::array<std::array<std::uint32_t, 4>, 6> packedUv{};
    bool packable = true;
};

// What the chunk path keeps of a build: the GPU stream and the collider's faces, written straight from the
// cells in one pass (no float lists). Reused between builds, its vectors keep their capacity.
struct PackedChunk {
    // Four vertices a face in the order Generate appends the quads, the indices left implied (quad pattern,
    // see engine::PackedMesh): 32 bytes a face.
    engine::PackedMesh mesh;
    // The collider's faces as the world's sorted distinct keys (8 bytes a face), when asked for.
    engine::CollisionWorld::PackedFaces collider;
    std::size_t faces = 0;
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
// Fills a kind's packedUv and packable from its uv.
void PackUV(MeshKind& kind);

// The build data of every kind of a dictionary, by dictionary index (the cells' kind indices).
std::vector<MeshKind> MakeKinds(const BlockDictionary& dictionary, int tiling, float padding);

// Face-culled mesh of a size^3 block of cells, appended to `out`. Cells outside the chunk count as empty.
// A face is emitted toward an empty neighbour, and from an opaque block toward a transparent one. When
// `visible` is given and reads false at a cell, the build stops as Abandoned.
MeshBuildResult Generate(int size, const Cell* cells, const std::vector<MeshKind>& kinds, MeshLists& out,
                         const std::atomic<bool>* visible = nullptr);

// The chunk build: the same faces as Generate (same order, same shade bits), written straight into the
// packed GPU stream and, when `withCollider`, the collider keys; `out` is replaced (its capacity reused).
// Nothing when the chunk cannot be packed (wider than 62 cells, more than 16384 faces, a kind whose uvs fall
// outside 0..1, a big-endian machine): the caller takes Generate and PackGridMesh as before.
std::optional<MeshBuildResult> GeneratePacked(int size, const Cell* cells, const std::vector<MeshKind>& kinds,
                                              PackedChunk& out, bool withCollider,
                                              const std::atomic<bool>* visible = nullptr);
// The same from the listed cells of a chunk in the list form (ChunkCells::CopyList, flat order), without a
// dense array: the rows are set from the list, and the blocks' kinds are read from it.
std::optional<MeshBuildResult> GeneratePacked(int size, std::span<const ListedCell> list,
                                              const std::vector<MeshKind>& kinds, PackedChunk& out,
                                              bool withCollider, const std::atomic<bool>* visible = nullptr);

// The same result from the plain per-cell walk (what Generate uses for chunks wider than 62 cells).
MeshBuildResult GenerateByCell(int size, const Cell* cells, const std::vector<MeshKind>& kinds,
                               MeshLists& out, const std::atomic<bool>* visible = nullptr);

}  // namespace ChunkMesher

}  // namespace Cubist
