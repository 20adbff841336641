// Picks the chunks whose distance checks run in a frame: those in columns within reach of the camera, and
// the kept ones (new, shown, or disposable). Easy to get wrong: a check may dispose of its own chunk while
// the pass still holds it, so removal nulls the chunk's entry in the pass's list, which the pass then skips.
#include "voxel/ChunkWatch.h"

#include <algorithm>
#include <cmath>

#include "engine/core/SceneObject.h"
#include "engine/core/Threads.h"
#include "voxel/Chunk.h"
#include "voxel/ChunkManager.h"

namespace Cubist {

namespace {

// The column a value falls in, rounded down.
std::int64_t ColumnIndex(double v) {
    // Floor, because a plain cast rounds toward zero and would put values just below 0 in column 0
    // instead of -1.
    return std::int64_t(std::floor(v / ChunkWatch::ColumnCells));
}

}  // namespace

std::uint64_t ChunkWatch::ColumnOf(std::int64_t cx, std::int64_t cz) {
    // The 32-bit cast stops a negative cz from spreading its sign over cx: (1, -1) packs to
    // 0x00000001FFFFFFFF.
    return (std::uint64_t(std::uint32_t(cx)) << 32) | std::uint32_t(cz);
}

void ChunkWatch::Add(Chunk& chunk) {
    ChunkWatchPlace& place = chunk.watchPlace;
    if (place.listed) return;
    // Where the chunk's object stands under the terrain (its origin when it has none).
    engine::Vector3 at = chunk.pos();
    if (chunk.sceneObject) at = chunk.sceneObject->transform().localPosition();
    const double half = chunk.size / 2.0;
    place = ChunkWatchPlace{};
    place.listed = true;
    // Filed by its centre, once: a chunk moved later is still looked up here until it is removed
    // and added again.
    place.column = ColumnOf(ColumnIndex(at.x + half), ColumnIndex(at.z + half));
    mColumns[place.column].push_back(&chunk);
    ++mCount;
    Keep(chunk);  // examined in its first pass
}

void ChunkWatch::Remove(Chunk& chunk) {
    ChunkWatchPlace& place = chunk.watchPlace;
    if (!place.listed) return;
    if (auto it = mColumns.find(place.column); it != mColumns.end()) {
        std::erase(it->second, &chunk);
        if (it->second.empty()) mColumns.erase(it);
    }
    Unkeep(chunk);
    // A chunk disposed by its own check leaves while the pass still holds it.
    std::replace(mDue.begin(), mDue.end(), &chunk, static_cast<Chunk*>(nullptr));
    place = ChunkWatchPlace{};
    --mCount;
}

void ChunkWatch::Clear() {
    // Places are reset through the chunk pointers, so the chunks must still be alive.
    for (auto& [key, column] : mColumns)
        for (Chunk* chunk : column) chunk->watchPlace = ChunkWatchPlace{};
    mColumns.clear();
    mKept.clear();
    mDue.clear();
    mCount = 0;
}

void ChunkWatch::Keep(Chunk& chunk) {
    ChunkWatchPlace& place = chunk.watchPlace;
    if (!place.listed || place.keptSlot != ChunkWatchPlace::NotKept) return;
    place.keptSlot = mKept.size();
    mKept.push_back(&chunk);
}

void ChunkWatch::Unkeep(Chunk& chunk) {
    ChunkWatchPlace& place = chunk.watchPlace;
    if (place.keptSlot >= mKept.size()) return;
    // The last entry fills the gap: dropping A from A, B, C leaves C, B. If the chunk is itself
    // last, the next line rewrites its own slot, so NotKept is set afterwards.
    mKept[place.keptSlot] = mKept.back();
    mKept[place.keptSlot]->watchPlace.keptSlot = place.keptSlot;
    mKept.pop_back();
    place.keptSlot = ChunkWatchPlace::NotKept;
}

void ChunkWatch::Due(Chunk* chunk) {
    // The pass stamp lists a chunk once even when it is both kept and within reach.
    if (chunk->watchPlace.pass == mPass) return;
    chunk->watchPlace.pass = mPass;
    mDue.push_back(chunk);
}

void ChunkWatch::Run(std::optional<engine::Vector3> eye, float reach) {
    ++mPass;
    mDue.clear();
    for (Chunk* chunk : mKept) Due(chunk);
    if (eye && !(reach < 0)) {
        const bool everywhere = !std::isfinite(reach) || !std::isfinite(eye->x) || !std::isfinite(eye->z);
        const std::int64_t x0 = everywhere ? 0 : ColumnIndex(double(eye->x) - reach);
        const std::int64_t x1 = everywhere ? 0 : ColumnIndex(double(eye->x) + reach);
        const std::int64_t z0 = everywhere ? 0 : ColumnIndex(double(eye->z) - reach);
        const std::int64_t z1 = everywhere ? 0 : ColumnIndex(double(eye->z) + reach);
        const double span = double(x1 - x0 + 1) * double(z1 - z0 + 1);
        if (everywhere || span >= double(mColumns.size())) {
            // A reach wider than the map: every column, without looking up empty ones.
            for (auto& [key, column] : mColumns)
                for (Chunk* chunk : column) Due(chunk);
        } else {
            for (std::int64_t cx = x0; cx <= x1; ++cx)
                for (std::int64_t cz = z0; cz <= z1; ++cz)
                    if (auto it = mColumns.find(ColumnOf(cx, cz)); it != mColumns.end())
                        for (Chunk* chunk : it->second) Due(chunk);
        }
    }

    mTicked = 0;
    // The chunks shown in this pass queue their builds; the workers wake once for all of them.
    engine::ThreadPool::DeferWakes deferWakes(engine::ThreadPool::Shared());
    for (std::size_t i = 0; i < mDue.size(); ++i) {
        Chunk* chunk = mDue[i];
        if (!chunk) continue;
        ChunkManager* manager = chunk->chunkManager.get();
        if (manager && manager->isActiveAndEnabled()) {
            manager->Tick();
            ++mTicked;
            if (!mDue[i]) continue;  // the check disposed of it
        }
        chunk->watchPlace.examined = true;
        const bool keep = chunk->visible() || (manager && manager->wasVisible && manager->destroyUnused);
        if (keep)
            Keep(*chunk);
        else
            Unkeep(*chunk);
    }
    mDue.clear();
}

}  // namespace Cubist
