#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "engine/core/Component.h"
#include "engine/physics/Bounds.h"
#include "engine/physics/CollisionWorld.h"
#include "engine/core/Mesh.h"

namespace engine {

// Something ray casts and the character controller can meet. It takes part while it is enabled, its
// object is active and it is not destroyed.
class Collider : public Component {
public:
    ~Collider() override;

    // Whether the collider takes part (default true); an inactive object never does either way.
    bool enabled() const { return enabledFlag(); }
    // Switches the collider on or off (it leaves or enters the physics world at once).
    void SetEnabled(bool on) { SetEnabledFlag(on); }
    // True when it takes part now: enabled, object active in the hierarchy, not destroyed.
    bool isLive() const { return mLive; }
    // World-space box around everything it can be met on (zero-sized at its position when it has nothing).
    virtual Bounds bounds() const = 0;
    // A number unique to this collider for the whole run; pairs and hits are kept by it, not by pointer.
    std::uint32_t colliderId() const { return mId; }

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

protected:
    Collider();
    // Enters (true) or leaves (false) the physics world.
    virtual void OnLiveChanged(bool live) = 0;

private:
    void SetLive(bool live);

    std::uint32_t mId;
    bool mLive = false;
};

class PreparedColliderFaces;

// Reads the collision faces of mesh lists (see MeshCollider) on any thread: no scene object is touched.
PreparedColliderFaces PrepareColliderFaces(std::span<const Vector3> vertices, std::span<const int> triangles,
                                           std::span<const Vector3> normals);
// The same from a mesh's lists.
PreparedColliderFaces PrepareColliderFaces(const Mesh& mesh);
// The faces a grid-mesh builder emitted beside its lists (one per quad, in the mesh's cells), for a mesh of
// `vertexCount` vertices with normals and `indexCount` indices; nothing is read back from the triangles.
PreparedColliderFaces PrepareColliderFaces(std::vector<Face> faces, std::size_t vertexCount,
                                           std::size_t indexCount);
// The faces a grid builder wrote straight as the world's sorted distinct keys, for a mesh that is only a
// packed stream of `packedVertexCount` vertices (Mesh::PackedOnly). The face list is read back from the keys
// only when someone asks for it (MeshCollider::localFaces).
PreparedColliderFaces PrepareColliderFaces(CollisionWorld::PackedFaces keys, std::size_t packedVertexCount);

// The collision faces of a mesh read ahead of time, so the reading (and the sorting the physics world needs)
// can happen on a worker thread and applying the mesh only registers them. Only PrepareColliderFaces fills
// one, from the very lists the mesh is then given or from the faces its builder emitted beside them.
class PreparedColliderFaces {
public:
    PreparedColliderFaces() = default;

    // The faces in the mesh's own cells: as ExtractGridFaces reads them (one per triangle), or as given.
    const std::vector<Face>& faces() const { return mFaces; }
    // How many triangles were not halves of unit grid quads.
    std::size_t rejected() const { return mRejected; }
    // True when it was read from lists shaped like this mesh's (vertex and index counts, normals or not).
    bool Fits(const Mesh& mesh) const {
        if (mForPackedOnly)
            return mRead && mesh.vertices.empty() && mesh.triangles.empty() &&
                   mesh.packed.vertices.size() == mVertexCount;
        return mRead && mesh.vertices.size() == mVertexCount && mesh.triangles.size() == mIndexCount &&
               (mesh.normals.size() == mesh.vertices.size()) == mWithNormals;
    }

private:
    friend class MeshCollider;
    friend PreparedColliderFaces PrepareColliderFaces(std::span<const Vector3>, std::span<const int>,
                                                      std::span<const Vector3>);
    friend PreparedColliderFaces PrepareColliderFaces(std::vector<Face>, std::size_t, std::size_t);
    friend PreparedColliderFaces PrepareColliderFaces(CollisionWorld::PackedFaces, std::size_t);
    friend PreparedColliderFaces PrepareColliderFaces(const Mesh&);

    std::vector<Face> mFaces;
    CollisionWorld::PackedFaces mPacked;
    std::size_t mRejected = 0;
    std::size_t mVertexCount = 0, mIndexCount = 0;
    bool mWithNormals = false;
    bool mRead = false;
    bool mFromKeys = false;       // only the keys were given: mFaces is empty until asked for
    bool mForPackedOnly = false;  // read from (or made for) a mesh that is only a packed stream
};

// Collides exactly with the grid faces of the mesh it was last given: each triangle must be half of an
// axis-aligned unit quad on the integer grid, in the object's local space; the object sits at an integer
// position without rotation or scale (chunks do). Other triangles are dropped with one warning.
class MeshCollider : public Collider {
public:
    MeshCollider() = default;

    // The mesh last applied (null: none, so nothing to collide with).
    MeshPtr sharedMesh() const { return mMesh; }
    // Applies a mesh: its faces are read now, so later edits of the mesh need another SetSharedMesh.
    void SetSharedMesh(MeshPtr mesh);
    // Applies a mesh whose faces PrepareColliderFaces already read from its lists, leaving only their
    // registration to this call; collides exactly as SetSharedMesh(mesh). Faces that do not fit the mesh
    // are read again from it, with one warning.
    void SetSharedMesh(MeshPtr mesh, PreparedColliderFaces faces);
    // The faces read from the mesh, in the object's local cells (for a packed-only mesh, read back from its
    // keys at the first call after each SetSharedMesh).
    const std::vector<Face>& localFaces() const;
    // World-space box of its faces.
    Bounds bounds() const override;
    // Re-reads the object's position (call after moving a collider's object; chunks never move).
    void SyncTransform();
    // The whole-cell offset its faces were placed at (its object's position when last published).
    Vector3Int cellOffset() const { return mOffset; }

protected:
    void OnLiveChanged(bool live) override;

private:
    friend class Physics;
    void Publish();
    // Its faces packed for the world, in local cells.
    const CollisionWorld::PackedFaces& packedFaces() const { return mPacked; }

    MeshPtr mMesh;
    mutable std::vector<Face> mFaces;
    mutable bool mFacesFromKeys = false;  // mFaces still to be read back from mPacked
    CollisionWorld::PackedFaces mPacked;
    Vector3Int mOffset;
    bool mWarnedMesh = false;
    bool mWarnedPrepared = false;
    bool mWarnedTransform = false;
};

// Reads the grid faces of a mesh (see MeshCollider) shifted by `offset`; returns how many triangles were
// not halves of unit grid quads and so were left out. Outward sides come from the vertex normals when the
// mesh has them, otherwise from the winding (the side Mesh::RecalculateNormals points to).
std::size_t ExtractGridFaces(const Mesh& mesh, Vector3Int offset, std::vector<Face>& out);
// The same from the lists of a mesh (normals count when there is one per vertex).
std::size_t ExtractGridFaces(std::span<const Vector3> vertices, std::span<const int> triangles,
                             std::span<const Vector3> normals, Vector3Int offset, std::vector<Face>& out);

}  // namespace engine
