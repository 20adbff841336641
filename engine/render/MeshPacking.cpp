// Packs a chunk's float mesh lists into the small vertex stream: whole-byte positions, 16-bit uvs, the
// axis side and shade bits in one info byte. Easy to get wrong: one value that does not fit must leave the
// whole stream empty, never clamped, so the mesh is drawn from its float lists instead.
#include "engine/render/MeshPacking.h"


namespace engine {

namespace {

// The side index of an axis normal (the order of the packed vertex's side bits), or -1.
int SideOf(const Vector3& n) {
    if (n.y == 0 && n.z == 0 && (n.x == 1 || n.x == -1)) return n.x > 0 ? 0 : 1;
    if (n.x == 0 && n.z == 0 && (n.y == 1 || n.y == -1)) return n.y > 0 ? 2 : 3;
    if (n.x == 0 && n.y == 0 && (n.z == 1 || n.z == -1)) return n.z > 0 ? 4 : 5;
    return -1;
}

// 0..255 as a whole number, with `bad` set otherwise. Branch-free: a chunk brings thousands of corners.
inline std::uint8_t WholeByte(float v, bool& bad) {
    const bool inRange = v >= 0 && v <= 255;
    const int i = inRange ? int(v) : 0;
    bad |= !inRange | (float(i) != v);
    return std::uint8_t(i);
}

inline std::uint16_t UnitShort(float v, bool& bad) {
    const bool inRange = v >= 0 && v <= 1;
    bad |= !inRange;
    return std::uint16_t(inRange ? int(v * 65535.0f + 0.5f) : 0);
}

}  // namespace

bool PackGridMesh(std::span<const Vector3> vertices, std::span<const Vector2> uv,
                  std::span<const Vector3> normals, std::span<const int> triangles,
                  std::span<const std::uint8_t> shade, PackedMesh& out) {
    out = {};
    const std::size_t n = vertices.size();
    if (n == 0 || n > 65536 || uv.size() != n || normals.size() != n || (!shade.empty() && shade.size() != n))
        return false;
    out.vertices.resize(n);
    out.indices.resize(triangles.size());
    PackedVertex* p = out.vertices.data();
    bool bad = false;
    for (std::size_t i = 0; i < n; ++i, ++p) {
        // Quads bring four corners with one normal: the side is worked out once for each run.
        const int side = i > 0 && normals[i] == normals[i - 1] ? p[-1].info & 7 : SideOf(normals[i]);
        bad |= side < 0;
        p->x = WholeByte(vertices[i].x, bad);
        p->y = WholeByte(vertices[i].y, bad);
        p->z = WholeByte(vertices[i].z, bad);
        p->u = UnitShort(uv[i].x, bad);
        p->v = UnitShort(uv[i].y, bad);
        p->info = std::uint8_t((side & 7) | (shade.empty() ? 0 : (shade[i] & 0x1F) << 3));
    }
    std::uint16_t* idx = out.indices.data();
    for (std::size_t i = 0; i < triangles.size(); ++i) {
        const int t = triangles[i];
        bad |= t < 0 || std::size_t(t) >= n;
        idx[i] = std::uint16_t(t);
    }
    if (bad) {
        out = {};
        return false;
    }
    return true;
}

}  // namespace engine
