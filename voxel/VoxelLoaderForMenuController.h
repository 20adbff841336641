#pragma once

#include <optional>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Task.h"
#include "voxel/MapTextAsset.h"

namespace Cubist {
class VoxelTerrain;
}

// The block world behind the main menu: before the first frame a frame task places the blocks of
// MapFile into Terrain, waits one second and ends. No refresh (the chunk managers build what comes into
// view), no events, the start unused. A text that is not a map ends the task at the parse, nothing
// placed; it is not caught here (the frame loop logs it).
class VoxelLoaderForMenuController : public engine::Behaviour {
public:
    engine::Ref<Cubist::VoxelTerrain> Terrain;
    std::optional<Cubist::MapTextAsset> MapFile;

    VoxelLoaderForMenuController() = default;

    void Start() override;

private:
    engine::Task LoadMapWithDelay();
};
