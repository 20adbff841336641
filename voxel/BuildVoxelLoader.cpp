// The builder's loader: puts a map into the terrain and the player stub at its start, and reads the
// terrain back into a map. Easy to get wrong: the text is parsed before the terrain is cleared, so a bad
// map leaves the build untouched, and repeats are found with a hash of all of x, y and z.
#include "voxel/BuildVoxelLoader.h"

#include <cstdint>
#include <unordered_set>
#include <utility>

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/data/Files.h"
#include "engine/render/MeshComponents.h"
#include "voxel/Chunk.h"
#include "voxel/VoxelLoader.h"
#include "voxel/VoxelTerrain.h"
#include "voxel/VoxelUtils.h"

namespace Cubist {

namespace {

// BlockEntity's own hash leaves z out, so a column of blocks would pile into one bucket.
struct EntityCellHash {
    std::size_t operator()(const BlockEntity& e) const noexcept {
        // The unsigned casts keep a negative id or coordinate from sign-extending over the upper
        // bits: x = -1 enters as 0xFFFFFFFF. Multiplying between fields makes their order count,
        // so swapped coordinates hash differently.
        std::uint64_t h = std::uint64_t(std::uint16_t(e.id));
        h = h * 0x9E3779B97F4A7C15ull ^ std::uint32_t(e.x);
        h = h * 0x9E3779B97F4A7C15ull ^ std::uint32_t(e.y);
        h = h * 0x9E3779B97F4A7C15ull ^ std::uint32_t(e.z);
        // Folds high bits into the low ones, which matter most when a table picks its bucket from
        // the low end.
        return std::size_t(h ^ (h >> 31));
    }
};

// The set only answers whether an entry was seen; the output vector keeps the input order, which
// iterating the set would lose.
std::vector<BlockEntity> WithoutRepeats(std::vector<BlockEntity> blocks) {
    std::unordered_set<BlockEntity, EntityCellHash> seen;
    seen.reserve(blocks.size());
    std::vector<BlockEntity> out;
    out.reserve(blocks.size());
    for (const BlockEntity& e : blocks)
        if (seen.insert(e).second) out.push_back(e);
    return out;
}

}  // namespace

void BuildVoxelLoader::Start() {
    if (MapFile) StartTask(LoadMapWithDelay(*MapFile, nullptr));
}

// The asset and callback are taken by value so that the coroutine owns them for as long as it
// runs.
engine::Task BuildVoxelLoader::LoadMapWithDelay(MapTextAsset asset, std::function<void(int)> countCallback) {
    // Not caught on purpose: a bad map ends the task here and the frame loop logs it; nothing is cleared.
    const MapFileObject map = VoxelUtils::ReadPlayableMap(asset.text);
    // Runs before the terrain check, so the count is reported even when there is nowhere to load
    // the map. It counts list entries, repeats included.
    if (countCallback)
        countCallback(int(map.CommonBlocks.size() + map.FinishBlocks.size() + map.HurtBlocks.size()));

    Cubist::VoxelTerrain* terrain = VoxelTerrain.get();
    if (!terrain) {
        engine::Log::Error("BuildVoxelLoader: no terrain to load '" + asset.name + "' into", sceneObject());
        co_return;
    }
    terrain->Clear();
    VoxelLoader::PlaceBlocks(*terrain, map);

    const StartPositionInfo& start = map.StartPositionInfo;
    const engine::Vector3 position{start.posX, start.posY, start.posZ};
    if (engine::Camera* camera = engine::Camera::main())
        camera->transform().SetPosition(position);
    else
        engine::Log::Warning("BuildVoxelLoader: no main camera to move to the map's start", sceneObject());
    if (engine::SceneObject* stub = PlayerStub.get()) {
        stub->transform().SetPosition(position);
        // Only the heading comes from the map; the stub keeps its own x and z angles.
        engine::Vector3 euler = stub->transform().eulerAngles();
        euler.y = start.rotY;
        stub->transform().SetEulerAngles(euler);
    } else {
        engine::Log::Warning("BuildVoxelLoader: no player stub to move to the map's start", sceneObject());
    }

    co_await engine::Seconds{1.0f};

    // The terrain is looked up again because it may have been destroyed during the wait, which
    // would leave the earlier pointer dangling.
    if (Cubist::VoxelTerrain* t = VoxelTerrain.get()) t->FastRefresh();
}

void BuildVoxelLoader::ToStart() {
    engine::SceneObject* stub = PlayerStub.get();
    if (!stub) {
        engine::Log::Warning("BuildVoxelLoader: no player stub to go to", sceneObject());
        return;
    }
    transform().SetPosition(stub->transform().position());
}

std::vector<BlockEntity> BuildVoxelLoader::GetBlocks(const Cubist::VoxelTerrain& terrain, ChunkType layer) {
    std::vector<BlockEntity> out;
    for (const auto& [key, chunk] : terrain.chunks) {
        // The registry mixes all layers, so chunks of other layers and null entries are skipped.
        if (key.type != layer || !chunk) continue;
        std::vector<BlockEntity> blocks = chunk->GetBlocks();
        out.insert(out.end(), blocks.begin(), blocks.end());
    }
    return out;
}

MapFileObject BuildVoxelLoader::SaveMap() const {
    MapFileObject map;
    if (const Cubist::VoxelTerrain* terrain = VoxelTerrain.get()) {
        map.CommonBlocks = WithoutRepeats(GetBlocks(*terrain, ChunkType::Common));
        map.FinishBlocks = WithoutRepeats(GetBlocks(*terrain, ChunkType::Finish));
        map.HurtBlocks = WithoutRepeats(GetBlocks(*terrain, ChunkType::Hurt));
    } else {
        engine::Log::Warning("BuildVoxelLoader: no terrain to save, the map has no blocks", sceneObject());
    }
    if (const engine::SceneObject* stub = PlayerStub.get()) {
        const engine::Vector3 p = stub->transform().position();
        // Same field order as the load reads: position, then heading. Without a stub the default
        // start remains and the blocks are still saved.
        map.StartPositionInfo = {p.x, p.y, p.z, stub->transform().eulerAngles().y};
    } else {
        engine::Log::Warning("BuildVoxelLoader: no player stub, the map's start is zero", sceneObject());
    }
    return map;
}

bool BuildVoxelLoader::WriteToFile(const std::filesystem::path& filePath, std::string_view json) {
    return engine::Files::WriteFileAtomic(filePath, json);
}

}  // namespace Cubist
