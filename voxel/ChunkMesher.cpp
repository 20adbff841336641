#include "voxel/ChunkMesher.h"

#include <bit>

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

struct Entry {
    std::uint16_t x, y, z, kind;
    std::uint8_t mask;
};

// Scratch reused by each worker thread so a build allocates nothing once warm.
struct Scratch {
    std::vector<std::uint8_t> grid;
    std::vector<Entry> entries;
};

Scratch& ThreadScratch() {
    thread_local Scratch scratch;
    return scratch;
}

}  // namespace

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
    return kind;
}

std::vector<MeshKind> MakeKinds(const BlockDictionary& dictionary, int tiling, float padding) {
    std::vector<MeshKind> kinds;
    kinds.reserve(dictionary.blocksInfo.size());
    for (const BlockInfo& info : dictionary.blocksInfo) kinds.push_back(MakeKind(info, tiling, padding));
    return kinds;
}

MeshBuildResult Generate(int size, const Cell* cells, const std::vector<MeshKind>& kinds, MeshLists& out,
                         const std::atomic<bool>* visible) {
    if (size < 1) return MeshBuildResult::Complete;
    Scratch& scratch = ThreadScratch();

    // Classify every cell into a grid with a one-cell empty border, so neighbour reads need no bounds
    // checks and cells beyond the chunk read as empty whatever the next chunk holds.
    const int p = size + 2;
    const int pp = p * p;
    scratch.grid.assign(std::size_t(p) * pp, Empty);
    std::uint8_t* grid = scratch.grid.data();
    const std::size_t kindCount = kinds.size();
    for (int x = 0; x < size; ++x)
        for (int y = 0; y < size; ++y) {
            const Cell* row = cells + (std::size_t(x) * size + y) * size;
            std::uint8_t* g = grid + (x + 1) * pp + (y + 1) * p + 1;
            for (int z = 0; z < size; ++z) {
                const Cell c = row[z];
                g[z] = c.empty()              ? Empty
                       : c.kind >= kindCount  ? NoKindClass
                       : kinds[c.kind].transparent ? Transparent
                                                   : Opaque;
            }
        }

    // need[block][neighbour]: 0 no face, 1 face, 2 a kind is missing.
    static constexpr std::uint8_t kNeed[4][4] = {
        {0, 0, 0, 0},  // empty cells are skipped before this is read
        {1, 0, 1, 2},  // opaque: faces toward empty and transparent cells
        {1, 0, 0, 0},  // transparent: faces toward empty cells only
        {2, 2, 2, 2},  // the block itself has no kind
    };
    const int step[6] = {-1, -pp, 1, pp, p, -p};

    scratch.entries.clear();
    MeshBuildResult result = MeshBuildResult::Complete;
    std::size_t faces = 0;
    for (int x = 0; x < size && result == MeshBuildResult::Complete; ++x)
        for (int y = 0; y < size && result == MeshBuildResult::Complete; ++y) {
            const std::uint8_t* g = grid + (x + 1) * pp + (y + 1) * p + 1;
            const Cell* row = cells + (std::size_t(x) * size + y) * size;
            for (int z = 0; z < size; ++z) {
                if (visible && !visible->load(std::memory_order_relaxed)) {
                    result = MeshBuildResult::Abandoned;
                    break;
                }
                const std::uint8_t cls = g[z];
                if (cls == Empty) continue;
                std::uint8_t mask = 0;
                bool missing = false;
                for (int f = 0; f < 6; ++f) {
                    const std::uint8_t need = kNeed[cls][g[z + step[f]]];
                    missing |= need == 2;
                    mask |= std::uint8_t((need == 1) << f);
                }
                if (missing) {
                    result = MeshBuildResult::MissingKind;
                    break;
                }
                if (mask == 0) continue;
                scratch.entries.push_back(
                    {std::uint16_t(x), std::uint16_t(y), std::uint16_t(z), row[z].kind, mask});
                faces += std::size_t(std::popcount(mask));
            }
        }
    if (result == MeshBuildResult::Abandoned) return result;

    // Emit: the lists are grown once to their exact final size, then written in place.
    const std::size_t v0 = out.vertices.size();
    const std::size_t t0 = out.triangles.size();
    out.vertices.resize(v0 + faces * 4);
    out.uv.resize(out.uv.size() + faces * 4);
    out.triangles.resize(t0 + faces * 6);
    engine::Vector3* vert = out.vertices.data() + v0;
    engine::Vector2* uv = out.uv.data() + (out.uv.size() - faces * 4);
    int* tri = out.triangles.data() + t0;
    int base = static_cast<int>(v0);
    for (const Entry& e : scratch.entries) {
        const MeshKind& kind = kinds[e.kind];
        const float fx = e.x, fy = e.y, fz = e.z;
        for (int f = 0; f < 6; ++f) {
            if (!(e.mask & (1u << f))) continue;
            for (int c = 0; c < 4; ++c) {
                const std::uint8_t* o = kCorners[f][c];
                *vert++ = {fx + o[0], fy + o[1], fz + o[2]};
            }
            const auto& fuv = kind.uv[std::size_t(f)];
            uv[0] = fuv[0], uv[1] = fuv[1], uv[2] = fuv[2], uv[3] = fuv[3];
            uv += 4;
            tri[0] = base, tri[1] = base + 1, tri[2] = base + 2;
            tri[3] = base + 2, tri[4] = base + 3, tri[5] = base;
            tri += 6;
            base += 4;
        }
    }
    return result;
}

}  // namespace Cubist::ChunkMesher
