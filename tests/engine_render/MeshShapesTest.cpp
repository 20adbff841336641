#include <gtest/gtest.h>

#include <cmath>

#include "engine/render/MeshShapes.h"

namespace engine {
namespace {

TEST(BoxMesh, SixFacesOnTheBoxSurfaceWithOutwardNormalsAgreeingWithTheWinding) {
    const Vector3 size{2, 4, 6};
    MeshPtr box = CreateBoxMesh(size, 3);
    ASSERT_EQ(box->vertices.size(), 24u);
    ASSERT_EQ(box->triangles.size(), 36u);
    ASSERT_EQ(box->normals.size(), 24u);
    ASSERT_EQ(box->uv.size(), 24u);
    for (std::size_t i = 0; i < box->vertices.size(); ++i) {
        const Vector3 p = box->vertices[i], n = box->normals[i];
        // Each corner sits on the face its normal names, at half the size from the centre.
        EXPECT_FLOAT_EQ(Vector3::Dot(p, n), std::abs(Vector3::Dot(size * 0.5f, n))) << "vertex " << i;
        EXPECT_FLOAT_EQ(std::abs(p.x), 1) << "vertex " << i;
        EXPECT_FLOAT_EQ(std::abs(p.y), 2) << "vertex " << i;
        EXPECT_FLOAT_EQ(std::abs(p.z), 3) << "vertex " << i;
        EXPECT_TRUE(box->uv[i].x == 0 || box->uv[i].x == 3) << "vertex " << i;
        EXPECT_TRUE(box->uv[i].y == 0 || box->uv[i].y == 3) << "vertex " << i;
    }
    // The normals the winding gives must be the ones set, or faces would be lit from inside or culled.
    Mesh fromWinding = *box;
    fromWinding.RecalculateNormals();
    for (std::size_t i = 0; i < box->normals.size(); ++i) {
        EXPECT_NEAR(fromWinding.normals[i].x, box->normals[i].x, 1e-5f) << "vertex " << i;
        EXPECT_NEAR(fromWinding.normals[i].y, box->normals[i].y, 1e-5f) << "vertex " << i;
        EXPECT_NEAR(fromWinding.normals[i].z, box->normals[i].z, 1e-5f) << "vertex " << i;
    }
}

TEST(BoxMesh, AnAppendedBoxIsTheOriginBoxMovedToItsCentreAfterWhatWasThere) {
    const Vector3 size{0.09f, 0.09f, 0.28f}, centre{-0.5f, 0.25f, 2};
    MeshPtr origin = CreateBoxMesh(size);
    Mesh two;
    AppendBox(two, {}, size);
    const std::uint64_t before = two.version;
    AppendBox(two, centre, size);
    EXPECT_NE(two.version, before);
    const std::size_t n = origin->vertices.size();
    ASSERT_EQ(two.vertices.size(), 2 * n);
    for (std::size_t i = 0; i < n; ++i) {
        EXPECT_NEAR(two.vertices[n + i].x, origin->vertices[i].x + centre.x, 1e-6f) << "vertex " << i;
        EXPECT_NEAR(two.vertices[n + i].y, origin->vertices[i].y + centre.y, 1e-6f) << "vertex " << i;
        EXPECT_NEAR(two.vertices[n + i].z, origin->vertices[i].z + centre.z, 1e-6f) << "vertex " << i;
    }
    // The second box's triangles index its own corners, not the first box's.
    ASSERT_EQ(two.triangles.size(), 2 * origin->triangles.size());
    for (std::size_t i = 0; i < origin->triangles.size(); ++i)
        EXPECT_EQ(two.triangles[origin->triangles.size() + i], origin->triangles[i] + int(n))
            << "index " << i;
}

}  // namespace
}  // namespace engine
