#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace engine {

// Open-addressing hash table from packed face keys to the ids of the bodies that own that face. Most faces
// belong to one body; a face shared by several (a cell filled in two layers) keeps a small list aside.
// Linear probing with backward-shift deletion, so removals leave no tombstones behind.
class FaceTable {
public:
    static constexpr std::uint64_t EmptyKey = ~std::uint64_t{0};

    // Adds `body` to the owners of `key` (no effect when it is already one).
    void Add(std::uint64_t key, std::uint32_t body);
    // Adds `body` to the owners of every key, growing the table once up front.
    void AddAll(std::span<const std::uint64_t> keys, std::uint32_t body);
    // Makes room for `count` keys in all, so adding up to that many never rehashes.
    void Reserve(std::size_t count);
    // Removes `body` from the owners of `key` (no effect when it is not one).
    void Remove(std::uint64_t key, std::uint32_t body);
    // The owners of `key`; empty when no body has that face.
    std::span<const std::uint32_t> Find(std::uint64_t key) const {
        if (mSlots.empty()) return {};
        for (std::size_t i = Home(key);; i = (i + 1) & mMask) {
            const Slot& s = mSlots[i];
            if (s.key == key) return Owners(s);
            if (s.key == EmptyKey) return {};
        }
    }
    // Number of distinct keys held.
    std::size_t size() const { return mCount; }
    // Drops every key.
    void Clear();

private:
    static constexpr std::uint32_t ListBit = 0x80000000u;
    struct Slot {
        std::uint64_t key = EmptyKey;
        std::uint32_t value = 0;  // a body id, or ListBit | index into mLists
    };

    std::size_t Home(std::uint64_t key) const {
        std::uint64_t h = key ^ (key >> 31);
        h *= 0x9E3779B97F4A7C15ull;
        return std::size_t(h >> mShift) & mMask;
    }
    std::span<const std::uint32_t> Owners(const Slot& s) const {
        if (s.value & ListBit) return mLists[s.value & ~ListBit];
        return {&s.value, 1};
    }
    void Rehash(std::size_t capacity);
    void Insert(std::uint64_t key, std::uint32_t body);
    void EraseAt(std::size_t i);

    std::vector<Slot> mSlots;
    std::size_t mMask = 0;
    int mShift = 64;
    std::size_t mCount = 0;
    std::vector<std::vector<std::uint32_t>> mLists;
    std::vector<std::uint32_t> mFreeLists;
};

}  // namespace engine
