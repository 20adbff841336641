// Builds a chunk's render mesh and collider faces: a face is kept only where its neighbour does not hide
// it, by a per-cell walk (any chunk size) or by bit-mask rows (chunks up to 62 wide), and each corner gets
// its ambient-occlusion shade and edge flags. Easy to get wrong: both walks must give the same stream (the
// tests hold them to it), and faces leave in cell order, so the collision world needs no sort.
#include "voxel/ChunkMesher.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Cubist::ChunkMesher {

namespace {

// Cell classes in the padded grid the culling reads.
enum : std::uint8_t { Empty = 0, Opaque = 1, Transparent = 2, NoKindClass = 3 };

// Corner offsets (x, y, z) of each face, in the order the corners are appended (clockwise from outside).
constexpr std::uint8_t kCorners[6][4][3] = {
    {{0, 1, 0}, {1, 1, 0}, {1, 0, 0}, {0, 0, 0}},  // front, z-1
    {{0, 1, 1}, {0, 1, 0}, {0, 0, 0}, {0, 0, 1}},  // left, x-1
    {{1, 1, 1}, {0, 1, 1}, {0, 0, 1}, {1, 0, 1}},  // back, z+1
    {{1, 1, 0}, {1, 1, 1}, {1, 0, 1}, {1, 0, 0}},  // right, x+1
    {{0, 1, 1}, {1, 1, 1}, {1, 1, 0}, {0, 1, 0}},  // top, y+1
    {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}},  // bottom, y-1
};

// Bits set in a 6-bit face mask (no popcnt instruction is assumed).
constexpr std::uint8_t kFaceCount[64] = {0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4, 1, 2, 2, 3, 2, 3,
                                         3, 4, 2, 3, 3, 4, 3, 4, 4, 5, 1, 2, 2, 3, 2, 3, 3, 4, 2, 3, 3, 4,
                                         3, 4, 4, 5, 2, 3, 3, 4, 3, 4, 4, 5, 3, 4, 4, 5, 4, 5, 5, 6};

struct Entry {
    std::uint16_t x, y, z, kind;
    std::uint8_t mask;
};

// Scratch reused by each worker thread so a build allocates nothing once warm.
struct Scratch {
    std::vector<std::uint8_t> grid;
    std::vector<std::uint64_t> rows;
    std::vector<std::uint8_t> kindBits;
    std::vector<Entry> entries;
};

Scratch& ThreadScratch() {
    thread_local Scratch scratch;
    return scratch;
}

}  // namespace

// Tile 0 is the atlas's top-left, so v counts down. The padding pulls each corner inward, so filtering at a
// tile's edge never picks up its neighbour's texels.
std::array<engine::Vector2, 4> GetUVs(int tile, int tiling, float padding) {
    std::array<engine::Vector2, 4> uv{};
    if (tiling < 1 || tile < 0 || static_cast<long long>(tile) >= static_cast<long long>(tiling) * tiling)
        return uv;
    const float t = static_cast<float>(tiling);
    const float c = static_cast<float>(tile % tiling);
    const float r = static_cast<float>(tile / tiling);
    const float p = padding / t;
    const float uLeft = c / t + p;
    const float uRight = (1.0f / t + c / t) - p;
    const float vTop = (1.0f - r / t) - p;
    const float vBottom = (1.0f - (1.0f / t + r / t)) + p;
    uv[0] = {uLeft, vTop};
    uv[1] = {uRight, vTop};
    uv[2] = {uRight, vBottom};
    uv[3] = {uLeft, vBottom};
    return uv;
}

MeshKind MakeKind(const BlockInfo& info, int tiling, float padding) {
    MeshKind kind;
    kind.transparent = info.transparent;
    const BlockTexture& t = info.blockTexture;
    const int tiles[6] = {t.front, t.left, t.back, t.right, t.top, t.bottom};
    for (int f = 0; f < 6; ++f) kind.uv[f] = GetUVs(tiles[f], tiling, padding);
    PackUV(kind);
    return kind;
}

// As PackGridMesh rounds them, so both paths give the same stream.
void PackUV(MeshKind& kind) {
    kind.packable = true;
    auto unit = [&kind](float v) {
        const bool in = v >= 0 && v <= 1;
        kind.packable &= in;
        return std::uint32_t(in ? int(v * 65535.0f + 0.5f) : 0);
    };
    for (int f = 0; f < 6; ++f)
        for (int k = 0; k < 4; ++k) kind.packedUv[f][k] = unit(kind.uv[f][k].x) | unit(kind.uv[f][k].y) << 16;
}

std::vector<MeshKind> MakeKinds(const BlockDictionary& dictionary, int tiling, float padding) {
    std::vector<MeshKind> kinds;
    kinds.reserve(dictionary.blocksInfo.size());
    for (const BlockInfo& info : dictionary.blocksInfo) kinds.push_back(MakeKind(info, tiling, padding));
    return kinds;
}

