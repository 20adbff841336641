#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "engine/core/Mesh.h"
#include "voxel/ChunkMath.h"
#include "voxel/ChunkMesher.h"
#include "voxel/ChunkStorage.h"

using namespace Cubist;
using engine::Vector2;
using engine::Vector3;

namespace {

// A 4^3 chunk with an opaque kind (index 0) and a transparent one (index 1), tiles 0..5 / 16..21.
struct MesherFixture : ::testing::Test {
    static constexpr int N = 4;
    ChunkCells cells{N};
    std::vector<MeshKind> kinds;
    MeshLists out;

    MesherFixture() {
        BlockInfo stone;
        stone.blockTexture = {0, 1, 2, 3, 4, 5};
        BlockInfo glass;
        glass.transparent = true;
        glass.blockTexture = {16, 17, 18, 19, 20, 21};
        kinds = {ChunkMesher::MakeKind(stone, 16, 0), ChunkMesher::MakeKind(glass, 16, 0)};
    }
    void Put(int x, int y, int z, std::uint16_t kind) {
        cells.Set(cells.Index(x, y, z), Cell::Make(1, kind));
    }
    MeshBuildResult Build(const std::atomic<bool>* visible = nullptr) {
        return ChunkMesher::Generate(N, cells.Share()->data(), kinds, out, visible);
    }
    int Faces() const { return int(out.vertices.size() / 4); }
    // Normal of face f from its first three corners, as Mesh::RecalculateNormals computes it.
    Vector3 Normal(int f) const {
        Vector3 a = out.vertices[f * 4], b = out.vertices[f * 4 + 1], c = out.vertices[f * 4 + 2];
        return Vector3::Cross(b - a, c - a).normalized();
    }
};

}  // namespace

TEST(ChunkMath, CellToChunkRoundsTowardMinusInfinity) {
    struct Case {
        int v, origin, local;
    } cases[] = {{0, 0, 0},
                 {15, 0, 15},
                 {16, 16, 0},
                 {17, 16, 1},
                 {-1, -16, 15},
                 {-16, -16, 0},
                 {-17, -32, 15},
                 {-2147483647 - 1, -2147483647 - 1, 0},
                 {2147483647, 2147483632, 15}};
    for (const Case& c : cases) {
        EXPECT_EQ(ChunkMath::Origin(c.v, 16), c.origin) << c.v;
        EXPECT_EQ(ChunkMath::Local(c.v, 16), c.local) << c.v;
    }
    // Sizes that are not powers of two take the division path.
    struct Odd {
        int v, size, origin;
    } odd[] = {{-1, 5, -5}, {-6, 5, -10}, {4, 5, 0}, {5, 5, 5}, {-7, 3, -9}, {7, 1, 7}, {-7, 1, -7}};
    for (const Odd& c : odd) {
        EXPECT_EQ(ChunkMath::Origin(c.v, c.size), c.origin) << c.v << " / " << c.size;
        EXPECT_EQ(ChunkMath::Local(c.v, c.size), c.v - c.origin);
    }
}

TEST(ChunkMath, WorldPointBelongsToTheCellContainingIt) {
    EXPECT_EQ(ChunkMath::ToCell({-0.5f, 2.9f, 0.1f}), (engine::Vector3Int{-1, 2, 0}));
    EXPECT_EQ(ChunkMath::ToCell({-0.0f, 16.0f, -16.0f}), (engine::Vector3Int{0, 16, -16}));
    EXPECT_EQ(ChunkMath::ToCell({1e20f, -1e20f, 0}).x, 2147483647);
    EXPECT_EQ(ChunkMath::ToCell({1e20f, -1e20f, 0}).y, -2147483647 - 1);
}

TEST(ChunkStorage, CellKeepsEveryIdAndKind) {
    for (std::int16_t id :
         {std::int16_t(-32768), std::int16_t(-2), std::int16_t(0), std::int16_t(1), std::int16_t(32767)})
        for (std::uint16_t kind : {std::uint16_t(0), std::uint16_t(7), std::uint16_t(65534), Cell::NoKind}) {
            const Cell c = Cell::Make(id, kind);
            EXPECT_EQ(c.id(), id);
            EXPECT_EQ(c.kind(), kind);
            EXPECT_FALSE(c.empty());
        }
    EXPECT_TRUE(Cell{}.empty());
    EXPECT_EQ(Cell{}.id(), Cell::EmptyId);
    EXPECT_EQ(Cell{}.kind(), Cell::NoKind);
    EXPECT_EQ(Cell::Make(Cell::EmptyId, Cell::NoKind), Cell{});
}

