// Undo and redo of block edits, in steps that may gather a whole stroke. Easy to get wrong: a step is
// undone from its last change back to its first, so a cell changed twice in one stroke ends as it began,
// and redone in order; any new step drops what could be redone.
#include "voxel/EditHistory.h"

#include <utility>

#include "voxel/VoxelTerrain.h"

namespace Cubist {

void EditHistory::Set(VoxelTerrain& terrain, std::int32_t x, std::int32_t y, std::int32_t z, std::int16_t id,
                      ChunkType layer) {
    const std::int16_t before = terrain.GetBlockID(x, y, z, layer);
    if (before == id) return;
    terrain.SetBlockID(x, y, z, id, layer);
    const Change change{x, y, z, layer, before, id};
    if (mDepth > 0) {
        mOpen.push_back(change);
        return;
    }
    Push({change});
}

void EditHistory::BeginStep() {
    ++mDepth;
}

void EditHistory::EndStep() {
    // An EndStep without an open step, such as one arriving after Clear, is ignored, so the depth
    // never goes negative.
    if (mDepth == 0) return;
    if (--mDepth > 0) return;
    if (!mOpen.empty()) Push(std::exchange(mOpen, {}));
}

void EditHistory::Push(Step step) {
    mUndo.push_back(std::move(step));
    while (mUndo.size() > mCapacity) mUndo.pop_front();
    mRedo.clear();
    Changed.Invoke();
}

bool EditHistory::Undo(VoxelTerrain& terrain) {
    if (mUndo.empty()) return false;
    Step step = std::move(mUndo.back());
    mUndo.pop_back();
    // Backwards, so a cell changed twice in one stroke ends as it began.
    for (auto it = step.rbegin(); it != step.rend(); ++it) terrain.SetBlockID(it->x, it->y, it->z, it->before, it->layer);
    terrain.FastRefresh();
    mRedo.push_back(std::move(step));
    Changed.Invoke();
    return true;
}

bool EditHistory::Redo(VoxelTerrain& terrain) {
    if (mRedo.empty()) return false;
    Step step = std::move(mRedo.back());
    mRedo.pop_back();
    for (const Change& c : step) terrain.SetBlockID(c.x, c.y, c.z, c.after, c.layer);
    terrain.FastRefresh();
    // No trimming is needed: this step came out of mUndo, and Push empties mRedo, so both stacks
    // together stay within mCapacity.
    mUndo.push_back(std::move(step));
    Changed.Invoke();
    return true;
}

void EditHistory::Clear() {
    mUndo.clear();
    mRedo.clear();
    mOpen.clear();
    mDepth = 0;
    Changed.Invoke();
}

}  // namespace Cubist
