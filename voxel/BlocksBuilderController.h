#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "voxel/BlockAim.h"
#include "voxel/BlockInfo.h"

namespace engine {
class Camera;
}

namespace Cubist {

class VoxelTerrain;
class BlockDisplayController;
class EditHistory;

// Place, remove and pick ("pipette") the aimed block, and step through the catalogue, for a keyboard and
// mouse fly camera. No tag test and no height limit here: it is the level maker's own tool.
class BlocksBuilderController : public engine::Behaviour {
public:
    engine::Ref<engine::Camera> mCamera;
    engine::Ref<VoxelTerrain> Terrain;
    std::optional<BlockInfo> CurrentBlock;
    std::shared_ptr<Cubist::BlockDictionary> BlockDictionary;
    engine::Ref<Cubist::BlockDisplayController> BlockDisplayController;
    std::int32_t mCurrentBlockIndex = 0;
    // Where edits are recorded for undo (none: not recorded).
    std::shared_ptr<EditHistory> History;

    // Sets CurrentBlock in the empty cell in front of the aimed face.
    void PlaceBlock();
    // Removes the aimed block (its first layer: Common, Hurt, Finish).
    void DestroyBlock();
    // Takes the aimed block's kind, trying Common, Finish, Hurt; kinds outside the catalogue are passed.
    void Pipette();
    // The next / previous kind of the catalogue; neither wraps around.
    void NextBlock();
    void PreviousBlock();
    // Makes entry `index` of the catalogue current and shows it (out of range: nothing).
    void SelectIndex(std::int32_t index);

    void Awake() override;

private:
    std::optional<BlockAim> Aim() const;
    void Show();
};

}  // namespace Cubist