TEST(ChunkStorage, FourBytesPerCellAndCount) {
    EXPECT_EQ(ChunkCells::BytesPerCell(), 4u);
    ChunkCells c(16);
    EXPECT_EQ(c.Share()->size(), 4096u);
    EXPECT_EQ(c.count(), 0);
    c.Set(c.Index(1, 2, 3), Cell::Make(5, 0));
    c.Set(c.Index(1, 2, 3), Cell::Make(6, 0));
    c.Set(c.Index(0, 0, 0), Cell::Make(7, Cell::NoKind));
    EXPECT_EQ(c.count(), 2);
    EXPECT_EQ(c.at(c.Index(1, 2, 3)).id(), 6);
    EXPECT_EQ(c.Index(1, 2, 3), (1 * 16 + 2) * 16 + 3);
    c.Set(c.Index(1, 2, 3), Cell{});
    EXPECT_EQ(c.count(), 1);
    EXPECT_FALSE(c.InRange(16, 0, 0));
    EXPECT_FALSE(c.InRange(0, -1, 0));
    c.Clear();
    EXPECT_EQ(c.count(), 0);
}

TEST(GetUVs, TilesRowsFromTheTopAndPadding) {
    auto uv = ChunkMesher::GetUVs(17, 16, 0);
    EXPECT_FLOAT_EQ(uv[0].x, 1 / 16.0f);
    EXPECT_FLOAT_EQ(uv[0].y, 15 / 16.0f);
    EXPECT_FLOAT_EQ(uv[1].x, 2 / 16.0f);
    EXPECT_FLOAT_EQ(uv[1].y, 15 / 16.0f);
    EXPECT_FLOAT_EQ(uv[2].x, 2 / 16.0f);
    EXPECT_FLOAT_EQ(uv[2].y, 14 / 16.0f);
    EXPECT_FLOAT_EQ(uv[3].x, 1 / 16.0f);
    EXPECT_FLOAT_EQ(uv[3].y, 14 / 16.0f);

    auto padded = ChunkMesher::GetUVs(17, 16, 0.5f);
    const float inset = 1 / 32.0f;
    EXPECT_FLOAT_EQ(padded[0].x, 1 / 16.0f + inset);
    EXPECT_FLOAT_EQ(padded[0].y, 15 / 16.0f - inset);
    EXPECT_FLOAT_EQ(padded[2].x, 2 / 16.0f - inset);
    EXPECT_FLOAT_EQ(padded[2].y, 14 / 16.0f + inset);

    auto top = ChunkMesher::GetUVs(0, 16, 0);
    EXPECT_EQ(top[0], (Vector2{0, 1}));
    auto last = ChunkMesher::GetUVs(255, 16, 0);
    EXPECT_FLOAT_EQ(last[2].x, 1.0f);
    EXPECT_FLOAT_EQ(last[2].y, 0.0f);
}

TEST(GetUVs, OutsideTheAtlasIsAllZero) {
    for (auto [tile, tiling] : {std::pair{256, 16}, {-1, 16}, {0, 0}, {3, -2}, {4, 2}}) {
        for (Vector2 v : ChunkMesher::GetUVs(tile, tiling, 0.25f)) EXPECT_EQ(v, (Vector2{0, 0})) << tile;
    }
}

