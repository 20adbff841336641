// A chunk's cells: a short sorted list of (index, cell) for a chunk with few blocks, a dense array shared
// copy-on-write with builds past the limit. Easy to get wrong: the dense form only turns back into the list
// once empty, and a full list turns dense before the new block goes in, which then goes into the array.
#include "voxel/ChunkStorage.h"

#include <algorithm>

namespace Cubist {

namespace {

// A listed block costs 8 bytes against 4 a cell for the dense array; a lookup in the list is a binary
// search and an insertion moves the entries after it. Up to 128 blocks (1 KiB, a sixteenth of a dense 16^3
// chunk, 7 steps to find a cell) the list is the cheaper form: the islands of a scattered map and the
// edges of a level's platforms stay in it. A fuller chunk is a real platform, where the dense array pays
// for itself and longer lists would slow a map load down. Smaller chunk sizes switch once the list would
// pass an eighth of their dense size.
constexpr int MaxSmallLimit = 128;

int SmallLimitFor(int size) {
    const std::size_t cells = std::size_t(size) * std::size_t(size) * std::size_t(size);
    return int(std::min<std::size_t>(MaxSmallLimit, cells / 16));
}

}  // namespace

ChunkCells::ChunkCells(int size) : mSize(size < 1 ? 0 : size), mSmallLimit(SmallLimitFor(mSize)) {}

void ChunkCells::SetSmall(int index, Cell cell) {
    // Most loads list a chunk's blocks in about the order they are stored in, so the end is checked first.
    const std::size_t n = mSmall.size();
    const std::size_t pos = n == 0 || mSmall.back().index < std::uint32_t(index) ? n : Find(index);
    const auto at = mSmall.begin() + std::ptrdiff_t(pos);
    const bool present = at != mSmall.end() && at->index == std::uint32_t(index);
    if (cell.empty()) {
        if (present) mSmall.erase(at);
        if (mSmall.empty()) std::vector<Entry>().swap(mSmall);
        return;
    }
    if (present) {
        at->cell = cell;
        return;
    }
    if (int(n) >= mSmallLimit) {
        MakeDense();
        (*mCells)[std::size_t(index)] = cell;
        ++mCount;
        return;
    }
    // Three entries fill the smallest block the allocator hands out anyway, and doubling from there stops
    // at the limit, so a list never holds room it cannot use.
    if (n == mSmall.capacity())
        mSmall.reserve(std::min<std::size_t>(std::max<std::size_t>(3, 2 * n), std::size_t(mSmallLimit)));
    mSmall.insert(mSmall.begin() + std::ptrdiff_t(pos), Entry{std::uint32_t(index), cell});
}

void ChunkCells::MakeDense() {
    mCells = std::make_shared<Array>(std::size_t(mSize) * mSize * mSize);
    for (const Entry& e : mSmall) (*mCells)[e.index] = e.cell;
    mCount = int(mSmall.size());
    std::vector<Entry>().swap(mSmall);
}

void ChunkCells::Clear() {
    // A build still holding the dense array keeps its own reference to it.
    mCells.reset();
    std::vector<Entry>().swap(mSmall);
    mCount = 0;
}

std::shared_ptr<const ChunkCells::Array> ChunkCells::Share() const {
    if (mCells) return mCells;
    auto snapshot = std::make_shared<Array>(std::size_t(mSize) * mSize * mSize);
    for (const Entry& e : mSmall) (*snapshot)[e.index] = e.cell;
    return snapshot;
}

}  // namespace Cubist
