/*
 * Fills chunks with blocks, builds each one by several routes and compares the outcomes. Kinds
 * supplies the block catalogue, the tests fill a ChunkCells, and ExpectSame sends it through
 * Reference and OnePass, which both flatten their output into a Built so that faces and collider
 * keys compare as plain vectors. A test hands the same PackedChunk to build after build, so data
 * left over from an earlier chunk would show up as a mismatch. The last three tests call
 * GeneratePacked directly, for refused chunks, for abandoned builds and for reading faces back
 * from a packed mesh.
 */
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "engine/core/Mesh.h"
#include "engine/physics/Collider.h"
#include "engine/physics/CollisionWorld.h"
#include "engine/render/MeshPacking.h"
#include "voxel/ChunkMesher.h"
#include "voxel/ChunkStorage.h"

// The chunk build (ChunkMesher::GeneratePacked: blocks -> packed GPU stream + collider keys in one pass) held
// to the reference build it replaces on the chunk path: the float mesher, its collider faces, and
// PackGridMesh. Same faces (as sets, and in fact in the same order), same collider keys, same result.

using namespace Cubist;

namespace {

using Quad = std::array<std::uint64_t, 4>;  // one face: its four packed vertices as words

// Copies 32 bytes starting at v, so v must point at the first of four consecutive vertices. The
// words make a face comparable and orderable, which the vectors and multisets in ExpectSame need.
Quad QuadAt(const engine::PackedVertex* v) {
    Quad q;
    std::memcpy(q.data(), v, sizeof q);
    return q;
}

// Owns copies of everything it holds, so it stays valid when the PackedChunk it was read from is
// built into again.
struct Built {
    MeshBuildResult result = MeshBuildResult::Complete;
    std::vector<Quad> quads;          // in stream order
    std::vector<std::uint64_t> keys;  // collider keys, in order
    engine::Vector3Int minCell, maxCell;
    bool packable = true;  // the reference's lists fit the packed stream (16-bit indices)
};

// Runs the float mesher, packs its lists and turns its faces into collider keys. For a chunk too
// large to pack it returns early with only result and packable set, so callers must check packable
// before they compare quads or keys.
Built Reference(int size, const Cell* cells, const std::vector<MeshKind>& kinds) {
    Built b;
    MeshLists lists;
    b.result = ChunkMesher::Generate(size, cells, kinds, lists);
    engine::PackedMesh packed;
    // 16-bit indices address vertices 0 to 65535, which at four vertices a face allows 16384
    // faces.
    b.packable = lists.vertices.size() <= 65536;
    if (!b.packable) return b;
    if (!lists.vertices.empty()) {
        EXPECT_TRUE(engine::PackGridMesh(lists.vertices, lists.uv, lists.normals, lists.triangles,
                                         lists.shade, packed));
        // The reference stream's indices are the quad pattern the packed build leaves implied.
        for (std::size_t i = 0; i < packed.indices.size(); ++i) {
            // Two triangles share the diagonal from corner 0 to corner 2. Index 7, for example,
            // belongs to the second face and must be 1 * 4 + kPattern[1] = 5.
            static constexpr int kPattern[6] = {0, 1, 2, 2, 3, 0};
            EXPECT_EQ(packed.indices[i], (i / 6) * 4 + kPattern[i % 6]);
        }
    }
    // Writing the bound as v + 3 < size keeps an empty stream from wrapping the unsigned size
    // below zero, and never reads past a group of fewer than four vertices.
    for (std::size_t v = 0; v + 3 < packed.vertices.size(); v += 4)
        b.quads.push_back(QuadAt(&packed.vertices[v]));
    const engine::CollisionWorld::PackedFaces keys = engine::CollisionWorld::Pack(lists.faces);
    b.keys.assign(keys.keys.begin(), keys.keys.end());
    b.minCell = keys.minCell, b.maxCell = keys.maxCell;
    return b;
}

// Builds into the caller's out and copies the outcome from it. The checks here are EXPECT because
// ASSERT cannot be used in a function that returns a value, so a refused build is reported and
// then yields a default Built.
Built OnePass(int size, const Cell* cells, const std::vector<MeshKind>& kinds, PackedChunk& out) {
    Built b;
    const auto result = ChunkMesher::GeneratePacked(size, cells, kinds, out, true);
    EXPECT_TRUE(result.has_value());
    if (!result) return b;
    b.result = *result;
    EXPECT_TRUE(out.mesh.indices.empty());
    // The loop below cuts the stream into groups of four, which only gives whole faces if the
    // vertex count matches the face count.
    EXPECT_EQ(out.mesh.vertices.size(), out.faces * 4);
    for (std::size_t v = 0; v + 3 < out.mesh.vertices.size(); v += 4)
        b.quads.push_back(QuadAt(&out.mesh.vertices[v]));
    b.keys.assign(out.collider.keys.begin(), out.collider.keys.end());
    b.minCell = out.collider.minCell, b.maxCell = out.collider.maxCell;
    return b;
}

// Compares up to three builds of the same cells: from the list if there is one, from the dense
// array, and by the reference. A failed ASSERT leaves only this function, so the calling test goes
// on to its next case. On return, out holds whatever the last build left in it.
void ExpectSame(int size, const ChunkCells& cells, const std::vector<MeshKind>& kinds,
                const std::string& what, PackedChunk& out) {
    // Kept in a local because the builds below take a raw pointer into this array.
    const auto dense = cells.Share();
    std::vector<ListedCell> list;
    if (cells.CopyList(list)) {
        // A list chunk builds from its list, with no dense array: the same as from the dense one.
        const Built fromDense = OnePass(size, dense->data(), kinds, out);
        // This overwrites out, which is why the dense result was copied into fromDense first.
        const auto result = ChunkMesher::GeneratePacked(size, list, kinds, out, true);
        ASSERT_TRUE(result.has_value()) << what;
        EXPECT_EQ(*result, fromDense.result) << what;
        std::vector<Quad> quads;
        for (std::size_t v = 0; v + 3 < out.mesh.vertices.size(); v += 4)
            quads.push_back(QuadAt(&out.mesh.vertices[v]));
        EXPECT_EQ(quads, fromDense.quads) << what << ": built from the list";
        EXPECT_EQ(std::vector<std::uint64_t>(out.collider.keys.begin(), out.collider.keys.end()),
                  fromDense.keys)
            << what << ": built from the list";
    }
    const Built ref = Reference(size, dense->data(), kinds);
    if (!ref.packable) {
        // A chunk beyond the index range has no reference stream to compare with, so the one-pass
        // build has to refuse it by returning no result.
        EXPECT_FALSE(ChunkMesher::GeneratePacked(size, dense->data(), kinds, out, true)) << what;
        return;
    }
    const Built one = OnePass(size, dense->data(), kinds, out);
    EXPECT_EQ(one.result, ref.result) << what;
    // Multisets keep duplicates, so a face emitted twice is a difference. If this check passes and
    // the next one fails, only the order is wrong.
    const std::multiset<Quad> a(one.quads.begin(), one.quads.end()), b(ref.quads.begin(), ref.quads.end());
    EXPECT_EQ(a, b) << what << ": the GPU faces differ";
    EXPECT_EQ(one.quads, ref.quads) << what << ": same faces, but not in the reference's order";
    // Sets ignore order and repeats, so this fails only for missing or extra keys. The vector
    // comparison after it also catches a wrong order or a repeated key.
    EXPECT_EQ(std::set<std::uint64_t>(one.keys.begin(), one.keys.end()),
              std::set<std::uint64_t>(ref.keys.begin(), ref.keys.end()))
        << what << ": the collider faces differ";
    EXPECT_EQ(one.keys, ref.keys) << what << ": collider keys not sorted and distinct";
    // Without keys there are no faces to bound, so the cell bounds are left uncompared.
    if (!ref.keys.empty()) {
        EXPECT_EQ(one.minCell, ref.minCell) << what;
        EXPECT_EQ(one.maxCell, ref.maxCell) << what;
    }
}

// A realistic catalogue: every third kind transparent, tiles spread over a 16x16 atlas with padding.
std::vector<MeshKind> Kinds(int count) {
    std::vector<MeshKind> kinds;
    for (int k = 0; k < count; ++k) {
        BlockInfo info;
        // Kinds 2, 5 and so on are transparent, so a catalogue of one or two kinds is wholly
        // opaque.
        info.transparent = k % 3 == 2;
        // Six different tiles per kind, so a face given another side's texture changes its packed
        // vertices and is noticed.
        info.blockTexture = {k, k + 1, k + 2, k + 3, k + 4, k + 5};
        kinds.push_back(ChunkMesher::MakeKind(info, 16, 0.05f));
    }
    return kinds;
}

}  // namespace

