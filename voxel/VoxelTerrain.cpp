// The block world: chunks by key, edits, the neighbour queries and the batched refresh of rebuilt chunks.
// Easy to get wrong: an edit only marks its chunk dirty (a burst of edits costs one build per chunk), and a
// cell one step past the 32-bit range reads as empty rather than wrapping to another chunk.
#include "voxel/VoxelTerrain.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <system_error>

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Threads.h"
#include "engine/core/Time.h"
#include "engine/render/MeshComponents.h"
#include "voxel/ChunkManager.h"
#include "voxel/ChunkMath.h"

namespace Cubist {

namespace {

constexpr Cubist::ChunkType kLayers[] = {Cubist::ChunkType::Common, Cubist::ChunkType::Hurt,
                                         Cubist::ChunkType::Finish};

// A cell one step away can leave the 32-bit range; no chunk can hold it, so it reads as empty.
bool Fits(std::int64_t v) {
    return v >= INT32_MIN && v <= INT32_MAX;
}

// Saved-world names must stay inside the data folder: a plain file name, no folders, no "." or "..".
bool IsPlainName(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return false;
    return name.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

std::filesystem::path WorldPath(const std::string& name) {
    return std::filesystem::path(engine::Application::persistentDataPath()) / (name + ".vm");
}

}  // namespace

VoxelTerrain::~VoxelTerrain() {
    chunks.Clear();
}

ChunkKey VoxelTerrain::KeyOf(int x, int y, int z, Cubist::ChunkType layer) const {
    return {ChunkMath::Origin(engine::Vector3Int{x, y, z}, EffectiveChunkSize()), layer};
}

bool VoxelTerrain::ChunkExists(int x, int y, int z, Cubist::ChunkType layer) const {
    return chunks.Contains(KeyOf(x, y, z, layer));
}
bool VoxelTerrain::ChunkExists(engine::Vector3 pos, Cubist::ChunkType layer) const {
    auto c = ChunkMath::ToCell(pos);
    return ChunkExists(c.x, c.y, c.z, layer);
}

Chunk* VoxelTerrain::FindChunk(int x, int y, int z, Cubist::ChunkType layer) const {
    return chunks.Find(KeyOf(x, y, z, layer));
}
Chunk* VoxelTerrain::FindChunk(engine::Vector3 pos, Cubist::ChunkType layer) const {
    auto c = ChunkMath::ToCell(pos);
    return FindChunk(c.x, c.y, c.z, layer);
}

Chunk* VoxelTerrain::CreateChunk(int x, int y, int z, Cubist::ChunkType layer) {
    const ChunkKey key = KeyOf(x, y, z, layer);
    return AddChunk(std::make_unique<Chunk>(key.origin.x, key.origin.y, key.origin.z, EffectiveChunkSize(),
                                            layer, scene()),
                    layer);
}
Chunk* VoxelTerrain::CreateChunk(engine::Vector3 pos, Cubist::ChunkType layer) {
    auto c = ChunkMath::ToCell(pos);
    return CreateChunk(c.x, c.y, c.z, layer);
}

Chunk* VoxelTerrain::AddChunk(std::unique_ptr<Chunk> chunk, Cubist::ChunkType layer) {
    if (!chunk) return nullptr;
    const ChunkKey key{{chunk->x, chunk->y, chunk->z}, layer};
    if (chunks.Contains(key)) return nullptr;
    chunk->SetParent(this);
    return chunks.Insert(key, std::move(chunk));
}

// The registry lets go at once, so the key is free for a new chunk in this same frame; the object waits for
// the frame's end like any destroyed object.
void VoxelTerrain::DeleteChunk(int x, int y, int z, Cubist::ChunkType layer) {
    const ChunkKey key = KeyOf(x, y, z, layer);
    Chunk* chunk = chunks.Find(key);
    if (!chunk) return;
    if (chunk->sceneObject) engine::Object::Destroy(chunk->sceneObject.get());
    chunks.Extract(key);
}
void VoxelTerrain::DeleteChunk(engine::Vector3 pos, Cubist::ChunkType layer) {
    auto c = ChunkMath::ToCell(pos);
    DeleteChunk(c.x, c.y, c.z, layer);
}
void VoxelTerrain::RemoveChunk(int x, int y, int z, Cubist::ChunkType layer) {
    DeleteChunk(x, y, z, layer);
}

// Everything under the terrain goes, not only the registered chunks: the next map starts from nothing.
void VoxelTerrain::Clear() {
    for (Chunk* chunk : chunks.Snapshot()) {
        if (chunk->meshFilter && chunk->meshFilter->sharedMesh()) {
            chunk->meshFilter->sharedMesh()->Clear();
            chunk->meshFilter->SetSharedMesh(nullptr);
        }
        if (chunk->sceneObject) engine::Object::Destroy(chunk->sceneObject.get());
    }
    if (engine::SceneObject* self = sceneObject())
        for (int i = self->childCount() - 1; i >= 0; --i) engine::Object::Destroy(self->GetChild(i));
    chunks.Clear();
}

std::optional<Block> VoxelTerrain::GetBlock(int x, int y, int z, Cubist::ChunkType layer) const {
    Chunk* chunk = FindChunk(x, y, z, layer);
    if (!chunk) return std::nullopt;
    return chunk->GetBlock(int(std::int64_t(x) - chunk->x), int(std::int64_t(y) - chunk->y),
                           int(std::int64_t(z) - chunk->z));
}
std::optional<Block> VoxelTerrain::GetBlock(engine::Vector3 pos, Cubist::ChunkType layer) const {
    auto c = ChunkMath::ToCell(pos);
    return GetBlock(c.x, c.y, c.z, layer);
}

std::int16_t VoxelTerrain::GetBlockID(int x, int y, int z, Cubist::ChunkType layer) const {
    Chunk* chunk = FindChunk(x, y, z, layer);
    if (!chunk) return Cell::EmptyId;
    return chunk->GetBlockID(int(std::int64_t(x) - chunk->x), int(std::int64_t(y) - chunk->y),
                             int(std::int64_t(z) - chunk->z));
}
std::int16_t VoxelTerrain::GetBlockID(engine::Vector3 pos, Cubist::ChunkType layer) const {
    auto c = ChunkMath::ToCell(pos);
    return GetBlockID(c.x, c.y, c.z, layer);
}

void VoxelTerrain::SetBlock(const BlockEntity& entity, Cubist::ChunkType layer) {
    SetBlockID(entity.x, entity.y, entity.z, entity.id, layer);
}

// An edit only marks its chunk dirty; the mesh is built at the next refresh, so a burst of edits (a map
// load, a fill, an undo) costs one build per chunk. A chunk comes into being with its first block.
void VoxelTerrain::SetBlockID(int x, int y, int z, std::int16_t id, Cubist::ChunkType layer) {
    Chunk* chunk = FindChunk(x, y, z, layer);
    if (!chunk) {
        if (id == Cell::EmptyId) return;  // nothing to remove
        chunk = CreateChunk(x, y, z, layer);
        if (!chunk) return;
    }
    chunk->SetBlockID(int(std::int64_t(x) - chunk->x), int(std::int64_t(y) - chunk->y),
                      int(std::int64_t(z) - chunk->z), id);
}
void VoxelTerrain::SetBlockID(engine::Vector3 pos, std::int16_t id, Cubist::ChunkType layer) {
    auto c = ChunkMath::ToCell(pos);
    SetBlockID(c.x, c.y, c.z, id, layer);
}

void VoxelTerrain::RemoveBlockAt(int x, int y, int z, Cubist::ChunkType layer) {
    SetBlockID(x, y, z, Cell::EmptyId, layer);
}
void VoxelTerrain::RemoveBlockAt(engine::Vector3 pos, Cubist::ChunkType layer) {
    SetBlockID(pos, Cell::EmptyId, layer);
}
void VoxelTerrain::RemoveBlockAt(engine::Vector3 pos) {
    for (Cubist::ChunkType layer : kLayers) {
        if (ContainsBlock(pos, layer)) {
            RemoveBlockAt(pos, layer);
            return;
        }
    }
}

bool VoxelTerrain::ContainsBlock(int x, int y, int z, Cubist::ChunkType layer) const {
    return GetBlockID(x, y, z, layer) != Cell::EmptyId;
}
bool VoxelTerrain::ContainsBlock(engine::Vector3 pos, Cubist::ChunkType layer) const {
    auto c = ChunkMath::ToCell(pos);
    return ContainsBlock(c.x, c.y, c.z, layer);
}

namespace {
// The neighbour test of the IsBlock* queries: true when the cell at (x, y, z) + d is empty.
struct Probe {
    const VoxelTerrain& t;
    Cubist::ChunkType layer;
    bool Empty(std::int64_t x, std::int64_t y, std::int64_t z) const {
        if (!Fits(x) || !Fits(y) || !Fits(z)) return true;
        return !t.ContainsBlock(int(x), int(y), int(z), layer);
    }
};
}  // namespace

bool VoxelTerrain::IsBlockVisible(int x, int y, int z, Cubist::ChunkType layer) const {
    Probe p{*this, layer};
    const std::int64_t X = x, Y = y, Z = z;
    return p.Empty(X, Y + 1, Z) || p.Empty(X, Y - 1, Z) || p.Empty(X - 1, Y, Z) || p.Empty(X + 1, Y, Z) ||
           p.Empty(X, Y, Z + 1) || p.Empty(X, Y, Z - 1);
}
bool VoxelTerrain::IsBlockVisible(engine::Vector3 pos, Cubist::ChunkType layer) const {
    auto c = ChunkMath::ToCell(pos);
    return IsBlockVisible(c.x, c.y, c.z, layer);
}

bool VoxelTerrain::IsBlockGround(int x, int y, int z, Cubist::ChunkType layer) const {
    return ContainsBlock(x, y, z, layer) && Probe{*this, layer}.Empty(x, std::int64_t(y) + 1, z);
}
bool VoxelTerrain::IsBlockGround(engine::Vector3 pos, Cubist::ChunkType layer) const {
    auto c = ChunkMath::ToCell(pos);
    return IsBlockGround(c.x, c.y, c.z, layer);
}

bool VoxelTerrain::IsBlockCeiling(int x, int y, int z, Cubist::ChunkType layer) const {
    return ContainsBlock(x, y, z, layer) && Probe{*this, layer}.Empty(x, std::int64_t(y) - 1, z);
}
bool VoxelTerrain::IsBlockCeiling(engine::Vector3 pos, Cubist::ChunkType layer) const {
    auto c = ChunkMath::ToCell(pos);
    return IsBlockCeiling(c.x, c.y, c.z, layer);
}

bool VoxelTerrain::IsBlockWall(int x, int y, int z, Cubist::ChunkType layer) const {
    if (!ContainsBlock(x, y, z, layer)) return false;
    Probe p{*this, layer};
    const std::int64_t X = x, Z = z;
    return p.Empty(X - 1, y, Z) || p.Empty(X + 1, y, Z) || p.Empty(X, y, Z + 1) || p.Empty(X, y, Z - 1);
}
bool VoxelTerrain::IsBlockWall(engine::Vector3 pos, Cubist::ChunkType layer) const {
    auto c = ChunkMath::ToCell(pos);
    return IsBlockWall(c.x, c.y, c.z, layer);
}

void VoxelTerrain::Fill(engine::Vector3 a, engine::Vector3 b, std::int16_t id, Cubist::ChunkType layer) {
    const engine::Vector3Int from = ChunkMath::ToCell(a), to = ChunkMath::ToCell(b);
    if (from.x == to.x || from.y == to.y || from.z == to.z) return;  // an empty box
    const int sx = from.x < to.x ? 1 : -1, sy = from.y < to.y ? 1 : -1, sz = from.z < to.z ? 1 : -1;
    for (std::int64_t cx = from.x; cx != to.x; cx += sx)
        for (std::int64_t cy = from.y; cy != to.y; cy += sy)
            for (std::int64_t cz = from.z; cz != to.z; cz += sz)
                SetBlockID(int(cx), int(cy), int(cz), id, layer);
}

void VoxelTerrain::Sphere(engine::Vector3 pos, int radius, std::int16_t id, Cubist::ChunkType layer) {
    if (radius <= 0) {
        engine::Log::Error("Attemped creating a sphere but the radius is too small (<= 0)", sceneObject());
        return;
    }
    const engine::Vector3Int c = ChunkMath::ToCell(pos);
    // |(i, j, k)| < radius, in integers: exact, and the same far from the origin as near it.
    const std::int64_t r2 = std::int64_t(radius) * radius;
    for (std::int64_t i = -radius; i <= radius; ++i)
        for (std::int64_t j = -radius; j <= radius; ++j)
            for (std::int64_t k = -radius; k <= radius; ++k) {
                if (i * i + j * j + k * k >= r2) continue;
                const std::int64_t x = c.x + i, y = c.y + j, z = c.z + k;
                if (Fits(x) && Fits(y) && Fits(z)) SetBlockID(int(x), int(y), int(z), id, layer);
            }
}

std::vector<Chunk*> VoxelTerrain::GetChunks(engine::Vector3 pos, float distance) const {
    std::vector<Chunk*> out;
    for (const auto& [key, chunk] : chunks) {
        const engine::Vector3 at =
            chunk->sceneObject ? chunk->sceneObject->transform().position() : chunk->pos();
        if (engine::Vector3::Distance(pos, at) <= distance) out.push_back(chunk.get());
    }
    return out;
}
std::vector<Chunk*> VoxelTerrain::GetChunks(engine::Vector3 pos, int distance) const {
    return GetChunks(pos, float(distance) * float(ChunkSize));
}

bool VoxelTerrain::CanRender() const {
    return material && blockDictionary && !blockDictionary->empty();
}

void VoxelTerrain::Refresh() {
    if (!CanRender()) {
        engine::Log::Error("The terrain does not contain a material or a block dictionary to render!",
                           sceneObject());
        return;
    }
    engine::ThreadPool::DeferWakes deferWakes(engine::ThreadPool::Shared());  // one wake-up for all builds
    for (Chunk* chunk : chunks.Snapshot()) chunk->Refresh();
}

void VoxelTerrain::FastRefresh() {
    if (!CanRender()) {
        engine::Log::Error("The terrain does not contain a material or a block dictionary to render!",
                           sceneObject());
        return;
    }
    engine::ThreadPool::DeferWakes deferWakes(engine::ThreadPool::Shared());  // one wake-up for all builds
    for (Chunk* chunk : chunks.Snapshot()) chunk->FastRefresh();
}

// Only chunks rebuilt since the last batch are combined again. The chunk count is kept as well, so a
// deleted chunk also calls for a batch.
void VoxelTerrain::Batch() {
    lastBatch_chunkCount = std::int32_t(chunks.size());
    std::vector<Chunk*> pending;
    for (const auto& [key, chunk] : chunks)
        if (chunk->needsBatching) pending.push_back(chunk.get());
    if (pending.empty()) return;
    std::vector<engine::SceneObject*> objects;
    objects.reserve(pending.size());
    for (Chunk* chunk : pending)
        if (chunk->sceneObject) objects.push_back(chunk->sceneObject.get());
    engine::StaticBatching::Combine(objects, sceneObject());
    for (Chunk* chunk : pending) chunk->needsBatching = false;
}

void VoxelTerrain::FastBatch() {
    if (batchDirty()) Batch();
}

bool VoxelTerrain::dirty() const {
    for (const auto& [key, chunk] : chunks)
        if (chunk->dirty) return true;
    return false;
}

bool VoxelTerrain::batchDirty() const {
    return std::int64_t(chunks.size()) != std::int64_t(lastBatch_chunkCount) || dirty();
}

std::vector<std::string> VoxelTerrain::GetWorldList() const {
    std::vector<std::string> names;
    const std::string& folder = engine::Application::persistentDataPath();
    if (folder.empty()) return names;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        const std::filesystem::path& p = entry.path();
        if (p.extension() == ".vm" && entry.is_regular_file(ec)) names.push_back(p.stem().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

bool VoxelTerrain::WorldExists(const std::string& name) const {
    if (!IsPlainName(name) || engine::Application::persistentDataPath().empty()) return false;
    std::error_code ec;
    return std::filesystem::is_regular_file(WorldPath(name), ec);
}

void VoxelTerrain::RemoveWorld(const std::string& name) {
    if (!IsPlainName(name) || engine::Application::persistentDataPath().empty()) {
        engine::Log::Error(
            "Saved world '" + name + "' is not a plain file name in the data folder; nothing removed",
            sceneObject());
        return;
    }
    std::error_code ec;
    std::filesystem::remove(WorldPath(name), ec);
    if (ec) engine::Log::Error("Could not remove saved world '" + name + "': " + ec.message(), sceneObject());
}

void VoxelTerrain::LoadWorld(const std::string& name, bool refresh) {
    (void)name;
    (void)refresh;
}

void VoxelTerrain::SaveWorld(const std::string& name) {
    (void)name;
}

// Builds share one list of kinds and keep their own reference, so a dictionary change mid-build cannot
// tear a mesh; the list is made again only when a field the mesher reads has changed.
std::shared_ptr<const std::vector<MeshKind>> VoxelTerrain::MeshKinds() const {
    KindsKey& key = mProbeKey;  // reused, so checking costs no allocation
    key.tiling = tiling;
    key.padding = UVPadding;
    key.fields.clear();
    if (blockDictionary) {
        for (const BlockInfo& info : blockDictionary->blocksInfo) {
            const BlockTexture& t = info.blockTexture;
            key.fields.insert(key.fields.end(), {std::int32_t(info.transparent), t.front, t.left, t.back,
                                                 t.right, t.top, t.bottom});
        }
    }
    if (!mKinds || !(key == mKindsKey)) {
        mKinds = std::make_shared<const std::vector<MeshKind>>(
            blockDictionary ? ChunkMesher::MakeKinds(*blockDictionary, tiling, UVPadding)
                            : std::vector<MeshKind>{});
        std::swap(mKindsKey, key);
    }
    return mKinds;
}

// A map load sets thousands of cells with a handful of ids: a small memo by id spares the dictionary
// search, and is dropped when the dictionary or its array changes.
int VoxelTerrain::KindIndexOf(std::int16_t id) const {
    const BlockDictionary* dict = blockDictionary.get();
    if (!dict) return -1;
    KindMemo& memo = mKindMemo;
    if (memo.dictionary != dict || memo.data != dict->blocksInfo.data() ||
        memo.size != dict->blocksInfo.size()) {
        memo = KindMemo{};
        memo.dictionary = dict;
        memo.data = dict->blocksInfo.data();
        memo.size = dict->blocksInfo.size();
    }
    const std::size_t slot = std::uint16_t(id) & 63u;
    if (memo.used[slot] && memo.ids[slot] == id) {
        const std::int32_t i = memo.index[slot];
        if (std::size_t(i) < memo.size && memo.data[i].id == id) return i;
    }
    const int i = dict->IndexOf(id);
    if (i >= 0) {
        memo.used[slot] = true;
        memo.ids[slot] = id;
        memo.index[slot] = i;
    }
    return i;
}

void VoxelTerrain::OnValidate() {
    if (disposeDistance < renderDistance) disposeDistance = renderDistance;
}

void VoxelTerrain::Awake() {
    if (staticBatchingInterval != -1) timer = staticBatchingInterval;
}

// The watch's grid is in the terrain object's space. Moved only, the terrain keeps distances, so a chunk
// within render distance is within that reach in x and z; rotated or scaled, every chunk is looked at.
void VoxelTerrain::WatchChunks() {
    engine::Camera* cam = ChunkManager::camera();
    if (!cam) {
        chunks.watch().Run(std::nullopt, 0);
        return;
    }
    const engine::Transform& t = transform();
    const engine::Vector3 eye = cam->transform().position() - t.position();
    const engine::Vector3 scale = t.lossyScale();
    const engine::Quaternion turn = t.rotation();
    const bool plain = std::fabs(scale.x - 1) < 1e-6f && std::fabs(scale.y - 1) < 1e-6f &&
                       std::fabs(scale.z - 1) < 1e-6f && std::fabs(std::fabs(turn.w) - 1) < 1e-6f;
    // A hair over the distance: the check itself decides, the reach only must not miss a chunk.
    const float reach = plain ? renderDistance + 0.01f * (1 + std::fabs(renderDistance))
                              : std::numeric_limits<float>::infinity();
    chunks.watch().Run(eye, reach);
}

void VoxelTerrain::Update() {
    WatchChunks();
    if (staticBatchingInterval < 0) return;
    if (timer > 0) {
        timer -= engine::Time::deltaTime();
        return;
    }
    if (batchDirty()) Batch();
    timer = staticBatchingInterval;
}

}  // namespace Cubist