TEST_F(MesherFixture, SingleBlockFacesInOrderWithCornersAndUVs) {
    Put(1, 2, 3, 0);
    ASSERT_EQ(Build(), MeshBuildResult::Complete);
    ASSERT_EQ(out.vertices.size(), 24u);
    ASSERT_EQ(out.uv.size(), 24u);
    ASSERT_EQ(out.triangles.size(), 36u);
    // front, left, back, right, top, bottom
    const Vector3 normals[6] = {{0, 0, -1}, {-1, 0, 0}, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}, {0, -1, 0}};
    for (int f = 0; f < 6; ++f) {
        EXPECT_EQ(Normal(f), normals[f]) << "face " << f;
        auto uv = ChunkMesher::GetUVs(f, 16, 0);
        for (int c = 0; c < 4; ++c) EXPECT_EQ(out.uv[f * 4 + c], uv[c]) << f << "/" << c;
        const int expect[6] = {4 * f, 4 * f + 1, 4 * f + 2, 4 * f + 2, 4 * f + 3, 4 * f};
        for (int i = 0; i < 6; ++i) EXPECT_EQ(out.triangles[f * 6 + i], expect[i]);
    }
    // front face corners, exactly as listed
    EXPECT_EQ(out.vertices[0], (Vector3{1, 3, 3}));
    EXPECT_EQ(out.vertices[1], (Vector3{2, 3, 3}));
    EXPECT_EQ(out.vertices[2], (Vector3{2, 2, 3}));
    EXPECT_EQ(out.vertices[3], (Vector3{1, 2, 3}));
    // bottom face corners
    EXPECT_EQ(out.vertices[20], (Vector3{1, 2, 3}));
    EXPECT_EQ(out.vertices[21], (Vector3{2, 2, 3}));
    EXPECT_EQ(out.vertices[22], (Vector3{2, 2, 4}));
    EXPECT_EQ(out.vertices[23], (Vector3{1, 2, 4}));
}

TEST_F(MesherFixture, TrianglesAreClockwiseFromOutside) {
    Put(0, 0, 0, 0);
    ASSERT_EQ(Build(), MeshBuildResult::Complete);
    const Vector3 centre{0.5f, 0.5f, 0.5f};
    for (std::size_t t = 0; t < out.triangles.size(); t += 3) {
        Vector3 a = out.vertices[out.triangles[t]], b = out.vertices[out.triangles[t + 1]],
                c = out.vertices[out.triangles[t + 2]];
        // Our axes are left-handed (x right, y up, z forward): a triangle that runs clockwise seen from
        // outside has (b-a)x(c-a) pointing out of the block.
        Vector3 n = Vector3::Cross(b - a, c - a);
        EXPECT_GT(Vector3::Dot(n, a - centre), 0) << "triangle " << t / 3;
    }
}

TEST_F(MesherFixture, CullingBetweenNeighbours) {
    struct Case {
        const char* name;
        std::uint16_t a, b;  // kinds at (1,1,1) and (2,1,1)
        int faces;
    } cases[] = {
        {"opaque+opaque", 0, 0, 10},
        {"opaque+transparent", 0, 1, 11},  // the opaque block keeps its face toward the glass
        {"transparent+opaque", 1, 0, 11},
        {"transparent+transparent", 1, 1, 10},
    };
    for (const Case& c : cases) {
        cells.Clear();
        out = {};
        Put(1, 1, 1, c.a);
        Put(2, 1, 1, c.b);
        ASSERT_EQ(Build(), MeshBuildResult::Complete) << c.name;
        EXPECT_EQ(Faces(), c.faces) << c.name;
    }
    // Opaque at (1,1,1), glass at (2,1,1): the opaque block's right face is there, the glass's left is not.
    cells.Clear();
    out = {};
    Put(1, 1, 1, 0);
    Put(2, 1, 1, 1);
    ASSERT_EQ(Build(), MeshBuildResult::Complete);
    std::set<std::tuple<float, float, float>> normalsAtX2;
    for (int f = 0; f < Faces(); ++f) {
        bool onPlane = true;
        for (int c = 0; c < 4; ++c) onPlane &= out.vertices[f * 4 + c].x == 2.0f;
        if (onPlane) {
            Vector3 n = Normal(f);
            normalsAtX2.insert({n.x, n.y, n.z});
        }
    }
    EXPECT_EQ(normalsAtX2, (std::set<std::tuple<float, float, float>>{{1, 0, 0}}));
}

TEST_F(MesherFixture, BorderFacesAreAlwaysEmitted) {
    for (int x = 0; x < N; ++x)
        for (int y = 0; y < N; ++y)
            for (int z = 0; z < N; ++z) Put(x, y, z, 0);
    ASSERT_EQ(Build(), MeshBuildResult::Complete);
    EXPECT_EQ(Faces(), 6 * N * N);
}

TEST_F(MesherFixture, CheckerboardShowsEveryFace) {
    for (int x = 0; x < N; ++x)
        for (int y = 0; y < N; ++y)
            for (int z = 0; z < N; ++z)
                if ((x + y + z) % 2 == 0) Put(x, y, z, 0);
    ASSERT_EQ(Build(), MeshBuildResult::Complete);
    EXPECT_EQ(Faces(), 6 * N * N * N / 2);
}

