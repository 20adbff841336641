#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/Mesh.h"
#include "voxel/Block.h"
#include "voxel/ChunkMesher.h"
#include "voxel/ChunkStorage.h"
#include "voxel/ChunkType.h"
#include "voxel/ChunkWatch.h"
#include "voxel/MapFile.h"

namespace engine {
class Scene;
class SceneObject;
class MeshRenderer;
class MeshFilter;
class MeshCollider;
class PreparedColliderFaces;
struct PackedMesh;
}  // namespace engine

namespace Cubist {

class VoxelTerrain;
class ChunkManager;

// A cube of size^3 cells of one layer: its blocks, the scene object that shows and collides with them,
// and the mesh builds (culling on a pool worker, applied on the main thread).
class Chunk {
public:
    // A 3-D array of blocks indexed [x][y][z], for SetBlocks.
    using BlockArray = std::vector<std::vector<std::vector<std::optional<Block>>>>;
    // Runs a mesh build job somewhere off the main thread (the engine pool unless tests swap it).
    using BuildRunner = std::function<void(std::function<void()> job)>;

    static std::int32_t curID;  // serial of the next chunk; never reset
    static engine::Ref<engine::SceneObject>
        _cachedPlayer;  // the object tagged "Player", shared by all chunks

    engine::Ref<engine::SceneObject> sceneObject;
    std::int32_t id;
    std::int32_t size;
    std::int32_t x, y, z;
    Cubist::ChunkType ChunkType;
    bool dirty = false;          // blocks changed since the last applied mesh
    bool needsBatching = false;  // a new mesh was applied since the last static batching
    engine::Ref<engine::MeshRenderer> renderer;
    engine::Ref<engine::MeshFilter> meshFilter;
    engine::Ref<engine::MeshCollider> collider;
    engine::Ref<Cubist::ChunkManager> chunkManager;
    engine::MeshPtr m;
    ChunkWatchPlace watchPlace;  // kept by the terrain's ChunkWatch

    // A hidden, empty chunk with its origin cell and layer; its scene object goes into `scene` (the active
    // scene when null; no scene object at all when there is none).
    Chunk(std::int32_t x, std::int32_t y, std::int32_t z, std::int32_t size, Cubist::ChunkType chunkType,
          engine::Scene* scene = nullptr);
    // Destroys its scene object if it is still there; a build still running is dropped.
    ~Chunk();
    Chunk(const Chunk&) = delete;
    Chunk& operator=(const Chunk&) = delete;

    // The owning terrain (null when none).
    VoxelTerrain* parent() const { return mParent; }
    // Sets the terrain; the scene object moves under the terrain's object, at world position (x, y, z).
    void SetParent(VoxelTerrain* terrain);
    // The origin as a vector.
    engine::Vector3 pos() const { return {float(x), float(y), float(z)}; }
    // Number of non-empty cells.
    int count() const { return blocks.count(); }
    // The compact cells (ids and kind indices).
    const ChunkCells& cells() const { return blocks; }

    // The block at a local cell, or none (also outside 0..size-1).
    std::optional<Block> GetBlock(int lx, int ly, int lz);
    // The id at a local cell, or -1 when empty or outside.
    std::int16_t GetBlockID(int lx, int ly, int lz) const;
    // Stores a new block of `blockId` (-1 empties the cell) and marks the chunk dirty; outside: nothing.
    void SetBlockID(int lx, int ly, int lz, std::int16_t blockId);
    // Replaces every cell when each dimension equals size (and marks it dirty); otherwise logs an error.
    void SetBlocks(const BlockArray& newBlocks);
    // Empties every cell and marks the chunk dirty.
    void Clear();
    // One entity per block in ascending local x, then y, then z, with world coordinates.
    std::vector<BlockEntity> GetBlocks() const;
    // Destroys the mesh and asks the terrain to delete this chunk (this object is freed by that call).
    void Delete();

    // Starts a mesh build now (the build of a hidden chunk is abandoned and the chunk stays dirty).
    void Refresh();
    // Refresh when the chunk is dirty and visible.
    void FastRefresh();
    // Builds the mesh of the current blocks on this thread, appending to the lists.
    MeshBuildResult GenerateMesh(std::vector<engine::Vector3>& vertices, std::vector<int>& triangles,
                                 std::vector<engine::Vector2>& uv);
    // Texture coordinates of a tile with the terrain's tiling and padding (four (0, 0) without a terrain).
    std::array<engine::Vector2, 4> GetUVs(int tile) const;
    // Applies built lists: mesh, normals, filter, collider; clears dirty and sets needsBatching.
    void FinishRefresh(std::vector<engine::Vector3> vertices, std::vector<int> triangles,
                       std::vector<engine::Vector2> uv);

    // Whether the chunk is shown.
    bool visible() const { return mVisible; }
    // Shows or hides it (finish chunks only while the terrain renders finish triggers); showing a dirty
    // chunk rebuilds it.
    void SetVisible(bool value);
    // The state SetVisible(value) would produce.
    bool NewVisibleState(bool value) const;

    // Number of builds started and not yet applied or dropped.
    int pendingBuilds() const { return mPendingBuilds; }
    // Where builds run (null: the engine thread pool). Completion always comes back on the main queue.
    static void SetBuildRunner(BuildRunner runner);

private:
    struct Shared;
    struct BuildJob;

    std::uint16_t ResolveKind(std::int16_t blockId, bool warnWithoutTerrain);
    void MarkChanged();
    void CompleteBuild(BuildJob& job);
    void Apply(std::vector<engine::Vector3>&& vertices, std::vector<int>&& triangles,
               std::vector<engine::Vector2>&& uv, std::vector<engine::Vector3>* normals,
               engine::PreparedColliderFaces* colliderFaces, engine::PackedMesh* packed, bool clearDirty);
    void ApplyPacked(engine::PackedMesh&& packed, engine::PreparedColliderFaces* colliderFaces,
                     bool clearDirty);
    bool CanRender() const;

    VoxelTerrain* mParent = nullptr;
    ChunkCells blocks;
    bool mVisible = false;
    std::shared_ptr<Shared> mShared;
    std::uint64_t mChangeSerial = 0;       // bumped by every block change
    std::uint64_t mStartedGeneration = 0;  // serial of the newest build started
    std::uint64_t mAppliedGeneration = 0;  // serial of the newest build applied
    int mPendingBuilds = 0;
};

}  // namespace Cubist