namespace {

// need[block][neighbour]: 0 no face, 1 face, 2 a kind is missing.
constexpr std::uint8_t kNeed[4][4] = {
    {0, 0, 0, 0},  // empty cells are skipped before this is read
    {1, 0, 1, 2},  // opaque: faces toward empty and transparent cells
    {1, 0, 0, 0},  // transparent: faces toward empty cells only: no wall between two of them
    {2, 2, 2, 2},  // the block itself has no kind
};

std::uint8_t ClassOf(Cell c, const std::vector<MeshKind>& kinds) {
    if (c.empty()) return Empty;
    if (c.kind() >= kinds.size()) return NoKindClass;
    return kinds[c.kind()].transparent ? Transparent : Opaque;
}

bool Hidden(const std::atomic<bool>* visible) {
    return visible && !visible->load(std::memory_order_relaxed);
}

// The per-cell walk: a byte grid with an empty border, six table lookups per block. Any chunk size; the
// tests also hold the row walk to its result.
MeshBuildResult CollectByCell(int size, const Cell* cells, const std::vector<MeshKind>& kinds,
                              const std::atomic<bool>* visible, Scratch& scratch, std::size_t& faces) {
    const int p = size + 2;
    const int pp = p * p;
    scratch.grid.assign(std::size_t(p) * pp, Empty);
    std::uint8_t* grid = scratch.grid.data();
    for (int x = 0; x < size; ++x)
        for (int y = 0; y < size; ++y) {
            const Cell* row = cells + (std::size_t(x) * size + y) * size;
            std::uint8_t* g = grid + (x + 1) * pp + (y + 1) * p + 1;
            for (int z = 0; z < size; ++z) g[z] = ClassOf(row[z], kinds);
        }
    const int step[6] = {-1, -pp, 1, pp, p, -p};
    for (int x = 0; x < size; ++x)
        for (int y = 0; y < size; ++y) {
            const std::uint8_t* g = grid + (x + 1) * pp + (y + 1) * p + 1;
            const Cell* row = cells + (std::size_t(x) * size + y) * size;
            for (int z = 0; z < size; ++z) {
                if (Hidden(visible)) return MeshBuildResult::Abandoned;
                const std::uint8_t cls = g[z];
                if (cls == Empty) continue;
                std::uint8_t mask = 0;
                bool missing = false;
                for (int f = 0; f < 6; ++f) {
                    const std::uint8_t need = kNeed[cls][g[z + step[f]]];
                    missing |= need == 2;
                    mask |= std::uint8_t((need == 1) << f);
                }
                if (missing) return MeshBuildResult::MissingKind;
                if (mask == 0) continue;
                scratch.entries.push_back(
                    {std::uint16_t(x), std::uint16_t(y), std::uint16_t(z), row[z].kind(), mask});
                faces += kFaceCount[mask];
            }
        }
    return MeshBuildResult::Complete;
}

// Byte j of v (each 0 or 1) becomes bit j: the partial products land on distinct bits, so no carries.
constexpr std::uint64_t PackBits(std::uint64_t v) {
    return (v * 0x0102040810204080ull) >> 56;
}
// The reverse: bit j of the low byte becomes the low bit of byte j.
constexpr std::uint64_t SpreadBits(std::uint64_t bits) {
    std::uint64_t x = (bits & 0xFF) * 0x0101010101010101ull & 0x8040201008040201ull;
    return ((x + 0x7F7F7F7F7F7F7F7Full) >> 7) & 0x0101010101010101ull;
}
constexpr std::uint64_t kLowBits = 0x0101010101010101ull;
static_assert(PackBits(0x0100010000000101ull) == 0b10100011);
static_assert(SpreadBits(0b10100011) == 0x0100010000000101ull);

// Chunks up to 62 cells wide: each z row is a set of bit masks (occupied, opaque, transparent, kindless),
// so culling a row against its six neighbours is a handful of bit operations and a solid interior costs
// nothing. Bit z + 1 holds cell z; bits 0 and size + 1 are the empty border.
constexpr int kMaxRowBits = 62;

struct Row {
    std::uint64_t occ, opq, trn, mis;
};

// Class of each kind index (one past the table: kindless), as the four row bits it sets, into `bits`
// (kinds.size() + 1 entries); returns that last index, capped to the cell's kind range.
std::uint16_t FillKindBits(const std::vector<MeshKind>& kinds, std::uint8_t* bits) {
    for (std::size_t k = 0; k < kinds.size(); ++k) bits[k] = kinds[k].transparent ? 0b0101 : 0b0011;
    bits[kinds.size()] = 0b1001;
    return std::uint16_t(kinds.size() < 0xFFFF ? kinds.size() : 0xFFFF);
}

// One z row of `size` cells as its masks, eight cells at a time from a byte per cell.
inline Row ClassifyRow(const Cell* cell, int size, const std::uint8_t* bits, std::uint16_t last) {
    alignas(8) std::uint8_t cls[64];
    // Only the bytes past the row's last cell up to the next eight need zeroing; the rest are written.
    std::memset(cls + (size & ~7), 0, 8);
    for (int z = 0; z < size; ++z) {
        const Cell c = cell[z];
        const std::uint16_t k = c.kind() < last ? c.kind() : last;
        cls[z] = c.empty() ? 0 : bits[k];
    }
    std::uint64_t occ = 0, opq = 0, trn = 0, mis = 0;
    const int padded = (size + 7) & ~7;
    for (int base = 0; base < padded; base += 8) {
        std::uint64_t v;
        std::memcpy(&v, cls + base, 8);
        occ |= PackBits(v & kLowBits) << (base + 1);
        opq |= PackBits((v >> 1) & kLowBits) << (base + 1);
        trn |= PackBits((v >> 2) & kLowBits) << (base + 1);
        mis |= PackBits((v >> 3) & kLowBits) << (base + 1);
    }
    return Row{occ, opq, trn, mis};
}

MeshBuildResult CollectByRow(int size, const Cell* cells, const std::vector<MeshKind>& kinds,
                             const std::atomic<bool>* visible, Scratch& scratch, std::size_t& faces) {
    const int p = size + 2;
    scratch.rows.assign(std::size_t(p) * p * sizeof(Row) / sizeof(std::uint64_t), 0);
    Row* rows = reinterpret_cast<Row*>(scratch.rows.data());
    scratch.kindBits.assign(kinds.size() + 1, 0);
    std::uint8_t* bits = scratch.kindBits.data();
    const std::uint16_t last = FillKindBits(kinds, bits);
    const int padded = (size + 7) & ~7;
    for (int x = 0; x < size; ++x)
        for (int y = 0; y < size; ++y)
            rows[(x + 1) * p + (y + 1)] = ClassifyRow(cells + (std::size_t(x) * size + y) * size, size, bits, last);
    const std::uint64_t inside = ((std::uint64_t(1) << size) - 1) << 1;
    for (int x = 0; x < size; ++x)
        for (int y = 0; y < size; ++y) {
            if (Hidden(visible)) return MeshBuildResult::Abandoned;
            const Row& r = rows[(x + 1) * p + (y + 1)];
            if (!r.occ) continue;
            // Neighbour rows in face order: z-1, x-1, z+1, x+1, y+1, y-1 (the z ones are this row shifted).
            const Row& lx = rows[x * p + (y + 1)];
            const Row& rx = rows[(x + 2) * p + (y + 1)];
            const Row& up = rows[(x + 1) * p + (y + 2)];
            const Row& dn = rows[(x + 1) * p + y];
            const Row zm{r.occ << 1, r.opq << 1, r.trn << 1, r.mis << 1};
            const Row zp{r.occ >> 1, r.opq >> 1, r.trn >> 1, r.mis >> 1};
            const Row* n[6] = {&zm, &lx, &zp, &rx, &up, &dn};
            std::uint64_t face[6];
            std::uint64_t error = r.mis;
            for (int f = 0; f < 6; ++f) {
                const std::uint64_t empty = ~n[f]->occ & inside;
                face[f] = (r.opq & (empty | n[f]->trn)) | (r.trn & empty);
                error |= r.opq & n[f]->mis;
            }
            std::uint64_t limit = inside;
            if (error) limit &= (error & -error) - 1;  // only the cells before the first kindless one
            std::uint64_t any = 0;
            for (int f = 0; f < 6; ++f) any |= face[f] &= limit;
            const Cell* cell = cells + (std::size_t(x) * size + y) * size;
            // Turn the six face planes into one mask byte per cell, eight cells at a time.
            alignas(8) std::uint8_t masks[64];
            for (int base = 0; base < padded; base += 8) {
                std::uint64_t m = 0;
                for (int f = 0; f < 6; ++f) m |= SpreadBits(face[f] >> (base + 1)) << f;
                std::memcpy(masks + base, &m, 8);
            }
            while (any) {
                const int b = std::countr_zero(any);
                any &= any - 1;
                const std::uint8_t mask = masks[b - 1];
                scratch.entries.push_back(
                    {std::uint16_t(x), std::uint16_t(y), std::uint16_t(b - 1), cell[b - 1].kind(), mask});
                faces += kFaceCount[mask];
            }
            if (error) return MeshBuildResult::MissingKind;
        }
    return MeshBuildResult::Complete;
}

// The side each mask bit stands for, and a mask with its bits moved to FaceDir order (bit d = side d), so a
// cell's collider faces come out in key order and the collider needs no sort.
constexpr engine::FaceDir kDirOfBit[6] = {engine::FaceDir::NegZ, engine::FaceDir::NegX, engine::FaceDir::PosZ,
                                          engine::FaceDir::PosX, engine::FaceDir::PosY, engine::FaceDir::NegY};
constexpr auto kDirMask = [] {
    std::array<std::uint8_t, 64> t{};
    for (unsigned m = 0; m < 64; ++m)
        for (int f = 0; f < 6; ++f)
            if (m & (1u << f)) t[m] |= std::uint8_t(1u << unsigned(kDirOfBit[f]));
    return t;
}();

// Corner shade and edges. Around a cell, its 27-cell neighbourhood is held in three words, one per axis, so
// that any 3x3 layer of it is one shift and mask away: word a has bit (da + 1) * 9 + (ds + 1) * 3 + (dt + 1),
// where (s, t) are the face plane's axes for that normal axis: (y, z) for x, (x, z) for y, (x, y) for z, as
// the shader reads them. A face reads two layers: the one it looks into, whose cells beside and diagonal to
// each corner darken that corner (ambient occlusion), and its block's own, where an empty cell across an
// edge means the surface turns a convex edge into air there, which the shader draws as a darker line.
struct Around {
    std::uint32_t w[3];
};

// Face order of the mask bits: the axis of the face's normal and the layer (0, 1, 2 for -1, 0, +1) it
// looks into.
constexpr int kFaceAxis[6] = {2, 0, 2, 0, 1, 1};
constexpr int kFaceLayer[6] = {0, 0, 2, 2, 2, 0};

inline std::uint32_t Layer(const Around& a, int axis, int level) {
    return (a.w[axis] >> (level * 9)) & 511;
}

// Per face and layer pattern, two bits per corner (corner k at bits 2k): its darkness from the layer in
// front, and its edge flags from the (open cells of the) block's layer. Bytes, so the tables stay in the
// first-level cache beside the lists being written.
struct ShadeTables {
    std::uint8_t dark[6][512];
    std::uint8_t edge[6][512];
};
constexpr ShadeTables MakeShadeTables() {
    ShadeTables t{};
    for (int f = 0; f < 6; ++f) {
        const int axis = kFaceAxis[f];
        const int s = axis == 0 ? 1 : 0, tt = axis == 2 ? 1 : 2;
        for (unsigned layer = 0; layer < 512; ++layer) {
            unsigned dark = 0, edge = 0;
            for (int k = 0; k < 4; ++k) {
                const int ds = kCorners[f][k][s] ? 1 : -1, dt = kCorners[f][k][tt] ? 1 : -1;
                auto at = [layer](int a, int b) { return (layer >> ((a + 1) * 3 + (b + 1))) & 1u; };
                const unsigned s1 = at(ds, 0), s2 = at(0, dt), d = at(ds, dt);
                const unsigned ao = (s1 & s2) ? 3 : s1 + s2 + d;
                dark |= ao << (2 * k);
                edge |= (s1 | s2 << 1) << (2 * k);
            }
            t.dark[f][layer] = std::uint8_t(dark);
            t.edge[f][layer] = std::uint8_t(edge);
        }
    }
    return t;
}
constexpr ShadeTables kShade = MakeShadeTables();

// Two bits per corner spread to the low bits of one byte per corner (corner k in byte k).
constexpr auto kSpread = [] {
    std::array<std::uint32_t, 256> t{};
    for (unsigned v = 0; v < 256; ++v)
        for (unsigned k = 0; k < 4; ++k) t[v] |= ((v >> (2 * k)) & 3u) << (8 * k);
    return t;
}();

// Bit of cell (dx, dy, dz) (each 0..2) in the word of each axis.
constexpr int WordBit(int axis, int dx, int dy, int dz) {
    return axis == 0 ? dx * 9 + dy * 3 + dz : axis == 1 ? dy * 9 + dx * 3 + dz : dz * 9 + dx * 3 + dy;
}

// Which of the 27 neighbours lie inside the chunk, in each word's order, by the 3-bit masks of valid offsets.
struct InsideTables {
    std::uint32_t w[3][512];
};
constexpr InsideTables MakeInside() {
    InsideTables t{};
    for (unsigned vx = 0; vx < 8; ++vx)
        for (unsigned vy = 0; vy < 8; ++vy)
            for (unsigned vz = 0; vz < 8; ++vz)
                for (int dx = 0; dx < 3; ++dx)
                    for (int dy = 0; dy < 3; ++dy)
                        for (int dz = 0; dz < 3; ++dz)
                            if ((vx >> dx & 1) && (vy >> dy & 1) && (vz >> dz & 1))
                                for (int a = 0; a < 3; ++a)
                                    t.w[a][(vx << 6) | (vy << 3) | vz] |= 1u << WordBit(a, dx, dy, dz);
    return t;
}
constexpr InsideTables kInside = MakeInside();

// The neighbourhood from the nine z groups around a cell (bit dz of group dx * 3 + dy is cell (dx, dy, dz)).
inline Around FromGroups(const std::uint32_t (&g)[9]) {
    Around a{{0, 0, 0}};
    for (int dx = 0; dx < 3; ++dx)
        for (int dy = 0; dy < 3; ++dy) {
            const std::uint32_t group = g[dx * 3 + dy];
            a.w[0] |= group << (dx * 9 + dy * 3);
            a.w[1] |= group << (dy * 9 + dx * 3);
            a.w[2] |= ((group * 0x10101u) & 0x40201u) << (dx * 3 + dy);  // bit dz to dz * 9
        }
    return a;
}

// Writes the quads of the collected cells in one pass. The lists grow once to their exact final size and are
// then written in place: that costs a zero-store of each element first (std::vector value-initialises), but
// appending instead (push_back, or insert() from generating iterators) measured 1.6-2x slower as a whole.
template <class AroundOf>
void Emit(const Scratch& scratch, int size, std::size_t faces, const std::vector<MeshKind>& kinds,
          MeshLists& out, const AroundOf& around) {
    const std::size_t v0 = out.vertices.size();
    const std::size_t u0 = out.uv.size();
    const std::size_t t0 = out.triangles.size();
    const std::size_t n0 = out.normals.size();
    const std::size_t f0 = out.faces.size();
    const std::size_t s0 = out.shade.size();
    out.vertices.resize(v0 + faces * 4);
    out.normals.resize(n0 + faces * 4);
    out.uv.resize(u0 + faces * 4);
    out.triangles.resize(t0 + faces * 6);
    out.faces.resize(f0 + faces);
    out.shade.resize(s0 + faces * 4);
    engine::Vector3* vert = out.vertices.data() + v0;
    engine::Vector2* uv = out.uv.data() + u0;
    int* tri = out.triangles.data() + t0;
    engine::Vector3* normal = out.normals.data() + n0;
    engine::Face* face = out.faces.data() + f0;
    std::uint8_t* shade = out.shade.data() + s0;
    static constexpr engine::Vector3 kNormals[6] = {{0, 0, -1}, {-1, 0, 0}, {0, 0, 1},
                                                    {1, 0, 0},  {0, 1, 0},  {0, -1, 0}};
    int base = static_cast<int>(v0);
    static const auto corners = [] {
        std::array<std::array<engine::Vector3, 4>, 6> c{};
        for (int f = 0; f < 6; ++f)
            for (int k = 0; k < 4; ++k)
                c[std::size_t(f)][std::size_t(k)] = {float(kCorners[f][k][0]), float(kCorners[f][k][1]),
                                                     float(kCorners[f][k][2])};
        return c;
    }();
    for (const Entry& e : scratch.entries) {
        const MeshKind& kind = kinds[e.kind];
        const engine::Vector3 at{float(e.x), float(e.y), float(e.z)};
        // Cells outside the chunk count as empty for the darkness and as filled for edges, so chunk seams
        // show no line.
        const Around occupied = around(e);
        auto valid = [size](int v) { return unsigned(v > 0) | 2u | (unsigned(v < size - 1) << 2); };
        const unsigned in = (valid(e.x) << 6) | (valid(e.y) << 3) | valid(e.z);
        const Around open{{~occupied.w[0] & kInside.w[0][in], ~occupied.w[1] & kInside.w[1][in],
                           ~occupied.w[2] & kInside.w[2][in]}};
        for (unsigned m = e.mask; m; m &= m - 1) {
            const int f = std::countr_zero(m);
            const auto& corner = corners[std::size_t(f)];
            vert[0] = at + corner[0], vert[1] = at + corner[1], vert[2] = at + corner[2],
            vert[3] = at + corner[3];
            vert += 4;
            normal[0] = normal[1] = normal[2] = normal[3] = kNormals[f];
            normal += 4;
            const auto& fuv = kind.uv[std::size_t(f)];
            uv[0] = fuv[0], uv[1] = fuv[1], uv[2] = fuv[2], uv[3] = fuv[3];
            uv += 4;
            tri[0] = base, tri[1] = base + 1, tri[2] = base + 2;
            tri[3] = base + 2, tri[4] = base + 3, tri[5] = base;
            tri += 6;
            const std::uint32_t corners4 =
                kSpread[kShade.dark[f][Layer(occupied, kFaceAxis[f], kFaceLayer[f])]] |
                kSpread[kShade.edge[f][Layer(open, kFaceAxis[f], 1)]] << 2;
            std::memcpy(shade, &corners4, 4);  // corner k in byte k: little-endian order
            shade += 4;
            base += 4;
        }
        // The collider's faces in FaceDir order, so the chunk's faces come out in key order.
        // Field by field: a whole-struct store goes through the stack and stalls on store forwarding.
        for (unsigned m = kDirMask[e.mask]; m; m &= m - 1, ++face) {
            face->cell.x = e.x, face->cell.y = e.y, face->cell.z = e.z;
            face->dir = engine::FaceDir(std::countr_zero(m));
        }
    }
}

MeshBuildResult Build(int size, const Cell* cells, const std::vector<MeshKind>& kinds, MeshLists& out,
                      const std::atomic<bool>* visible, bool byRow) {
    if (size < 1) return MeshBuildResult::Complete;
    Scratch& scratch = ThreadScratch();
    scratch.entries.clear();
    std::size_t faces = 0;
    const MeshBuildResult result = byRow ? CollectByRow(size, cells, kinds, visible, scratch, faces)
                                         : CollectByCell(size, cells, kinds, visible, scratch, faces);
    if (result == MeshBuildResult::Abandoned) return result;
    const int p = size + 2;
    if (byRow) {
        const Row* rows = reinterpret_cast<const Row*>(scratch.rows.data());
        Emit(scratch, size, faces, kinds, out, [rows, p](const Entry& e) {
            std::uint32_t g[9];
            for (int dx = 0; dx < 3; ++dx)
                for (int dy = 0; dy < 3; ++dy)
                    g[dx * 3 + dy] = std::uint32_t((rows[(e.x + dx) * p + (e.y + dy)].occ >> e.z) & 7);
            return FromGroups(g);
        });
    } else {
        const std::uint8_t* grid = scratch.grid.data();
        const int pp = p * p;
        Emit(scratch, size, faces, kinds, out, [grid, p, pp](const Entry& e) {
            std::uint32_t g[9];
            for (int dx = 0; dx < 3; ++dx)
                for (int dy = 0; dy < 3; ++dy) {
                    const std::uint8_t* c = grid + (e.x + dx) * pp + (e.y + dy) * p + e.z;
                    g[dx * 3 + dy] = unsigned(c[0] != Empty) | unsigned(c[1] != Empty) << 1 |
                                     unsigned(c[2] != Empty) << 2;
                }
            return FromGroups(g);
        });
    }
    return result;
}

}  // namespace

