// One chunk of the block world: its cells, and the background builds that turn them into a mesh and
// collider faces. Easy to get wrong: a build works on a snapshot, so the serial (not the dirty flag, set
// again by then) tells whether it saw the latest edit, and only the newest finished build may replace it.
#include "voxel/Chunk.h"

#include <string>
#include <utility>

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/core/StaticReset.h"
#include "engine/core/Threads.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/render/MeshComponents.h"
#include "engine/render/MeshPacking.h"
#include "voxel/ChunkManager.h"
#include "voxel/VoxelTerrain.h"

namespace Cubist {

namespace {

constexpr const char* kNoMaterialOrDictionary =
    "The terrain does not contain a material or a block dictionary to render!";
constexpr const char* kEmptyBlockInfo =
    "Chunk while generating has detected an empty block info, do not forget to assign a block dictionary "
    "with "
    "an updated array of valid block infos in your VoxelTerrain";

// Tests swap the pool for a runner of their own, so they decide when a build finishes.
Chunk::BuildRunner& Runner() {
    static Chunk::BuildRunner runner;
    return runner;
}

void RunBuild(std::function<void()> job) {
    if (Runner()) {
        Runner()(std::move(job));
    } else {
        engine::ThreadPool::Shared().Submit(std::move(job));
    }
}

}  // namespace

std::int32_t Chunk::curID = 0;
engine::Ref<engine::SceneObject> Chunk::_cachedPlayer;

// What a running build shares with its chunk: the visibility it polls and the way back to the chunk.
struct Chunk::Shared {
    std::atomic<bool> visible{false};
    Chunk* owner = nullptr;  // main thread only; null once the chunk is gone
};

// One build: a snapshot of the cells and kinds taken when it started, and its result.
struct Chunk::BuildJob {
    std::shared_ptr<Shared> shared;
    std::uint64_t generation = 0;
    std::uint64_t changeSerial = 0;
    int size = 0;
    std::shared_ptr<const ChunkCells::Array> cells;  // dense chunks: the shared array
    std::vector<ListedCell> list;                    // chunks in the list form: a copy of the list
    bool listed = false;
    std::shared_ptr<const std::vector<MeshKind>> kinds;
    MeshLists lists;
    MeshBuildResult result = MeshBuildResult::Complete;
    bool withCollider = false;                    // the terrain had colliders on when the build started
    engine::PreparedColliderFaces colliderFaces;  // the mesher's faces, packed on the worker when withCollider
    engine::PackedMesh packed;                    // the lists as the GPU takes them
    bool packedOnly = false;  // built by GeneratePacked: `packed` is the whole mesh, `lists` stay empty
};

Chunk::Chunk(std::int32_t ox, std::int32_t oy, std::int32_t oz, std::int32_t chunkSize,
             Cubist::ChunkType chunkType, engine::Scene* scene)
    : id(curID++),
      size(chunkSize),
      x(ox),
      y(oy),
      z(oz),
      ChunkType(chunkType),
      blocks(chunkSize),
      mShared(std::make_shared<Shared>()) {
    static const engine::ResetHook resetHook("Cubist.Chunk", [] {
        Chunk::_cachedPlayer = nullptr;
        Chunk::SetBuildRunner(nullptr);
    });
    mShared->owner = this;
    m = std::make_shared<engine::Mesh>();
    m->MarkDynamic();

    if (!scene) scene = engine::SceneManager::activeScene();
    if (!scene) return;
    engine::SceneObject* obj =
        scene->CreateObject("CHUNK_" + Cubist::ToString(chunkType) + "_" + std::to_string(id));
    sceneObject = obj;
    engine::StaticBatching::SetStatic(obj);
    meshFilter = obj->AddComponent<engine::MeshFilter>();
    renderer = obj->AddComponent<engine::MeshRenderer>();
    renderer->SetEnabled(false);  // hidden until its manager finds it in range
    ChunkManager* manager = obj->AddComponent<ChunkManager>();
    manager->parent = this;
    chunkManager = manager;
    collider = obj->AddComponent<engine::MeshCollider>();

    // Hurt and finish blocks are found by probing the terrain; the player walks through them.
    if (chunkType != Cubist::ChunkType::Common) {
        if (!_cachedPlayer) _cachedPlayer = scene->FindWithTag("Player");
        if (_cachedPlayer) {
            if (auto* playerCollider = _cachedPlayer->GetComponent<engine::Collider>())
                engine::Physics::IgnoreCollision(playerCollider, collider.get());
        } else {
            engine::Log::Warning("Player not found for IgnoreCollision");
        }
    }
}

Chunk::~Chunk() {
    mShared->owner = nullptr;
    mShared->visible.store(false, std::memory_order_relaxed);  // a running build stops early
    if (chunkManager) chunkManager->parent = nullptr;
    if (sceneObject) engine::Object::Destroy(sceneObject.get());
}

void Chunk::SetParent(VoxelTerrain* terrain) {
    mParent = terrain;
    if (sceneObject && terrain && terrain->sceneObject()) {
        sceneObject->transform().SetParent(&terrain->transform(), true);
        sceneObject->transform().SetPosition(pos());
    }
}

std::optional<Block> Chunk::GetBlock(int lx, int ly, int lz) {
    if (!blocks.InRange(lx, ly, lz)) return std::nullopt;
    const Cell c = blocks.at(blocks.Index(lx, ly, lz));
    if (c.empty()) return std::nullopt;
    const BlockInfo* info = nullptr;
    if (c.kind() != Cell::NoKind && mParent && mParent->blockDictionary &&
        c.kind() < mParent->blockDictionary->blocksInfo.size())
        info = &mParent->blockDictionary->blocksInfo[c.kind()];
    return Block(this, c.id(), info);
}

std::int16_t Chunk::GetBlockID(int lx, int ly, int lz) const {
    if (!blocks.InRange(lx, ly, lz)) return Cell::EmptyId;
    return blocks.at(blocks.Index(lx, ly, lz)).id();
}

std::uint16_t Chunk::ResolveKind(std::int16_t blockId, bool warnWithoutTerrain) {
    if (!mParent) {
        if (warnWithoutTerrain)
            engine::Log::Warning(
                "A block has been created using 'new Block()', please create block using "
                "VoxelTerrain.SetBlockID() instead.");
        return Cell::NoKind;
    }
    const int index = mParent->KindIndexOf(blockId);
    return index < 0 || index >= Cell::NoKind ? Cell::NoKind : std::uint16_t(index);
}

// The serial, not the dirty flag, tells a finished build whether it saw the latest edit: the flag is
// already set again by then.
void Chunk::MarkChanged() {
    dirty = true;
    ++mChangeSerial;
    if (chunkManager) chunkManager->dirty = true;
}

void Chunk::SetBlockID(int lx, int ly, int lz, std::int16_t blockId) {
    if (!blocks.InRange(lx, ly, lz)) return;
    const int index = blocks.Index(lx, ly, lz);
    if (blockId == Cell::EmptyId) {
        blocks.Set(index, Cell{});
    } else {
        blocks.Set(index, Cell::Make(blockId, ResolveKind(blockId, true)));
    }
    MarkChanged();
}

void Chunk::SetBlocks(const BlockArray& newBlocks) {
    bool fits = newBlocks.size() == std::size_t(size) && blocks.size() == size;
    for (std::size_t i = 0; fits && i < newBlocks.size(); ++i) {
        fits = newBlocks[i].size() == std::size_t(size);
        for (std::size_t j = 0; fits && j < newBlocks[i].size(); ++j)
            fits = newBlocks[i][j].size() == std::size_t(size);
    }
    if (!fits) {
        engine::Log::Error(
            "Chunk SetBlocks is invalid in size, please provide a 3D array of blocks with the same size as "
            "the "
            "chunk.",
            sceneObject.get());
        return;
    }
    const BlockDictionary* dict = mParent ? mParent->blockDictionary.get() : nullptr;
    for (int lx = 0; lx < size; ++lx)
        for (int ly = 0; ly < size; ++ly)
            for (int lz = 0; lz < size; ++lz) {
                const std::optional<Block>& b = newBlocks[lx][ly][lz];
                Cell cell;
                // A cell keeps an id and a kind index; id -1 is how a cell says "empty", so such a block
                // reads back as none.
                if (b && b->id != Cell::EmptyId) {
                    std::uint16_t kind = Cell::NoKind;
                    if (b->blockInfo && dict && !dict->blocksInfo.empty() &&
                        b->blockInfo >= &dict->blocksInfo.front() &&
                        b->blockInfo <= &dict->blocksInfo.back()) {
                        kind = std::uint16_t(b->blockInfo - &dict->blocksInfo.front());
                    } else if (b->blockInfo) {
                        kind = ResolveKind(b->id, false);  // a kind from another catalogue: look it up here
                    }
                    cell = Cell::Make(b->id, kind);
                }
                blocks.Set(blocks.Index(lx, ly, lz), cell);
            }
    dirty = true;
    ++mChangeSerial;
}

void Chunk::Clear() {
    blocks.Clear();
    MarkChanged();
}

std::vector<BlockEntity> Chunk::GetBlocks() const {
    std::vector<BlockEntity> out;
    out.reserve(std::size_t(blocks.count()));
    const int n = blocks.size();
    blocks.ForEach([&](int i, Cell cell) {
        out.push_back({cell.id(), x + i / (n * n), y + i / n % n, z + i % n});
    });
    return out;
}

void Chunk::Delete() {
    if (!mParent) {
        engine::Log::Error(
            "This chunk has been created without a terrain, to delete it, you must do it manually",
            sceneObject.get());
        return;
    }
    if (meshFilter) meshFilter->SetSharedMesh(nullptr);
    if (m) m->Clear();
    m.reset();
    VoxelTerrain* terrain = mParent;
    const engine::Vector3 origin = pos();
    const Cubist::ChunkType layer = ChunkType;
    terrain->DeleteChunk(origin, layer);  // frees this chunk: nothing may follow
}

bool Chunk::CanRender() const {
    return mParent && mParent->material && mParent->blockDictionary && !mParent->blockDictionary->empty();
}

void Chunk::Refresh() {
    if (!CanRender()) {
        engine::Log::Error(kNoMaterialOrDictionary, sceneObject.get());
        return;
    }
    if (renderer) renderer->SetSharedMaterial(mParent->material);

    // The build works on its own copy of the cells and kinds, so edits made meanwhile cannot tear it; the
    // generation lets only the newest finished build replace the mesh.
    auto job = std::make_shared<BuildJob>();
    job->shared = mShared;
    job->generation = ++mStartedGeneration;
    job->changeSerial = mChangeSerial;
    job->size = blocks.size();
    // A chunk with few blocks hands over a copy of its short list, not a dense array made for it here.
    job->listed = blocks.CopyList(job->list);
    if (!job->listed) job->cells = blocks.Share();
    job->kinds = mParent->MeshKinds();
    job->withCollider = mParent->enableColliders;
    ++mPendingBuilds;
    RunBuild([job] {
        // The chunk build proper: the GPU stream and the collider keys straight from the cells. Only a chunk
        // that cannot be packed takes the float lists (and PackGridMesh, which then keeps them as they are).
        PackedChunk built;
        const auto result =
            job->listed ? ChunkMesher::GeneratePacked(job->size, job->list, *job->kinds, built,
                                                      job->withCollider, &job->shared->visible)
                        : ChunkMesher::GeneratePacked(job->size, job->cells->data(), *job->kinds, built,
                                                      job->withCollider, &job->shared->visible);
        if (result) {
            job->result = *result;
            job->cells.reset();
            job->list = {};
            job->kinds.reset();
            job->packedOnly = true;
            if (job->result != MeshBuildResult::Abandoned) {
                if (job->withCollider)
                    job->colliderFaces =
                        engine::PrepareColliderFaces(std::move(built.collider), built.mesh.vertices.size());
                job->packed = std::move(built.mesh);
            }
            engine::MainThreadQueue::Instance().Post([job] {
                if (Chunk* chunk = job->shared->owner) chunk->CompleteBuild(*job);
            });
            return;
        }
        if (job->listed) {
            auto dense = std::make_shared<ChunkCells::Array>(std::size_t(job->size) * job->size * job->size);
            for (const ListedCell& e : job->list) (*dense)[e.index] = e.cell;
            job->cells = std::move(dense);
            job->list = {};
        }
        job->result = ChunkMesher::Generate(job->size, job->cells->data(), *job->kinds, job->lists,
                                            &job->shared->visible);
        job->cells.reset();
        job->kinds.reset();
        // Everything the main thread would otherwise work out is done here: the collider takes the faces
        // the mesher emitted (already in its key order), and the GPU stream is packed, so applying the build
        // moves lists and registers faces, and the upload is a copy.
        if (job->result != MeshBuildResult::Abandoned) {
            MeshLists& l = job->lists;
            if (job->withCollider)
                job->colliderFaces =
                    engine::PrepareColliderFaces(std::move(l.faces), l.vertices.size(), l.triangles.size());
            engine::PackGridMesh(l.vertices, l.uv, l.normals, l.triangles, l.shade, job->packed);
        }
        engine::MainThreadQueue::Instance().Post([job] {
            if (Chunk* chunk = job->shared->owner) chunk->CompleteBuild(*job);
        });
    });
}

void Chunk::CompleteBuild(BuildJob& job) {
    --mPendingBuilds;
    if (job.result == MeshBuildResult::Abandoned) {
        // Hidden mid-build: keep the old mesh and build again when shown (unless a newer mesh is already up).
        if (job.generation > mAppliedGeneration) dirty = true;
        return;
    }
    if (job.generation <= mAppliedGeneration) return;  // a newer build is already shown
    mAppliedGeneration = job.generation;
    if (job.result == MeshBuildResult::MissingKind) engine::Log::Error(kEmptyBlockInfo, sceneObject.get());
    // Blocks changed after this build took its copy stay dirty, so the next FastRefresh shows them.
    if (job.packedOnly) {
        ApplyPacked(std::move(job.packed), job.withCollider ? &job.colliderFaces : nullptr,
                    job.changeSerial == mChangeSerial);
        return;
    }
    Apply(std::move(job.lists.vertices), std::move(job.lists.triangles), std::move(job.lists.uv),
          &job.lists.normals, job.withCollider ? &job.colliderFaces : nullptr, &job.packed,
          job.changeSerial == mChangeSerial);
}

void Chunk::FastRefresh() {
    if (dirty && mVisible) Refresh();
}

MeshBuildResult Chunk::GenerateMesh(std::vector<engine::Vector3>& vertices, std::vector<int>& triangles,
                                    std::vector<engine::Vector2>& uv) {
    static const std::vector<MeshKind> none;
    std::shared_ptr<const std::vector<MeshKind>> kinds = mParent ? mParent->MeshKinds() : nullptr;
    MeshLists lists{std::move(vertices), std::move(triangles), std::move(uv), {}};
    const std::shared_ptr<const ChunkCells::Array> cells = blocks.Share();
    MeshBuildResult result =
        ChunkMesher::Generate(blocks.size(), cells->data(), kinds ? *kinds : none, lists, &mShared->visible);
    vertices = std::move(lists.vertices);
    triangles = std::move(lists.triangles);
    uv = std::move(lists.uv);
    if (result == MeshBuildResult::Abandoned) dirty = true;
    if (result == MeshBuildResult::MissingKind) engine::Log::Error(kEmptyBlockInfo, sceneObject.get());
    return result;
}

std::array<engine::Vector2, 4> Chunk::GetUVs(int tile) const {
    if (!mParent) return {};
    return ChunkMesher::GetUVs(tile, mParent->tiling, mParent->UVPadding);
}

void Chunk::FinishRefresh(std::vector<engine::Vector3> vertices, std::vector<int> triangles,
                          std::vector<engine::Vector2> uv) {
    Apply(std::move(vertices), std::move(triangles), std::move(uv), nullptr, nullptr, nullptr, true);
}

void Chunk::Apply(std::vector<engine::Vector3>&& vertices, std::vector<int>&& triangles,
                  std::vector<engine::Vector2>&& uv, std::vector<engine::Vector3>* normals,
                  engine::PreparedColliderFaces* colliderFaces, engine::PackedMesh* packed,
                  bool clearDirty) {
    if (!m || !meshFilter || !collider) return;
    m->Clear();
    m->SetVertices(std::move(vertices));
    m->SetTriangles(std::move(triangles));
    m->SetUVs(std::move(uv));
    // A build knows each face's flat normal, which is exactly what recomputing them gives (no corner is
    // shared between faces), so the main thread only recomputes for lists handed in from outside.
    if (normals && normals->size() == m->vertices.size()) {
        m->SetNormals(std::move(*normals));
    } else {
        m->RecalculateNormals();
    }
    if (packed && !packed->vertices.empty()) m->SetPacked(std::move(*packed));
    meshFilter->SetSharedMesh(m);
    if (mParent && mParent->enableColliders) {
        // The build's faces came with these very lists; the collider checks their sizes fit.
        if (colliderFaces)
            collider->SetSharedMesh(m, std::move(*colliderFaces));
        else
            collider->SetSharedMesh(m);
    }
    if (clearDirty) dirty = false;
    needsBatching = true;
}

void Chunk::ApplyPacked(engine::PackedMesh&& packed, engine::PreparedColliderFaces* colliderFaces,
                        bool clearDirty) {
    if (!m || !meshFilter || !collider) return;
    m->Clear();
    if (!packed.vertices.empty()) m->SetPacked(std::move(packed));
    meshFilter->SetSharedMesh(m);
    if (mParent && mParent->enableColliders) {
        if (colliderFaces)
            collider->SetSharedMesh(m, std::move(*colliderFaces));
        else
            collider->SetSharedMesh(m);
    }
    if (clearDirty) dirty = false;
    needsBatching = true;
}

// Finish blocks are triggers first; a scene draws them only when the goal must be seen.
bool Chunk::NewVisibleState(bool value) const {
    if (ChunkType == Cubist::ChunkType::Finish) return value && mParent && mParent->RenderFinishTriggers;
    return value;
}

// A chunk edited while out of range waits until it is shown, so edits far away cost nothing now.
void Chunk::SetVisible(bool value) {
    const bool v = NewVisibleState(value);
    if (v == mVisible) return;
    mVisible = v;
    mShared->visible.store(v, std::memory_order_relaxed);
    if (renderer) renderer->SetEnabled(v);
    // Shown from outside the watch's pass: it must be looked at until it is hidden again.
    if (v && mParent) mParent->chunks.watch().Keep(*this);
    if (v && dirty) Refresh();
}

void Chunk::SetBuildRunner(BuildRunner runner) {
    Runner() = std::move(runner);
}

}  // namespace Cubist
