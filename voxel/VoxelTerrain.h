#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/render/Material.h"
#include "voxel/Block.h"
#include "voxel/BlockInfo.h"
#include "voxel/Chunk.h"
#include "voxel/ChunkMesher.h"
#include "voxel/ChunkRegistry.h"
#include "voxel/ChunkType.h"
#include "voxel/MapFile.h"

namespace Cubist {

// The block world of a scene: chunks per layer keyed by origin, and every block operation on them.
// Integer overloads take cells; vector overloads take world positions, each component rounded down.
class VoxelTerrain : public engine::Behaviour {
public:
    std::int32_t ChunkSize = 16;        // edge of every chunk, in blocks
    bool RenderFinishTriggers = false;  // when false, finish chunks are never shown
    float renderDistance = 30;          // a chunk shows while its centre is this close to the camera
    float disposeDistance = 60;         // far chunks out of use may be disposed beyond this
    bool ignoreYAxis = false;           // measure chunk distances in the horizontal plane
    float staticBatchingInterval = 1;   // seconds between batching checks; negative switches batching off
    bool enableColliders = true;        // chunks get a collision mesh
    std::shared_ptr<BlockDictionary> blockDictionary;
    engine::MaterialPtr material;  // its main texture is the block atlas
    std::int32_t tiling = 16;      // atlas cells per side
    float UVPadding = 0;           // inset inside an atlas cell, as a fraction of the cell
    ChunkRegistry chunks;
    std::int32_t lastBatch_chunkCount = 0;
    float timer = 0;

    // Chunks are freed with the terrain (their scene objects with them).
    ~VoxelTerrain() override;

    // True when a chunk holds the cell's chunk of that layer.
    bool ChunkExists(int x, int y, int z, Cubist::ChunkType layer) const;
    bool ChunkExists(engine::Vector3 pos, Cubist::ChunkType layer) const;
    // The chunk containing the cell, or null.
    Chunk* FindChunk(int x, int y, int z, Cubist::ChunkType layer) const;
    Chunk* FindChunk(engine::Vector3 pos, Cubist::ChunkType layer) const;
    // Makes and registers the chunk containing the cell (call only when none is registered there).
    Chunk* CreateChunk(int x, int y, int z, Cubist::ChunkType layer);
    Chunk* CreateChunk(engine::Vector3 pos, Cubist::ChunkType layer);
    // Takes `chunk` in under (its origin, layer) and parents it here; does nothing (frees it) when taken.
    // Returns the registered chunk, or null when the key was taken.
    Chunk* AddChunk(std::unique_ptr<Chunk> chunk, Cubist::ChunkType layer);
    // Destroys the scene object of the chunk containing the cell and drops its entry; none: nothing.
    void DeleteChunk(int x, int y, int z, Cubist::ChunkType layer);
    void DeleteChunk(engine::Vector3 pos, Cubist::ChunkType layer);
    void RemoveChunk(int x, int y, int z, Cubist::ChunkType layer);
    // Destroys every chunk's mesh and scene object and every child of the terrain object; empties the
    // registry.
    void Clear();