// ---- The chunk build: blocks to the packed GPU stream and the collider keys in one pass ----
//
// Phase 1 (per z row, as CollectByRow): the row's class masks, its six face masks from the neighbour rows,
// the faces counted with popcount; nothing is written per cell. Phase 2 grows the outputs once to their
// exact size (no zero-fill: their allocator leaves new elements unwritten) and walks the set bits of each
// row's face masks, writing each face as four 8-byte vertex words and, for the collider, one key per face
// in FaceDir order (so the keys come out sorted). The corner shade reads the same occupancy rows: the nine
// rows around a row are loaded once per row, and a cell's 3x3x3 neighbourhood is nine shifts of them.
//
// What limits it, measured with perf record (cpu-clock sampling: this VM exposes no hardware counters) on
// BM_ChunkBuild_* at 2.6 GHz: the per-face work of phase 2. On checkerboard (12 288 faces, ~62 us, ~13
// cycles a face) about 90% of the samples fall in the emit loop; on solid (1 536 faces from 4 096 blocks,
// ~22 us) about 75% do, 15% are the face masks of phase 1 and 4% the classification of the cells (16 at a
// time with SSE2). In that loop the cost is instructions, not memory: per cell the nine-row neighbourhood
// turned into three 27-bit words and masked by the chunk's inside, per face two dependent table look-ups
// (darkness, edges) and four 8-byte stores. The 40 bytes a face go out in order, far below the bandwidth.
// The next step would be the shade of a whole row at once from the row masks (bit-sliced), not per cell.
namespace {

// Corner words of each face in mask-bit order: the corner offset in bytes 0-2 and the packed side (bits
// 0-2 of the info byte) in byte 3, as a PackedVertex's first four bytes on a little-endian machine.
constexpr std::uint8_t kPackedSide[6] = {5, 1, 4, 0, 2, 3};  // mask bit f -> PackedVertex side
constexpr auto kCornerWord = [] {
    std::array<std::array<std::uint32_t, 4>, 6> t{};
    for (int f = 0; f < 6; ++f)
        for (int k = 0; k < 4; ++k)
            t[f][k] = std::uint32_t(kCorners[f][k][0]) | std::uint32_t(kCorners[f][k][1]) << 8 |
                      std::uint32_t(kCorners[f][k][2]) << 16 | std::uint32_t(kPackedSide[f]) << 24;
    return t;
}();

struct PackedScratch {
    std::vector<Row> rows;
    std::vector<std::array<std::uint64_t, 6>> faceMasks;  // per (x, y) row: its six face masks
    std::vector<std::uint64_t> anyMask;                   // per row: the cells with any face
    std::vector<std::uint8_t> kindBits;
};

PackedScratch& ThreadPackedScratch() {
    thread_local PackedScratch scratch;
    return scratch;
}

constexpr std::size_t kMaxPackedFaces = 65536 / 4;  // 16-bit indices

// Bits set in a word, in a few register operations: the build targets no popcnt instruction, and
// std::popcount then calls a library routine (6% of a solid chunk's build, measured).
inline std::size_t Popcount(std::uint64_t v) {
    v = v - ((v >> 1) & 0x5555555555555555ull);
    v = (v & 0x3333333333333333ull) + ((v >> 2) & 0x3333333333333333ull);
    v = (v + (v >> 4)) & 0x0F0F0F0F0F0F0F0Full;
    return std::size_t((v * 0x0101010101010101ull) >> 56);
}

#if defined(__SSE2__)
// A row's class masks 16 cells at a time: emptiness and a missing kind by vector compares of the cells'
// two halves (stored plus one: id 0 is empty, kind 0 or past the table is kindless), and transparency
// from one look-up when the row's blocks are all of one kind (solid ground, walls, most real rows),
// otherwise one look-up per block. Same masks as the byte walk.
inline Row ClassifyRowSse(const Cell* cell, int size, const std::uint8_t* bits, std::uint16_t last) {
    static_assert(sizeof(Cell) == 4);
    const __m128i zero = _mm_setzero_si128(), low = _mm_set1_epi32(0xFFFF), one = _mm_set1_epi32(1);
    const __m128i top = _mm_set1_epi32(int(last));  // stored kinds 1..last are in the table
    std::uint64_t occ = 0, trn = 0, mis = 0;
    for (int base = 0; base < size; base += 16) {
        __m128i c[4], k[4];
        for (int i = 0; i < 4; ++i) {
            c[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cell + base + 4 * i));
            k[i] = _mm_srli_epi32(c[i], 16);
        }
        auto mask16 = [](__m128i a, __m128i b, __m128i cc, __m128i d) {
            return unsigned(
                _mm_movemask_epi8(_mm_packs_epi16(_mm_packs_epi32(a, b), _mm_packs_epi32(cc, d))));
        };
        const auto empty = [&](int i) { return _mm_cmpeq_epi32(_mm_and_si128(c[i], low), zero); };
        const auto bad = [&](int i) {
            return _mm_or_si128(_mm_cmplt_epi32(k[i], one), _mm_cmpgt_epi32(k[i], top));
        };
        const __m128i k0 = _mm_shuffle_epi32(k[0], 0);
        const auto same = [&](int i) { return _mm_cmpeq_epi32(k[i], k0); };
        const unsigned o = ~mask16(empty(0), empty(1), empty(2), empty(3)) & 0xFFFFu;
        const unsigned m = mask16(bad(0), bad(1), bad(2), bad(3)) & o;
        const unsigned eq = mask16(same(0), same(1), same(2), same(3));
        unsigned t = 0;
        const unsigned valid = o & ~m;
        if ((eq & o) == o) {
            // One kind across the row's blocks (the first cell's, when it holds one).
            if (valid) {
                const unsigned first = unsigned(std::countr_zero(valid));
                t = (bits[cell[base + int(first)].kind()] >> 2 & 1) ? valid : 0;
            }
        } else {
            for (unsigned v = valid; v; v &= v - 1) {
                const int z = std::countr_zero(v);
                t |= unsigned(bits[cell[base + z].kind()] >> 2 & 1) << z;
            }
        }
        occ |= std::uint64_t(o) << (base + 1);
        mis |= std::uint64_t(m) << (base + 1);
        trn |= std::uint64_t(t) << (base + 1);
    }
    return Row{occ, occ & ~trn & ~mis, trn, mis};
}
#endif

}  // namespace

