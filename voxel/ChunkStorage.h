#pragma once

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>
#include <vector>

namespace Cubist {

// One stored cell: the block id (-1 when empty) and the index of its kind in the terrain's dictionary,
// resolved once when the block was stored (NoKind when it has none). Four bytes, so a dense 16^3 chunk is
// 16 KiB.
// Both halves are kept plus one, so an empty cell is all zero bits and a fresh dense array is zeroed memory.
struct Cell {
    static constexpr std::int16_t EmptyId = -1;
    static constexpr std::uint16_t NoKind = 0xFFFF;

    // A cell holding `id` (EmptyId for none) of kind index `kind` (NoKind for none).
    static constexpr Cell Make(std::int16_t id, std::uint16_t kind) {
        Cell c;
        c.mId = std::uint16_t(std::uint16_t(id) + 1u);
        c.mKind = std::uint16_t(kind + 1u);
        return c;
    }

    // The block id, or EmptyId.
    constexpr std::int16_t id() const { return std::int16_t(std::uint16_t(mId - 1u)); }
    // The kind index, or NoKind.
    constexpr std::uint16_t kind() const { return std::uint16_t(mKind - 1u); }
    constexpr bool empty() const { return mId == 0; }
    constexpr bool operator==(const Cell&) const = default;

private:
    std::uint16_t mId = 0;
    std::uint16_t mKind = 0;
};
static_assert(sizeof(Cell) == 4, "cell storage must stay at 4 bytes");
static_assert(std::is_trivially_copyable_v<Cell>, "cells are copied and cleared as bytes");

// A listed cell: its flat index and the cell (the form a chunk with few blocks keeps them in).
struct ListedCell {
    std::uint32_t index;
    Cell cell;
};

// The cells of one chunk, indexed [x][y][z] by local coordinates (flat index (x * size + y) * size + z).
// Most chunks of a scattered map hold a block or two, and a dense 16^3 array would cost each of them 16 KiB,
// so a chunk with few blocks keeps them as a short list of (flat index, cell) in flat order and switches to
// the dense array only past SmallLimit() blocks. Emptying the chunk (Clear, or removing its last block)
// returns it to the list.
// A mesh build reads a dense array. In the dense form the build shares the chunk's array instead of copying
// it; an edit made while a build still holds it copies the array first (copy on write), so the build keeps
// reading the blocks it started with. In the list form the build gets a dense array made for it.
class ChunkCells {
public:
    // The cells of one snapshot: a fixed run of size^3 cells.
    class Array {
    public:
        explicit Array(std::size_t n)
            : mData(static_cast<Cell*>(std::calloc(n ? n : 1, sizeof(Cell)))), mSize(n) {
            // calloc: an empty cell is all zero bits, so a fresh array needs no fill of its own.
            if (!mData) throw std::bad_alloc();
        }
        Array(const Array& other) : Array(other.mSize) {
            std::memcpy(mData, other.mData, mSize * sizeof(Cell));
        }
        Array& operator=(const Array&) = delete;
        ~Array() { std::free(mData); }

        std::size_t size() const { return mSize; }
        const Cell* data() const { return mData; }
        Cell* data() { return mData; }
        const Cell& operator[](std::size_t i) const { return mData[i]; }
        Cell& operator[](std::size_t i) { return mData[i]; }
        const Cell* begin() const { return mData; }
        const Cell* end() const { return mData + mSize; }

    private:
        Cell* mData;
        std::size_t mSize;
    };

    // An all-empty cube of size^3 cells (a size below 1 holds none).
    explicit ChunkCells(int size);

