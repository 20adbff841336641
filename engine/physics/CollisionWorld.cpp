// The block world's face table and the queries on it: a ray walks from cell to cell, a moving box sweeps
// the whole planes its leading side crosses, one axis at a time and y first. Easy to get wrong: only faces
// that oppose the motion stop a box, so one that starts inside a block (a spawn, an edit) can move out.
#include "engine/physics/CollisionWorld.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace engine {

namespace {

float& At(Vector3& v, int axis) {
    return axis == 0 ? v.x : (axis == 1 ? v.y : v.z);
}
int& At(Vector3Int& v, int axis) {
    return axis == 0 ? v.x : (axis == 1 ? v.y : v.z);
}
int At(const Vector3Int& v, int axis) {
    return axis == 0 ? v.x : (axis == 1 ? v.y : v.z);
}

bool InRange(Vector3Int c) {
    constexpr int L = CollisionWorld::CoordinateLimit;
    return c.x >= -L && c.x <= L && c.y >= -L && c.y <= L && c.z >= -L && c.z <= L;
}

Vector3Int MinOf(Vector3Int a, Vector3Int b) {
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)};
}
Vector3Int MaxOf(Vector3Int a, Vector3Int b) {
    return {std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)};
}

// floor/ceil to int with the argument kept inside int range (huge motions stay defined).
int FloorI(float v) {
    return int(std::floor(std::clamp(v, -1e9f, 1e9f)));
}
int CeilI(float v) {
    return int(std::ceil(std::clamp(v, -1e9f, 1e9f)));
}

Vector3Int CellOfKey(std::uint64_t key) {
    constexpr std::int64_t Bias = std::int64_t{1} << 19;
    constexpr std::uint64_t Mask = (std::uint64_t{1} << 20) - 1;
    return {int(std::int64_t((key >> 43) & Mask) - Bias), int(std::int64_t((key >> 23) & Mask) - Bias),
            int(std::int64_t((key >> 3) & Mask) - Bias)};
}

}  // namespace

// A body is replaced whole, so a rebuilt chunk never keeps a face it lost. Keys stay sorted and distinct,
// and the cell box they span lets the world's box shrink only when it must.
std::size_t CollisionWorld::SetBodyFaces(std::uint32_t id, std::span<const Face> faces) {
    if (id == 0) return faces.size();
    RemoveBody(id);
    Body body;
    body.keys.reserve(faces.size());
    std::size_t dropped = 0;
    for (const Face& f : faces) {
        if (!InRange(f.cell)) {
            ++dropped;
            continue;
        }
        body.keys.push_back(Key(f.cell, f.dir));
    }
    if (body.keys.empty()) return dropped;
    std::sort(body.keys.begin(), body.keys.end());
    body.keys.erase(std::unique(body.keys.begin(), body.keys.end()), body.keys.end());
    body.minCell = body.maxCell = CellOfKey(body.keys.front());
    for (std::uint64_t k : body.keys) {
        Vector3Int c = CellOfKey(k);
        body.minCell = MinOf(body.minCell, c);
        body.maxCell = MaxOf(body.maxCell, c);
    }
    AddBody(id, std::move(body));
    return dropped;
}

// Runs where the faces are made (a chunk build's worker), in the body's own cells: placing the body on the
// main thread is then one addition per key.
CollisionWorld::PackedFaces CollisionWorld::Pack(std::span<const Face> faces) {
    PackedFaces packed;
    packed.keys.reserve(faces.size());
    for (const Face& f : faces) {
        if (!InRange(f.cell)) {
            ++packed.unpacked;
            continue;
        }
        // A mesh's two triangles of a quad come one after the other: dropping the repeat here halves the
        // sort.
        const std::uint64_t key = Key(f.cell, f.dir);
        if (packed.keys.empty() || packed.keys.back() != key) packed.keys.push_back(key);
    }
    // Builders that emit faces in cell order (the chunk mesher) hand them over sorted already.
    if (!std::is_sorted(packed.keys.begin(), packed.keys.end()))
        std::sort(packed.keys.begin(), packed.keys.end());
    packed.keys.erase(std::unique(packed.keys.begin(), packed.keys.end()), packed.keys.end());
    if (packed.keys.empty()) return packed;
    packed.minCell = packed.maxCell = CellOfKey(packed.keys.front());
    for (std::uint64_t k : packed.keys) {
        Vector3Int c = CellOfKey(k);
        packed.minCell = MinOf(packed.minCell, c);
        packed.maxCell = MaxOf(packed.maxCell, c);
    }
    return packed;
}

