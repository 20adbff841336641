// A hash table from face keys to the bodies owning them: open addressing, linear probing, one owner in
// the slot and any more in a side list. Easy to get wrong: removal shifts later members of the probe run
// back into the hole, and only those whose home is outside the cyclic range (hole, j], or lookups stop early.
#include "engine/physics/FaceTable.h"

#include <algorithm>

namespace engine {

void FaceTable::Clear() {
    mSlots.clear();
    mMask = 0;
    mShift = 64;
    mCount = 0;
    mLists.clear();
    mFreeLists.clear();
}

void FaceTable::Rehash(std::size_t capacity) {
    std::vector<Slot> old = std::move(mSlots);
    mSlots.assign(capacity, Slot{});
    mMask = capacity - 1;
    int bits = 0;
    while ((std::size_t{1} << bits) < capacity) ++bits;
    mShift = 64 - bits;
    for (const Slot& s : old) {
        if (s.key == EmptyKey) continue;
        std::size_t i = Home(s.key);
        while (mSlots[i].key != EmptyKey) i = (i + 1) & mMask;
        mSlots[i] = s;
    }
}

void FaceTable::Reserve(std::size_t count) {
    // Keep the load at or under three quarters: probes stay short and a 300 000-face level fits in 8 MB.
    if (count * 4 <= mSlots.size() * 3) return;
    std::size_t capacity = mSlots.empty() ? 1024 : mSlots.size() * 2;
    while (count * 4 > capacity * 3) capacity *= 2;
    Rehash(capacity);
}

void FaceTable::Add(std::uint64_t key, std::uint32_t body) {
    Reserve(mCount + 1);
    Insert(key, body);
}

void FaceTable::AddAll(std::span<const std::uint64_t> keys, std::uint32_t body) {
    Reserve(mCount + keys.size());
    // A chunk's keys land all over the table: ask for the slot a few keys ahead so the misses overlap.
    constexpr std::size_t Ahead = 8;
    const std::size_t n = keys.size();
    for (std::size_t k = 0; k < n; ++k) {
#if defined(__GNUC__) || defined(__clang__)
        if (k + Ahead < n) __builtin_prefetch(&mSlots[Home(keys[k + Ahead])], 1);
#endif
        Insert(keys[k], body);
    }
}

void FaceTable::Insert(std::uint64_t key, std::uint32_t body) {
    std::size_t i = Home(key);
    while (true) {
        Slot& s = mSlots[i];
        if (s.key == EmptyKey) {
            s.key = key;
            s.value = body;
            ++mCount;
            return;
        }
        if (s.key == key) break;
        i = (i + 1) & mMask;
    }
    Slot& s = mSlots[i];
    if (s.value & ListBit) {
        auto& list = mLists[s.value & ~ListBit];
        if (std::find(list.begin(), list.end(), body) == list.end()) list.push_back(body);
        return;
    }
    if (s.value == body) return;
    std::uint32_t index;
    if (!mFreeLists.empty()) {
        index = mFreeLists.back();
        mFreeLists.pop_back();
    } else {
        index = std::uint32_t(mLists.size());
        mLists.emplace_back();
    }
    mLists[index] = {s.value, body};
    s.value = ListBit | index;
}

void FaceTable::Remove(std::uint64_t key, std::uint32_t body) {
    if (mSlots.empty()) return;
    std::size_t i = Home(key);
    while (mSlots[i].key != key) {
        if (mSlots[i].key == EmptyKey) return;
        i = (i + 1) & mMask;
    }
    Slot& s = mSlots[i];
    if (s.value & ListBit) {
        std::uint32_t index = s.value & ~ListBit;
        auto& list = mLists[index];
        list.erase(std::remove(list.begin(), list.end(), body), list.end());
        if (list.size() == 1) {
            s.value = list[0];
            list.clear();
            mFreeLists.push_back(index);
        }
        return;
    }
    if (s.value == body) EraseAt(i);
}

void FaceTable::EraseAt(std::size_t i) {
    // Backward shift: pull later members of the probe run into the hole so lookups never stop early.
    std::size_t hole = i;
    std::size_t j = i;
    while (true) {
        j = (j + 1) & mMask;
        if (mSlots[j].key == EmptyKey) break;
        std::size_t home = Home(mSlots[j].key);
        // The slot at j may move to the hole when its home is not within (hole, j] cyclically.
        bool between = hole <= j ? (home > hole && home <= j) : (home > hole || home <= j);
        if (!between) {
            mSlots[hole] = mSlots[j];
            hole = j;
        }
    }
    mSlots[hole] = Slot{};
    --mCount;
}

}  // namespace engine