TEST_F(MesherFixture, BlocksAreVisitedXThenYThenZ) {
    Put(0, 0, 3, 0);
    Put(0, 3, 0, 0);
    Put(3, 0, 0, 0);
    ASSERT_EQ(Build(), MeshBuildResult::Complete);
    ASSERT_EQ(Faces(), 18);
    EXPECT_EQ(out.vertices[3], (Vector3{0, 0, 3}));   // first block's front face, corner 3
    EXPECT_EQ(out.vertices[27], (Vector3{0, 3, 0}));  // second block
    EXPECT_EQ(out.vertices[51], (Vector3{3, 0, 0}));  // third block
    EXPECT_EQ(out.triangles[36], 24);
}

TEST_F(MesherFixture, AppendsAfterExistingListContent) {
    out.vertices.resize(5);
    out.uv.resize(5);
    out.triangles.resize(3);
    Put(0, 0, 0, 0);
    ASSERT_EQ(Build(), MeshBuildResult::Complete);
    EXPECT_EQ(out.vertices.size(), 29u);
    EXPECT_EQ(out.triangles[3], 5);
    EXPECT_EQ(out.triangles.back(), 5 + 20);
}

TEST_F(MesherFixture, MissingKindStopsBeforeThatBlock) {
    Put(0, 0, 0, 0);
    Put(2, 0, 0, 0);
    cells.Set(cells.Index(3, 3, 3), Cell::Make(9, Cell::NoKind));
    EXPECT_EQ(Build(), MeshBuildResult::MissingKind);
    EXPECT_EQ(Faces(), 12);  // the two blocks before it

    // An opaque block examines its neighbours' kinds: a kindless neighbour stops the build there.
    cells.Clear();
    out = {};
    Put(0, 0, 0, 0);
    Put(1, 1, 1, 0);
    cells.Set(cells.Index(1, 1, 2), Cell::Make(9, 7));  // kind index past the table also counts as none
    EXPECT_EQ(Build(), MeshBuildResult::MissingKind);
    EXPECT_EQ(Faces(), 6);

    // A transparent block does not look at its neighbours' kinds; the kindless block itself still stops it.
    cells.Clear();
    out = {};
    Put(1, 1, 1, 1);
    cells.Set(cells.Index(1, 1, 2), Cell::Make(9, Cell::NoKind));
    EXPECT_EQ(Build(), MeshBuildResult::MissingKind);
    EXPECT_EQ(Faces(), 5);
}

TEST_F(MesherFixture, HiddenChunkAbandonsTheBuild) {
    Put(0, 0, 0, 0);
    std::atomic<bool> visible{false};
    EXPECT_EQ(Build(&visible), MeshBuildResult::Abandoned);
    EXPECT_TRUE(out.vertices.empty());
    visible = true;
    EXPECT_EQ(Build(&visible), MeshBuildResult::Complete);
    EXPECT_EQ(Faces(), 6);
}

TEST(Mesher, RowAndCellWalksAgreeOnRandomChunks) {
    // Generate culls a z row at a time with bit masks; the per-cell walk is the plain reading of the rules.
    std::vector<MeshKind> kinds(3);
    kinds[1].transparent = true;
    for (int k = 0; k < 3; ++k) kinds[std::size_t(k)].uv[0][0] = Vector2{float(k), 0};
    std::mt19937 rng(11);
    for (int size : {1, 2, 5, 16, 31, 62}) {
        for (int round = 0; round < 12; ++round) {
            ChunkCells cells(size);
            const int fill = round % 4;  // from sparse to full
            std::uniform_int_distribution<int> pick(0, 99), kind(0, 2);
            for (int i = 0; i < size * size * size; ++i)
                if (pick(rng) < 25 * (fill + 1)) cells.Set(i, Cell::Make(1, std::uint16_t(kind(rng))));
            if (round >= 8) {  // a kindless block somewhere
                std::uniform_int_distribution<int> at(0, size * size * size - 1);
                cells.Set(at(rng), Cell::Make(9, round == 8 ? Cell::NoKind : std::uint16_t(5)));
            }
            MeshLists a, b;
            const auto dense = cells.Share();
            const auto ra = ChunkMesher::Generate(size, dense->data(), kinds, a);
            const auto rb = ChunkMesher::GenerateByCell(size, dense->data(), kinds, b);
            ASSERT_EQ(ra, rb) << "size " << size << " round " << round;
            ASSERT_EQ(a.vertices, b.vertices) << "size " << size << " round " << round;
            ASSERT_EQ(a.uv, b.uv);
            ASSERT_EQ(a.triangles, b.triangles);
            ASSERT_EQ(a.faces, b.faces);
            ASSERT_EQ(a.shade, b.shade) << "size " << size << " round " << round;
        }
    }
}

