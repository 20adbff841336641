// The builder's tool: free flight, and placing or removing the block the view points at, again and again
// while the button is held. Easy to get wrong: the press edits once through the button's event, so the
// repeat only starts counting after it, and the height limit is on the placing point, not on its cell.
#include "voxel/FP_EditController.h"

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/kit/KitInput.h"
#include "engine/render/MeshComponents.h"
#include "voxel/EditHistory.h"
#include "voxel/VoxelTerrain.h"

namespace engine {

namespace {
// Nothing is built at or below the height where falling fails an attempt.
constexpr int LowestPlaceableY = -100;
}  // namespace

void FP_EditController::Awake() {
    if (!playerInput) playerInput = GetComponent<KitInput>();
    if (!mCamera) mCamera = Camera::main();
    TakeFirstKind();
}

void FP_EditController::Start() {
    // A tool added to a running scene gets its terrain after its creation.
    TakeFirstKind();
}

void FP_EditController::TakeFirstKind() {
    // Runs from both Awake and Start, so it fills only an empty CurrentBlock; a kind chosen in
    // between is kept.
    if (!CurrentBlock && Terrain && Terrain->blockDictionary && !Terrain->blockDictionary->empty())
        CurrentBlock = Terrain->blockDictionary->blocksInfo.front();
}

void FP_EditController::OnEnable() {
    KitInput* input = playerInput.get();
    if (!input || mWhileEnabled.Count() > 0) return;
    mWhileEnabled += input->DestroyBlockButton().onPress.Connect([this] { DestroyBlock(); });
    mWhileEnabled += input->PlaceBlockButton().onPress.Connect([this] { PlaceBlock(); });
}

void FP_EditController::OnDisable() {
    mWhileEnabled.Clear();
    mPlaceHeldFor = mDestroyHeldFor = -1;
}

void FP_EditController::Repeat(KitButton button, float& heldFor, void (FP_EditController::*act)()) {
    KitInput* input = playerInput.get();
    if (!input || !input->held(button)) {
        heldFor = -1;
        return;
    }
    if (heldFor < 0) {
        heldFor = 0;  // the press itself has just acted
        return;
    }
    heldFor += Time::deltaTime();
    if (heldFor >= repeatDelay) {
        heldFor -= repeatInterval;
        (this->*act)();
    }
}

void FP_EditController::Update() {
    KitInput* input = playerInput.get();
    if (!input) return;
    const Vector3 move = input->movementInput();
    const Vector3 vertical = input->verticalInput();
    const float step = speed * (input->held(KitButton::Run) ? fastFactor : 1.0f) * Time::deltaTime();
    transform().Translate({move.x * step, vertical.y * step, move.z * step}, Space::Self);
    if (repeatInterval > 0) {
        Repeat(KitButton::PlaceBlock, mPlaceHeldFor, &FP_EditController::PlaceBlock);
        Repeat(KitButton::DestroyBlock, mDestroyHeldFor, &FP_EditController::DestroyBlock);
    }
}

std::optional<Cubist::BlockAim> FP_EditController::Aim() const {
    return Cubist::BlockAim::FromCamera(mCamera ? mCamera.get() : Camera::main());
}

bool FP_EditController::MayPlaceAt(Vector3 placingPoint) {
    // The limit is on the point, as the design gives it, not on its cell: a point at y -99.5 is above it
    // even though its cell's floor is -100.
    return placingPoint.y > float(LowestPlaceableY);
}

void FP_EditController::PlaceBlock() {
    Cubist::VoxelTerrain* terrain = Terrain.get();
    if (!terrain || !CurrentBlock) return;
    std::optional<Cubist::BlockAim> aim = Aim();
    if (!aim) return;
    if (aim->HitsPlayer() || !MayPlaceAt(aim->PlacingPoint())) {
        PlaceRefused.Invoke();
        return;
    }
    const Vector3Int cell = aim->PlacingCell();
    if (History)
        History->Set(*terrain, cell.x, cell.y, cell.z, CurrentBlock->id, CurrentBlock->chunkType);
    else
        terrain->SetBlockID(cell.x, cell.y, cell.z, CurrentBlock->id, CurrentBlock->chunkType);
    terrain->FastRefresh();
    BlockPlaced.Invoke(cell, CurrentBlock->chunkType);
}

void FP_EditController::DestroyBlock() {
    Cubist::VoxelTerrain* terrain = Terrain.get();
    if (!terrain) return;
    std::optional<Cubist::BlockAim> aim = Aim();
    if (!aim || aim->HitsPlayer()) return;
    const Vector3Int cell = aim->RemovingCell();
    // One press clears one layer: a cell holding both a Common and a Hurt block loses the Common
    // one first and needs a second press for the other.
    for (Cubist::ChunkType layer : {Cubist::ChunkType::Common, Cubist::ChunkType::Hurt, Cubist::ChunkType::Finish}) {
        if (!terrain->ContainsBlock(cell.x, cell.y, cell.z, layer)) continue;
        if (History)
            History->Set(*terrain, cell.x, cell.y, cell.z, -1, layer);
        else
            terrain->RemoveBlockAt(cell.x, cell.y, cell.z, layer);
        terrain->FastRefresh();
        BlockRemoved.Invoke(cell, layer);
        return;
    }
    // Reached when none of the layers had a block in the cell; no event is raised.
    terrain->FastRefresh();
}

}  // namespace engine
