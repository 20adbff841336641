// Colliders and the reading of a grid mesh's collision faces: each triangle must be half a unit quad on
// the integer grid, its outward side from the normals or else the winding. Easy to get wrong: the face's
// cell is the solid one behind the quad, a step below the plane for a + side, and one face per triangle.
#include "engine/physics/Collider.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/Physics.h"

namespace engine {

namespace {

std::uint32_t NextColliderId() {
    static std::atomic<std::uint32_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

bool NearInt(float v, int& out) {
    if (!(std::fabs(v) < 1e9f)) return false;
    long r = std::lrint(v);
    if (std::fabs(v - float(r)) > 1e-4f) return false;
    out = int(r);
    return true;
}

// The grid point a mesh corner sits on, or false when it sits off the grid.
inline bool GridCorner(const Vector3& p, Vector3Int& out) {
    // Meshes built on the grid hold exact whole numbers: all three tested at once, without branches
    // between them, before the rounding the others need.
    if ((std::fabs(p.x) < 1e9f) & (std::fabs(p.y) < 1e9f) & (std::fabs(p.z) < 1e9f)) {
        const int x = int(p.x), y = int(p.y), z = int(p.z);
        if ((float(x) == p.x) & (float(y) == p.y) & (float(z) == p.z)) {
            out = {x, y, z};
            return true;
        }
    }
    return NearInt(p.x, out.x) && NearInt(p.y, out.y) && NearInt(p.z, out.z);
}

}  // namespace

Collider::Collider() : mId(NextColliderId()) {}

Collider::~Collider() {
    Physics::Unregister(this);
    Physics::Forget(this);
}

void Collider::OnEnable() {
    SetLive(true);
}
void Collider::OnDisable() {
    SetLive(false);
}
void Collider::OnDestroy() {
    SetLive(false);
    Physics::Forget(this);
}

void Collider::SetLive(bool live) {
    if (live == mLive) return;
    mLive = live;
    if (live)
        OnLiveChanged(true);
    else
        Physics::Unregister(this);
}

std::size_t ExtractGridFaces(const Mesh& mesh, Vector3Int offset, std::vector<Face>& out) {
    if (!mesh.PackedOnly()) return ExtractGridFaces(mesh.vertices, mesh.triangles, mesh.normals, offset, out);
    // A packed-only grid mesh: each quad of four vertices is one unit face, its side in the info bits (the
    // side order is FaceDir's), its cell the corner nearest the origin, stepped back along + normals.
    const PackedMesh& p = mesh.packed;
    if (!p.quads()) {
        // Indexed packed streams are not made by the grid builders; read them as triangles.
        std::vector<Vector3> v(p.vertices.size()), n(p.vertices.size());
        std::vector<int> t(p.indices.begin(), p.indices.end());
        for (std::size_t i = 0; i < v.size(); ++i) {
            v[i] = {float(p.vertices[i].x), float(p.vertices[i].y), float(p.vertices[i].z)};
            n[i] = FaceNormal(FaceDir(p.vertices[i].info & 7));
        }
        return ExtractGridFaces(v, t, n, offset, out);
    }
    std::size_t rejected = 0;
    for (std::size_t q = 0; q + 3 < p.vertices.size(); q += 4) {
        const PackedVertex* c = &p.vertices[q];
        const int side = c[0].info & 7;
        if (side > 5) {
            rejected += 2;
            continue;
        }
        Vector3Int cell{std::min({int(c[0].x), int(c[1].x), int(c[2].x), int(c[3].x)}),
                        std::min({int(c[0].y), int(c[1].y), int(c[2].y), int(c[3].y)}),
                        std::min({int(c[0].z), int(c[1].z), int(c[2].z), int(c[3].z)})};
        if (side % 2 == 0) (side == 0 ? cell.x : side == 2 ? cell.y : cell.z) -= 1;
        out.push_back({cell + offset, FaceDir(side)});
        out.push_back({cell + offset, FaceDir(side)});  // one per triangle, as the lists give them
    }
    return rejected;
}

namespace {

// One mesh corner: where it is, the grid point it sits on, and its normal (null when the mesh has none).
struct Corner {
    Vector3 p;
    Vector3Int q;
    const Vector3* n;
};

// The face a triangle with corners on the grid is half of; false when it is not half of a unit grid quad.
inline bool TriangleFace(const Corner& a, const Corner& b, const Corner& c, Face& out) {
    // Flat on exactly one axis, and spanning exactly one unit on the other two.
    const Vector3Int lo{std::min({a.q.x, b.q.x, c.q.x}), std::min({a.q.y, b.q.y, c.q.y}),
                        std::min({a.q.z, b.q.z, c.q.z})};
    const Vector3Int hi{std::max({a.q.x, b.q.x, c.q.x}), std::max({a.q.y, b.q.y, c.q.y}),
                        std::max({a.q.z, b.q.z, c.q.z})};
    const int spanX = hi.x - lo.x, spanY = hi.y - lo.y, spanZ = hi.z - lo.z;
    const int onX = (spanX == 0) & (spanY == 1) & (spanZ == 1);
    const int onY = (spanY == 0) & (spanX == 1) & (spanZ == 1);
    const int onZ = (spanZ == 0) & (spanX == 1) & (spanY == 1);
    if (!(onX | onY | onZ)) return false;
    const int plane = onY + 2 * onZ;  // exactly one of the three holds
    // Outward side: the vertex normals when given, else the winding.
    float side = 0;
    if (a.n) {
        const Vector3 n = *a.n + *b.n + *c.n;
        const float along[3] = {n.x, n.y, n.z};
        side = along[plane];
    }
    if (side == 0) {
        const Vector3 n = Vector3::Cross(b.p - a.p, c.p - a.p);
        const float along[3] = {n.x, n.y, n.z};
        side = along[plane];
    }
    if (side == 0) return false;
    // The cell behind the quad: below the plane for an outward +axis side, above it for -axis.
    const int outward = side > 0;
    out.cell = {lo.x - (outward & onX), lo.y - (outward & onY), lo.z - (outward & onZ)};
    out.dir = FaceDir(plane * 2 + (1 - outward));
    return true;
}

}  // namespace

std::size_t ExtractGridFaces(std::span<const Vector3> v, std::span<const int> triangles,
                             std::span<const Vector3> normals, Vector3Int offset, std::vector<Face>& out) {
    // Chunk meshes bring a quarter of a million triangles to a level load. Most come as quads laid out
    // the usual way (corners b..b+3, triangles b b+1 b+2 and b+2 b+3 b): their four corners are read
    // once for both triangles. Each triangle still gets its own face, by the same rule as any other.
    std::size_t rejected = 0;
    const bool hasNormals = normals.size() == v.size();
    const std::size_t count = v.size(), n = triangles.size();
    auto corner = [&](std::size_t i, Corner& c) {
        c.p = v[i];
        c.n = hasNormals ? &normals[i] : nullptr;
        return GridCorner(c.p, c.q);
    };
    auto emit = [&](const Corner& a, const Corner& b, const Corner& c) {
        Face f;
        if (TriangleFace(a, b, c, f))
            out.push_back({f.cell + offset, f.dir});
        else
            ++rejected;
    };
    out.reserve(out.size() + n / 3);
    std::size_t t = 0;
    while (t + 2 < n) {
        const int i0 = triangles[t];
        if (t + 5 < n && i0 >= 0 && std::size_t(i0) + 3 < count && triangles[t + 1] == i0 + 1 &&
            triangles[t + 2] == i0 + 2 && triangles[t + 3] == i0 + 2 && triangles[t + 4] == i0 + 3 &&
            triangles[t + 5] == i0) {
            Corner c[4];
            const std::size_t b = std::size_t(i0);
            if (corner(b, c[0]) & corner(b + 1, c[1]) & corner(b + 2, c[2]) & corner(b + 3, c[3])) {
                emit(c[0], c[1], c[2]);
                emit(c[2], c[3], c[0]);
                t += 6;
                continue;
            }
        }
        const int ia = i0, ib = triangles[t + 1], ic = triangles[t + 2];
        t += 3;
        Corner a, b, c;
        if (ia < 0 || ib < 0 || ic < 0 || std::size_t(ia) >= count || std::size_t(ib) >= count ||
            std::size_t(ic) >= count || !corner(std::size_t(ia), a) || !corner(std::size_t(ib), b) ||
            !corner(std::size_t(ic), c)) {
            ++rejected;  // a corner missing or off the grid
            continue;
        }
        emit(a, b, c);
    }
    return rejected;
}

PreparedColliderFaces PrepareColliderFaces(std::span<const Vector3> vertices, std::span<const int> triangles,
                                           std::span<const Vector3> normals) {
    PreparedColliderFaces prepared;
    prepared.mRejected = ExtractGridFaces(vertices, triangles, normals, {}, prepared.mFaces);
    prepared.mPacked = CollisionWorld::Pack(prepared.mFaces);
    prepared.mVertexCount = vertices.size();
    prepared.mIndexCount = triangles.size();
    prepared.mWithNormals = normals.size() == vertices.size();
    prepared.mRead = true;
    return prepared;
}

PreparedColliderFaces PrepareColliderFaces(const Mesh& mesh) {
    if (!mesh.PackedOnly()) return PrepareColliderFaces(mesh.vertices, mesh.triangles, mesh.normals);
    PreparedColliderFaces prepared;
    prepared.mRejected = ExtractGridFaces(mesh, {}, prepared.mFaces);
    prepared.mPacked = CollisionWorld::Pack(prepared.mFaces);
    prepared.mVertexCount = mesh.packed.vertices.size();
    prepared.mWithNormals = true;
    prepared.mRead = true;
    prepared.mForPackedOnly = true;
    return prepared;
}

PreparedColliderFaces PrepareColliderFaces(std::vector<Face> faces, std::size_t vertexCount,
                                           std::size_t indexCount) {
    PreparedColliderFaces prepared;
    prepared.mFaces = std::move(faces);
    prepared.mPacked = CollisionWorld::Pack(prepared.mFaces);
    prepared.mVertexCount = vertexCount;
    prepared.mIndexCount = indexCount;
    prepared.mWithNormals = true;
    prepared.mRead = true;
    return prepared;
}

PreparedColliderFaces PrepareColliderFaces(CollisionWorld::PackedFaces keys, std::size_t packedVertexCount) {
    PreparedColliderFaces prepared;
    prepared.mPacked = std::move(keys);
    prepared.mVertexCount = packedVertexCount;
    prepared.mWithNormals = true;
    prepared.mRead = true;
    prepared.mFromKeys = true;
    prepared.mForPackedOnly = true;
    return prepared;
}

const std::vector<Face>& MeshCollider::localFaces() const {
    if (mFacesFromKeys) {
        mFacesFromKeys = false;
        mFaces.resize(mPacked.keys.size());
        for (std::size_t i = 0; i < mFaces.size(); ++i)
            mFaces[i] = CollisionWorld::FaceOfKey(mPacked.keys[i]);
    }
    return mFaces;
}

void MeshCollider::SetSharedMesh(MeshPtr mesh) {
    PreparedColliderFaces faces;
    if (mesh) faces = PrepareColliderFaces(*mesh);
    SetSharedMesh(std::move(mesh), std::move(faces));
}

void MeshCollider::SetSharedMesh(MeshPtr mesh, PreparedColliderFaces faces) {
    mMesh = std::move(mesh);
    if (mMesh && !faces.Fits(*mMesh)) {
        if (!mWarnedPrepared) {
            mWarnedPrepared = true;
            Log::Warning("MeshCollider: the prepared faces were not read from this mesh; reading them again",
                         sceneObject());
        }
        faces = PrepareColliderFaces(*mMesh);
    }
    if (mMesh) {
        mFaces = std::move(faces.mFaces);
        mFacesFromKeys = faces.mFromKeys;
        mPacked = std::move(faces.mPacked);
        if (faces.mRejected > 0 && !mWarnedMesh) {
            mWarnedMesh = true;
            Log::Warning("MeshCollider: " + std::to_string(faces.mRejected) +
                             " triangles are not unit grid quads and do not collide",
                         sceneObject());
        }
    } else {
        mFaces.clear();
        mFacesFromKeys = false;
        mPacked = {};
    }
    if (isLive()) Publish();
}

void MeshCollider::SyncTransform() {
    if (isLive()) Publish();
}

void MeshCollider::OnLiveChanged(bool live) {
    if (live) Publish();
}

void MeshCollider::Publish() {
    Vector3 pos = transform().position();
    Vector3Int offset;
    bool whole = NearInt(pos.x, offset.x) && NearInt(pos.y, offset.y) && NearInt(pos.z, offset.z);
    if (!whole) offset = Vector3Int::FloorToInt(pos + Vector3{0.5f, 0.5f, 0.5f});
    Quaternion r = transform().rotation();
    Vector3 s = transform().lossyScale();
    bool plain = std::fabs(std::fabs(r.w) - 1.0f) < 1e-5f && std::fabs(s.x - 1) < 1e-5f &&
                 std::fabs(s.y - 1) < 1e-5f && std::fabs(s.z - 1) < 1e-5f;
    if ((!whole || !plain) && !mWarnedTransform) {
        mWarnedTransform = true;
        Log::Warning(
            "MeshCollider: its object is not at a whole position without rotation and scale; "
            "collision uses the nearest whole position",
            sceneObject());
    }
    mOffset = offset;
    Physics::RegisterMesh(this);
}

Bounds MeshCollider::bounds() const {
    Bounds b;
    if (isLive() && Physics::world().BodyBounds(colliderId(), b)) return b;
    Vector3 p = sceneObject() ? transform().position() : Vector3{};
    const std::vector<Face>& faces = localFaces();
    if (faces.empty()) return {p, p};
    Vector3Int lo = faces[0].cell, hi = faces[0].cell;
    for (const Face& f : faces) {
        lo = {std::min(lo.x, f.cell.x), std::min(lo.y, f.cell.y), std::min(lo.z, f.cell.z)};
        hi = {std::max(hi.x, f.cell.x), std::max(hi.y, f.cell.y), std::max(hi.z, f.cell.z)};
    }
    Vector3 base = Vector3Int::FloorToInt(p + Vector3{0.5f, 0.5f, 0.5f}).ToVector3();
    return {base + lo.ToVector3(), base + (hi + Vector3Int{1, 1, 1}).ToVector3()};
}

}  // namespace engine