TEST(PackedBuild, MatchesTheReferenceOnRandomChunks) {
    const std::vector<MeshKind> kinds = Kinds(7);
    PackedChunk out;  // reused across builds, as a worker's would be
    // The seed is fixed so that a failure can be repeated. All cases draw from this one generator,
    // so adding, removing or reordering a case changes the contents of those after it.
    std::mt19937 rng(2027);
    struct Case {
        int size;
        int percent;  // of cells filled
        bool kindless;
    } cases[] = {{1, 100, false},  {2, 50, false},  {3, 70, false},  {5, 25, false},  {8, 50, false},
                 {16, 5, false},   {16, 25, false}, {16, 50, false}, {16, 75, false}, {16, 95, false},
                 {16, 100, false}, {16, 50, true},  {16, 10, true},  {31, 40, false}, {32, 60, false},
                 {62, 30, false},  {62, 50, true}};
    // A 62-wide chunk at 30% holds about 71 500 blocks, so large cases can exceed 16384 faces and
    // take the unpackable branch of ExpectSame.
    for (const Case& c : cases)
        for (int round = 0; round < 4; ++round) {
            ChunkCells cells(c.size);
            std::uniform_int_distribution<int> pick(0, 99), kind(0, int(kinds.size()) - 1);
            const int n = c.size * c.size * c.size;
            for (int i = 0; i < n; ++i)
                if (pick(rng) < c.percent) cells.Set(i, Cell::Make(1, std::uint16_t(kind(rng))));
            if (c.kindless) {
                std::uniform_int_distribution<int> at(0, n - 1);
                // Covers both ways a cell can lack a usable kind: odd rounds store the NoKind
                // marker, even rounds store index 10, past the end of the seven kinds.
                cells.Set(at(rng), Cell::Make(9, round % 2 ? Cell::NoKind : std::uint16_t(kinds.size() + 3)));
            }
            ExpectSame(c.size, cells, kinds,
                       "size " + std::to_string(c.size) + ", " + std::to_string(c.percent) + "% filled" +
                           (c.kindless ? ", one kindless" : "") + ", round " + std::to_string(round),
                       out);
        }
}

