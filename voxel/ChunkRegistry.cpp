// The terrain's chunks: a list in the order they were made, a hash index into it, and the chunk watch
// kept in step. Easy to get wrong: the last lookup is cached for runs on one chunk, so every removal must
// drop that cache, or a freed chunk would answer the next lookup of its key.
#include "voxel/ChunkRegistry.h"

#include "voxel/Chunk.h"

namespace Cubist {

ChunkRegistry::ChunkRegistry() = default;

ChunkRegistry::~ChunkRegistry() {
    Clear();
}

// Lookups come in runs on one chunk (a map load, a fill, the aim probe): the last one found answers without
// hashing.
Chunk* ChunkRegistry::Find(const ChunkKey& key) const {
    if (mLastChunk && mLastKey == key) return mLastChunk;
    auto it = mIndex.find(key);
    if (it == mIndex.end()) return nullptr;
    mLastKey = key;
    mLastChunk = it->second->second.get();
    return mLastChunk;
}

// The list keeps the order chunks were made in, which refreshes and batches follow; the index points into it.
Chunk* ChunkRegistry::Insert(const ChunkKey& key, std::unique_ptr<Chunk> chunk) {
    if (!chunk || mIndex.count(key)) return nullptr;
    mEntries.emplace_back(key, std::move(chunk));
    auto it = std::prev(mEntries.end());
    mIndex.emplace(key, it);
    mWatch.Add(*it->second);
    return it->second.get();
}

std::unique_ptr<Chunk> ChunkRegistry::Extract(const ChunkKey& key) {
    auto it = mIndex.find(key);
    if (it == mIndex.end()) return nullptr;
    std::unique_ptr<Chunk> chunk = std::move(it->second->second);
    mWatch.Remove(*chunk);
    mEntries.erase(it->second);
    mIndex.erase(it);
    mLastChunk = nullptr;
    return chunk;
}

void ChunkRegistry::Clear() {
    mWatch.Clear();
    mIndex.clear();
    mLastChunk = nullptr;
    // Pop one by one so a chunk's destructor never sees a half-cleared list.
    while (!mEntries.empty()) {
        std::unique_ptr<Chunk> chunk = std::move(mEntries.front().second);
        mEntries.pop_front();
        chunk.reset();
    }
}

std::vector<Chunk*> ChunkRegistry::Snapshot() const {
    std::vector<Chunk*> out;
    out.reserve(mEntries.size());
    for (const Entry& e : mEntries) out.push_back(e.second.get());
    return out;
}

}  // namespace Cubist
