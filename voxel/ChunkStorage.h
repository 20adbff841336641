#pragma once

#include <cstdint>
#include <vector>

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

// The cells of one chunk, indexed [x][y][z] by local coordinates (flat index (x * size + y) * size + z).
class ChunkCells {
public:
    // An all-empty cube of size^3 cells (a size below 1 holds none).
    explicit ChunkCells(int size) : mSize(size < 1 ? 0 : size), mCells(std::size_t(mSize) * mSize * mSize) {}

    // Edge length in cells.
    int size() const { return mSize; }
    // True when each local coordinate lies in 0..size-1.
    bool InRange(int x, int y, int z) const {
        return unsigned(x) < unsigned(mSize) && unsigned(y) < unsigned(mSize) && unsigned(z) < unsigned(mSize);
    }
    // Flat index of an in-range local cell.
    int Index(int x, int y, int z) const { return (x * mSize + y) * mSize + z; }
    // The cell at a flat index.
    const Cell& at(int index) const { return mCells[std::size_t(index)]; }
    // Stores a cell at a flat index, keeping the block count.
    void Set(int index, Cell cell) {
        Cell& c = mCells[std::size_t(index)];
        mCount += int(!cell.empty()) - int(!c.empty());
        c = cell;
    }
    // Empties every cell.
    void Clear() {
        mCells.assign(mCells.size(), Cell{});
        mCount = 0;
    }
    // Number of non-empty cells.
    int count() const { return mCount; }
    // All cells in flat order.
    const std::vector<Cell>& cells() const { return mCells; }
    // Bytes of cell storage per cell (the figure the chunk memory budget is kept on).
    static constexpr std::size_t BytesPerCell() { return sizeof(Cell); }

private:
    int mSize;
    std::vector<Cell> mCells;
    int mCount = 0;
};

}  // namespace Cubist