std::size_t CollisionWorld::SetBodyFaces(std::uint32_t id, const PackedFaces& faces, Vector3Int offset) {
    if (id == 0) return faces.keys.size() + faces.unpacked;
    RemoveBody(id);
    if (faces.keys.empty()) return faces.unpacked;
    Body body;
    std::size_t dropped = faces.unpacked;
    constexpr std::int64_t L = CoordinateLimit;
    auto inRange = [&](Vector3Int c) {
        return std::abs(std::int64_t(c.x) + offset.x) <= L && std::abs(std::int64_t(c.y) + offset.y) <= L &&
               std::abs(std::int64_t(c.z) + offset.z) <= L;
    };
    if (inRange(faces.minCell) && inRange(faces.maxCell)) {
        // Every cell lands in range, so each field of a key moves by its part of the offset without
        // carrying into the next: one addition per key, and the order (hence sorted, distinct) stays.
        const std::uint64_t delta = (std::uint64_t(std::int64_t(offset.x)) << 43) +
                                    (std::uint64_t(std::int64_t(offset.y)) << 23) +
                                    (std::uint64_t(std::int64_t(offset.z)) << 3);
        body.keys.resize(faces.keys.size());
        std::uint64_t* out = body.keys.data();
        for (std::uint64_t k : faces.keys) *out++ = k + delta;
        body.minCell = faces.minCell + offset;
        body.maxCell = faces.maxCell + offset;
    } else {
        // Part of the body lies past the limit: keep the faces that still land in range, one by one.
        body.keys.reserve(faces.keys.size());
        bool first = true;
        for (std::uint64_t k : faces.keys) {
            Vector3Int local = CellOfKey(k);
            if (!inRange(local)) {
                ++dropped;
                continue;
            }
            Vector3Int c = local + offset;
            body.keys.push_back(Key(c, FaceDir(k & 7)));
            body.minCell = first ? c : MinOf(body.minCell, c);
            body.maxCell = first ? c : MaxOf(body.maxCell, c);
            first = false;
        }
        if (body.keys.empty()) return dropped;
    }
    AddBody(id, std::move(body));
    return dropped;
}

void CollisionWorld::AddBody(std::uint32_t id, Body&& body) {
    mTable.AddAll(body.keys, id);
    if (mHasBounds) {
        mMinCell = MinOf(mMinCell, body.minCell);
        mMaxCell = MaxOf(mMaxCell, body.maxCell);
    } else {
        mMinCell = body.minCell, mMaxCell = body.maxCell, mHasBounds = true;
    }
    mBodies.emplace(id, std::move(body));
}

void CollisionWorld::RemoveBody(std::uint32_t id) {
    auto it = mBodies.find(id);
    if (it == mBodies.end()) return;
    const Body& body = it->second;
    for (std::uint64_t k : body.keys) mTable.Remove(k, id);
    // The box of everything shrinks only when this body reached one of its sides.
    const bool onEdge = body.minCell.x == mMinCell.x || body.minCell.y == mMinCell.y ||
                        body.minCell.z == mMinCell.z || body.maxCell.x == mMaxCell.x ||
                        body.maxCell.y == mMaxCell.y || body.maxCell.z == mMaxCell.z;
    mBodies.erase(it);
    if (onEdge || mBodies.empty()) RecomputeBounds();
}

void CollisionWorld::RecomputeBounds() {
    mHasBounds = false;
    for (const auto& [id, body] : mBodies) {
        if (!mHasBounds) {
            mMinCell = body.minCell, mMaxCell = body.maxCell, mHasBounds = true;
        } else {
            mMinCell = MinOf(mMinCell, body.minCell);
            mMaxCell = MaxOf(mMaxCell, body.maxCell);
        }
    }
}

std::size_t CollisionWorld::BodyFaceCount(std::uint32_t id) const {
    auto it = mBodies.find(id);
    return it == mBodies.end() ? 0 : it->second.keys.size();
}

bool CollisionWorld::BodyBounds(std::uint32_t id, Bounds& out) const {
    auto it = mBodies.find(id);
    if (it == mBodies.end()) return false;
    out = {it->second.minCell.ToVector3(), (it->second.maxCell + Vector3Int{1, 1, 1}).ToVector3()};
    return true;
}

