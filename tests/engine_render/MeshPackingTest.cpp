/*
 * Feeds PackGridMesh lists that fit its compact form and lists that don't, then checks when a Mesh
 * keeps the packed stream it was given. Step builds a small valid mesh; the first test compares
 * the packed stream with the lists entry by entry, the second spoils one value per case, and the
 * last attaches the stream with SetPacked and changes the lists under it. The source lists stay
 * the reference throughout, so a stream counts only while it matches them.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/render/MeshPacking.h"
#include "testing/CellMesh.h"

namespace engine {
namespace {

// A 2-block step as a grid mesh, with uvs, the shape chunks hand to PackGridMesh.
MeshPtr Step() {
    std::vector<Vector3Int> cells = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}};
    MeshPtr m = CellMesh::MakeMesh(cells);
    std::vector<Vector2> uv;
    // The u values run 0, 1/3, 2/3, 1 over each four vertices, so a packer that mixes up corners
    // of a face is noticed.
    for (std::size_t i = 0; i < m->vertices.size(); ++i) uv.push_back({(i % 4) / 3.0f, (i % 2) * 1.0f});
    m->SetUVs(uv);
    m->RecalculateNormals();
    return m;
}

TEST(MeshPacking, GridMeshPacksIntoEightByteVerticesAndShortIndices) {
    MeshPtr m = Step();
    PackedMesh p;
    ASSERT_TRUE(PackGridMesh(m->vertices, m->uv, m->normals, m->triangles, {}, p));
    ASSERT_EQ(p.vertices.size(), m->vertices.size());
    ASSERT_EQ(p.indices.size(), m->triangles.size());
    // A face has 4 vertices and 6 indices: 4 * 8 + 6 * 2 = 44 bytes.
    const std::size_t faces = m->vertices.size() / 4;
    EXPECT_LE((p.vertices.size() * sizeof(PackedVertex) + p.indices.size() * 2) / faces, 48u);
    EXPECT_EQ(PackedBytesPerFace, 44u);
    // The order is the packed side number: the low three bits of info index this table, so 2 means
    // up (+y).
    const Vector3 sides[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (std::size_t i = 0; i < p.vertices.size(); ++i) {
        const PackedVertex& v = p.vertices[i];
        EXPECT_EQ((Vector3{float(v.x), float(v.y), float(v.z)}), m->vertices[i]) << i;
        EXPECT_EQ(sides[v.info & 7], m->normals[i]) << i;
        // One 16-bit step is about 1.5e-5, so the tolerance allows rounding to the nearest step
        // but not a whole step of error.
        EXPECT_NEAR(v.u / 65535.0f, m->uv[i].x, 1e-5f);
        EXPECT_NEAR(v.v / 65535.0f, m->uv[i].y, 1e-5f);
    }
    for (std::size_t i = 0; i < p.indices.size(); ++i) EXPECT_EQ(int(p.indices[i]), m->triangles[i]);
    // The shade bytes land above the side bits.
    std::vector<std::uint8_t> shade(m->vertices.size(), 0x1B);
    ASSERT_TRUE(PackGridMesh(m->vertices, m->uv, m->normals, m->triangles, shade, p));
    EXPECT_EQ(p.vertices[0].info >> 3, 0x1B);
}

TEST(MeshPacking, ListsThatDoNotFitAreRefusedWhole) {
    struct Case {
        const char* what;
        void (*spoil)(Mesh&);
    } cases[] = {
        {"off-grid corner", [](Mesh& m) { m.vertices[5].x += 0.5f; }},
        {"negative corner", [](Mesh& m) { m.vertices[5].y = -1; }},
        {"corner past 255", [](Mesh& m) { m.vertices[5].z = 256; }},
        {"slanted normal", [](Mesh& m) { m.normals[2] = Vector3{1, 1, 0}.normalized(); }},
        {"uv outside 0..1", [](Mesh& m) { m.uv[3].x = 1.5f; }},
        {"index past the vertices", [](Mesh& m) { m.triangles[4] = int(m.vertices.size()); }},
        {"normals missing", [](Mesh& m) { m.normals.clear(); }},
    };
    for (const Case& c : cases) {
        MeshPtr m = Step();
        c.spoil(*m);
        PackedMesh p;
        // Old content in the output makes the check below prove that a refusal clears it.
        p.vertices.resize(3);
        EXPECT_FALSE(PackGridMesh(m->vertices, m->uv, m->normals, m->triangles, {}, p)) << c.what;
        EXPECT_TRUE(p.vertices.empty() && p.indices.empty()) << c.what;
    }
    // 16-bit indices reach 65536 vertices, no more.
    std::vector<Vector3> v(65537);
    std::vector<Vector2> uv(v.size());
    std::vector<Vector3> n(v.size(), Vector3{0, 1, 0});
    PackedMesh p;
    EXPECT_FALSE(PackGridMesh(v, uv, n, std::vector<int>{0, 1, 2}, {}, p));
    // Index 65535 is the highest a 16-bit index can hold, and it now names the last vertex.
    v.pop_back(), uv.pop_back(), n.pop_back();
    EXPECT_TRUE(PackGridMesh(v, uv, n, std::vector<int>{0, 1, 65535}, {}, p));
}

TEST(MeshPacking, ChangingTheListsDropsThePackedStream) {
    MeshPtr m = Step();
    PackedMesh p;
    ASSERT_TRUE(PackGridMesh(m->vertices, m->uv, m->normals, m->triangles, {}, p));
    m->SetPacked(p);
    EXPECT_TRUE(m->HasPacked());
    m->SetUVs(m->uv);
    EXPECT_FALSE(m->HasPacked()) << "a stream made from the old lists must not be drawn";
    m->SetPacked(p);
    m->vertices.push_back({});  // edited in place: the counts no longer match
    EXPECT_FALSE(m->HasPacked());
}

}  // namespace
}  // namespace engine