TEST(Mesher, WideChunksTakeTheCellWalk) {
    ChunkCells cells(64);
    cells.Set(cells.Index(63, 63, 63), Cell::Make(1, 0));
    cells.Set(cells.Index(0, 0, 0), Cell::Make(1, 0));
    cells.Set(cells.Index(0, 0, 1), Cell::Make(1, 0));
    std::vector<MeshKind> kinds(1);
    MeshLists out;
    ASSERT_EQ(ChunkMesher::Generate(64, cells.Share()->data(), kinds, out), MeshBuildResult::Complete);
    EXPECT_EQ(out.vertices.size() / 4, 16u);
    EXPECT_EQ(out.vertices.back(), (Vector3{63, 63, 64}));
}

TEST_F(MesherFixture, BuiltNormalsAreWhatRecalculatingGives) {
    Put(0, 0, 0, 0);
    Put(1, 0, 0, 1);
    Put(3, 3, 3, 0);
    Put(2, 3, 3, 0);
    ASSERT_EQ(Build(), MeshBuildResult::Complete);
    engine::Mesh mesh;
    mesh.SetVertices(out.vertices);
    mesh.SetTriangles(out.triangles);
    mesh.RecalculateNormals();
    EXPECT_EQ(out.normals, mesh.normals);
}

TEST(ChunkStorage, SharedSnapshotKeepsItsBlocks) {
    ChunkCells c(4);
    c.Set(0, Cell::Make(1, 0));
    auto snapshot = c.Share();
    c.Set(0, Cell::Make(2, 0));
    c.Set(1, Cell::Make(3, 0));
    EXPECT_EQ((*snapshot)[0].id(), 1);
    EXPECT_TRUE((*snapshot)[1].empty());
    EXPECT_EQ(c.at(0).id(), 2);
    auto second = c.Share();
    c.Clear();
    EXPECT_EQ((*second)[1].id(), 3);
    EXPECT_EQ(c.count(), 0);
    EXPECT_TRUE(c.at(1).empty());
}

namespace {

// A distinct block for every flat index, so a cell read back from the wrong place shows.
Cell BlockFor(int index) {
    return Cell::Make(std::int16_t(index % 30000 + 1), std::uint16_t(index % 7));
}

// Every cell of `c` against the expected cells, through at() and through ForEach (which must give the
// non-empty ones in flat order).
void ExpectCells(const ChunkCells& c, const std::vector<Cell>& expected, const std::string& what) {
    int blocks = 0;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        ASSERT_EQ(c.at(int(i)), expected[i]) << what << ": cell " << i;
        blocks += !expected[i].empty();
    }
    EXPECT_EQ(c.count(), blocks) << what;
    std::vector<std::pair<int, Cell>> visited, wanted;
    c.ForEach([&](int i, Cell cell) { visited.push_back({i, cell}); });
    for (std::size_t i = 0; i < expected.size(); ++i)
        if (!expected[i].empty()) wanted.push_back({int(i), expected[i]});
    EXPECT_TRUE(visited == wanted) << what << ": ForEach visited " << visited.size() << " of "
                                   << wanted.size();
    const auto dense = c.Share();
    ASSERT_EQ(dense->size(), expected.size()) << what;
    EXPECT_TRUE(std::equal(dense->begin(), dense->end(), expected.begin())) << what << ": snapshot differs";
}

}  // namespace