bool CollisionWorld::GetBounds(Bounds& out) const {
    if (!mHasBounds) return false;
    out = {mMinCell.ToVector3(), (mMaxCell + Vector3Int{1, 1, 1}).ToVector3()};
    return true;
}

std::span<const std::uint32_t> CollisionWorld::Owners(Face f) const {
    if (!InRange(f.cell)) return {};
    return mTable.Find(Key(f.cell, f.dir));
}

void CollisionWorld::SetIgnored(std::uint32_t a, std::uint32_t b, bool ignore) {
    if (a == 0 || b == 0) return;
    if (ignore)
        mIgnored.insert(PairKey(a, b));
    else
        mIgnored.erase(PairKey(a, b));
}

bool CollisionWorld::IsIgnored(std::uint32_t a, std::uint32_t b) const {
    return !mIgnored.empty() && mIgnored.count(PairKey(a, b)) != 0;
}

// Apart from RemoveBody: a collider switched off and on keeps its pairs; only a destroyed one drops them,
// so the set does not grow over a session.
void CollisionWorld::ForgetBody(std::uint32_t id) {
    std::erase_if(mIgnored,
                  [id](std::uint64_t k) { return std::uint32_t(k >> 32) == id || std::uint32_t(k) == id; });
}

bool CollisionWorld::Blocks(Face f, std::uint32_t mover) const {
    for (std::uint32_t owner : mTable.Find(Key(f.cell, f.dir)))
        if (mover == 0 || !IsIgnored(owner, mover)) return true;
    return false;
}

// A walk from cell to cell, nearest crossing first, asking the face table at each: the cost follows the
// distance travelled, not the number of faces in the world.
bool CollisionWorld::Raycast(Vector3 origin, Vector3 dir, float maxDistance, FaceHit& hit, AcceptBody accept,
                             const void* context) const {
    if (!mHasBounds || !(maxDistance >= 0) || dir.sqrMagnitude() == 0) return false;
    // Clip to the faces' box: nothing to meet before it, nothing after it.
    Vector3 bmin = mMinCell.ToVector3(), bmax = (mMaxCell + Vector3Int{1, 1, 1}).ToVector3();
    float tEnter = 0, tExit = maxDistance;
    for (int a = 0; a < 3; ++a) {
        float o = At(origin, a), d = At(dir, a);
        if (d == 0) {
            if (o < At(bmin, a) || o > At(bmax, a)) return false;
            continue;
        }
        float t1 = (At(bmin, a) - o) / d, t2 = (At(bmax, a) - o) / d;
        if (t1 > t2) std::swap(t1, t2);
        tEnter = std::max(tEnter, t1);
        tExit = std::min(tExit, t2);
    }
    if (tEnter > tExit) return false;
    // Start a little before the box so a face right on its surface is crossed by the walk.
    float tStart = std::max(0.0f, tEnter - 2.0f);
    Vector3 o = origin + dir * tStart;
    float tLimit = tExit - tStart + 1e-4f;

    Vector3Int cell;
    int step[3];
    float tNext[3], tDelta[3];
    for (int a = 0; a < 3; ++a) {
        float p = At(o, a), d = At(dir, a);
        if (d > 0) {
            // A start exactly on a plane belongs to the cell before it, so a face right there is met.
            At(cell, a) = CeilI(p) - 1;
            step[a] = 1;
            tNext[a] = (float(At(cell, a) + 1) - p) / d;
            tDelta[a] = 1.0f / d;
        } else if (d < 0) {
            At(cell, a) = FloorI(p);
            step[a] = -1;
            tNext[a] = (float(At(cell, a)) - p) / d;
            tDelta[a] = -1.0f / d;
        } else {
            At(cell, a) = FloorI(p);
            step[a] = 0;
            tNext[a] = std::numeric_limits<float>::infinity();
            tDelta[a] = 0;
        }
    }
    while (true) {
        int a = tNext[0] <= tNext[1] ? (tNext[0] <= tNext[2] ? 0 : 2) : (tNext[1] <= tNext[2] ? 1 : 2);
        float t = tNext[a];
        if (!(t <= tLimit)) return false;
        At(cell, a) += step[a];
        // Crossing into `cell` along a: its face turned towards us is the one with the opposite normal.
        FaceDir facing = FaceDirOf(a, -step[a]);
        if (InRange(cell)) {
            std::uint32_t owner = 0;
            for (std::uint32_t o : mTable.Find(Key(cell, facing)))
                if (!accept || accept(o, context)) {
                    owner = o;
                    break;
                }
            if (owner != 0) {
                float dist = tStart + t;
                if (dist > maxDistance) return false;
                hit.distance = dist;
                hit.point = origin + dir * dist;
                // The plane coordinate is exact; only the other two carry rounding.
                At(hit.point, a) = float(step[a] > 0 ? At(cell, a) : At(cell, a) + 1);
                hit.normal = FaceNormal(facing);
                hit.body = owner;
                return true;
            }
        }
        tNext[a] += tDelta[a];
    }
}