namespace {

// Dense cells (`cells`) or the listed ones (`list`, when `cells` is null).
std::optional<MeshBuildResult> BuildPacked(int size, const Cell* cells, std::span<const ListedCell> list,
                                           const std::vector<MeshKind>& kinds, PackedChunk& out,
                                           bool withCollider, const std::atomic<bool>* visible) {
    if constexpr (std::endian::native != std::endian::little) return std::nullopt;
    if (size > kMaxRowBits) return std::nullopt;
    for (const MeshKind& k : kinds)
        if (!k.packable) return std::nullopt;
    out.mesh.vertices.clear();
    out.mesh.indices.clear();
    out.collider.keys.clear();
    out.collider.minCell = out.collider.maxCell = {};
    out.collider.unpacked = 0;
    out.faces = 0;
    if (size < 1) return MeshBuildResult::Complete;

    PackedScratch& scratch = ThreadPackedScratch();
    const int p = size + 2;
    // Only the border rows need zeroing; the inner ones are all written below.
    scratch.rows.resize(std::size_t(p) * p);
    Row* rows = scratch.rows.data();
    for (int i = 0; i < p; ++i) {
        rows[i] = rows[std::size_t(p - 1) * p + i] = Row{0, 0, 0, 0};
        rows[std::size_t(i) * p] = rows[std::size_t(i) * p + p - 1] = Row{0, 0, 0, 0};
    }
    scratch.kindBits.resize(kinds.size() + 1);
    std::uint8_t* bits = scratch.kindBits.data();
    const std::uint16_t last = FillKindBits(kinds, bits);
    if (!cells) {
        for (int x = 0; x < size; ++x)
            std::memset(static_cast<void*>(rows + (x + 1) * p + 1), 0, std::size_t(size) * sizeof(Row));
        const std::uint32_t plane = std::uint32_t(size) * std::uint32_t(size);
        for (const ListedCell& e : list) {
            if (e.cell.empty() || e.index >= plane * std::uint32_t(size)) continue;
            const std::uint16_t k = e.cell.kind() < last ? e.cell.kind() : last;
            const std::uint64_t b = bits[k];
            const std::uint32_t x = e.index / plane, y = e.index / std::uint32_t(size) % std::uint32_t(size);
            const std::uint64_t at = std::uint64_t(1) << (e.index % std::uint32_t(size) + 1);
            Row& r = rows[(x + 1) * std::uint32_t(p) + (y + 1)];
            r.occ |= at;
            r.opq |= (b >> 1 & 1) * at;
            r.trn |= (b >> 2 & 1) * at;
            r.mis |= (b >> 3 & 1) * at;
        }
    }
    for (int x = 0; x < size && cells; ++x)
        for (int y = 0; y < size; ++y) {
            const Cell* cell = cells + (std::size_t(x) * size + y) * size;
#if defined(__SSE2__)
            if (size % 16 == 0) {
                rows[(x + 1) * p + (y + 1)] = ClassifyRowSse(cell, size, bits, last);
                continue;
            }
#endif
            rows[(x + 1) * p + (y + 1)] = ClassifyRow(cell, size, bits, last);
        }

    // Phase 1: face masks and the count.
    scratch.faceMasks.resize(std::size_t(size) * size);
    scratch.anyMask.resize(std::size_t(size) * size);
    const std::uint64_t inside = ((std::uint64_t(1) << size) - 1) << 1;
    MeshBuildResult result = MeshBuildResult::Complete;
    int rowsDone = 0;
    std::size_t faces = 0;
    for (int x = 0; x < size && result == MeshBuildResult::Complete; ++x)
        for (int y = 0; y < size; ++y) {
            if (Hidden(visible)) return MeshBuildResult::Abandoned;
            const Row& r = rows[(x + 1) * p + (y + 1)];
            std::uint64_t* face = scratch.faceMasks[std::size_t(x) * size + y].data();
            ++rowsDone;
            if (!r.occ) {
                scratch.anyMask[std::size_t(x) * size + y] = 0;
                continue;
            }
            const Row& lx = rows[x * p + (y + 1)];
            const Row& rx = rows[(x + 2) * p + (y + 1)];
            const Row& up = rows[(x + 1) * p + (y + 2)];
            const Row& dn = rows[(x + 1) * p + y];
            const Row zm{r.occ << 1, r.opq << 1, r.trn << 1, r.mis << 1};
            const Row zp{r.occ >> 1, r.opq >> 1, r.trn >> 1, r.mis >> 1};
            const Row* n[6] = {&zm, &lx, &zp, &rx, &up, &dn};
            std::uint64_t error = r.mis;
            for (int f = 0; f < 6; ++f) {
                const std::uint64_t empty = ~n[f]->occ & inside;
                face[f] = (r.opq & (empty | n[f]->trn)) | (r.trn & empty);
                error |= r.opq & n[f]->mis;
            }
            std::uint64_t limit = inside;
            if (error) limit &= (error & -error) - 1;  // only the cells before the first kindless one
            std::uint64_t any = 0;
            for (int f = 0; f < 6; ++f) {
                face[f] &= limit;
                any |= face[f];
                faces += Popcount(face[f]);
            }
            scratch.anyMask[std::size_t(x) * size + y] = any;
            if (error) {
                result = MeshBuildResult::MissingKind;
                break;
            }
        }
    if (faces > kMaxPackedFaces) return std::nullopt;

    // Phase 2: the outputs, grown once and written in place.
    out.faces = faces;
    out.mesh.vertices.resize(faces * 4);
    if (withCollider) out.collider.keys.resize(faces);
    std::uint64_t* vert = reinterpret_cast<std::uint64_t*>(out.mesh.vertices.data());
    static_assert(sizeof(engine::PackedVertex) == 8 && offsetof(engine::PackedVertex, u) == 4 &&
                  offsetof(engine::PackedVertex, v) == 6);
    std::uint64_t* key = out.collider.keys.data();
    constexpr std::uint64_t Bias = std::uint64_t(1) << 19;
    int lo[3] = {size, size, size}, hi[3] = {-1, -1, -1};
    std::size_t cursor = 0;  // into `list`
    for (int row = 0; row < rowsDone; ++row) {
        std::uint64_t any = scratch.anyMask[std::size_t(row)];
        if (!any) continue;
        const int x = row / size, y = row % size;
        const std::uint64_t* face = scratch.faceMasks[std::size_t(row)].data();
        const Cell* cell = cells ? cells + std::size_t(row) * size : nullptr;
        const std::uint32_t rowStart = std::uint32_t(row) * std::uint32_t(size);
        // The nine occupancy rows around this one (dx, dy in 0..2), loaded once for the row.
        std::uint64_t occ9[9];
        for (int dx = 0; dx < 3; ++dx)
            for (int dy = 0; dy < 3; ++dy) occ9[dx * 3 + dy] = rows[(x + dx) * p + (y + dy)].occ;
        const unsigned vx = unsigned(x > 0) | 2u | (unsigned(x < size - 1) << 2);
        const unsigned vy = unsigned(y > 0) | 2u | (unsigned(y < size - 1) << 2);
        const std::uint32_t cellXY = std::uint32_t(x) | std::uint32_t(y) << 8;
        const std::uint64_t keyXY = (std::uint64_t(x) + Bias) << 43 | (std::uint64_t(y) + Bias) << 23;
        lo[0] = std::min(lo[0], x), hi[0] = std::max(hi[0], x);
        lo[1] = std::min(lo[1], y), hi[1] = std::max(hi[1], y);
        lo[2] = std::min(lo[2], std::countr_zero(any) - 1);
        hi[2] = std::max(hi[2], 62 - std::countl_zero(any));
        while (any) {
            const int b = std::countr_zero(any);
            any &= any - 1;
            const int z = b - 1;
            const std::uint64_t bit = std::uint64_t(1) << b;
            unsigned mask = 0;
            for (int f = 0; f < 6; ++f) mask |= unsigned((face[f] & bit) != 0) << f;
            std::uint32_t g[9];
            for (int i = 0; i < 9; ++i) g[i] = std::uint32_t(occ9[i] >> z) & 7;
            const Around occupied = FromGroups(g);
            const unsigned vz = unsigned(z > 0) | 2u | (unsigned(z < size - 1) << 2);
            const unsigned in = (vx << 6) | (vy << 3) | vz;
            const Around open{{~occupied.w[0] & kInside.w[0][in], ~occupied.w[1] & kInside.w[1][in],
                               ~occupied.w[2] & kInside.w[2][in]}};
            std::uint16_t kindIndex;
            if (cell) {
                kindIndex = cell[z].kind();
            } else {
                // Cells with faces come in flat order, as the list does.
                while (list[cursor].index < rowStart + std::uint32_t(z)) ++cursor;
                kindIndex = list[cursor].cell.kind();
            }
            const MeshKind& kind = kinds[kindIndex];
            const std::uint32_t at = cellXY | std::uint32_t(z) << 16;
            for (unsigned m = mask; m; m &= m - 1) {
                const int f = std::countr_zero(m);
                const std::uint32_t shade =
                    kSpread[kShade.dark[f][Layer(occupied, kFaceAxis[f], kFaceLayer[f])]] |
                    kSpread[kShade.edge[f][Layer(open, kFaceAxis[f], 1)]] << 2;
                const auto& cw = kCornerWord[std::size_t(f)];
                const auto& uv = kind.packedUv[std::size_t(f)];
                for (int k = 0; k < 4; ++k)
                    vert[k] = std::uint64_t(cw[std::size_t(k)] + at + (((shade >> (8 * k)) & 0xFFu) << 27)) |
                              std::uint64_t(uv[std::size_t(k)]) << 32;
                vert += 4;
            }
            if (withCollider) {
                const std::uint64_t cellKey = keyXY | (std::uint64_t(z) + Bias) << 3;
                for (unsigned m = kDirMask[mask]; m; m &= m - 1)
                    *key++ = cellKey | unsigned(std::countr_zero(m));
            }
        }
    }
    if (withCollider && faces > 0) {
        out.collider.minCell = {lo[0], lo[1], lo[2]};
        out.collider.maxCell = {hi[0], hi[1], hi[2]};
    }
    return result;
}

}  // namespace

