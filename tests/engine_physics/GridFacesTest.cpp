/*
 * Checks the path from triangle mesh to collision queries: triangles are read into cell faces, a
 * collider keeps those faces, and the collision world answers rays and bounds from what its bodies
 * own. Meshes are built here by hand or by CellMesh, so the expected cell and side of each quad
 * can be worked out on paper. A face comes back once per triangle, which is why a good quad counts
 * as two. The owner table is tested separately, against a plain map driven by the same operations.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>

#include "BlockWorld.h"
#include "engine/core/Log.h"
#include "engine/physics/FaceTable.h"
#include "engine/physics/Physics.h"

using namespace engine;
using physics_test::BlockWorld;

namespace {

// Takes its list by value, so the caller's order survives. Ordering by world key lets two lists be
// compared as collections, whatever order they were produced in.
std::vector<Face> Sorted(std::vector<Face> f) {
    std::sort(f.begin(), f.end(), [](const Face& a, const Face& b) {
        return CollisionWorld::Key(a.cell, a.dir) < CollisionWorld::Key(b.cell, b.dir);
    });
    return f;
}

// One quad from four corners in order, as the chunk mesher lays them out.
void AddQuad(Mesh& m, std::vector<Vector3> corners) {
    // Read before the corners are appended, so the indices point at this quad's own vertices: a
    // second quad gets 4 5 6, 6 7 4.
    int base = int(m.vertices.size());
    for (auto c : corners) m.vertices.push_back(c);
    for (int i : {0, 1, 2, 2, 3, 0}) m.triangles.push_back(base + i);
}

}  // namespace

// Random adds and removes, many keys sharing probe runs and some shared by several owners, checked
// against a plain map after every operation batch: catches lost entries after backward-shift deletion.
TEST(FaceTable, MatchesReferenceUnderRandomAddRemove) {
    FaceTable table;
    std::map<std::uint64_t, std::set<std::uint32_t>> ref;
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> keyDist(0, 3000), ownerDist(1, 3), op(0, 9);
    for (int round = 0; round < 40; ++round) {
        for (int i = 0; i < 2000; ++i) {
            // Keys lie 8 apart with the same low bits. With 3001 keys and three owners, repeated
            // adds and removes of absent owners come up too, and both must change nothing, as in
            // the reference sets.
            std::uint64_t key = std::uint64_t(keyDist(rng)) * 8 + 3;
            std::uint32_t owner = std::uint32_t(ownerDist(rng));
            if (op(rng) < 6) {
                table.Add(key, owner);
                ref[key].insert(owner);
            } else {
                table.Remove(key, owner);
                auto it = ref.find(key);
                if (it != ref.end()) {
                    it->second.erase(owner);
                    // A key without owners must vanish here, because the table's size is compared
                    // with the number of keys that still have one.
                    if (it->second.empty()) ref.erase(it);
                }
            }
        }
        ASSERT_EQ(table.size(), ref.size());
        for (int k = 0; k <= 3000; ++k) {
            std::uint64_t key = std::uint64_t(k) * 8 + 3;
            auto span = table.Find(key);
            std::set<std::uint32_t> got(span.begin(), span.end());
            auto it = ref.find(key);
            // Absent keys are looked up as well and must give an empty span.
            ASSERT_EQ(got, it == ref.end() ? std::set<std::uint32_t>{} : it->second) << "key " << key;
        }
    }
}

TEST(GridFaces, CellMeshReadsBackAsItsExposedFacesAtTheOffset) {
    std::vector<Vector3Int> cells = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {5, -2, 3}};
    auto faces = CellMesh::ExposedFaces(cells);
    // Two touching cells hide one face each; the third touches the second from above.
    EXPECT_EQ(faces.size(), std::size_t(4 * 6 - 4));
    // The same offset goes into building and reading, so the two cancel and the faces return in
    // the original cells.
    MeshPtr mesh = CellMesh::MakeMesh(std::span<const Vector3Int>(cells), Vector3Int{10, 0, -4});
    std::vector<Face> read;
    EXPECT_EQ(ExtractGridFaces(*mesh, {10, 0, -4}, read), 0u);
    EXPECT_EQ(read.size(), faces.size() * 2);  // two triangles per quad
    // Drops neighbouring repeats only, which is enough while a quad's two triangles are read one
    // after the other: 40 entries become 20.
    read.erase(std::unique(read.begin(), read.end()), read.end());
    EXPECT_EQ(Sorted(read), Sorted(faces));
}

TEST(GridFaces, SidesComeFromNormalsWhenGivenElseFromWinding) {
    // The top of cell (2, 0, 5) wound clockwise from above: outward +y.
    Mesh top;
    AddQuad(top, {{2, 1, 6}, {3, 1, 6}, {3, 1, 5}, {2, 1, 5}});
    std::vector<Face> out;
    ExtractGridFaces(top, {}, out);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0], (Face{{2, 0, 5}, FaceDir::PosY}));

    // The same quad wound the other way is the bottom of the cell above.
    Mesh flipped;
    AddQuad(flipped, {{2, 1, 5}, {3, 1, 5}, {3, 1, 6}, {2, 1, 6}});
    out.clear();
    ExtractGridFaces(flipped, {}, out);
    ASSERT_EQ(out.size(), 2u);
    // The plane y = 1 borders two cells, so the side picks the cell: facing up it belongs to y =
    // 0, facing down to y = 1.
    EXPECT_EQ(out[0], (Face{{2, 1, 5}, FaceDir::NegY}));

    // Normals, when present, decide over the winding.
    flipped.normals.assign(4, Vector3{0, 1, 0});
    out.clear();
    ExtractGridFaces(flipped, {}, out);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0], (Face{{2, 0, 5}, FaceDir::PosY}));
}

TEST(GridFaces, TrianglesThatAreNotUnitGridQuadsAreLeftOut) {
    struct Case {
        const char* what;
        std::vector<Vector3> corners;
    };
    const Case cases[] = {
        {"two cells wide", {{0, 1, 1}, {2, 1, 1}, {2, 1, 0}, {0, 1, 0}}},
        {"off the grid", {{0.5f, 1, 1}, {1.5f, 1, 1}, {1.5f, 1, 0}, {0.5f, 1, 0}}},
        {"tilted", {{0, 1, 1}, {1, 2, 1}, {1, 2, 0}, {0, 1, 0}}},
        {"between planes", {{0, 1.5f, 1}, {1, 1.5f, 1}, {1, 1.5f, 0}, {0, 1.5f, 0}}},
    };
    for (const Case& c : cases) {
        Mesh m;
        AddQuad(m, c.corners);
        // Added second, so reading has to carry on past the rejected triangles to find it.
        AddQuad(m, {{0, 1, 1}, {1, 1, 1}, {1, 1, 0}, {0, 1, 0}});  // one good quad beside it
        std::vector<Face> out;
        EXPECT_EQ(ExtractGridFaces(m, {}, out), 2u) << c.what;
        EXPECT_EQ(out.size(), 2u) << c.what;
    }
    Mesh broken;
    broken.vertices = {{0, 0, 0}};
    // Indices 1 and 7 point past the single vertex; the triangle must be counted as rejected, not
    // looked up.
    broken.triangles = {0, 1, 7};
    std::vector<Face> out;
    EXPECT_EQ(ExtractGridFaces(broken, {}, out), 1u);
    EXPECT_TRUE(out.empty());
}

TEST(GridFaces, ColliderWarnsOnceAboutForeignTrianglesAndKeepsTheGoodOnes) {
    std::vector<std::string> warnings;
    int token = Log::AddListener([&](LogLevel level, const std::string& line) {
        if (level == LogLevel::Warning) warnings.push_back(line);
    });
    BlockWorld world;
    auto mesh = std::make_shared<Mesh>();
    AddQuad(*mesh, {{0, 1, 1}, {2, 1, 1}, {2, 1, 0}, {0, 1, 0}});
    AddQuad(*mesh, {{0, 1, 1}, {1, 1, 1}, {1, 1, 0}, {0, 1, 0}});
    auto* c = world.scene().CreateObject("Odd")->AddComponent<MeshCollider>();
    c->SetSharedMesh(mesh);
    // Setting the same mesh again must not repeat the warning.
    c->SetSharedMesh(mesh);
    // The listener captures the local list by reference, so it must be gone before the test
    // returns.
    Log::RemoveListener(token);
    EXPECT_EQ(warnings.size(), 1u);
    EXPECT_EQ(c->localFaces().size(), 2u);
    RaycastHit hit;
    EXPECT_TRUE(Physics::Raycast(Ray({0.5f, 3, 0.5f}, {0, -1, 0}), hit));
    // At x = 1.5 there is just the wide quad, which was left out, so the ray meets nothing.
    EXPECT_FALSE(Physics::Raycast(Ray({1.5f, 3, 0.5f}, {0, -1, 0}), hit));
}

TEST(CollisionWorldBounds, ShrinkWhenABodyLeaves) {
    CollisionWorld w;
    std::vector<Face> near = {{{0, 0, 0}, FaceDir::PosY}}, far = {{{100, 5, -3}, FaceDir::NegX}};
    w.SetBodyFaces(1, near);
    w.SetBodyFaces(2, far);
    Bounds b;
    ASSERT_TRUE(w.GetBounds(b));
    // Bounds span whole cells, not just the face planes: the far face lies at x = 100, yet its
    // cell reaches 101. The z maximum of 1 comes from the near body.
    EXPECT_EQ(b.max, (Vector3{101, 6, 1}));
    EXPECT_EQ(b.min, (Vector3{0, 0, -3}));
    w.RemoveBody(2);
    ASSERT_TRUE(w.GetBounds(b));
    EXPECT_EQ(b.min, (Vector3{0, 0, 0}));
    EXPECT_EQ(b.max, (Vector3{1, 1, 1}));
    w.RemoveBody(1);
    EXPECT_FALSE(w.GetBounds(b));
    EXPECT_EQ(w.faceCount(), 0u);
}