// On a unit grid a box moving along one axis can only be stopped at whole planes, so instead of testing it
// against faces, the sweep walks the planes its leading side crosses, nearest first, and asks the face table
// for the side facing it of each cell under its cross-section. Only faces that oppose the motion stop it:
// a box that starts inside a block (a spawn, an edit) can always move out.
bool CollisionWorld::SweepAxis(Vector3& c, Vector3 h, int a, float d, std::uint32_t mover) const {
    if (d == 0) return false;
    if (!std::isfinite(d)) return false;
    if (!mHasBounds) {
        At(c, a) += d;
        return false;
    }
    int b1 = (a + 1) % 3, b2 = (a + 2) % 3;
    // Cells under the box's cross-section, shrunk by the skin so faces it merely touches side-on do not
    // count.
    int lo1 = std::max(FloorI(At(c, b1) - At(h, b1) + Skin), At(mMinCell, b1));
    int hi1 = std::min(FloorI(At(c, b1) + At(h, b1) - Skin), At(mMaxCell, b1));
    int lo2 = std::max(FloorI(At(c, b2) - At(h, b2) + Skin), At(mMinCell, b2));
    int hi2 = std::min(FloorI(At(c, b2) + At(h, b2) - Skin), At(mMaxCell, b2));
    if (lo1 > hi1 || lo2 > hi2) {
        At(c, a) += d;
        return false;
    }
    Vector3Int cell;
    auto blockedAt = [&](int blockIndex, FaceDir dir) {
        At(cell, a) = blockIndex;
        for (int i = lo1; i <= hi1; ++i) {
            At(cell, b1) = i;
            for (int j = lo2; j <= hi2; ++j) {
                At(cell, b2) = j;
                if (Blocks({cell, dir}, mover)) return true;
            }
        }
        return false;
    };
    if (d > 0) {
        // Planes ahead of the leading side, the one it rests on included; the cell past plane P is P.
        float lead = At(c, a) + At(h, a);
        int first = std::max(CeilI(lead - Skin), At(mMinCell, a));
        int last = std::min(FloorI(lead + d), At(mMaxCell, a));
        for (int p = first; p <= last; ++p) {
            if (blockedAt(p, FaceDirOf(a, -1))) {
                At(c, a) = float(p) - At(h, a);
                return true;
            }
        }
    } else {
        float lead = At(c, a) - At(h, a);
        int first = std::min(FloorI(lead + Skin), At(mMaxCell, a) + 1);
        int last = std::max(CeilI(lead + d), At(mMinCell, a) + 1);
        for (int p = first; p >= last; --p) {
            if (blockedAt(p - 1, FaceDirOf(a, +1))) {
                At(c, a) = float(p) + At(h, a);
                return true;
            }
        }
    }
    At(c, a) += d;
    return false;
}

// One axis at a time, y first: the vertical contact (landing, a ceiling) is settled before the box slides, so
// walking over a floor of many blocks never catches on the seams between them, and each later axis starts
// from where the earlier one left the box.
BoxMoveResult CollisionWorld::MoveBox(Vector3 center, Vector3 h, Vector3 motion, std::uint32_t mover) const {
    BoxMoveResult r{center, CollisionFlags::None};
    if (SweepAxis(r.center, h, 1, motion.y, mover))
        r.flags |= motion.y < 0 ? CollisionFlags::Below : CollisionFlags::Above;
    if (SweepAxis(r.center, h, 0, motion.x, mover)) r.flags |= CollisionFlags::Sides;
    if (SweepAxis(r.center, h, 2, motion.z, mover)) r.flags |= CollisionFlags::Sides;
    return r;
}

}  // namespace engine