TEST(PackedBuild, MatchesTheReferenceOnListChunks) {
    // Chunks with few blocks keep a sorted list; the build reads the dense array made for it.
    const std::vector<MeshKind> kinds = Kinds(4);
    PackedChunk out;
    struct Block {
        int x, y, z;
        std::uint16_t kind;
    };
    struct Case {
        const char* name;
        std::vector<Block> blocks;
    } cases[] = {
        {"empty", {}},
        {"one block", {{3, 4, 5, 0}}},
        {"opaque beside transparent", {{1, 1, 1, 0}, {2, 1, 1, 2}, {2, 2, 1, 0}}},
        {"two transparent side by side", {{6, 6, 6, 2}, {6, 6, 7, 2}}},
        {"a floor with a step", {{4, 0, 4, 0}, {5, 0, 4, 1}, {4, 0, 5, 0}, {5, 0, 5, 3}, {4, 1, 4, 2}}},
        {"an L for the corner shade", {{7, 7, 7, 0}, {8, 7, 7, 0}, {7, 8, 7, 0}, {7, 7, 8, 1}}},
        {"a kindless block", {{1, 1, 1, 0}, {8, 8, 8, Cell::NoKind}, {9, 9, 9, 0}}},
    };
    std::mt19937 rng(5);
    std::uniform_int_distribution<int> coord(0, 15), kind(0, 3);
    std::vector<Block> scattered;
    // Positions may repeat, so the chunk ends up with at most 100 blocks.
    for (int i = 0; i < 100; ++i)
        scattered.push_back({coord(rng), coord(rng), coord(rng), std::uint16_t(kind(rng))});
    for (const Case& k : cases) {
        ChunkCells list(16);
        for (const Block& b : k.blocks) list.Set(list.Index(b.x, b.y, b.z), Cell::Make(1, b.kind));
        // If the chunk had switched to dense storage, the case would no longer test building from
        // a list.
        ASSERT_FALSE(list.dense()) << k.name;
        ExpectSame(16, list, kinds, k.name, out);
    }
    ChunkCells list(16);
    for (const Block& b : scattered) list.Set(list.Index(b.x, b.y, b.z), Cell::Make(1, b.kind));
    ASSERT_FALSE(list.dense());
    ExpectSame(16, list, kinds, "100 scattered blocks", out);
}

