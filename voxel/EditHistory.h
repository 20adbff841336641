#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "engine/core/Event.h"
#include "voxel/ChunkType.h"

namespace Cubist {

class VoxelTerrain;

// Undo and redo of block edits. Edits go through Set; each is a step of its own unless it falls between
// BeginStep and EndStep (a held-destroy stroke). A new step drops what could be redone. The oldest steps
// go once more than `capacity` are kept.
class EditHistory {
public:
    static constexpr std::size_t DefaultCapacity = 1024;

    // One cell of one layer, before and after (-1: empty).
    struct Change {
        std::int32_t x = 0, y = 0, z = 0;
        Cubist::ChunkType layer = Cubist::ChunkType::Common;
        std::int16_t before = -1, after = -1;
    };

    // Raised after every change of what can be undone or redone.
    engine::Event<> Changed;

    explicit EditHistory(std::size_t capacity = DefaultCapacity) : mCapacity(capacity < 1 ? 1 : capacity) {}

    // Sets the cell in the terrain and records it; a set that changes nothing records nothing.
    void Set(VoxelTerrain& terrain, std::int32_t x, std::int32_t y, std::int32_t z, std::int16_t id,
             Cubist::ChunkType layer);
    // Opens a step that gathers every Set until EndStep (nested calls count).
    void BeginStep();
    // Closes the step opened by BeginStep; an empty one is dropped.
    void EndStep();
    // Puts the last step's cells back as they were and refreshes the terrain; false when none.
    bool Undo(VoxelTerrain& terrain);
    // Applies the last undone step again; false when none.
    bool Redo(VoxelTerrain& terrain);
    // Forgets every step.
    void Clear();

    bool CanUndo() const { return !mUndo.empty(); }
    bool CanRedo() const { return !mRedo.empty(); }
    std::size_t undoCount() const { return mUndo.size(); }
    std::size_t capacity() const { return mCapacity; }

private:
    using Step = std::vector<Change>;
    void Push(Step step);

    std::size_t mCapacity;
    std::deque<Step> mUndo;
    std::vector<Step> mRedo;
    Step mOpen;
    int mDepth = 0;
};

}  // namespace Cubist