TEST(ChunkStorage, CrossingTheListLimitBothWaysKeepsEveryCell) {
    // Orders matter to the list: appending, inserting in front, and landing in the middle.
    enum class Order { Ascending, Descending, Scattered };
    struct Case {
        int size;
        int blocks;  // relative to the chunk's list limit when `pastLimit`, else absolute
        bool pastLimit;
        Order order;
    } cases[] = {
        {16, 1, false, Order::Ascending},    {16, 0, true, Order::Scattered},
        {16, 1, true, Order::Ascending},     {16, 1, true, Order::Descending},
        {16, 1, true, Order::Scattered},     {16, 300, true, Order::Scattered},
        {16, 4096, false, Order::Scattered}, {4, 1, true, Order::Scattered},
        {1, 1, false, Order::Ascending},     {5, 125, false, Order::Descending},
    };
    for (const Case& k : cases) {
        ChunkCells c(k.size);
        const int cells = k.size * k.size * k.size;
        const int n = std::min(cells, k.pastLimit ? c.SmallLimit() + k.blocks : k.blocks);
        const std::string what = "size " + std::to_string(k.size) + ", " + std::to_string(n) +
                                 " blocks, order " + std::to_string(int(k.order));
        // 1031 is prime and does not divide any size^3 used, so i * 1031 % cells visits every index once.
        auto indexAt = [&](int i) {
            switch (k.order) {
                case Order::Ascending:
                    return i;
                case Order::Descending:
                    return cells - 1 - i;
                case Order::Scattered:
                    return int(std::int64_t(i) * 1031 % cells);
            }
            return i;
        };
        std::vector<Cell> expected(static_cast<std::size_t>(cells));
        for (int round = 0; round < 2; ++round) {  // the second round fills the chunk again after Clear
            for (int i = 0; i < n; ++i) {
                const int at = indexAt(i);
                c.Set(at, BlockFor(at + round));
                expected[std::size_t(at)] = BlockFor(at + round);
            }
            EXPECT_EQ(c.dense(), n > c.SmallLimit()) << what;
            ExpectCells(c, expected, what + ", round " + std::to_string(round));
            c.Clear();
            EXPECT_FALSE(c.dense()) << what;
            EXPECT_EQ(c.StorageBytes(), 0u) << what;
            std::fill(expected.begin(), expected.end(), Cell{});
            ExpectCells(c, expected, what + ", cleared");
        }
        // Emptying the cells one by one keeps the others right all the way down, and the last one gone
        // frees the dense array too.
        for (int i = 0; i < n; ++i) {
            c.Set(indexAt(i), BlockFor(indexAt(i)));
            expected[std::size_t(indexAt(i))] = BlockFor(indexAt(i));
        }
        for (int i = 0; i < n; ++i) {
            c.Set(indexAt(i), Cell{});
            expected[std::size_t(indexAt(i))] = Cell{};
            if (i == n / 2) ExpectCells(c, expected, what + ", half removed");
        }
        ExpectCells(c, expected, what + ", all removed");
        EXPECT_FALSE(c.dense()) << what;
        EXPECT_EQ(c.StorageBytes(), 0u) << what;
    }
}

TEST(ChunkStorage, ListSnapshotKeepsItsBlocksThroughEditsAndTheSwitchToDense) {
    ChunkCells c(16);
    std::vector<Cell> before(4096);
    for (int at : {0, 17, 2000, 4095}) {
        c.Set(at, BlockFor(at));
        before[std::size_t(at)] = BlockFor(at);
    }
    ASSERT_FALSE(c.dense());
    const auto snapshot = c.Share();
    c.Set(17, Cell{});
    c.Set(2000, BlockFor(1));
    c.Set(5, BlockFor(5));
    for (int i = 0; i <= c.SmallLimit(); ++i) c.Set(100 + i, BlockFor(100 + i));
    ASSERT_TRUE(c.dense());
    const auto denseSnapshot = c.Share();
    c.Set(0, BlockFor(9));
    c.Clear();
    EXPECT_TRUE(std::equal(snapshot->begin(), snapshot->end(), before.begin()));
    EXPECT_TRUE((*denseSnapshot)[0] == BlockFor(0));
    EXPECT_TRUE((*denseSnapshot)[17].empty());
    EXPECT_TRUE((*denseSnapshot)[2000] == BlockFor(1));
    EXPECT_TRUE((*denseSnapshot)[100 + c.SmallLimit()] == BlockFor(100 + c.SmallLimit()));
}