TEST(PackedBuild, MatchesTheReferenceAtChunkBorders) {
    // Cells outside the chunk are empty for faces and the darkness, and filled for the edge flags: blocks on
    // the border planes, edges and corners, alone and as full layers.
    const std::vector<MeshKind> kinds = Kinds(3);
    PackedChunk out;
    const int n = 16;
    // The predicates capture nothing, so they convert to plain function pointers. Coordinates run
    // from 0 to 15, so x % 15 == 0 picks exactly the two border planes.
    struct Case {
        const char* name;
        bool (*in)(int x, int y, int z);
    } cases[] = {
        {"the eight corners",
         [](int x, int y, int z) { return (x % 15 == 0) && (y % 15 == 0) && (z % 15 == 0); }},
        {"the twelve edges",
         [](int x, int y, int z) { return int(x % 15 == 0) + int(y % 15 == 0) + int(z % 15 == 0) >= 2; }},
        {"the six faces", [](int x, int y, int z) { return x % 15 == 0 || y % 15 == 0 || z % 15 == 0; }},
        {"the bottom layer", [](int, int y, int) { return y == 0; }},
        {"the top layer, checkered", [](int x, int y, int z) { return y == 15 && (x + z) % 2 == 0; }},
        {"the x = 15 wall", [](int x, int, int) { return x == 15; }},
        {"the z = 0 wall with holes", [](int x, int y, int z) { return z == 0 && (x * 7 + y * 3) % 5 != 0; }},
        {"one cell in from each border", [](int x, int y, int z) { return x == 1 || y == 14 || z == 1; }},
        {"full", [](int, int, int) { return true; }},
    };
    for (const Case& c : cases)
        for (int kind = 0; kind < 3; ++kind) {
            // Kinds change along x as (x + kind) % 3. Since 0 and 15 are both multiples of 3, the
            // two x borders get the kind of the current round, and the three rounds put each kind
            // there once, the transparent one included.
            ChunkCells cells(n);
            for (int x = 0; x < n; ++x)
                for (int y = 0; y < n; ++y)
                    for (int z = 0; z < n; ++z)
                        if (c.in(x, y, z))
                            cells.Set(cells.Index(x, y, z), Cell::Make(1, std::uint16_t((x + kind) % 3)));
            ExpectSame(n, cells, kinds, std::string(c.name) + ", kinds from " + std::to_string(kind), out);
        }
}

TEST(PackedBuild, LeavesUnpackableChunksToTheFloatPath) {
    PackedChunk out;
    std::vector<MeshKind> kinds = Kinds(2);
    ChunkCells wide(63);
    // A single block, so the refusal can only come from the width and not from the number of
    // faces.
    wide.Set(0, Cell::Make(1, 0));
    EXPECT_FALSE(ChunkMesher::GeneratePacked(63, wide.Share()->data(), kinds, out, true))
        << "wider than a row";
    ChunkCells cells(16);
    cells.Set(0, Cell::Make(1, 0));
    // The only block uses kind 0, so the build must refuse because of the catalogue, even though
    // no cell uses the bad kind.
    kinds[1].uv[0][0] = engine::Vector2{1.5f, 0};
    ChunkMesher::PackUV(kinds[1]);
    EXPECT_FALSE(ChunkMesher::GeneratePacked(16, cells.Share()->data(), kinds, out, true))
        << "uv outside 0..1";
    // More faces than 16-bit indices reach: a 3-D checkerboard of 40^3 has 32 000 blocks of six faces.
    kinds = Kinds(1);
    // Neighbouring cells differ in parity, so no block covers another's face: 32 000 * 6 = 192 000
    // faces against the 16384 that fit. The catalogue was rebuilt first so that the bad uv cannot
    // be what causes this refusal.
    ChunkCells checker(40);
    for (int x = 0; x < 40; ++x)
        for (int y = 0; y < 40; ++y)
            for (int z = 0; z < 40; ++z)
                if ((x + y + z) % 2 == 0) checker.Set(checker.Index(x, y, z), Cell::Make(1, 0));
    EXPECT_FALSE(ChunkMesher::GeneratePacked(40, checker.Share()->data(), kinds, out, true))
        << "too many faces";
}

