/*
 * Parses a map text, puts its blocks into the terrain and reports the outcome through events.
 * Parsing, the checks, placement and the will-load event share one try block, so an exception from
 * them ends in a single error path; the refreshes and the did-load event lie outside it. The
 * terrain reference is read again after the will-load event and after the wait, because the
 * terrain may be gone by then.
 */
#include "voxel/VoxelLoader.h"

#include <exception>
#include <stdexcept>
#include <utility>

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "voxel/IVoxelProxy.h"
#include "voxel/VoxelTerrain.h"
#include "voxel/VoxelUtils.h"

namespace Cubist {

void VoxelLoader::Awake() {
    // Set before the lookup, so even a failed one counts: from here on Terrain() only returns what
    // was found here.
    mTerrainLookedUp = true;
    IVoxelProxy* proxy = GetComponent<IVoxelProxy>();
    if (!proxy) {
        engine::Log::Error("VoxelLoader: no IVoxelProxy on this object, maps cannot be loaded",
                           sceneObject());
        return;
    }
    _voxelTerrain = proxy->Terrain();
    if (!_voxelTerrain) engine::Log::Warning("VoxelLoader: the voxel proxy has no terrain", sceneObject());
}

VoxelTerrain* VoxelLoader::Terrain() {
    // The builder's controller loads from its own Awake, which may run before ours.
    if (!mTerrainLookedUp && !_voxelTerrain) {
        if (IVoxelProxy* proxy = GetComponent<IVoxelProxy>()) _voxelTerrain = proxy->Terrain();
    }
    return _voxelTerrain.get();
}

void VoxelLoader::Load(std::string json) {
    StartTask(LoadMapWithDelay(std::move(json)));
}

// Within a list a later entry for the same cell overwrites the earlier one, and id -1 empties it.
void VoxelLoader::PlaceBlocks(VoxelTerrain& terrain, const MapFileObject& map) {
    for (const BlockEntity& e : map.CommonBlocks) terrain.SetBlock(e, ChunkType::Common);
    for (const BlockEntity& e : map.FinishBlocks) terrain.SetBlock(e, ChunkType::Finish);
    for (const BlockEntity& e : map.HurtBlocks) terrain.SetBlock(e, ChunkType::Hurt);
}

engine::Task VoxelLoader::LoadMapWithDelay(std::string json) {
    // Each task keeps its own start, so a second load running alongside cannot change what this one's
    // did-load carries.
    Cubist::StartPositionInfo start;
    LoadedMap loaded;
    std::string failure;
    bool failed = false;
    try {
        // The whole text is parsed before any block is set, so a malformed map leaves the terrain
        // as it was.
        loaded = std::make_shared<const MapFileObject>(VoxelUtils::ReadPlayableMap(json));
        const MapFileObject& map = *loaded;
        VoxelTerrain* terrain = Terrain();
        if (!terrain) throw std::runtime_error("no terrain to load the map into");
        // Blocks without kinds would be an invisible world without collision.
        if (!terrain->blockDictionary || terrain->blockDictionary->empty())
            throw std::runtime_error(
                "the terrain has no block kinds to draw the map with (see the block catalogue)");
        PlaceBlocks(*terrain, map);
        start = map.StartPositionInfo;
        // Stored before the event, so a subscriber calling startPositionInfo() already gets this
        // map's start.
        _mStartPositionInfo = start;
        if (VoxelWillLoad.Count() > 0) VoxelWillLoad.Invoke(start);
    } catch (const std::exception& e) {
        failed = true;
        failure = e.what();
    } catch (...) {
        failed = true;
        failure = "unknown error";
    }
    if (failed) {
        engine::Log::Error("VoxelLoader: the map could not be loaded: " + failure, sceneObject());
        if (VoxelErrorLoad.Count() > 0) VoxelErrorLoad.Invoke();
        co_return;
    }

    if (VoxelTerrain* terrain = _voxelTerrain.get()) terrain->FastRefresh();
    co_await engine::Seconds{1.0f};

    VoxelTerrain* terrain = _voxelTerrain.get();
    if (!terrain) {
        engine::Log::Warning("VoxelLoader: the terrain went away during the load, which ends unfinished",
                             sceneObject());
        co_return;
    }
    // Picks up chunks that are still dirty, such as those edited or come into view during the
    // wait.
    terrain->FastRefresh();
    // With overlapping loads, the one that finishes last decides which map is kept.
    mLoadedMap = std::move(loaded);
    if (VoxelDidLoad.Count() > 0) VoxelDidLoad.Invoke(start);
}

}  // namespace Cubist