std::optional<MeshBuildResult> GeneratePacked(int size, const Cell* cells, const std::vector<MeshKind>& kinds,
                                              PackedChunk& out, bool withCollider,
                                              const std::atomic<bool>* visible) {
    return BuildPacked(size, cells, {}, kinds, out, withCollider, visible);
}

std::optional<MeshBuildResult> GeneratePacked(int size, std::span<const ListedCell> list,
                                              const std::vector<MeshKind>& kinds, PackedChunk& out,
                                              bool withCollider, const std::atomic<bool>* visible) {
    return BuildPacked(size, nullptr, list, kinds, out, withCollider, visible);
}

MeshBuildResult Generate(int size, const Cell* cells, const std::vector<MeshKind>& kinds, MeshLists& out,
                         const std::atomic<bool>* visible) {
    // The row walk reads eight cells as one little-endian word; other machines take the cell walk.
    const bool byRow = std::endian::native == std::endian::little && size <= kMaxRowBits;
    return Build(size, cells, kinds, out, visible, byRow);
}

MeshBuildResult GenerateByCell(int size, const Cell* cells, const std::vector<MeshKind>& kinds,
                               MeshLists& out, const std::atomic<bool>* visible) {
    return Build(size, cells, kinds, out, visible, false);
}

}  // namespace Cubist::ChunkMesher