TEST(PackedBuild, StopsWhenTheChunkIsHidden) {
    const std::vector<MeshKind> kinds = Kinds(2);
    PackedChunk out;
    ChunkCells cells(16);
    cells.Set(cells.Index(3, 3, 3), Cell::Make(1, 0));
    // Passed by address: while it is false the build gives up with Abandoned, which is a result
    // and not the empty value of an unpackable chunk.
    std::atomic<bool> visible{false};
    EXPECT_EQ(ChunkMesher::GeneratePacked(16, cells.Share()->data(), kinds, out, true, &visible),
              MeshBuildResult::Abandoned);
    visible = true;
    EXPECT_EQ(ChunkMesher::GeneratePacked(16, cells.Share()->data(), kinds, out, true, &visible),
              MeshBuildResult::Complete);
    // A lone block shows all six sides. The same out was used by the abandoned build, which must
    // leave nothing behind in these counts.
    EXPECT_EQ(out.faces, 6u);
    EXPECT_EQ(out.collider.keys.size(), 6u);
    // Without the collider only the stream is written.
    EXPECT_EQ(ChunkMesher::GeneratePacked(16, cells.Share()->data(), kinds, out, false),
              MeshBuildResult::Complete);
    // Six faces of four vertices. The keys must be empty although the previous build left six in
    // out, so a build without the collider has to clear them.
    EXPECT_EQ(out.mesh.vertices.size(), 24u);
    EXPECT_TRUE(out.collider.keys.empty());
}

TEST(PackedBuild, PackedOnlyMeshReadsBackTheSameColliderFaces) {
    // A chunk mesh that is only a packed stream: the collider's fallback (reading faces from the mesh) and
    // the keys the build wrote agree.
    const std::vector<MeshKind> kinds = Kinds(3);
    PackedChunk out;
    ChunkCells cells(16);
    std::mt19937 rng(9);
    std::uniform_int_distribution<int> pick(0, 99);
    for (int i = 0; i < 4096; ++i)
        if (pick(rng) < 30) cells.Set(i, Cell::Make(1, std::uint16_t(i % 3)));
    ASSERT_EQ(ChunkMesher::GeneratePacked(16, cells.Share()->data(), kinds, out, true),
              MeshBuildResult::Complete);
    engine::Mesh mesh;
    mesh.SetPacked(out.mesh);
    ASSERT_TRUE(mesh.PackedOnly());
    EXPECT_TRUE(mesh.HasPacked());
    // The stream stores no indices, yet the mesh must report the six per face that the quad
    // pattern implies.
    EXPECT_EQ(mesh.indexCount(), out.faces * 6);
    std::vector<engine::Face> read;
    EXPECT_EQ(engine::ExtractGridFaces(mesh, {}, read), 0u);
    const engine::CollisionWorld::PackedFaces fromMesh = engine::CollisionWorld::Pack(read);
    // Compared as sequences, so order and repeats count as well as content.
    EXPECT_EQ(std::vector<std::uint64_t>(fromMesh.keys.begin(), fromMesh.keys.end()),
              std::vector<std::uint64_t>(out.collider.keys.begin(), out.collider.keys.end()));
    engine::Vector3 centre;
    // Starts at zero so that a call that leaves it untouched fails the check below.
    float radius = 0;
    mesh.BoundingSphere(centre, radius);
    EXPECT_GT(radius, 0.0f);
}