TEST(ChunkStorage, CountFollowsBlocksInBothForms) {
    struct Step {
        int index;
        Cell cell;
        int change;  // expected change of count
    };
    const Cell a = Cell::Make(3, 0), b = Cell::Make(4, 1);
    struct Case {
        const char* name;
        std::vector<Step> steps;
    } cases[] = {
        {"the same block twice", {{7, a, 1}, {7, a, 0}}},
        {"another block over a block", {{7, a, 1}, {7, b, 0}}},
        {"empty over a block", {{7, a, 1}, {7, Cell{}, -1}}},
        {"empty over empty", {{7, Cell{}, 0}, {8, a, 1}, {7, Cell{}, 0}}},
        {"a kindless block counts", {{7, Cell::Make(9, Cell::NoKind), 1}, {7, Cell{}, -1}}},
    };
    for (bool dense : {false, true}) {
        for (const Case& k : cases) {
            ChunkCells c(16);
            // The dense form: filler past the limit, kept away from the cells the steps touch.
            if (dense)
                for (int i = 0; i <= c.SmallLimit(); ++i) c.Set(1000 + i, a);
            ASSERT_EQ(c.dense(), dense);
            int count = c.count();
            for (const Step& s : k.steps) {
                c.Set(s.index, s.cell);
                count += s.change;
                EXPECT_EQ(c.count(), count) << k.name << (dense ? " (dense)" : " (list)");
                EXPECT_EQ(c.at(s.index), s.cell) << k.name;
            }
            EXPECT_EQ(c.dense(), dense) << k.name;
        }
    }
}

TEST(Mesher, ListChunkMeshesLikeTheSameBlocksInADenseChunk) {
    std::vector<MeshKind> kinds(2);
    kinds[1].transparent = true;
    for (int k = 0; k < 2; ++k)
        for (int f = 0; f < 6; ++f) kinds[std::size_t(k)].uv[std::size_t(f)][0] = Vector2{float(k), float(f)};
    struct Block {
        int x, y, z;
        std::uint16_t kind;
    };
    struct Case {
        const char* name;
        std::vector<Block> blocks;
    } cases[] = {
        {"one block", {{3, 4, 5, 0}}},
        {"opaque beside glass", {{1, 1, 1, 0}, {2, 1, 1, 1}, {2, 2, 1, 0}}},
        {"chunk corners", {{0, 0, 0, 0}, {15, 15, 15, 1}, {0, 15, 0, 0}, {15, 0, 15, 0}}},
        {"a floor", {{4, 0, 4, 0}, {5, 0, 4, 0}, {4, 0, 5, 0}, {5, 0, 5, 0}, {4, 1, 4, 1}}},
        {"a kindless block", {{1, 1, 1, 0}, {8, 8, 8, Cell::NoKind}, {9, 9, 9, 0}}},
    };
    for (const Case& k : cases) {
        ChunkCells list(16), dense(16);
        for (const Block& b : k.blocks) {
            list.Set(list.Index(b.x, b.y, b.z), Cell::Make(1, b.kind));
            dense.Set(dense.Index(b.x, b.y, b.z), Cell::Make(1, b.kind));
        }
        // The dense chunk gets filler past the limit (in air away from the blocks), then loses it again: the
        // same blocks, in the dense form.
        const int filler = dense.SmallLimit() + 1;
        for (int i = 0; i < filler; ++i) dense.Set(1500 + i, Cell::Make(1, 0));
        for (int i = 0; i < filler; ++i) dense.Set(1500 + i, Cell{});
        ASSERT_FALSE(list.dense()) << k.name;
        ASSERT_TRUE(dense.dense()) << k.name;
        MeshLists a, b;
        const auto ra = ChunkMesher::Generate(16, list.Share()->data(), kinds, a);
        const auto rb = ChunkMesher::Generate(16, dense.Share()->data(), kinds, b);
        EXPECT_EQ(ra, rb) << k.name;
        EXPECT_FALSE(a.vertices.empty()) << k.name;
        EXPECT_EQ(a.vertices, b.vertices) << k.name;
        EXPECT_EQ(a.uv, b.uv) << k.name;
        EXPECT_EQ(a.triangles, b.triangles) << k.name;
        EXPECT_EQ(a.normals, b.normals) << k.name;
        EXPECT_EQ(a.faces, b.faces) << k.name;
        EXPECT_EQ(a.shade, b.shade) << k.name;
    }
}

