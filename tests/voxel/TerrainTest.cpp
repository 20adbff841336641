/*
 * Exercises the block terrain and its chunks through their public calls in a headless scene. The
 * fixture loads a new scene before each test, so a test starts with an empty chunk registry and
 * the same small catalogue of kinds. A write goes to the 16-cell chunk of one layer that contains
 * the cell, creating it when needed, and the tests read the result back through the terrain, the
 * chunk or the registry. Chunk ids are not reset between tests, because they keep counting in a
 * static field, so checks on them start from a value read at run time.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/core/Application.h"
#include "engine/physics/Physics.h"
#include "tests/voxel/VoxelFixture.h"
#include "voxel/VoxelUtils.h"

using namespace Cubist;
using namespace voxeltest;
using engine::Vector3;

using TerrainOps = VoxelScene;

// Origins are multiples of 16 rounded towards minus infinity, and the local index is the cell
// minus the origin, so it stays in 0..15. Cell -17 gives origin -32 and local 15. Division that
// truncates towards zero would put -17 into the chunk at -16 with local -1.
TEST_F(TerrainOps, CellToChunkForNegativeAndPositiveCells) {
    struct Case {
        int v, origin, local;
    } cases[] = {{17, 16, 1}, {-1, -16, 15}, {-16, -16, 0}, {-17, -32, 15}, {0, 0, 0}};
    for (const Case& c : cases) {
        terrain->SetBlockID(c.v, 0, 0, Stone, ChunkType::Common);
        // The lookup takes any cell of the chunk, not just its origin. Cells -1 and -16 reach the
        // same chunk, so the later of the two writes into one that already exists.
        Chunk* chunk = terrain->FindChunk(c.v, 0, 0, ChunkType::Common);
        ASSERT_NE(chunk, nullptr) << c.v;
        EXPECT_EQ(chunk->x, c.origin) << c.v;
        EXPECT_EQ(chunk->y, 0);
        EXPECT_EQ(chunk->GetBlockID(c.local, 0, 0), Stone) << c.v;
    }
    // Each axis converts on its own.
    terrain->SetBlockID(-1, -17, 33, Glass, ChunkType::Common);
    // World coordinates are floored to cells first: -0.5 becomes -1, -16.5 becomes -17 and 33.9
    // becomes 33. The chunk origin is then (-16, -32, 32), which leaves local cell (15, 15, 1).
    Chunk* chunk = terrain->FindChunk(Vector3{-0.5f, -16.5f, 33.9f}, ChunkType::Common);
    ASSERT_NE(chunk, nullptr);
    EXPECT_EQ(chunk->pos(), (Vector3{-16, -32, 32}));
    EXPECT_EQ(chunk->GetBlockID(15, 15, 1), Glass);
}

TEST_F(TerrainOps, NegativeCellIsInItsOwnLayerOnly) {
    terrain->SetBlockID(-1, 0, 0, Stone, ChunkType::Common);
    EXPECT_EQ(terrain->GetBlockID(Vector3{-1, 0, 0}, ChunkType::Common), Stone);
    // An empty cell reads as -1. The read goes to a layer that has no chunk here, and the next
    // check shows that reading did not create one.
    EXPECT_EQ(terrain->GetBlockID(Vector3{-1, 0, 0}, ChunkType::Hurt), -1);
    EXPECT_FALSE(terrain->ChunkExists(-1, 0, 0, ChunkType::Hurt));
    // A world point belongs to the cell containing it.
    terrain->SetBlockID(Vector3{-0.5f, 2.9f, 0.1f}, Glass, ChunkType::Common);
    EXPECT_EQ(terrain->GetBlockID(-1, 2, 0, ChunkType::Common), Glass);
    EXPECT_TRUE(terrain->ContainsBlock(Vector3{-0.01f, 2.0f, 0.99f}, ChunkType::Common));
}

// A chunk belongs to one layer, so the same cell can hold a different block in each. Two written
// layers make two chunks at the same origin; the read from Finish adds no third.
TEST_F(TerrainOps, LayersAreIndependent) {
    const BlockEntity e{Stone, 3, 4, 5};
    terrain->SetBlock(e, ChunkType::Common);
    terrain->SetBlock({Lava, 3, 4, 5}, ChunkType::Hurt);
    EXPECT_EQ(terrain->GetBlockID(3, 4, 5, ChunkType::Common), Stone);
    EXPECT_EQ(terrain->GetBlockID(3, 4, 5, ChunkType::Hurt), Lava);
    EXPECT_EQ(terrain->GetBlockID(3, 4, 5, ChunkType::Finish), -1);
    EXPECT_EQ(terrain->chunks.size(), 2u);
    terrain->RemoveBlockAt(3, 4, 5, ChunkType::Hurt);
    EXPECT_EQ(terrain->GetBlockID(3, 4, 5, ChunkType::Common), Stone);
    EXPECT_FALSE(terrain->ContainsBlock(3, 4, 5, ChunkType::Hurt));
}

// Without a layer argument, removal tries Common, then Hurt, then Finish, and stops after the
// first block it finds. A cell filled in all three therefore keeps its Hurt and Finish blocks
// after one call.
TEST_F(TerrainOps, RemoveBlockAtTakesTheFirstLayerCommonHurtFinish) {
    struct Case {
        std::vector<ChunkType> filled;
        std::vector<ChunkType> left;
    } cases[] = {
        {{ChunkType::Common, ChunkType::Hurt}, {ChunkType::Hurt}},
        {{ChunkType::Common, ChunkType::Hurt, ChunkType::Finish}, {ChunkType::Hurt, ChunkType::Finish}},
        {{ChunkType::Finish, ChunkType::Hurt}, {ChunkType::Finish}},
        {{ChunkType::Finish}, {}},
        {{}, {}},
    };
    int x = 0;
    for (const Case& c : cases) {
        // The half offsets aim at the middle of cell (x, 1, 0), away from the borders where
        // flooring could pick a neighbour.
        const Vector3 pos{float(x) + 0.5f, 1.5f, 0.5f};
        for (ChunkType layer : c.filled) terrain->SetBlockID(pos, Stone, layer);
        terrain->RemoveBlockAt(pos);
        for (ChunkType layer : {ChunkType::Common, ChunkType::Hurt, ChunkType::Finish}) {
            const bool expected = std::find(c.left.begin(), c.left.end(), layer) != c.left.end();
            EXPECT_EQ(terrain->ContainsBlock(pos, layer), expected)
                << "case x=" << x << " layer " << ToString(layer);
        }
        // Moving on by two cells gives each case a cell of its own, so blocks left by an earlier
        // case can't satisfy or break a later one.
        x += 2;
    }
}

// Writing -1 means removing. Where no chunk exists there is nothing to remove, so neither that
// write nor RemoveBlockAt may register one.
TEST_F(TerrainOps, EmptyIdCreatesNoChunkAndEmptyChunksStay) {
    terrain->SetBlockID(40, 0, 0, -1, ChunkType::Common);
    terrain->RemoveBlockAt(Vector3{40, 0, 0}, ChunkType::Common);
    EXPECT_FALSE(terrain->ChunkExists(40, 0, 0, ChunkType::Common));
    EXPECT_TRUE(terrain->chunks.empty());

    // Once a real block has created the chunk, taking out its last block leaves the chunk
    // registered with a count of 0. Code that walks the registry has to expect chunks without
    // blocks.
    terrain->SetBlockID(40, 0, 0, Stone, ChunkType::Common);
    terrain->RemoveBlockAt(40, 0, 0, ChunkType::Common);
    EXPECT_TRUE(terrain->ChunkExists(40, 0, 0, ChunkType::Common));
    EXPECT_EQ(terrain->FindChunk(40, 0, 0, ChunkType::Common)->count(), 0);
}

// Entries are applied in file order, so order matters within a layer: id 2 overwrites id 1 at (0,
// 0, 0), and id -1 erases the block that the entry before it put at (5, 0, 0). The Hurt entry at
// the origin survives because it lands in another layer.
TEST_F(TerrainOps, LaterEntryReplacesEarlierAndMinusOneRemoves) {
    MapFileObject map = VoxelUtils::ReadMapFileObject(R"({
      "CommonBlocks": [{"id": 1, "x": 0, "y": 0, "z": 0}, {"id": 2, "x": 0, "y": 0, "z": 0},
                       {"id": 1, "x": 5, "y": 0, "z": 0}, {"id": -1, "x": 5, "y": 0, "z": 0}],
      "HurtBlocks": [{"id": 3, "x": 0, "y": 0, "z": 0}]})");
    for (const auto& e : map.CommonBlocks) terrain->SetBlock(e, ChunkType::Common);
    // The JSON has no FinishBlocks key, so parsing has to accept a missing list and this loop has
    // nothing to add.
    for (const auto& e : map.FinishBlocks) terrain->SetBlock(e, ChunkType::Finish);
    for (const auto& e : map.HurtBlocks) terrain->SetBlock(e, ChunkType::Hurt);
    EXPECT_EQ(terrain->GetBlockID(0, 0, 0, ChunkType::Common), Glass);
    EXPECT_EQ(terrain->GetBlockID(0, 0, 0, ChunkType::Hurt), Lava);
    EXPECT_EQ(terrain->GetBlockID(5, 0, 0, ChunkType::Common), -1);
}

TEST_F(TerrainOps, GetBlockGivesIdKindAndChunk) {
    terrain->SetBlockID(1, 2, 3, Glass, ChunkType::Common);
    terrain->SetBlockID(2, 2, 3, Unknown, ChunkType::Common);
    // The fractional point is floored to cell (1, 2, 3), the one written above.
    auto glass = terrain->GetBlock(Vector3{1.2f, 2.2f, 3.2f}, ChunkType::Common);
    ASSERT_TRUE(glass.has_value());
    EXPECT_EQ(glass->id, Glass);
    ASSERT_NE(glass->blockInfo, nullptr);
    EXPECT_TRUE(glass->blockInfo->transparent);
    EXPECT_EQ(glass->ToString(), "Glass");
    EXPECT_EQ(glass->parent, terrain->FindChunk(1, 2, 3, ChunkType::Common));
    // An id missing from the catalogue is still stored, without a kind.
    auto unknown = terrain->GetBlock(2, 2, 3, ChunkType::Common);
    ASSERT_TRUE(unknown.has_value());
    EXPECT_EQ(unknown->id, Unknown);
    EXPECT_EQ(unknown->blockInfo, nullptr);
    EXPECT_EQ(unknown->ToString(), "ERROR");
    // A second catalogue that knows only the unknown id. SetBlockInfo searches it by the block's
    // own id and replaces the kind only on a match, so one call turns "ERROR" into "Late" while
    // the other leaves Glass as it was.
    BlockDictionary more;
    more.blocksInfo.resize(1);
    more.blocksInfo[0].id = Unknown;
    more.blocksInfo[0].blockName = "Late";
    unknown->SetBlockInfo(&more);
    EXPECT_EQ(unknown->ToString(), "Late");
    glass->SetBlockInfo(&more);  // no entry for it there: the kind stays
    EXPECT_EQ(glass->ToString(), "Glass");
    // A missing block gives an empty optional in both situations: an empty cell of an existing
    // chunk, and a layer that has no chunk at that place.
    EXPECT_FALSE(terrain->GetBlock(3, 2, 3, ChunkType::Common).has_value());
    EXPECT_FALSE(terrain->GetBlock(1, 2, 3, ChunkType::Hurt).has_value());
}

// Corner a is included and corner b is left out on each axis, whichever way the axis runs. From x
// = 2 to x = 0 that fills 2 and 1, not 0 and 1. Equal coordinates on one axis make the whole box
// empty.
TEST_F(TerrainOps, FillIsAHalfOpenBoxFromAToB) {
    // Unlike Fill, this helper includes both ends, so the expected ranges are written as the first
    // and last filled cell.
    auto box = [](int x0, int x1, int y0, int y1, int z0, int z1) {
        std::set<Cell3> out;
        for (int x = x0; x <= x1; ++x)
            for (int y = y0; y <= y1; ++y)
                for (int z = z0; z <= z1; ++z) out.insert({x, y, z});
        return out;
    };
    struct Case {
        Vector3 a, b;
        std::set<Cell3> cells;
    } cases[] = {
        {{0, 0, 0}, {2, 2, 2}, box(0, 1, 0, 1, 0, 1)},
        {{2, 0, 0}, {0, 2, 2}, box(1, 2, 0, 1, 0, 1)},
        {{0, 0, 0}, {0, 5, 5}, {}},
        {{0.5f, 0.9f, 0}, {-1.5f, 2, 1}, box(-1, 0, 0, 1, 0, 0)},  // corners rounded down first
    };
    for (const Case& c : cases) {
        // The cases share one terrain and Cells collects the whole layer, so blocks of the
        // previous box have to go first.
        terrain->Clear();
        terrain->Fill(c.a, c.b, Stone, ChunkType::Common);
        EXPECT_EQ(Cells(ChunkType::Common), c.cells);
    }
}

TEST_F(TerrainOps, SphereSetsCellsCloserThanTheRadius) {
    terrain->Sphere({10.5f, 10.5f, 10.5f}, 1, Stone, ChunkType::Common);
    EXPECT_EQ(Cells(ChunkType::Common), (std::set<Cell3>{{10, 10, 10}}));

    terrain->Clear();
    terrain->Sphere({10.5f, 10.5f, 10.5f}, 2, Stone, ChunkType::Common);
    // With radius 2 the squared offset has to be below 4. A cube corner such as (1, 1, 1) has 3
    // and is in, while (2, 0, 0) has 4 and is out, so exactly the 27 cells of the cube remain.
    std::set<Cell3> cube;
    for (int i = 9; i <= 11; ++i)
        for (int j = 9; j <= 11; ++j)
            for (int k = 9; k <= 11; ++k) cube.insert({i, j, k});
    EXPECT_EQ(Cells(ChunkType::Common), cube);

    terrain->Clear();
    terrain->Sphere({0, 0, 0}, 3, Stone, ChunkType::Hurt);
    const auto cells = Cells(ChunkType::Hurt);
    EXPECT_TRUE(cells.count({2, 2, 0}));   // length sqrt(8) < 3
    EXPECT_FALSE(cells.count({3, 0, 0}));  // length 3 is not inside
    EXPECT_FALSE(cells.count({2, 2, 1}));  // length 3
    // Counts the integer offsets whose squared length is at most 8: 1 + 6 + 12 + 8 + 6 + 24 + 24 +
    // 12, for squared lengths 0, 1, 2, 3, 4, 5, 6 and 8. No offset has 7.
    EXPECT_EQ(cells.size(), 93u);
}

TEST_F(TerrainOps, SphereWithoutRadiusLogsAndSetsNothing) {
    for (int radius : {0, -2}) {
        // Emptied in each round, so that the message for radius 0 can't pass for the one expected
        // with -2.
        h.ClearLog();
        terrain->Sphere({0, 0, 0}, radius, Stone, ChunkType::Common);
        EXPECT_TRUE(h.HasError("Attemped creating a sphere but the radius is too small (<= 0)"));
        EXPECT_TRUE(h.HasError("Terrain")) << "the terrain object is the context";
        EXPECT_TRUE(terrain->chunks.empty());
    }
}

// Visible asks whether a neighbouring cell is empty. Ground, ceiling and wall also need a block in
// the cell itself, and look for an empty cell above, below or to the side. Side centre (1, 0, 0)
// has filled cells above and below but nothing at x = 2, so it is a wall and neither ground nor
// ceiling.
TEST_F(TerrainOps, NeighbourQueries) {
    // A 3x3x3 cube with a block on top of its centre column.
    terrain->Fill({-1, -1, -1}, {2, 2, 2}, Stone, ChunkType::Common);
    terrain->SetBlockID(0, 2, 0, Stone, ChunkType::Common);
    struct Case {
        int x, y, z;
        bool visible, ground, ceiling, wall;
    } cases[] = {
        {0, 0, 0, false, false, false, false},  // the buried centre
        {0, 1, 0, false, false, false, false},  // top centre, covered by the extra block
        {1, 1, 1, true, true, false, true},     // a top corner
        {0, -1, 0, true, false, true, false},   // bottom centre
        {1, 0, 0, true, false, false, true},    // side centre
        {0, 2, 0, true, true, false, true},
        {5, 5, 5, true, false, false, false},  // empty cell: visible only looks at neighbours
    };
    for (const Case& c : cases) {
        EXPECT_EQ(terrain->IsBlockVisible(c.x, c.y, c.z, ChunkType::Common), c.visible) << c.x << c.y << c.z;
        EXPECT_EQ(terrain->IsBlockGround(c.x, c.y, c.z, ChunkType::Common), c.ground) << c.x << c.y << c.z;
        EXPECT_EQ(terrain->IsBlockCeiling(c.x, c.y, c.z, ChunkType::Common), c.ceiling) << c.x << c.y << c.z;
        EXPECT_EQ(terrain->IsBlockWall(c.x, c.y, c.z, ChunkType::Common), c.wall) << c.x << c.y << c.z;
    }
    // Neighbours are looked up in the same layer only.
    terrain->SetBlockID(20, 0, 0, Lava, ChunkType::Hurt);
    terrain->SetBlockID(20, 1, 0, Stone, ChunkType::Common);
    EXPECT_TRUE(terrain->IsBlockGround(20, 0, 0, ChunkType::Hurt));
    // The edge of the 32-bit grid reads as empty beyond it.
    terrain->SetBlockID(2147483647, 0, 0, Stone, ChunkType::Common);
    EXPECT_TRUE(terrain->IsBlockWall(2147483647, 0, 0, ChunkType::Common));
}

// The registry is keyed by chunk origin and layer, and iterating it follows insertion. The origin
// chunk thus appears twice in the expected order, first for Common and last for Hurt.
TEST_F(TerrainOps, RegistryKeepsInsertionOrderAndChunksSitUnderTheTerrain) {
    const Vector3 cells[] = {{40, 0, 0}, {-1, 0, 0}, {0, 40, 0}, {5, 5, 5}, {0, 0, -40}};
    for (Vector3 c : cells) terrain->SetBlockID(c, Stone, ChunkType::Common);
    terrain->SetBlockID(Vector3{0, 0, 0}, Lava, ChunkType::Hurt);
    std::vector<Vector3> order;
    for (const auto& [key, chunk] : terrain->chunks) {
        order.push_back(chunk->pos());
        EXPECT_EQ(key.origin, (engine::Vector3Int{chunk->x, chunk->y, chunk->z}));
        EXPECT_EQ(key.type, chunk->ChunkType);
        EXPECT_EQ(chunk->parent(), terrain);
        ASSERT_TRUE(chunk->sceneObject);
        // The chunk's scene object hangs under the terrain's object, and its position equals the
        // chunk origin, so meshes built in local cells line up with world cells.
        EXPECT_EQ(chunk->sceneObject->parent(), terrain->sceneObject());
        EXPECT_EQ(chunk->sceneObject->transform().position(), chunk->pos());
    }
    EXPECT_EQ(order,
              (std::vector<Vector3>{{32, 0, 0}, {-16, 0, 0}, {0, 32, 0}, {0, 0, 0}, {0, 0, -48}, {0, 0, 0}}));
    // Deleting from the middle keeps the others in order.
    terrain->DeleteChunk(0, 40, 0, ChunkType::Common);
    terrain->DeleteChunk(0, 999, 0, ChunkType::Common);  // no chunk there: nothing
    std::vector<Vector3> after;
    for (Chunk* c : terrain->chunks.Snapshot()) after.push_back(c->pos());
    EXPECT_EQ(after, (std::vector<Vector3>{{32, 0, 0}, {-16, 0, 0}, {0, 0, 0}, {0, 0, -48}, {0, 0, 0}}));
}

// Ownership passes in through the unique_ptr, and the returned pointer only observes the
// registered chunk. When origin and layer are already taken the result is null and the registered
// chunk stays, so callers must check the result before using it.
TEST_F(TerrainOps, AddChunkTakesAFreeKeyOnly) {
    Chunk* first =
        terrain->AddChunk(std::make_unique<Chunk>(16, 0, 0, 16, ChunkType::Common), ChunkType::Common);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->parent(), terrain);
    EXPECT_EQ(terrain->AddChunk(std::make_unique<Chunk>(16, 0, 0, 16, ChunkType::Common), ChunkType::Common),
              nullptr);
    EXPECT_EQ(terrain->chunks.size(), 1u);
    EXPECT_EQ(terrain->FindChunk(20, 3, 3, ChunkType::Common), first);
}

// The order is by x, then y, then z, whatever the order of the writes. Coordinates are chunk
// origin plus local index: x = -3 is local 13 in the chunk at -16. Ids without a catalogue entry
// are listed too.
TEST_F(TerrainOps, GetBlocksListsCellsInXYZOrderWithWorldCoordinates) {
    terrain->SetBlockID(-2, 3, 1, Stone, ChunkType::Common);
    terrain->SetBlockID(-3, 0, 0, Glass, ChunkType::Common);
    terrain->SetBlockID(-2, 0, 5, Stone, ChunkType::Common);
    terrain->SetBlockID(-2, 0, 4, Unknown, ChunkType::Common);
    Chunk* chunk = terrain->FindChunk(-1, 0, 0, ChunkType::Common);
    ASSERT_NE(chunk, nullptr);
    EXPECT_EQ(chunk->GetBlocks(),
              (std::vector<BlockEntity>{
                  {Glass, -3, 0, 0}, {Unknown, -2, 0, 4}, {Stone, -2, 0, 5}, {Stone, -2, 3, 1}}));
}

// The argument's type selects the meaning: a float is a distance in world units, an int a number
// of chunks, so 4 reaches 4 * 16 = 64 units. Distance runs to the chunk origin, which is why -16
// counts as 16 away. Results follow registration, not nearness.
TEST_F(TerrainOps, GetChunksWithinDistanceInRegistryOrder) {
    for (int x : {64, 0, 16, -16}) terrain->SetBlockID(x, 0, 0, Stone, ChunkType::Common);
    auto origins = [](const std::vector<Chunk*>& chunks) {
        std::vector<int> out;
        for (Chunk* c : chunks) out.push_back(c->x);
        return out;
    };
    EXPECT_EQ(origins(terrain->GetChunks(Vector3{0, 0, 0}, 16.0f)),
              (std::vector<int>{0, 16, -16}));  // inclusive
    EXPECT_EQ(origins(terrain->GetChunks(Vector3{0, 0, 0}, 15.9f)), (std::vector<int>{0}));
    EXPECT_EQ(origins(terrain->GetChunks(Vector3{0, 0, 0}, 4)),
              (std::vector<int>{64, 0, 16, -16}));  // 4 chunks
}

TEST_F(TerrainOps, ClearDestroysChunksAndChildrenButKeepsBatchBookkeeping) {
    terrain->SetBlockID(0, 0, 0, Stone, ChunkType::Common);
    terrain->SetBlockID(0, 0, 0, Lava, ChunkType::Hurt);
    auto* extra = terrain->sceneObject()->CreateChild("Decoration");
    // Refs turn false once their object is destroyed. They are taken before Clear because the raw
    // pointers can't be tested afterwards.
    engine::Ref<engine::SceneObject> extraRef(extra);
    engine::Ref<engine::SceneObject> chunkObject =
        terrain->FindChunk(0, 0, 0, ChunkType::Common)->sceneObject;
    terrain->Batch();
    EXPECT_EQ(terrain->lastBatch_chunkCount, 2);
    terrain->timer = 0.25f;
    terrain->Clear();
    EXPECT_TRUE(terrain->chunks.empty());
    EXPECT_FALSE(chunkObject);
    EXPECT_FALSE(extraRef);
    // Clear leaves the count of the last batch run and the timer alone. The stale 2 against the
    // present 0 chunks is what marks the batch as outdated, so resetting it in Clear would hide
    // that a new run is needed.
    EXPECT_EQ(terrain->lastBatch_chunkCount, 2);
    EXPECT_EQ(terrain->timer, 0.25f);
    EXPECT_TRUE(terrain->batchDirty());  // the count changed since the last run
    terrain->Batch();
    EXPECT_EQ(terrain->lastBatch_chunkCount, 0);
    EXPECT_FALSE(terrain->batchDirty());
}

// Names carry the chunk's id, so they stay distinct only as long as the counter is never reset,
// neither by Clear nor by loading a scene.
TEST_F(TerrainOps, ChunkNamesAreUniqueAcrossClearAndScenes) {
    std::set<std::string> names;
    // Has to run before each Clear or Load, since it reads names from chunks that are still alive.
    // The insert reports false for a name seen earlier.
    auto collect = [&] {
        for (const auto& [key, chunk] : terrain->chunks) {
            const std::string& name = chunk->sceneObject->name;
            EXPECT_EQ(name, "CHUNK_" + ToString(chunk->ChunkType) + "_" + std::to_string(chunk->id));
            EXPECT_TRUE(names.insert(name).second) << name;
        }
    };
    // Earlier tests in the same process may already have made chunks, so the ids are checked
    // relative to this value. The four chunks below take firstId to firstId + 3, with Finish
    // second.
    const int firstId = Chunk::curID;
    terrain->SetBlockID(0, 0, 0, Stone, ChunkType::Common);
    terrain->SetBlockID(0, 0, 0, Goal, ChunkType::Finish);
    collect();
    terrain->Clear();
    terrain->SetBlockID(0, 0, 0, Stone, ChunkType::Common);
    collect();
    Load();  // a new scene
    terrain->SetBlockID(0, 0, 0, Lava, ChunkType::Hurt);
    collect();
    EXPECT_EQ(names.size(), 4u);
    EXPECT_EQ(Chunk::curID, firstId + 4);
    EXPECT_TRUE(names.count("CHUNK_Finish_" + std::to_string(firstId + 1)));
}

// Creating a Hurt or Finish chunk turns off physical contact between its collider and the
// player's. Common chunks keep it, as the player has to stand on them.
TEST_F(TerrainOps, HazardChunksIgnoreThePlayersCollider) {
    terrain->SetBlockID(0, 0, 0, Stone, ChunkType::Common);
    terrain->SetBlockID(0, 0, 0, Lava, ChunkType::Hurt);
    terrain->SetBlockID(0, 0, 0, Goal, ChunkType::Finish);
    auto* playerCollider = player->GetComponent<engine::Collider>();
    ASSERT_NE(playerCollider, nullptr);
    auto ignores = [&](ChunkType layer) {
        return engine::Physics::GetIgnoreCollision(playerCollider,
                                                   terrain->FindChunk(0, 0, 0, layer)->collider.get());
    };
    EXPECT_FALSE(ignores(ChunkType::Common));
    EXPECT_TRUE(ignores(ChunkType::Hurt));
    EXPECT_TRUE(ignores(ChunkType::Finish));
    EXPECT_TRUE(h.warnings().empty());
}

struct TerrainWithoutPlayer : VoxelScene {
    // The empty function means no extra terrain setup, and false leaves out the object tagged
    // Player.
    void SetUp() override { Load({}, false); }
};

// The player is looked up only for layers that ignore it, so a Common chunk stays silent and the
// first Hurt chunk gives a single warning.
TEST_F(TerrainWithoutPlayer, HazardChunkWarns) {
    terrain->SetBlockID(0, 0, 0, Stone, ChunkType::Common);
    EXPECT_TRUE(h.warnings().empty());
    terrain->SetBlockID(0, 0, 0, Lava, ChunkType::Hurt);
    ASSERT_EQ(h.warnings().size(), 1u);
    EXPECT_NE(h.warnings()[0].find("Player not found for IgnoreCollision"), std::string::npos);
}

// A chunk built by hand has no terrain and hence no catalogue to resolve kinds from. It still
// stores ids, but its blocks have no kind and print as "ERROR", and each block made this way logs
// a warning.
TEST_F(TerrainOps, ChunkWithoutTerrain) {
    Chunk loose(0, 0, 0, 4, ChunkType::Common);
    loose.SetBlockID(1, 1, 1, Stone);
    ASSERT_EQ(h.warnings().size(), 1u);
    EXPECT_NE(h.warnings()[0].find("A block has been created using 'new Block()', please create block using "
                                   "VoxelTerrain.SetBlockID() instead."),
              std::string::npos);
    h.ClearLog();
    Block byHand(&loose, Stone);
    EXPECT_EQ(byHand.blockInfo, nullptr);
    EXPECT_EQ(h.warnings().size(), 1u);
    auto block = loose.GetBlock(1, 1, 1);
    ASSERT_TRUE(block.has_value());
    EXPECT_EQ(block->blockInfo, nullptr);
    EXPECT_EQ(block->ToString(), "ERROR");
    // With no registry to leave, Delete only logs. The chunk is a local variable, remains usable
    // below and ends with the test's scope.
    loose.Delete();
    EXPECT_TRUE(
        h.HasError("This chunk has been created without a terrain, to delete it, you must do it manually"));
    // Out of range: reads give none, writes do nothing.
    EXPECT_EQ(loose.GetBlockID(4, 0, 0), -1);
    EXPECT_FALSE(loose.GetBlock(-1, 0, 0).has_value());
    loose.SetBlockID(0, 4, 0, Stone);
    // Size 4 allows indices 0 to 3, so the write at y = 4 was dropped and only the block at (1, 1,
    // 1) counts.
    EXPECT_EQ(loose.count(), 1);
}

TEST_F(TerrainOps, ChunkEditsMarkBothDirtyFlags) {
    terrain->SetBlockID(0, 0, 0, Stone, ChunkType::Common);
    Chunk* chunk = terrain->FindChunk(0, 0, 0, ChunkType::Common);
    EXPECT_TRUE(chunk->dirty);
    EXPECT_TRUE(chunk->chunkManager->dirty);
    // Both flags are already set by the first write, so they are lowered by hand to prove that
    // Clear raises them itself.
    chunk->dirty = false;
    chunk->chunkManager->dirty = false;
    chunk->Clear();
    EXPECT_EQ(chunk->count(), 0);
    EXPECT_TRUE(chunk->dirty);
    EXPECT_TRUE(chunk->chunkManager->dirty);
}

TEST_F(TerrainOps, SetBlocksChecksEveryDimension) {
    terrain->SetBlockID(0, 0, 0, Stone, ChunkType::Common);
    Chunk* chunk = terrain->FindChunk(0, 0, 0, ChunkType::Common);
    using Array = Chunk::BlockArray;
    Array good(16, std::vector<std::vector<std::optional<Block>>>(16, std::vector<std::optional<Block>>(16)));
    good[2][3][4] = Block(chunk, Glass);
    good[5][0][0] = Block(chunk, Unknown);
    // One single column is a cell short, deep inside the array. Checking the outer sizes or only
    // the first row would miss it.
    Array shortZ = good;
    shortZ[7][7].pop_back();
    Array shortX(15, good[0]);
    for (const Array* bad : {&shortZ, &shortX}) {
        h.ClearLog();
        chunk->SetBlocks(*bad);
        EXPECT_TRUE(
            h.HasError("Chunk SetBlocks is invalid in size, please provide a 3D array of blocks with the "
                       "same size as the chunk."));
        // The sizes are checked before anything is stored, so a rejected array leaves the old
        // contents whole.
        EXPECT_EQ(chunk->GetBlockID(0, 0, 0), Stone);
    }
    chunk->dirty = false;
    // The array replaces the chunk's contents instead of merging with them: its empty entry at (0,
    // 0, 0) removes the stone, and the count is the two blocks it holds.
    chunk->SetBlocks(good);
    EXPECT_TRUE(chunk->dirty);
    EXPECT_EQ(chunk->count(), 2);
    EXPECT_EQ(chunk->GetBlockID(0, 0, 0), -1);
    EXPECT_EQ(chunk->GetBlock(2, 3, 4)->ToString(), "Glass");
    EXPECT_EQ(chunk->GetBlock(5, 0, 0)->blockInfo, nullptr);
}

// Keeps the dispose distance at or above the render distance, so that 60 against 80 becomes 80. A
// larger value such as 500 is left as it is.
TEST_F(TerrainOps, ValidateRaisesDisposeDistance) {
    terrain->renderDistance = 80;
    terrain->disposeDistance = 60;
    terrain->OnValidate();
    EXPECT_EQ(terrain->disposeDistance, 80);
    terrain->disposeDistance = 500;
    terrain->OnValidate();
    EXPECT_EQ(terrain->disposeDistance, 500);
}

TEST_F(TerrainOps, SavedWorldFiles) {
    namespace fs = std::filesystem;
    const fs::path data = engine::Application::persistentDataPath();
    for (const char* name : {"beta.vm", "alpha.vm", "notes.txt", "two.parts.vm"})
        std::ofstream(data / name) << "x";
    fs::create_directory(data / "folder.vm");
    // Only regular files ending in .vm count, so the text file and the folder are skipped. The
    // last extension alone is cut off, which keeps "two.parts", and the names come back sorted
    // although beta was written first.
    EXPECT_EQ(terrain->GetWorldList(), (std::vector<std::string>{"alpha", "beta", "two.parts"}));
    EXPECT_TRUE(terrain->WorldExists("alpha"));
    EXPECT_FALSE(terrain->WorldExists("notes"));
    terrain->RemoveWorld("alpha");
    EXPECT_FALSE(fs::exists(data / "alpha.vm"));
    terrain->RemoveWorld("alpha");  // already gone: nothing
    EXPECT_TRUE(h.errors().empty());
    // Names never leave the data folder.
    std::ofstream(data.parent_path() / (data.filename().string() + "-outside.vm")) << "x";
    // The file exists and the relative path would reach it, so false here comes from refusing the
    // name and not from a missing file.
    EXPECT_FALSE(terrain->WorldExists("../" + data.filename().string() + "-outside"));
    terrain->RemoveWorld("../" + data.filename().string() + "-outside");
    EXPECT_TRUE(fs::exists(data.parent_path() / (data.filename().string() + "-outside.vm")));
    EXPECT_FALSE(h.errors().empty());
    // Lies beside the data folder, so the test has to delete it itself.
    fs::remove(data.parent_path() / (data.filename().string() + "-outside.vm"));
    terrain->LoadWorld("beta", true);
    terrain->SaveWorld("gamma");
    EXPECT_FALSE(fs::exists(data / "gamma.vm"));
    EXPECT_TRUE(terrain->chunks.empty());
}

TEST_F(TerrainOps, KindLookupFollowsCatalogueChanges) {
    // Refers to the vector inside the present dictionary. It must not be used after the dictionary
    // is replaced further down, as that can free the vector.
    auto& infos = terrain->blockDictionary->blocksInfo;
    EXPECT_EQ(terrain->KindIndexOf(Glass), 1);
    // Asked twice so that an answer remembered from the first call is covered too. The edits below
    // then show that no remembered index outlives a change to the catalogue.
    EXPECT_EQ(terrain->KindIndexOf(Glass), 1);
    EXPECT_EQ(terrain->KindIndexOf(Unknown), -1);
    infos[1].id = 50;  // edited in place
    EXPECT_EQ(terrain->KindIndexOf(Glass), -1);
    EXPECT_EQ(terrain->KindIndexOf(50), 1);
    BlockInfo late;
    late.id = Unknown;
    infos.push_back(late);
    EXPECT_EQ(terrain->KindIndexOf(Unknown), 4);
    // Inserting at the front moves each entry up by one: the unknown id is now at 0 and at 5, and
    // the first match wins, while Stone goes from 0 to 1.
    infos.insert(infos.begin(), late);  // an earlier entry with the same id wins
    EXPECT_EQ(terrain->KindIndexOf(Unknown), 0);
    EXPECT_EQ(terrain->KindIndexOf(Stone), 1);
    terrain->blockDictionary = TestDictionary();
    EXPECT_EQ(terrain->KindIndexOf(Glass), 1);
    // Blocks resolve their kind when they are stored.
    terrain->SetBlockID(0, 0, 0, Glass, ChunkType::Common);
    // The block points at the catalogue entry itself, not at a copy, so the entry has to stay in
    // place for as long as the pointer is used.
    EXPECT_EQ(terrain->GetBlock(0, 0, 0, ChunkType::Common)->blockInfo,
              &terrain->blockDictionary->blocksInfo[1]);
}
