/*
 * Turns a set of integer cells into a mesh of its outer skin. ExposedFaces finds the cell sides
 * that have no neighbour in the set, and MakeMesh turns each face it is given into a quad of two
 * triangles. Box supplies cell lists to feed either.
 */
#include "testing/CellMesh.h"

#include <algorithm>
#include <unordered_set>

namespace engine::CellMesh {

namespace {

struct CellHash {
    std::size_t operator()(const Vector3Int& c) const noexcept {
        // Going through uint32_t keeps a negative coordinate to 32 bits: -1 becomes 4294967295
        // rather than a sign-extended 64-bit value.
        std::uint64_t h = std::uint64_t(std::uint32_t(c.x)) * 0x9E3779B97F4A7C15ull;
        h ^= std::uint64_t(std::uint32_t(c.y)) * 0xC2B2AE3D27D4EB4Full + (h >> 29);
        h ^= std::uint64_t(std::uint32_t(c.z)) * 0x165667B19E3779F9ull + (h >> 31);
        return std::size_t(h);
    }
};

// The same index d picks Step[d], Corners[d] and FaceDir(d), so all three must list the sides in
// one order.
constexpr Vector3Int Step[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};

// Corners of each side of the unit cube, clockwise seen from outside (so Cross(b - a, c - a) points out).
constexpr int Corners[6][4][3] = {
    {{1, 1, 0}, {1, 1, 1}, {1, 0, 1}, {1, 0, 0}},  // +x
    {{0, 1, 1}, {0, 1, 0}, {0, 0, 0}, {0, 0, 1}},  // -x
    {{0, 1, 1}, {1, 1, 1}, {1, 1, 0}, {0, 1, 0}},  // +y
    {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}},  // -y
    {{1, 1, 1}, {0, 1, 1}, {0, 0, 1}, {1, 0, 1}},  // +z
    {{0, 1, 0}, {1, 1, 0}, {1, 0, 0}, {0, 0, 0}},  // -z
};

}  // namespace

std::vector<Face> ExposedFaces(std::span<const Vector3Int> cells) {
    std::unordered_set<Vector3Int, CellHash> set(cells.begin(), cells.end());
    std::vector<Vector3Int> unique(set.begin(), set.end());
    // A stable order keeps meshes (and so everything built on them) repeatable.
    std::sort(unique.begin(), unique.end(), [](const Vector3Int& a, const Vector3Int& b) {
        return a.x != b.x ? a.x < b.x : (a.y != b.y ? a.y < b.y : a.z < b.z);
    });
    std::vector<Face> faces;
    // The cells (0,0,0) and (1,0,0) give 10 faces: 12 sides less the two that touch.
    for (const Vector3Int& c : unique)
        for (int d = 0; d < 6; ++d)
            if (!set.count(c + Step[d])) faces.push_back({c, FaceDir(d)});
    return faces;
}

MeshPtr MakeMesh(std::span<const Face> faces, Vector3Int origin) {
    auto mesh = std::make_shared<Mesh>();
    std::vector<Vector3> vertices;
    std::vector<int> triangles;
    vertices.reserve(faces.size() * 4);
    triangles.reserve(faces.size() * 6);
    for (const Face& f : faces) {
        Vector3Int c = f.cell - origin;
        // Each face gets four vertices of its own, even where faces meet, so no vertex normal has
        // to serve two directions. The second face has base 4 and the triangles 4,5,6 and 6,7,4,
        // both wound the same way.
        int base = int(vertices.size());
        for (const auto& k : Corners[int(f.dir)])
            vertices.push_back({float(c.x + k[0]), float(c.y + k[1]), float(c.z + k[2])});
        for (int i : {0, 1, 2, 2, 3, 0}) triangles.push_back(base + i);
    }
    mesh->SetVertices(std::move(vertices));
    mesh->SetTriangles(std::move(triangles));
    mesh->RecalculateNormals();
    return mesh;
}

MeshPtr MakeMesh(std::span<const Vector3Int> cells, Vector3Int origin) {
    std::vector<Face> faces = ExposedFaces(cells);
    return MakeMesh(std::span<const Face>(faces), origin);
}

// From (0,0,0) to (1,0,2) this gives 2 * 1 * 3 = 6 cells, z changing fastest; if lo exceeds hi on
// an axis the list is empty.
std::vector<Vector3Int> Box(Vector3Int lo, Vector3Int hi) {
    std::vector<Vector3Int> out;
    for (int x = lo.x; x <= hi.x; ++x)
        for (int y = lo.y; y <= hi.y; ++y)
            for (int z = lo.z; z <= hi.z; ++z) out.push_back({x, y, z});
    return out;
}

}  // namespace engine::CellMesh
