#pragma once

#include <memory>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/core/Task.h"
#include "voxel/MapFile.h"

namespace Cubist {

class VoxelTerrain;

// A map as a load parsed it, shared with whoever needs it after the load (read-only).
using LoadedMap = std::shared_ptr<const MapFileObject>;

// Fills the terrain of its scene object's IVoxelProxy from a map text, as a frame task: every block is
// placed in the frame the load starts, VoxelWillLoad follows at once with the map's start, and one
// second of game time later (meshes build meanwhile) VoxelDidLoad with the same start; the map as parsed
// is kept (loadedMap), so no one reads and parses it again. A text that is not a map, a missing terrain or a
// failing will-load subscriber give VoxelErrorLoad instead of both, and the task ends there; blocks placed
// before the failure stay. The terrain is not cleared first. Subscribe before starting a load.
class VoxelLoader : public engine::Behaviour {
public:
    // All blocks are placed; the meshes are not shown yet. Carries the map's start unchanged.
    engine::Event<const Cubist::StartPositionInfo&> VoxelWillLoad;
    // One second after VoxelWillLoad: the load is complete. Carries the same start.
    engine::Event<const Cubist::StartPositionInfo&> VoxelDidLoad;
    // The map could not be loaded; neither of the other two follows.
    engine::Event<> VoxelErrorLoad;

    VoxelLoader() = default;

    // Starts LoadMapWithDelay(json) as a frame task of this component (it runs up to its wait at once).
    void Load(std::string json);
    // The load as a frame task; start it with StartTask on this loader (it owns the task).
    engine::Task LoadMapWithDelay(std::string json);

    // Places the map's CommonBlocks, then FinishBlocks, then HurtBlocks into their layers, in list order.
    static void PlaceBlocks(VoxelTerrain& terrain, const MapFileObject& map);

    // The map of the load that completed last, as parsed (null before); set before its VoxelDidLoad.
    const LoadedMap& loadedMap() const { return mLoadedMap; }
    // The start of the last map whose blocks were placed (zeros before).
    const Cubist::StartPositionInfo& startPositionInfo() const { return _mStartPositionInfo; }
    // The terrain loads go into (null when there is none or it is gone).
    VoxelTerrain* voxelTerrain() const { return _voxelTerrain.get(); }

    void Awake() override;

private:
    // The proxy's terrain; looked up again when a load comes before this component's Awake.
    VoxelTerrain* Terrain();

    engine::Ref<VoxelTerrain> _voxelTerrain;
    Cubist::StartPositionInfo _mStartPositionInfo;
    bool mTerrainLookedUp = false;
    LoadedMap mLoadedMap;
};

}  // namespace Cubist
