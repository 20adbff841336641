#pragma once

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>

namespace Cubist {

// One stored cell: the block id (-1 when empty) and the index of its kind in the terrain's dictionary,
// resolved once when the block was stored (NoKind when it has none). Four bytes, so a 16^3 chunk is 16 KiB.
// Both halves are kept plus one, so an empty cell is all zero bits and a fresh chunk is one memset.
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

// The cells of one chunk, indexed [x][y][z] by local coordinates (flat index (x * size + y) * size + z).
// A mesh build shares the cell array instead of copying it; an edit made while a build still holds it
// copies the array first (copy on write), so the build keeps reading the blocks it started with.
class ChunkCells {
public:
    // The cells of one snapshot: a fixed run of size^3 cells.
    class Array {
    public:
        explicit Array(std::size_t n)
            : mData(static_cast<Cell*>(std::calloc(n ? n : 1, sizeof(Cell)))), mSize(n) {
            // calloc: an empty cell is all zero bits, and fresh pages stay untouched until a block lands
            // on them, so a sparse chunk costs only the pages it uses.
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
        void Clear() { std::memset(static_cast<void*>(mData), 0, mSize * sizeof(Cell)); }

    private:
        Cell* mData;
        std::size_t mSize;
    };

    // An all-empty cube of size^3 cells (a size below 1 holds none).
    explicit ChunkCells(int size)
        : mSize(size < 1 ? 0 : size), mCells(std::make_shared<Array>(std::size_t(mSize) * mSize * mSize)) {}

    // Edge length in cells.
    int size() const { return mSize; }
    // True when each local coordinate lies in 0..size-1.
    bool InRange(int x, int y, int z) const {
        return unsigned(x) < unsigned(mSize) && unsigned(y) < unsigned(mSize) &&
               unsigned(z) < unsigned(mSize);
    }
    // Flat index of an in-range local cell.
    int Index(int x, int y, int z) const { return (x * mSize + y) * mSize + z; }
    // The cell at a flat index.
    const Cell& at(int index) const { return (*mCells)[std::size_t(index)]; }
    // Stores a cell at a flat index, keeping the block count.
    void Set(int index, Cell cell) {
        Cell& c = Own()[std::size_t(index)];
        mCount += int(!cell.empty()) - int(!c.empty());
        c = cell;
    }
    // Empties every cell.
    void Clear() {
        if (mCells.use_count() > 1) {
            mCells = std::make_shared<Array>(mCells->size());
        } else {
            std::atomic_thread_fence(std::memory_order_acquire);
            mCells->Clear();
        }
        mCount = 0;
    }
    // Number of non-empty cells.
    int count() const { return mCount; }
    // All cells in flat order.
    const Array& cells() const { return *mCells; }
    // The cell array as it is now, for a reader on another thread; later edits do not reach it.
    std::shared_ptr<const Array> Share() const { return mCells; }
    // Bytes of cell storage per cell (the figure the chunk memory budget is kept on).
    static constexpr std::size_t BytesPerCell() { return sizeof(Cell); }

private:
    Array& Own() {
        // Only the owning (main) thread adds holders, so a count of 1 means nobody else can see the array.
        // The fence pairs with the release of a finished build's reference: its reads come before our writes.
        if (mCells.use_count() > 1) {
            mCells = std::make_shared<Array>(*mCells);
        } else {
            std::atomic_thread_fence(std::memory_order_acquire);
        }
        return *mCells;
    }

    int mSize;
    std::shared_ptr<Array> mCells;
    int mCount = 0;
};

}  // namespace Cubist
