/*
 * Starts one load task from Start when a map text is set, and borrows VoxelLoader's static
 * PlaceBlocks, so no loader component is needed.
 */
#include "voxel/VoxelLoaderForMenuController.h"

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "voxel/VoxelLoader.h"
#include "voxel/VoxelTerrain.h"
#include "voxel/VoxelUtils.h"

void VoxelLoaderForMenuController::Start() {
    if (!MapFile) {
        engine::Log::Error("VoxelLoaderForMenuController: no map file to show behind the menu",
                           sceneObject());
        return;
    }
    StartTask(LoadMapWithDelay());
}

// Relies on Start having checked MapFile, which is dereferenced here without a test.
engine::Task VoxelLoaderForMenuController::LoadMapWithDelay() {
    // Not caught on purpose: a bad map ends the task here and the frame loop logs it.
    const Cubist::MapFileObject map = Cubist::VoxelUtils::ReadPlayableMap(MapFile->text);
    // Checked after the parse, so a bad map is reported even without a terrain.
    Cubist::VoxelTerrain* terrain = Terrain.get();
    if (!terrain) {
        engine::Log::Error("VoxelLoaderForMenuController: no terrain to load '" + MapFile->name + "' into",
                           sceneObject());
        co_return;
    }
    Cubist::VoxelLoader::PlaceBlocks(*terrain, map);
    co_await engine::Seconds{1.0f};
}