namespace {

// The shade bytes of the face of cell (x, y, z) looking along `normal`, corner by corner; empty when the
// build has no such face.
std::vector<int> ShadeOf(const MeshLists& out, engine::Vector3Int cell, Vector3 normal) {
    for (std::size_t f = 0; f * 4 < out.vertices.size(); ++f) {
        if (out.normals[f * 4] != normal) continue;
        Vector3 lo = out.vertices[f * 4];
        for (int k = 1; k < 4; ++k) {
            const Vector3 v = out.vertices[f * 4 + k];
            lo = {std::min(lo.x, v.x), std::min(lo.y, v.y), std::min(lo.z, v.z)};
        }
        // The face's cell: its low corner, moved back into the block for the positive sides.
        const engine::Vector3Int at{int(lo.x) - (normal.x > 0), int(lo.y) - (normal.y > 0),
                                    int(lo.z) - (normal.z > 0)};
        if (at == cell) return {out.shade[f * 4], out.shade[f * 4 + 1], out.shade[f * 4 + 2], out.shade[f * 4 + 3]};
    }
    return {};
}

constexpr int Dark(int shade) {
    return shade & 3;
}
constexpr int Edges(int shade) {
    return shade >> 2;
}

}  // namespace

TEST_F(MesherFixture, LoneBlockHasNoCornerShadeAndEdgesAllRound) {
    Put(1, 1, 1, 0);
    ASSERT_EQ(Build(), MeshBuildResult::Complete);
    ASSERT_EQ(out.shade.size(), out.vertices.size());
    for (int s : out.shade) {
        EXPECT_EQ(Dark(s), 0);
        EXPECT_EQ(Edges(s), 3) << "each corner sits on two edges into air";
    }
}

TEST_F(MesherFixture, FloorDarkensBesideAWallAndLosesTheEdgeBetweenItsBlocks) {
    // A floor of two blocks along x at y = 0, and a block standing on the first one's +z neighbour.
    Put(1, 0, 1, 0);
    Put(2, 0, 1, 0);
    Put(1, 1, 2, 0);
    Put(1, 0, 2, 0);
    ASSERT_EQ(Build(), MeshBuildResult::Complete);
    const Vector3 up{0, 1, 0};
    // Top of (1, 0, 1): corners clockwise from (x0, z1): (0,1,1), (1,1,1), (1,1,0), (0,1,0) of the cell.
    const std::vector<int> top = ShadeOf(out, {1, 0, 1}, up);
    ASSERT_EQ(top.size(), 4u);
    EXPECT_EQ(Dark(top[0]), 1) << "the standing block beside the +z edge darkens its corners";
    EXPECT_EQ(Dark(top[1]), 1);
    EXPECT_EQ(Dark(top[2]), 0);
    EXPECT_EQ(Dark(top[3]), 0);
    // Edge bits: bit 0 along x, bit 1 along z. Toward +x the floor goes on, toward -x it ends in air.
    EXPECT_EQ(Edges(top[1]) & 1, 0) << "no line where the floor goes on";
    EXPECT_EQ(Edges(top[0]) & 1, 1) << "a line where the floor ends";
    EXPECT_EQ(Edges(top[0]) & 2, 0) << "+z is the block under the standing one";
    EXPECT_EQ(Edges(top[3]) & 2, 2) << "-z is air";
    // The front (-z) of the standing block: its bottom edge meets the floor's top, a concave corner, not an
    // edge into air.
    const std::vector<int> front = ShadeOf(out, {1, 1, 2}, {0, 0, -1});
    ASSERT_EQ(front.size(), 4u);
    // Front corners clockwise from the top left seen from outside: (0,1), (1,1), (1,0), (0,0) of x, y. The
    // floor in front darkens the lower ones, the right one more (the floor goes on past it); the upper ones
    // see only air.
    EXPECT_EQ(Dark(front[0]), 0);
    EXPECT_EQ(Dark(front[1]), 0);
    EXPECT_EQ(Dark(front[2]), 2);
    EXPECT_EQ(Dark(front[3]), 1);
    EXPECT_EQ(Edges(front[2]) & 2, 0);
}

TEST_F(MesherFixture, ChunkSeamsDrawNoEdge) {
    // A floor running out of the chunk at x = 3: beyond it may be more floor in the next chunk.
    Put(3, 0, 1, 0);
    ASSERT_EQ(Build(), MeshBuildResult::Complete);
    const std::vector<int> top = ShadeOf(out, {3, 0, 1}, {0, 1, 0});
    ASSERT_EQ(top.size(), 4u);
    EXPECT_EQ(Edges(top[1]) & 1, 0) << "+x is outside the chunk";
    EXPECT_EQ(Edges(top[0]) & 1, 1) << "-x is air in the chunk";
}
