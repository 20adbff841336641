#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/kit/MovementModel.h"
#include "engine/physics/CollisionWorld.h"
#include "voxel/MapFile.h"

namespace Skyhop::LevelTools {

// A set of grid cells (open addressing on packed keys): the solver asks it a few times per step.
class CellSet {
public:
    // Adds a cell (no effect when present).
    void Insert(engine::Vector3Int c);
    // Removes a cell (no effect when absent).
    void Erase(engine::Vector3Int c);
    // True when the cell is in the set.
    bool Contains(engine::Vector3Int c) const;
    // Number of cells held.
    std::size_t size() const { return mCount; }
    // Every cell held, in no particular order.
    std::vector<engine::Vector3Int> Cells() const;

private:
    static constexpr std::uint64_t Empty = ~std::uint64_t{0};
    static std::uint64_t Key(engine::Vector3Int c) {
        return engine::CollisionWorld::Key(c, engine::FaceDir::PosX);
    }
    std::size_t Home(std::uint64_t key) const;
    void Grow();

    std::vector<std::uint64_t> mSlots;
    std::size_t mCount = 0;
};

// How one fixed step ended for the solver's judge.
enum class StepVerdict : std::uint8_t { Alive, Hurt, Fell, InFinish };

// The player's body between steps: the pivot (box centre) and the movement state.
struct Body {
    engine::Vector3 pos;
    engine::MovementState state;
};

// A level as the movement and the detector see it: collision is the common layer's chunk faces (the
// meshes the game builds, 16-block chunks), hurt and finish blocks are only cells, the start is where
// the pivot is put. Built from a map the way the terrain loads it: later entries replace earlier ones
// and the id -1 empties a cell.
class LevelWorld {
public:
    // Edge of the game's chunks; faces on chunk borders are kept, as the chunk meshes keep them.
    static constexpr int ChunkSize = 16;
    // A player below this height has fallen out of the world.
    static constexpr float MinimumY = -100.0f;

    // A map that is not playable (see Cubist::PlayableProblem) gives an empty world that says why.
    explicit LevelWorld(const Cubist::MapFileObject& map);
    LevelWorld(const LevelWorld&) = delete;
    LevelWorld& operator=(const LevelWorld&) = delete;

    // The faces the player collides with.
    const engine::CollisionWorld& collision() const { return mCollision; }
    // True when the layer holds a block at the cell.
    bool IsCommon(engine::Vector3Int c) const { return mCommon.Contains(c); }
    bool IsHurt(engine::Vector3Int c) const { return mHurt.Contains(c); }
    bool IsFinish(engine::Vector3Int c) const { return mFinish.Contains(c); }
    // True when a player can stand on top of the common block at `floor`: the two cells above hold no
    // common block and the pivot's cell (the one right above) no hurt block.
    bool Standable(engine::Vector3Int floor) const;

    // The blocks left after loading, per layer.
    const std::vector<engine::Vector3Int>& commonCells() const { return mCommonCells; }
    const std::vector<engine::Vector3Int>& hurtCells() const { return mHurtCells; }
    const std::vector<engine::Vector3Int>& finishCells() const { return mFinishCells; }
    // The lowest cell of any layer (0 for an empty map).
    int minY() const { return mMinY; }

    // Why the map is not playable; empty when it is.
    const std::string& playableProblem() const { return mProblem; }

    // The start pivot and heading.
    engine::Vector3 startPosition() const { return mStart; }
    float startYaw() const { return mStartYaw; }

    // The cell holding a point (floor of each coordinate).
    static engine::Vector3Int CellOf(engine::Vector3 p);
    // One fixed step of the real movement rules, then the detector's view of where the pivot ended:
    // hurt wins over finish (a cell in both fails), below MinimumY or below every block is a fall.
    StepVerdict Step(Body& body, const engine::MovementInput& input, float yawDegrees) const;
    // The detector's view of a pivot position alone.
    StepVerdict Judge(engine::Vector3 pivot) const;

private:
    engine::CollisionWorld mCollision;
    CellSet mCommon, mHurt, mFinish;
    std::vector<engine::Vector3Int> mCommonCells, mHurtCells, mFinishCells;
    int mMinY = 0;
    std::string mProblem;
    engine::Vector3 mStart;
    float mStartYaw = 0;
};

}  // namespace Skyhop::LevelTools
