#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "engine/core/Math.h"

namespace Cubist {

class Chunk;

// A chunk's place in its terrain's watch; only ChunkWatch reads or writes it.
struct ChunkWatchPlace {
    static constexpr std::size_t NotKept = ~std::size_t{0};
    bool listed = false;
    bool examined = false;           // ticked at least once
    std::uint64_t column = 0;        // key of the column it stands in
    std::size_t keptSlot = NotKept;  // index in the kept list
    std::uint64_t pass = 0;          // the last pass that ticked it
};

// Which chunks' distance checks run in a frame. A hidden chunk far from the camera cannot change until the
// camera comes near, so only these tick: chunks whose column (a grid of ColumnCells x ColumnCells cells in
// the terrain's plane) lies within reach of the camera, and the kept ones (new, shown, or once shown and
// disposable). A frame's cost follows what is near the player, not the size of the map.
class ChunkWatch {
public:
    static constexpr int ColumnCells = 16;

    ChunkWatch() = default;
    ChunkWatch(const ChunkWatch&) = delete;
    ChunkWatch& operator=(const ChunkWatch&) = delete;

    // A chunk that joined the terrain (its scene object already placed): examined in the next pass.
    void Add(Chunk& chunk);
    // A chunk leaving the terrain.
    void Remove(Chunk& chunk);
    // Forgets every chunk.
    void Clear();
    // Ticks the chunk every pass until it is neither shown nor disposable (a chunk shown from outside).
    void Keep(Chunk& chunk);

    // One frame. `eye` is the camera in the terrain object's space (none: no camera, only kept chunks
    // tick); chunks whose centre is within `reach` of it in x and z tick as well. A reach that is not
    // finite ticks every chunk.
    void Run(std::optional<engine::Vector3> eye, float reach);

    // Chunks ticked by the last pass.
    std::size_t tickedLastPass() const { return mTicked; }
    // Chunks watched.
    std::size_t size() const { return mCount; }

private:
    static std::uint64_t ColumnOf(std::int64_t cx, std::int64_t cz);
    void Due(Chunk* chunk);
    void Unkeep(Chunk& chunk);

    std::unordered_map<std::uint64_t, std::vector<Chunk*>> mColumns;
    std::vector<Chunk*> mKept;
    std::vector<Chunk*> mDue;  // scratch of one pass
    std::uint64_t mPass = 0;
    std::size_t mTicked = 0;
    std::size_t mCount = 0;
};

}  // namespace Cubist
