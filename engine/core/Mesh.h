#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

// A vertex packed for the GPU (8 bytes): whole positions in the mesh's space, the side its face looks to and
// 16-bit texture coordinates. Grid meshes (chunks) fit it; see PackGridMesh.
struct PackedVertex {
    std::uint8_t x, y, z;
    std::uint8_t info;     // bits 0-2 side (0 +x, 1 -x, 2 +y, 3 -y, 4 +z, 5 -z); 3-7 shading (PackGridMesh)
    std::uint16_t u, v;    // texture coordinates times 65535
};
static_assert(sizeof(PackedVertex) == 8);

// An allocator whose resize() leaves new elements of a trivial type unwritten (default- rather than
// value-initialised), for buffers a builder fills in full right after growing them: no zero-store first.
template <class T>
struct UninitAllocator : std::allocator<T> {
    template <class U>
    struct rebind {
        using other = UninitAllocator<U>;
    };
    UninitAllocator() noexcept = default;
    template <class U>
    UninitAllocator(const UninitAllocator<U>&) noexcept {}
    template <class U>
    void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>) {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

// A mesh's vertex stream as the GPU takes it: interleaved packed vertices and 16-bit indices. Empty indices
// with a whole number of quads (four vertices each) mean the quad pattern 0 1 2, 2 3 0 for every four
// vertices, which the device draws from one index buffer it shares between such meshes (chunk meshes).
struct PackedMesh {
    std::vector<PackedVertex, UninitAllocator<PackedVertex>> vertices;
    std::vector<std::uint16_t, UninitAllocator<std::uint16_t>> indices;
    // True when the indices are the implied quad pattern.
    bool quads() const { return indices.empty() && !vertices.empty() && vertices.size() % 4 == 0; }
    // Number of indices drawn (the implied ones included).
    std::size_t indexCount() const { return quads() ? vertices.size() / 4 * 6 : indices.size(); }
};

// Triangle mesh data, shared by filters, renderers and colliders. Plain data: the render device uploads it
// when `version` changes.
class Mesh {
public:
    std::vector<Vector3> vertices;
    std::vector<int> triangles;  // three vertex indices per triangle
    std::vector<Vector2> uv;
    std::vector<Vector3> normals;
    // The same vertices packed for the GPU when the builder made them (a worker can, so the upload is a
    // copy); any change through the methods below drops it. Used only while its counts match the lists, or
    // on its own: a grid builder (the chunk path) may set only the packed stream and leave the lists empty.
    PackedMesh packed;
    // Renewed by every change made through the methods below; the device re-uploads on a new value.
    // Drawn from one counter for all meshes, so assigning one mesh over another is still seen.
    std::uint64_t version = NextVersion();
    bool dynamic = false;

    // Empties vertices, triangles, uv and normals.
    void Clear() {
        vertices.clear();
        triangles.clear();
        uv.clear();
        normals.clear();
        packed = {};
        version = NextVersion();
    }
    // Replaces the vertex list (the triangles, uv and normals are set separately).
    void SetVertices(std::vector<Vector3> v) { vertices = std::move(v), packed = {}, version = NextVersion(); }
    // Replaces the triangle index list.
    void SetTriangles(std::vector<int> t) { triangles = std::move(t), packed = {}, version = NextVersion(); }
    // Replaces the texture coordinates, one per vertex.
    void SetUVs(std::vector<Vector2> u) { uv = std::move(u), packed = {}, version = NextVersion(); }
    // Replaces the normals, one per vertex (for builders that know them; others call RecalculateNormals).
    void SetNormals(std::vector<Vector3> n) { normals = std::move(n), packed = {}, version = NextVersion(); }
    // Computes per-vertex normals as the normalised sum of the face normals around each vertex.
    void RecalculateNormals() {
        normals.assign(vertices.size(), Vector3{});
        for (std::size_t i = 0; i + 2 < triangles.size(); i += 3) {
            int a = triangles[i], b = triangles[i + 1], c = triangles[i + 2];
            Vector3 n = Vector3::Cross(vertices[b] - vertices[a], vertices[c] - vertices[a]);
            normals[a] += n, normals[b] += n, normals[c] += n;
        }
        for (auto& n : normals) n = n.normalized();
        packed = {};
        version = NextVersion();
    }
    // Sets the packed stream of the current lists (made from them, e.g. by PackGridMesh), or of a mesh that
    // keeps no lists at all.
    void SetPacked(PackedMesh p) { packed = std::move(p), version = NextVersion(); }
    // True when the mesh is only a packed stream (no float lists).
    bool PackedOnly() const { return vertices.empty() && triangles.empty() && !packed.vertices.empty(); }
    // True when the packed stream belongs to the current lists, or is the whole mesh.
    bool HasPacked() const {
        if (PackedOnly()) return packed.quads() || !packed.indices.empty();
        return !packed.vertices.empty() && packed.vertices.size() == vertices.size() &&
               packed.indices.size() == triangles.size();
    }
    // Vertices and indices the mesh draws (of the packed stream when it is the whole mesh).
    std::size_t vertexCount() const { return PackedOnly() ? packed.vertices.size() : vertices.size(); }
    std::size_t indexCount() const { return PackedOnly() ? packed.indexCount() : triangles.size(); }
    // Marks the mesh as often rewritten (a hint for the device's buffer usage).
    void MarkDynamic() { dynamic = true; }

    // A sphere around every vertex (cached until the version or the vertex count changes): the renderer
    // culls with it.
    void BoundingSphere(Vector3& centre, float& radius) const {
        if (mBoundsVersion != version || mBoundsCount != vertexCount()) {
            Vector3 lo = vertices.empty() ? Vector3{} : vertices[0], hi = lo;
            for (const Vector3& v : vertices) {
                lo = {std::min(lo.x, v.x), std::min(lo.y, v.y), std::min(lo.z, v.z)};
                hi = {std::max(hi.x, v.x), std::max(hi.y, v.y), std::max(hi.z, v.z)};
            }
            if (PackedOnly()) {
                int l[3] = {255, 255, 255}, h[3] = {0, 0, 0};
                for (const PackedVertex& p : packed.vertices) {
                    const int at[3] = {p.x, p.y, p.z};
                    for (int a = 0; a < 3; ++a) l[a] = std::min(l[a], at[a]), h[a] = std::max(h[a], at[a]);
                }
                lo = {float(l[0]), float(l[1]), float(l[2])};
                hi = {float(h[0]), float(h[1]), float(h[2])};
            }
            mCentre = (lo + hi) * 0.5f;
            mRadius = (hi - lo).magnitude() * 0.5f;
            mBoundsVersion = version;
            mBoundsCount = vertexCount();
        }
        centre = mCentre;
        radius = mRadius;
    }

    // A version number no mesh has had before.
    static std::uint64_t NextVersion() {
        static std::atomic<std::uint64_t> counter{0};
        return ++counter;
    }

private:
    mutable std::uint64_t mBoundsVersion = 0;
    mutable std::size_t mBoundsCount = 0;
    mutable Vector3 mCentre;
    mutable float mRadius = 0;
};

using MeshPtr = std::shared_ptr<Mesh>;

}  // namespace engine