    // The block in that cell of that layer, or none.
    std::optional<Block> GetBlock(int x, int y, int z, Cubist::ChunkType layer) const;
    std::optional<Block> GetBlock(engine::Vector3 pos, Cubist::ChunkType layer) const;
    // Its id, or -1 when empty or without chunk.
    std::int16_t GetBlockID(int x, int y, int z, Cubist::ChunkType layer) const;
    std::int16_t GetBlockID(engine::Vector3 pos, Cubist::ChunkType layer) const;
    // SetBlockID at the entity's cell with its id.
    void SetBlock(const BlockEntity& entity, Cubist::ChunkType layer);
    // Stores a block (id -1 empties the cell), making the chunk when needed; meshes are not rebuilt.
    void SetBlockID(int x, int y, int z, std::int16_t id, Cubist::ChunkType layer);
    void SetBlockID(engine::Vector3 pos, std::int16_t id, Cubist::ChunkType layer);
    // Empties the cell in that layer.
    void RemoveBlockAt(int x, int y, int z, Cubist::ChunkType layer);
    void RemoveBlockAt(engine::Vector3 pos, Cubist::ChunkType layer);
    // Empties the cell in the first layer (Common, Hurt, Finish) that has a block there.
    void RemoveBlockAt(engine::Vector3 pos);
    // True when the cell holds a block in that layer.
    bool ContainsBlock(int x, int y, int z, Cubist::ChunkType layer) const;
    bool ContainsBlock(engine::Vector3 pos, Cubist::ChunkType layer) const;
    // True when any of the six face neighbours is empty in that layer (the cell itself is not tested).
    bool IsBlockVisible(int x, int y, int z, Cubist::ChunkType layer) const;
    bool IsBlockVisible(engine::Vector3 pos, Cubist::ChunkType layer) const;
    // The cell holds a block and the cell above is empty.
    bool IsBlockGround(int x, int y, int z, Cubist::ChunkType layer) const;
    bool IsBlockGround(engine::Vector3 pos, Cubist::ChunkType layer) const;
    // The cell holds a block and the cell below is empty.
    bool IsBlockCeiling(int x, int y, int z, Cubist::ChunkType layer) const;
    bool IsBlockCeiling(engine::Vector3 pos, Cubist::ChunkType layer) const;
    // The cell holds a block and one of its four horizontal neighbours is empty.
    bool IsBlockWall(int x, int y, int z, Cubist::ChunkType layer) const;
    bool IsBlockWall(engine::Vector3 pos, Cubist::ChunkType layer) const;
    // Sets every cell of the half-open box from a toward b (b's own planes excluded), x outermost.
    void Fill(engine::Vector3 a, engine::Vector3 b, std::int16_t id, Cubist::ChunkType layer);
    // Sets every cell whose offset from pos's cell is shorter than radius; radius <= 0 logs an error.
    void Sphere(engine::Vector3 pos, int radius, std::int16_t id, Cubist::ChunkType layer);
    // Registered chunks whose object lies within distance (inclusive) of pos, in registry order.
    std::vector<Chunk*> GetChunks(engine::Vector3 pos, float distance) const;
    // The same with a distance of distance * ChunkSize.
    std::vector<Chunk*> GetChunks(engine::Vector3 pos, int distance) const;

    // Starts a build of every chunk now, dirty or not (hidden ones are abandoned and stay dirty).
    void Refresh();
    // Rebuilds only the chunks that are dirty and visible.
    void FastRefresh();
    // Hands chunks with a new mesh to static batching under the terrain object.
    void Batch();
    // Batch when batchDirty.
    void FastBatch();
    // True when a registered chunk is dirty.
    bool dirty() const;
    // True when the chunk count changed since the last batching run, or dirty.
    bool batchDirty() const;

    // Names (without ".vm") of the saved-world files in the persistent data folder, sorted.
    std::vector<std::string> GetWorldList() const;
    // True when name + ".vm" exists there.
    bool WorldExists(const std::string& name) const;
    // Deletes that file.
    void RemoveWorld(const std::string& name);
    // No effect: saved worlds have no loader.
    void LoadWorld(const std::string& name, bool refresh);
    // No effect: saved worlds have no saver.
    void SaveWorld(const std::string& name);

    // What mesh builds need of each kind (transparency, face texture coordinates) with the current catalogue,
    // tiling and padding; shared by every build until one of them changes.
    std::shared_ptr<const std::vector<MeshKind>> MeshKinds() const;

    // Dictionary index of the first kind with this id (what a new block resolves to), or -1 for none.
    int KindIndexOf(std::int16_t id) const;

    // The editor's check after an edit: disposeDistance is raised to renderDistance.
    void OnValidate();

    void Awake() override;
    // Ticks the chunks the watch finds near the camera or shown, then batches when it is time.
    void Update() override;

private:
    void WatchChunks();
    bool CanRender() const;
    int EffectiveChunkSize() const { return ChunkSize < 1 ? 1 : ChunkSize; }
    ChunkKey KeyOf(int x, int y, int z, Cubist::ChunkType layer) const;

    // Map loading resolves the same few ids thousands of times: remember recent answers. An entry counts
    // only while the catalogue is the same array (same storage, same size) and the entry still has the id.
    struct KindMemo {
        const BlockDictionary* dictionary = nullptr;
        const BlockInfo* data = nullptr;
        std::size_t size = 0;
        std::int16_t ids[64];
        std::int32_t index[64];
        bool used[64] = {};
    };
    mutable KindMemo mKindMemo;

    // The inputs the shared build kinds were made from, compared field by field before reuse.
    struct KindsKey {
        std::int32_t tiling = 0;
        float padding = 0;
        std::vector<std::int32_t> fields;  // per kind: transparent, then the six tiles
        bool operator==(const KindsKey&) const = default;
    };
    mutable KindsKey mKindsKey;
    mutable KindsKey mProbeKey;
    mutable std::shared_ptr<const std::vector<MeshKind>> mKinds;
};

}  // namespace Cubist
