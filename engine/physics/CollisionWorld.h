#pragma once

#include <cstdint>
#include <span>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Mesh.h"
#include "engine/physics/Bounds.h"
#include "engine/physics/FaceTable.h"
#include "engine/physics/GridFace.h"

namespace engine {

// Which sides of a moving box touched something during a move.
enum class CollisionFlags : std::uint8_t { None = 0, Sides = 1, Above = 2, Below = 4 };
constexpr CollisionFlags operator|(CollisionFlags a, CollisionFlags b) {
    return CollisionFlags(std::uint8_t(a) | std::uint8_t(b));
}
constexpr CollisionFlags operator&(CollisionFlags a, CollisionFlags b) {
    return CollisionFlags(std::uint8_t(a) & std::uint8_t(b));
}
constexpr CollisionFlags& operator|=(CollisionFlags& a, CollisionFlags b) {
    return a = a | b;
}
// True when `flags` holds any of `which`.
constexpr bool HasFlag(CollisionFlags flags, CollisionFlags which) {
    return (flags & which) != CollisionFlags::None;
}

// A ray's hit on a face.
struct FaceHit {
    Vector3 point;
    Vector3 normal;
    float distance = 0;
    std::uint32_t body = 0;
};

// Where a moved box ended and what it touched.
struct BoxMoveResult {
    Vector3 center;
    CollisionFlags flags = CollisionFlags::None;
};

// Grid faces of many bodies, indexed for exact ray casts and swept-box moves. No scene objects here: the
// colliders feed it, and tools (level generator, solver) can use it on its own. Body id 0 means "none".
class CollisionWorld {
public:
    // How far a box may sink into a face and still count as resting on it, and how much its sides are
    // shrunk when looking for faces across its path (so a wall it slides along never catches it).
    static constexpr float Skin = 1e-3f;
    // Cells must lie within this distance of the origin on every axis; farther faces are dropped.
    static constexpr int CoordinateLimit = 500000;

    // A body's faces packed the way the world keeps them, in the body's own cells: sorted distinct keys and
    // their cell box. Made by Pack on any thread, so a worker can do the sorting a new mesh needs.
    struct PackedFaces {
        std::vector<std::uint64_t, UninitAllocator<std::uint64_t>> keys;  // resize() leaves them unwritten
        Vector3Int minCell, maxCell;  // of the keys' cells (meaningless when there are none)
        std::size_t unpacked = 0;     // faces beyond CoordinateLimit, which have no key and are not kept
    };

    // Replaces the faces of body `id` (world cells). Returns how many were dropped for being out of range.
    std::size_t SetBodyFaces(std::uint32_t id, std::span<const Face> faces);
    // The same for packed faces moved by `offset` (the faces that could not be packed count as dropped).
    std::size_t SetBodyFaces(std::uint32_t id, const PackedFaces& faces, Vector3Int offset);
    // Packs faces given in a body's own cells for the SetBodyFaces above.
    static PackedFaces Pack(std::span<const Face> faces);
    // Removes a body's faces (its ignore pairs stay until ForgetBody).
    void RemoveBody(std::uint32_t id);
    // True when the body currently has faces here.
    bool HasBody(std::uint32_t id) const { return mBodies.count(id) != 0; }
    // Number of distinct faces of one body.
    std::size_t BodyFaceCount(std::uint32_t id) const;
    // The cell box of one body's faces; false when it has none.
    bool BodyBounds(std::uint32_t id, Bounds& out) const;
    // The cell box of every face; false when there are none.
    bool GetBounds(Bounds& out) const;
    // Number of distinct face positions held.
    std::size_t faceCount() const { return mTable.size(); }
    // The bodies that own this face (empty when none).
    std::span<const std::uint32_t> Owners(Face f) const;

    // Makes faces of `a` and `b` not block each other's moves (or block again). Ray casts ignore this.
    void SetIgnored(std::uint32_t a, std::uint32_t b, bool ignore);
    // True when the pair has been set ignored.
    bool IsIgnored(std::uint32_t a, std::uint32_t b) const;
    // Forgets every ignore pair with this body.
    void ForgetBody(std::uint32_t id);

    // Nearest face whose front the ray (unit direction) meets within maxDistance; a ray leaving a cell
    // through its own faces meets their backs and passes. Stops after the last face's box.
    // `accept`, when given, may turn down faces of some bodies (the walk then goes on past them).
    using AcceptBody = bool (*)(std::uint32_t body, const void* context);
    bool Raycast(Vector3 origin, Vector3 direction, float maxDistance, FaceHit& hit,
                 AcceptBody accept = nullptr, const void* context = nullptr) const;
    // Moves a box (centre, half size) by `motion`, along y, then x, then z, each stopped at the first face
    // that opposes it; faces of bodies ignored with `mover` do not stop it. Never skips a face.
    BoxMoveResult MoveBox(Vector3 center, Vector3 halfExtents, Vector3 motion, std::uint32_t mover = 0) const;
    // True when face `f` stops a box of body `mover` (some owner is not ignored with it).
    bool Blocks(Face f, std::uint32_t mover) const;

    // Packs a face into the table key (cell coordinates within CoordinateLimit).
    static std::uint64_t Key(Vector3Int cell, FaceDir dir) {
        constexpr std::int64_t Bias = std::int64_t{1} << 19;
        return (std::uint64_t(cell.x + Bias) << 43) | (std::uint64_t(cell.y + Bias) << 23) |
               (std::uint64_t(cell.z + Bias) << 3) | std::uint64_t(dir);
    }
    // The face a key stands for (the inverse of Key).
    static Face FaceOfKey(std::uint64_t key) {
        constexpr std::int64_t Bias = std::int64_t{1} << 19;
        constexpr std::uint64_t Mask = (std::uint64_t{1} << 20) - 1;
        return {{int(std::int64_t((key >> 43) & Mask) - Bias), int(std::int64_t((key >> 23) & Mask) - Bias),
                 int(std::int64_t((key >> 3) & Mask) - Bias)},
                FaceDir(key & 7)};
    }

private:
    struct Body {
        std::vector<std::uint64_t, UninitAllocator<std::uint64_t>> keys;  // resize() leaves them unwritten
        Vector3Int minCell, maxCell;
    };
    static std::uint64_t PairKey(std::uint32_t a, std::uint32_t b) {
        if (a > b) std::swap(a, b);
        return (std::uint64_t(a) << 32) | b;
    }
    void AddBody(std::uint32_t id, Body&& body);
    void RecomputeBounds();
    bool SweepAxis(Vector3& c, Vector3 h, int axis, float d, std::uint32_t mover) const;

    FaceTable mTable;
    std::unordered_map<std::uint32_t, Body> mBodies;
    std::unordered_set<std::uint64_t> mIgnored;
    bool mHasBounds = false;
    Vector3Int mMinCell, mMaxCell;
};

}  // namespace engine