    // Edge length in cells.
    int size() const { return mSize; }
    // True when each local coordinate lies in 0..size-1.
    bool InRange(int x, int y, int z) const {
        return unsigned(x) < unsigned(mSize) && unsigned(y) < unsigned(mSize) &&
               unsigned(z) < unsigned(mSize);
    }
    // Flat index of an in-range local cell.
    int Index(int x, int y, int z) const { return (x * mSize + y) * mSize + z; }
    // The cell at a flat index (empty when nothing is stored there).
    Cell at(int index) const {
        if (mCells) return (*mCells)[std::size_t(index)];
        const std::size_t at = Find(index);
        return at < mSmall.size() && mSmall[at].index == std::uint32_t(index) ? mSmall[at].cell : Cell{};
    }
    // Stores a cell at a flat index, keeping the block count.
    void Set(int index, Cell cell) {
        if (!mCells) {
            SetSmall(index, cell);
            return;
        }
        Cell& c = Own()[std::size_t(index)];
        mCount += int(!cell.empty()) - int(!c.empty());
        c = cell;
        if (mCount == 0) mCells.reset();  // every block removed: back to the (empty) list
    }
    // Empties every cell and returns to the list form.
    void Clear();
    // Number of non-empty cells.
    int count() const { return mCells ? mCount : int(mSmall.size()); }
    // Calls visit(flat index, cell) for each non-empty cell in flat order.
    template <class Visit>
    void ForEach(Visit&& visit) const {
        if (!mCells) {
            for (const Entry& e : mSmall) visit(int(e.index), e.cell);
            return;
        }
        const Cell* cells = mCells->data();
        const int n = int(mCells->size());
        for (int i = 0; i < n; ++i)
            if (!cells[i].empty()) visit(i, cells[i]);
    }
    // The cells as they are now, dense, for a reader on another thread; later edits do not reach it.
    std::shared_ptr<const Array> Share() const;
    // True once the cells are kept in the dense array.
    bool dense() const { return mCells != nullptr; }
    // In the list form: the listed cells in flat order, copied into `out` (a snapshot as Share is, at a
    // list's cost rather than a dense array's). False, with `out` empty, in the dense form.
    bool CopyList(std::vector<ListedCell>& out) const {
        out.clear();
        if (mCells) return false;
        out.reserve(mSmall.size());
        for (const Entry& e : mSmall) out.push_back({e.index, e.cell});
        return true;
    }
    // Most blocks the list form holds before the chunk turns dense.
    int SmallLimit() const { return mSmallLimit; }
    // Heap bytes this chunk's cells hold now (the list's capacity or the dense array).
    std::size_t StorageBytes() const {
        return mCells ? mCells->size() * sizeof(Cell) : mSmall.capacity() * sizeof(Entry);
    }
    // Bytes of dense cell storage per cell.
    static constexpr std::size_t BytesPerCell() { return sizeof(Cell); }

private:
    struct Entry {
        std::uint32_t index;
        Cell cell;
    };
    static_assert(sizeof(Entry) == 8, "a listed cell is its index and its four bytes");

    // Position of the first listed cell at or after `index`. Branch-free halving: the list is searched on
    // every edit of a map load, where a mispredicted branch per step cost more than the search itself.
    std::size_t Find(int index) const {
        std::size_t len = mSmall.size();
        if (len == 0) return 0;
        const Entry* first = mSmall.data();
        const Entry* base = first;
        const std::uint32_t key = std::uint32_t(index);
        while (len > 1) {
            const std::size_t half = len / 2;
            base = base[half].index < key ? base + half : base;
            len -= half;
        }
        return std::size_t(base - first) + (base->index < key);
    }
    void SetSmall(int index, Cell cell);
    void MakeDense();
    Array& Own() {
        // Only the owning (main) thread adds holders, so a count of 1 means nobody else can see the array.
        // The fence pairs with the release of a finished build's reference: its reads come before our
        // writes.
        if (mCells.use_count() > 1) {
            mCells = std::make_shared<Array>(*mCells);
        } else {
            std::atomic_thread_fence(std::memory_order_acquire);
        }
        return *mCells;
    }

    int mSize;
    int mSmallLimit;
    int mCount = 0;                 // blocks in the dense array (the list's length is its own count)
    std::vector<Entry> mSmall;      // the list form, sorted by index; empty while dense
    std::shared_ptr<Array> mCells;  // the dense form; null while the list holds the cells
};

}  // namespace Cubist
