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

float& At(Vector3& v, int axis) {
    return axis == 0 ? v.x : (axis == 1 ? v.y : v.z);
}
int& At(Vector3Int& v, int axis) {
    return axis == 0 ? v.x : (axis == 1 ? v.y : v.z);
}

bool NearInt(float v, int& out) {
    if (!(std::fabs(v) < 1e9f)) return false;
    long r = std::lrint(v);
    if (std::fabs(v - float(r)) > 1e-4f) return false;
    out = int(r);
    return true;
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
    std::size_t rejected = 0;
    const auto& v = mesh.vertices;
    bool hasNormals = mesh.normals.size() == v.size();
    for (std::size_t t = 0; t + 2 < mesh.triangles.size(); t += 3) {
        int ia = mesh.triangles[t], ib = mesh.triangles[t + 1], ic = mesh.triangles[t + 2];
        if (ia < 0 || ib < 0 || ic < 0 || std::size_t(ia) >= v.size() || std::size_t(ib) >= v.size() ||
            std::size_t(ic) >= v.size()) {
            ++rejected;
            continue;
        }
        Vector3 p[3] = {v[ia], v[ib], v[ic]};
        // Every corner must sit on the integer grid.
        Vector3Int q[3];
        bool onGrid = true;
        for (int k = 0; k < 3 && onGrid; ++k)
            for (int a = 0; a < 3 && onGrid; ++a) onGrid = NearInt(At(p[k], a), At(q[k], a));
        if (!onGrid) {
            ++rejected;
            continue;
        }
        // Flat on one axis, and spanning exactly one unit on the other two.
        int plane = -1;
        for (int a = 0; a < 3; ++a)
            if (At(q[0], a) == At(q[1], a) && At(q[1], a) == At(q[2], a)) plane = a;
        bool unit = plane >= 0;
        Vector3Int lo = q[0];
        for (int a = 0; a < 3 && unit; ++a) {
            if (a == plane) continue;
            int mn = std::min({At(q[0], a), At(q[1], a), At(q[2], a)});
            int mx = std::max({At(q[0], a), At(q[1], a), At(q[2], a)});
            unit = mx - mn == 1;
            At(lo, a) = mn;
        }
        if (!unit) {
            ++rejected;
            continue;
        }
        // Outward side: the vertex normals when given, else the winding.
        float side = 0;
        if (hasNormals) {
            Vector3 n = mesh.normals[ia] + mesh.normals[ib] + mesh.normals[ic];
            side = At(n, plane);
        }
        if (side == 0) {
            Vector3 n = Vector3::Cross(p[1] - p[0], p[2] - p[0]);
            side = At(n, plane);
        }
        if (side == 0) {
            ++rejected;
            continue;
        }
        Vector3Int cell = lo;
        // The cell behind the quad: below the plane for an outward +axis side, above it for -axis.
        if (side > 0) At(cell, plane) -= 1;
        out.push_back({cell + offset, FaceDirOf(plane, side > 0 ? 1 : -1)});
    }
    return rejected;
}

void MeshCollider::SetSharedMesh(MeshPtr mesh) {
    mMesh = std::move(mesh);
    mFaces.clear();
    if (mMesh) {
        std::size_t rejected = ExtractGridFaces(*mMesh, {}, mFaces);
        if (rejected > 0 && !mWarnedMesh) {
            mWarnedMesh = true;
            Log::Warning("MeshCollider: " + std::to_string(rejected) +
                             " triangles are not unit grid quads and do not collide",
                         sceneObject());
        }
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
    if (mFaces.empty()) return {p, p};
    Vector3Int lo = mFaces[0].cell, hi = mFaces[0].cell;
    for (const Face& f : mFaces) {
        lo = {std::min(lo.x, f.cell.x), std::min(lo.y, f.cell.y), std::min(lo.z, f.cell.z)};
        hi = {std::max(hi.x, f.cell.x), std::max(hi.y, f.cell.y), std::max(hi.z, f.cell.z)};
    }
    Vector3 base = Vector3Int::FloorToInt(p + Vector3{0.5f, 0.5f, 0.5f}).ToVector3();
    return {base + lo.ToVector3(), base + (hi + Vector3Int{1, 1, 1}).ToVector3()};
}

}  // namespace engine
