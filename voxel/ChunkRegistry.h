#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/Math.h"
#include "voxel/ChunkType.h"
#include "voxel/ChunkWatch.h"

namespace Cubist {

class Chunk;

// A chunk's place in the registry: its origin (integer world cell of its lowest corner) and its layer.
struct ChunkKey {
    engine::Vector3Int origin;
    Cubist::ChunkType type = Cubist::ChunkType::Common;
    bool operator==(const ChunkKey&) const = default;
};

struct ChunkKeyHash {
    std::size_t operator()(const ChunkKey& k) const noexcept {
        std::uint64_t h = std::uint64_t(std::uint32_t(k.origin.x)) * 0x9E3779B97F4A7C15ull;
        h ^= std::uint64_t(std::uint32_t(k.origin.y)) * 0xC2B2AE3D27D4EB4Full + (h << 6) + (h >> 2);
        h ^= std::uint64_t(std::uint32_t(k.origin.z)) * 0x165667B19E3779F9ull + (h << 6) + (h >> 2);
        h ^= std::uint64_t(std::uint32_t(k.type)) + 0x27D4EB2F165667C5ull + (h << 6) + (h >> 2);
        return std::size_t(h ^ (h >> 29));
    }
};

// The terrain's chunks: owned here, found by hash of their key, enumerated in the order they were added.
class ChunkRegistry {
public:
    using Entry = std::pair<ChunkKey, std::unique_ptr<Chunk>>;
    using const_iterator = std::list<Entry>::const_iterator;

    ChunkRegistry();
    ~ChunkRegistry();
    ChunkRegistry(const ChunkRegistry&) = delete;
    ChunkRegistry& operator=(const ChunkRegistry&) = delete;

    // The chunk registered under `key`, or null.
    Chunk* Find(const ChunkKey& key) const;
    // True when `key` is registered.
    bool Contains(const ChunkKey& key) const { return Find(key) != nullptr; }
    // Registers `chunk` under `key` and returns it; when the key is taken, returns null (`chunk` is freed).
    Chunk* Insert(const ChunkKey& key, std::unique_ptr<Chunk> chunk);
    // Removes the entry and hands the chunk back (null when the key is not registered).
    std::unique_ptr<Chunk> Extract(const ChunkKey& key);
    // Removes every entry, freeing the chunks in registration order.
    void Clear();
    // Number of chunks.
    std::size_t size() const { return mEntries.size(); }
    bool empty() const { return mEntries.empty(); }
    // The chunks in registration order (a copy: safe while the registry changes).
    std::vector<Chunk*> Snapshot() const;

    // Which chunks tick in a frame; kept in step with the entries.
    ChunkWatch& watch() { return mWatch; }
    const ChunkWatch& watch() const { return mWatch; }

    // Entries (key, chunk) in registration order.
    const_iterator begin() const { return mEntries.begin(); }
    const_iterator end() const { return mEntries.end(); }

private:
    std::list<Entry> mEntries;
    ChunkWatch mWatch;
    std::unordered_map<ChunkKey, std::list<Entry>::iterator, ChunkKeyHash> mIndex;
    // Map loading and editing hit the same chunk many times in a row.
    mutable ChunkKey mLastKey;
    mutable Chunk* mLastChunk = nullptr;
};

}  // namespace Cubist
