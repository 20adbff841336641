#pragma once

#include <memory>
#include <optional>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "voxel/BlockAim.h"
#include "voxel/BlockInfo.h"

namespace Cubist {
class VoxelTerrain;
class EditHistory;
}  // namespace Cubist

namespace engine {

class Camera;
class KitInput;
enum class KitButton;

// The in-game builder's tool on the player object: free flight from the kit's joystick and up / down
// buttons, and the kit's place and remove buttons editing the block the centre of the view points at.
// Its buttons act only while it is enabled.
class FP_EditController : public Behaviour {
public:
    // Flight speed, blocks per second; the run button (Shift on the desktop) multiplies it by fastFactor.
    float speed = 6;
    float fastFactor = 2.5f;
    Ref<KitInput> playerInput;
    Ref<Camera> mCamera;
    Ref<Cubist::VoxelTerrain> Terrain;
    // The kind placing uses (none: placing does nothing); the catalogue's first kind at creation.
    std::optional<Cubist::BlockInfo> CurrentBlock;
    // Where edits are recorded for undo (none: not recorded).
    std::shared_ptr<Cubist::EditHistory> History;
    // While place or remove is held, it acts again after repeatDelay seconds and then every
    // repeatInterval (a mouse player builds a row without a click per block); 0 = once per press.
    float repeatInterval = 0;
    float repeatDelay = 0.35f;

    // Raised after a block was placed or removed, with the cell and layer.
    Event<Vector3Int, Cubist::ChunkType> BlockPlaced;
    Event<Vector3Int, Cubist::ChunkType> BlockRemoved;
    // Raised when placing was asked for at an aimed face but no block may go there (it would reach the
    // player, or is too low), so the player can be told.
    Event<> PlaceRefused;

    // Places CurrentBlock in the empty cell in front of the aimed face; not on the player, not at or
    // below y = -100.
    void PlaceBlock();
    // True when a block may be placed at this placing point: its y is above -100 (nothing is built at or
    // below that height).
    static bool MayPlaceAt(engine::Vector3 placingPoint);
    // Removes the aimed block from its first layer that has one (Common, Hurt, Finish).
    void DestroyBlock();
    // The aim now (nothing when the view meets no collider).
    std::optional<Cubist::BlockAim> Aim() const;

    void Awake() override;
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

private:
    void TakeFirstKind();
    void Repeat(KitButton button, float& heldFor, void (FP_EditController::*act)());

    // The input's press handlers, while enabled.
    Connections mWhileEnabled;
    // Seconds the button has been held past its press's own edit; below 0 while released.
    float mPlaceHeldFor = -1, mDestroyHeldFor = -1;
};

}  // namespace engine
