#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Task.h"
#include "voxel/ChunkType.h"
#include "voxel/MapFile.h"
#include "voxel/MapTextAsset.h"

namespace engine {
class SceneObject;
}

namespace Cubist {

class VoxelTerrain;

// A loader bound to a player stub: replaces the whole terrain with a map, moves the main camera and the
// stub to the map's start, and reads the terrain back into a map. Its load does not catch: a text that
// is not a map ends the task at the parse (the frame loop logs it) with the terrain untouched.
class BuildVoxelLoader : public engine::Behaviour {
public:
    engine::Ref<engine::SceneObject> PlayerStub;  // marks the player's place
    engine::Ref<Cubist::VoxelTerrain> VoxelTerrain;
    std::optional<MapTextAsset> MapFile;  // loaded before the first frame when set

    BuildVoxelLoader() = default;

    // The load as a frame task (start it with StartTask on this loader); countCallback, when given, gets
    // the number of entries of the three lists.
    engine::Task LoadMapWithDelay(MapTextAsset asset, std::function<void(int)> countCallback);
    // Moves this component's object to the stub's position.
    void ToStart();
    // Every block of `layer`: the chunks of that layer in registry order, each chunk's blocks appended.
    static std::vector<BlockEntity> GetBlocks(const Cubist::VoxelTerrain& terrain, Cubist::ChunkType layer);
    // The terrain's blocks per layer (repeats dropped, first kept) and the stub's position and heading.
    MapFileObject SaveMap() const;
    // Writes `json` as the whole content of the file (created or replaced at once); false when it failed.
    static bool WriteToFile(const std::filesystem::path& filePath, std::string_view json);

    void Start() override;
};

}  // namespace Cubist
