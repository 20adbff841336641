/*
 * Checks how block edits turn into chunk meshes, collision faces and static batches. An edit marks
 * its chunk dirty; a refresh, or showing a dirty chunk, starts a build that copies the blocks, and
 * the result is applied on the main thread when its queue is drained. ChunkBuilds tests place
 * blocks, move the camera, step frames and call Settle before they look at results. ManualBuilds
 * tests hold the builds back as jobs and run them by index, which makes each overlap repeatable.
 * The dirty flag and pendingBuilds tell whether the mesh shown is up to date.
 */
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <utility>

#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "tests/voxel/VoxelFixture.h"

using namespace Cubist;
using namespace voxeltest;
using engine::Vector3;

namespace {

// The chunk at the origin; the camera sits at its centre so its manager shows it.
struct ChunkBuilds : VoxelScene {
    // Sets one block and returns the chunk holding it on that layer. The terrain owns the chunk,
    // so the pointer is dead once the chunk is deleted or disposed of.
    Chunk* Place(int x, int y, int z, std::int16_t id = Stone, ChunkType layer = ChunkType::Common) {
        terrain->SetBlockID(x, y, z, id, layer);
        return terrain->FindChunk(x, y, z, layer);
    }
    void CameraAt(Vector3 p) { camera->transform().SetPosition(p); }
    // A packed vertex's side as a normal, and its uv as the 16-bit pair; a float uv as the stream holds it.
    static Vector3 PackedNormal(const engine::Mesh& m, int i) {
        // The low three bits of info hold the face direction.
        return engine::FaceNormal(engine::FaceDir(m.packed.vertices[std::size_t(i)].info & 7));
    }
    static std::pair<int, int> PackedUv(const engine::Mesh& m, int i) {
        const engine::PackedVertex& p = m.packed.vertices[std::size_t(i)];
        return {p.u, p.v};
    }
    static std::pair<int, int> Packed(engine::Vector2 uv) {
        // Adding a half rounds to the nearest step: 0.5 becomes 32768 and 1.0 becomes 65535.
        return {int(uv.x * 65535.0f + 0.5f), int(uv.y * 65535.0f + 0.5f)};
    }
    // Distinct collision faces (cell and side) the chunk's collider holds.
    static std::size_t ColliderFaces(const Chunk& c) {
        std::vector<engine::Face> unique;
        // The collider may list a face twice, once for each triangle, so duplicates are dropped
        // before counting.
        for (const engine::Face& f : c.collider->localFaces())
            if (std::find(unique.begin(), unique.end(), f) == unique.end()) unique.push_back(f);
        return unique.size();
    }
};

// Builds run only when the test says so, in the order it picks.
struct ManualBuilds : ChunkBuilds {
    // Jobs stay in the list after they run, so an index is the order in which builds were started
    // since the last clear.
    std::vector<std::function<void()>> jobs;
    void SetUp() override {
        ChunkBuilds::SetUp();
        // From here a build has already taken its copy of the blocks when its job lands in the
        // list, but does no work until Run.
        Chunk::SetBuildRunner([this](std::function<void()> job) { jobs.push_back(std::move(job)); });
    }
    // The runner captures this fixture, so it has to be removed before the fixture is destroyed.
    void TearDown() override { Chunk::SetBuildRunner(nullptr); }
    // Runs one build and applies its result. The job alone changes nothing on the chunk: its
    // result waits in the main-thread queue until Drain.
    void Run(std::size_t i) {
        ASSERT_LT(i, jobs.size());
        jobs[i]();
        engine::MainThreadQueue::Instance().Drain();
    }
};

}  // namespace

TEST_F(ChunkBuilds, ChunkInRangeShowsAndGetsItsMeshAndCollider) {
    Chunk* near = Place(1, 2, 3);
    // x 200 falls in the chunk starting at 192, far outside the render distance of 30.
    Chunk* far = Place(200, 0, 0);
    EXPECT_FALSE(near->visible());
    EXPECT_TRUE(near->dirty);
    CameraAt({8, 8, 8});
    h.Step();  // a new chunk is examined in its first frame
    Settle();
    EXPECT_TRUE(near->visible());
    EXPECT_TRUE(near->renderer->enabled());
    EXPECT_EQ(near->renderer->sharedMaterial(), terrain->material);
    EXPECT_EQ(Faces(*near), 6);
    // A chunk mesh is its packed stream only: four vertices a face, each with its uv and side, the six
    // indices a face implied.
    EXPECT_TRUE(near->m->PackedOnly());
    // Six faces of six indices make 36, and six of four vertices make 24.
    EXPECT_EQ(near->m->indexCount(), 36u);
    EXPECT_EQ(near->m->packed.vertices.size(), 24u);
    EXPECT_EQ(PackedNormal(*near->m, 0), (Vector3{0, 0, -1}));  // front face first
    EXPECT_TRUE(near->m->dynamic);
    // The filter and the collider share the chunk's one mesh object.
    EXPECT_EQ(near->meshFilter->sharedMesh(), near->m);
    EXPECT_EQ(near->collider->sharedMesh(), near->m);
    EXPECT_EQ(ColliderFaces(*near), 6u);
    EXPECT_FALSE(near->dirty);
    // Building clears dirty but raises needsBatching: the new mesh is not in a static batch yet.
    EXPECT_TRUE(near->needsBatching);
    EXPECT_FALSE(far->visible());
    EXPECT_EQ(Faces(*far), 0);
    // The far chunk was never built, and staying dirty is what makes it build once it is shown.
    EXPECT_TRUE(far->dirty);
}

TEST_F(ChunkBuilds, DistanceIsCheckedOncePerUpdateRate) {
    Chunk* chunk = Place(0, 0, 0);
    CameraAt({8, 8, 8});
    h.Step();
    Settle();
    ASSERT_TRUE(chunk->visible());
    // Moving the camera hides nothing by itself; the chunk notices at its next distance check.
    CameraAt({500, 8, 8});
    h.Step();
    EXPECT_TRUE(chunk->visible()) << "the next check is a second away";
    h.StepSeconds(1.1);
    EXPECT_FALSE(chunk->visible());
    EXPECT_FALSE(chunk->renderer->enabled());
    EXPECT_EQ(chunk->collider->sharedMesh(), chunk->m) << "hiding only stops drawing";
    // The manager keeps the last state it decided on, which was visible before this check.
    EXPECT_TRUE(chunk->chunkManager->wasVisible);
}

TEST_F(ChunkBuilds, RenderDistanceBoundaryAndIgnoreYAxis) {
    // Distances run from the chunk's centre at (8, 8, 8), so z 38 is exactly 30 away and still
    // counts as in range, while 38.5 is not. With height ignored, y 500 adds nothing, and z 39 is
    // out because it is 31 away.
    struct Case {
        Vector3 camera;
        bool ignoreY;
        bool visible;
    } cases[] = {
        {{8, 8, 38}, false, true},  // exactly renderDistance (30) from the centre
        {{8, 8, 38.5f}, false, false}, {{8, 500, 8}, false, false},
        {{8, 500, 8}, true, true},  // height does not count
        {{8, 500, 39}, true, false},
    };
    for (const Case& c : cases) {
        // Each case loads a new terrain with its setting applied before a chunk exists.
        Load([&](VoxelTerrain& t) { t.ignoreYAxis = c.ignoreY; });
        Chunk* chunk = Place(0, 0, 0);
        CameraAt(c.camera);
        h.Step();
        Settle();
        EXPECT_EQ(chunk->visible(), c.visible) << c.camera.x << "," << c.camera.y << "," << c.camera.z;
        EXPECT_EQ(Faces(*chunk), c.visible ? 6 : 0);
    }
}

TEST_F(ChunkBuilds, FinishChunksShowOnlyWhenTheTerrainDrawsThem) {
    for (bool render : {false, true}) {
        Load([&](VoxelTerrain& t) { t.RenderFinishTriggers = render; });
        // Both blocks sit in the same cell: every layer has its own chunk, so neither replaces the
        // other.
        Chunk* goal = Place(1, 1, 1, Goal, ChunkType::Finish);
        Chunk* lava = Place(1, 1, 1, Lava, ChunkType::Hurt);
        CameraAt({8, 8, 8});
        h.StepSeconds(2);
        Settle();
        EXPECT_EQ(goal->visible(), render);
        // The chunk itself turns the request down, even when asked directly to become visible.
        EXPECT_EQ(goal->NewVisibleState(true), render);
        EXPECT_EQ(Faces(*goal), render ? 6 : 0);
        EXPECT_EQ(goal->collider->sharedMesh() != nullptr, render)
            << "an unshown finish chunk has no collision";
        EXPECT_TRUE(lava->visible());
        EXPECT_EQ(Faces(*lava), 6);
        EXPECT_EQ(terrain->GetBlockID(1, 1, 1, ChunkType::Finish), Goal)
            << "the block is there for detection";
    }
}

TEST_F(ChunkBuilds, MeshUsesTheTerrainsTilingAndPadding) {
    Load([](VoxelTerrain& t) {
        t.tiling = 4;
        t.UVPadding = 0.5f;
    });
    Chunk* chunk = Place(0, 0, 0, Glass);  // every face shows tile 2
    CameraAt({8, 8, 8});
    h.Step();
    Settle();
    ASSERT_EQ(Faces(*chunk), 6);
    const auto expected = chunk->GetUVs(2);
    // With four tiles a side a tile is 0.25 wide and tile 2 starts at x 0.5 in the top row.
    // Padding of 0.5 moves the corner in by half a tile, 0.125, so it lands at (0.625, 0.875).
    EXPECT_FLOAT_EQ(expected[0].x, 0.5f + 0.125f);
    EXPECT_FLOAT_EQ(expected[0].y, 1.0f - 0.125f);
    // Each face owns four consecutive vertices, in the corner order GetUVs returns.
    for (int f = 0; f < 6; ++f)
        for (int c = 0; c < 4; ++c) EXPECT_EQ(PackedUv(*chunk->m, f * 4 + c), Packed(expected[c]));
}

TEST_F(ChunkBuilds, BuildsSeeCatalogueAndTilingEdits) {
    Chunk* chunk = Place(0, 0, 0, Stone);
    Place(1, 0, 0, Glass);
    CameraAt({8, 8, 8});
    h.Step();
    Settle();
    // The stone keeps all six faces because glass is transparent, and the glass drops the one
    // against the stone: 6 + 5 = 11.
    EXPECT_EQ(Faces(*chunk), 11);  // the stone keeps its face toward the glass
    // Once the glass is opaque both touching faces are hidden, leaving 5 + 5 = 10. The edit goes
    // straight to the catalogue, so a full Refresh, which takes clean chunks too, is what brings
    // it into the mesh.
    terrain->blockDictionary->blocksInfo[1].transparent = false;
    terrain->Refresh();
    Settle();
    EXPECT_EQ(Faces(*chunk), 10);
    terrain->tiling = 2;  // tile 1 is now the top-right quarter
    terrain->Refresh();
    Settle();
    // Vertex 0 is the top left corner of the front face, and so of its tile.
    EXPECT_EQ(PackedUv(*chunk->m, 0), Packed(engine::Vector2{0.5f, 1.0f}));
    // Entry 0 is the stone. With two tiles a side tile 3 is the bottom right quarter, whose top
    // left corner is (0.5, 0.5).
    terrain->blockDictionary->blocksInfo[0].blockTexture.front = 3;
    terrain->Refresh();
    Settle();
    EXPECT_EQ(PackedUv(*chunk->m, 0), Packed(engine::Vector2{0.5f, 0.5f}));
}

TEST_F(ChunkBuilds, NoMaterialOrCatalogueMeansNoBuild) {
    struct Case {
        const char* name;
        std::function<void(VoxelTerrain&)> configure;
    } cases[] = {
        {"no material", [](VoxelTerrain& t) { t.material = nullptr; }},
        {"no dictionary", [](VoxelTerrain& t) { t.blockDictionary = nullptr; }},
        {"empty dictionary",
         [](VoxelTerrain& t) { t.blockDictionary = std::make_shared<BlockDictionary>(); }},
    };
    const std::string message = "The terrain does not contain a material or a block dictionary to render!";
    for (const Case& c : cases) {
        Load(c.configure);
        Chunk* chunk = Place(0, 0, 0);
        // The log is emptied so that the count below covers this Refresh alone.
        h.ClearLog();
        terrain->Refresh();
        EXPECT_TRUE(h.HasError(message)) << c.name;
        EXPECT_EQ(h.errors().size(), 1u) << c.name << ": the terrain stops before its chunks";
        h.ClearLog();
        chunk->SetVisible(true);  // a dirty chunk shown: its own Refresh refuses too
        Settle();
        EXPECT_TRUE(h.HasError(message)) << c.name;
        EXPECT_TRUE(h.HasError("CHUNK_Common_")) << c.name << ": the chunk's object is the context";
        // The refusal comes before a build is counted, so none is left pending.
        EXPECT_EQ(chunk->pendingBuilds(), 0) << c.name;
        EXPECT_EQ(Faces(*chunk), 0) << c.name;
    }
}

TEST_F(ChunkBuilds, BlockWithoutKindStopsTheBuildWithAPartialMesh) {
    Place(0, 0, 0);
    Place(0, 0, 2);
    // The two stones do not touch and come earlier in the build's walk over the cells, so their 2
    // x 6 faces are in the mesh when this block stops it.
    Chunk* chunk = Place(5, 5, 5, Unknown);
    CameraAt({8, 8, 8});
    h.Step();
    Settle();
    EXPECT_TRUE(
        h.HasError("Chunk while generating has detected an empty block info, do not forget to assign a "
                   "block dictionary with an updated array of valid block infos in your VoxelTerrain"));
    EXPECT_EQ(Faces(*chunk), 12) << "the faces of the blocks before it";
    // The partial mesh goes to the collider as well, so what is drawn and what is solid still
    // agree.
    EXPECT_EQ(ColliderFaces(*chunk), 12u);
}

TEST_F(ChunkBuilds, DisabledCollidersGetNoMesh) {
    Load([](VoxelTerrain& t) { t.enableColliders = false; });
    Chunk* chunk = Place(0, 0, 0);
    CameraAt({8, 8, 8});
    h.Step();
    Settle();
    EXPECT_EQ(Faces(*chunk), 6);
    // Only the collision is left out; the mesh is built and drawn as usual.
    EXPECT_EQ(chunk->collider->sharedMesh(), nullptr);
}

TEST_F(ChunkBuilds, TerrainRefreshBuildsAllAndHiddenOnesStayDirty) {
    Chunk* shown = Place(0, 0, 0);
    Chunk* hidden = Place(300, 0, 0);
    CameraAt({8, 8, 8});
    h.Step();
    Settle();
    ASSERT_FALSE(shown->dirty);
    // With the flag cleared, finding it set again later shows that Refresh reached this chunk and
    // its build was given up because it is hidden.
    hidden->dirty = false;  // pretend it was built once
    terrain->Refresh();     // dirty or not, every chunk
    Settle();
    EXPECT_FALSE(shown->dirty);
    EXPECT_EQ(Faces(*shown), 6);
    EXPECT_TRUE(hidden->dirty) << "an abandoned build leaves the chunk dirty";
    EXPECT_EQ(Faces(*hidden), 0);
}

TEST_F(ManualBuilds, FastRefreshRebuildsOnlyDirtyVisibleChunks) {
    Chunk* a = Place(0, 0, 0);
    // Chunks are 16 cells wide, so x 16 is the first cell of the next one.
    Chunk* b = Place(16, 0, 0);
    Place(300, 0, 0);  // hidden
    // Set by hand, and with no frame stepped afterwards, so the distance check cannot change it
    // back.
    a->SetVisible(true);
    b->SetVisible(true);
    ASSERT_EQ(jobs.size(), 2u);  // showing a dirty chunk builds it
    Run(0);
    Run(1);
    terrain->FastRefresh();
    EXPECT_EQ(jobs.size(), 2u) << "nothing is dirty";
    Place(17, 0, 0);
    terrain->FastRefresh();
    ASSERT_EQ(jobs.size(), 3u);
    Run(2);
    // The block at 17 touches the one at 16 in the same chunk, so each loses a face: 12 - 2 = 10.
    EXPECT_EQ(Faces(*b), 10);
    EXPECT_EQ(Faces(*a), 6);
}

TEST_F(ManualBuilds, HiddenMidBuildKeepsTheOldMeshAndRebuildsWhenShown) {
    Chunk* chunk = Place(0, 0, 0);
    chunk->SetVisible(true);
    Run(0);
    ASSERT_EQ(Faces(*chunk), 6);
    Place(4, 0, 0);
    terrain->FastRefresh();
    ASSERT_EQ(jobs.size(), 2u);
    // Job 1 is already queued and has its copy of the blocks; hiding the chunk now is what makes
    // its result unwanted.
    chunk->SetVisible(false);
    Run(1);
    EXPECT_EQ(Faces(*chunk), 6) << "the abandoned build is not applied";
    // Still being dirty is what makes the next SetVisible(true) start a build; otherwise the
    // second block would never appear.
    EXPECT_TRUE(chunk->dirty);
    EXPECT_EQ(chunk->pendingBuilds(), 0);
    chunk->SetVisible(true);
    ASSERT_EQ(jobs.size(), 3u);
    Run(2);
    EXPECT_EQ(Faces(*chunk), 12);
    EXPECT_FALSE(chunk->dirty);
}

TEST_F(ManualBuilds, OverlappingBuildsShowTheNewestWhateverTheFinishingOrder) {
    // Both orders of the two overlapping builds. In {2, 1} the older result comes last and must be
    // dropped, or the third block would vanish.
    for (std::vector<int> order : {std::vector<int>{1, 2}, {2, 1}}) {
        Load();
        jobs.clear();
        Chunk* chunk = Place(0, 0, 0);
        chunk->SetVisible(true);
        Run(0);
        Place(4, 0, 0);
        chunk->Refresh();  // build 1 sees two blocks
        Place(8, 0, 0);
        chunk->Refresh();  // build 2 sees three
        ASSERT_EQ(jobs.size(), 3u);
        for (int i : order) Run(std::size_t(i));
        // Three blocks that do not touch: 3 x 6 faces.
        EXPECT_EQ(Faces(*chunk), 18) << "order " << order[0] << order[1];
        EXPECT_FALSE(chunk->dirty);
        // A dropped result is counted as finished too, so nothing stays pending.
        EXPECT_EQ(chunk->pendingBuilds(), 0);
    }
}

TEST_F(ManualBuilds, ChangeAfterABuildStartedStaysDirty) {
    Chunk* chunk = Place(0, 0, 0);
    chunk->SetVisible(true);
    Place(4, 0, 0);  // after the build took its copy
    Run(0);
    EXPECT_EQ(Faces(*chunk), 6);
    // Applying a build clears dirty only if no block changed since its copy was taken; otherwise
    // FastRefresh would skip the chunk and the second block would stay out of sight.
    EXPECT_TRUE(chunk->dirty) << "the second block is not shown yet";
    terrain->FastRefresh();
    ASSERT_EQ(jobs.size(), 2u);
    Run(1);
    EXPECT_EQ(Faces(*chunk), 12);
    EXPECT_FALSE(chunk->dirty);
}

TEST_F(ManualBuilds, ResultOfADeletedChunkIsDropped) {
    Chunk* chunk = Place(0, 0, 0);
    chunk->SetVisible(true);
    // This reference turns false when the object is destroyed, so it can be tested after the chunk
    // is gone.
    engine::Ref<engine::SceneObject> object = chunk->sceneObject;
    terrain->DeleteChunk(0, 0, 0, ChunkType::Common);
    EXPECT_FALSE(object);
    EXPECT_FALSE(terrain->ChunkExists(0, 0, 0, ChunkType::Common));
    Run(0);  // must not touch the freed chunk
    h.Step();
    EXPECT_TRUE(h.errors().empty());
}

TEST_F(ManualBuilds, ResultIsDroppedWhenTheSceneObjectIsGone) {
    Chunk* chunk = Place(0, 0, 0);
    chunk->SetVisible(true);
    // Only the scene object is destroyed. The terrain still has the chunk, so unlike in the test
    // above the pointer may be read afterwards.
    engine::Object::Destroy(chunk->sceneObject.get());
    Run(0);
    EXPECT_EQ(Faces(*chunk), 0);
    // Nothing was applied, so the chunk must not claim to be up to date.
    EXPECT_TRUE(chunk->dirty);
}

TEST_F(ChunkBuilds, EditsRacingBuildsEndWithTheLastState) {
    // Edits and FastRefresh every frame while pool builds finish in any order; once they all finish the
    // mesh must be the one the final blocks give.
    Chunk* chunk = Place(0, 0, 0);
    chunk->SetVisible(true);
    // A fixed seed repeats the same run of edits each time; only the timing of the pool varies.
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> cell(0, 15), coin(0, 3);
    for (int frame = 0; frame < 200; ++frame) {
        // Five edits a frame, of which about one in four removes a block by writing -1.
        for (int e = 0; e < 5; ++e)
            terrain->SetBlockID(cell(rng), cell(rng), cell(rng), coin(rng) == 0 ? std::int16_t(-1) : Stone,
                                ChunkType::Common);
        terrain->FastRefresh();
        // Applies whatever has finished so far; slower builds stay pending and overlap those of
        // later frames.
        engine::MainThreadQueue::Instance().Drain();
    }
    Settle();
    EXPECT_FALSE(chunk->dirty);
    EXPECT_EQ(chunk->pendingBuilds(), 0);
    std::vector<Vector3> v;
    std::vector<int> t;
    std::vector<engine::Vector2> uv;
    // A direct call on the final blocks gives the reference the applied mesh is compared with.
    ASSERT_EQ(chunk->GenerateMesh(v, t, uv), MeshBuildResult::Complete);
    // The applied mesh is the packed stream of those lists.
    ASSERT_EQ(chunk->m->packed.vertices.size(), v.size());
    std::vector<Vector3> positions;
    std::vector<std::pair<int, int>> uvs, expectedUvs;
    // Positions are whole cell corners and compare exactly; the float uvs are first packed to 16
    // bits, as in the stream.
    for (std::size_t i = 0; i < v.size(); ++i) {
        const engine::PackedVertex& p = chunk->m->packed.vertices[i];
        positions.push_back({float(p.x), float(p.y), float(p.z)});
        uvs.push_back(PackedUv(*chunk->m, int(i)));
        expectedUvs.push_back(Packed(uv[i]));
    }
    EXPECT_EQ(positions, v);
    EXPECT_EQ(chunk->m->indexCount(), t.size());
    EXPECT_EQ(uvs, expectedUvs);
}

TEST_F(ChunkBuilds, FarUnusedChunksAreDisposedOnlyWhenAllowedAndClean) {
    struct Case {
        bool destroyUnused, managerDirty;
        bool disposed;
    } cases[] = {{false, false, false}, {true, true, false}, {true, false, true}};
    // Disposal needs both destroyUnused and a clean manager: the first case lacks the permission,
    // the second is dirty, and only the third goes.
    for (const Case& c : cases) {
        Load();
        Chunk* chunk = Place(0, 0, 0);
        chunk->chunkManager->destroyUnused = c.destroyUnused;
        chunk->chunkManager->dirty = c.managerDirty;
        CameraAt({8, 8, 8});
        h.Step();
        Settle();
        // z 100 is 92 away from the chunk's centre at z 8.
        CameraAt({8, 8, 100});  // beyond disposeDistance (60)
        h.StepSeconds(1.5);
        // The terrain is asked by position, because in the last case the chunk pointer is no
        // longer usable.
        EXPECT_EQ(!terrain->ChunkExists(0, 0, 0, ChunkType::Common), c.disposed);
        // One more frame shows that nothing still reaches for a removed chunk.
        h.Step();
        EXPECT_TRUE(h.errors().empty());
    }
}

TEST_F(ChunkBuilds, BatchingTimerHandsNewMeshesToStaticBatching) {
    EXPECT_EQ(terrain->timer, 1.0f) << "the interval starts the timer";
    Chunk* chunk = Place(0, 0, 0);
    // The object is marked static from the start, but joins a batch only once a mesh exists and
    // the timer runs out.
    EXPECT_TRUE(engine::StaticBatching::IsStatic(chunk->sceneObject.get()));
    CameraAt({8, 8, 8});
    h.Step();
    Settle();
    ASSERT_TRUE(chunk->needsBatching);
    EXPECT_FALSE(engine::StaticBatching::IsBatched(chunk->sceneObject.get()));
    // Longer than the one second interval, so exactly the timer, not a call from the test, starts
    // the batching.
    h.StepSeconds(1.2);
    EXPECT_TRUE(engine::StaticBatching::IsBatched(chunk->sceneObject.get()));
    EXPECT_TRUE(chunk->renderer->isPartOfStaticBatch());
    EXPECT_EQ(engine::StaticBatching::BatchRoot(chunk->sceneObject.get()), terrain->sceneObject());
    EXPECT_FALSE(chunk->needsBatching);
    EXPECT_EQ(terrain->lastBatch_chunkCount, 1);
    EXPECT_FALSE(terrain->batchDirty());
    // The count is compared over three more intervals, so a timer that batched without need would
    // show.
    const std::size_t combines = engine::StaticBatching::combineCount();
    h.StepSeconds(3);
    EXPECT_EQ(engine::StaticBatching::combineCount(), combines) << "nothing changed: no batching run";
}

TEST_F(ChunkBuilds, NegativeIntervalSwitchesBatchingOff) {
    for (float interval : {-1.0f, -0.5f}) {
        Load([&](VoxelTerrain& t) { t.staticBatchingInterval = interval; });
        // An interval of -1 leaves the timer at 0 and -0.5 is taken over as it is; neither value
        // may count as a timer that has run out.
        EXPECT_EQ(terrain->timer, interval == -1.0f ? 0.0f : -0.5f);
        Chunk* chunk = Place(0, 0, 0);
        CameraAt({8, 8, 8});
        h.Step();
        Settle();
        h.StepSeconds(3);
        EXPECT_FALSE(engine::StaticBatching::IsBatched(chunk->sceneObject.get())) << interval;
        EXPECT_EQ(terrain->lastBatch_chunkCount, 0) << interval;
        // The flag stays up, so the call by hand below still finds work.
        EXPECT_TRUE(chunk->needsBatching);
        terrain->FastBatch();  // by hand it still works
        EXPECT_TRUE(engine::StaticBatching::IsBatched(chunk->sceneObject.get())) << interval;
    }
}

TEST_F(ChunkBuilds, FastBatchRunsOnlyWhenSomethingChanged) {
    Place(0, 0, 0);
    // Cleared by hand without a build, which leaves the chunk count as the only change FastBatch
    // can see.
    terrain->FindChunk(0, 0, 0, ChunkType::Common)->dirty = false;
    terrain->FastBatch();
    EXPECT_EQ(terrain->lastBatch_chunkCount, 1) << "the chunk count changed";
    terrain->lastBatch_chunkCount = 7;
    terrain->lastBatch_chunkCount = 1;
    terrain->FastBatch();
    // The run recorded the chunk count but combined nothing, as no chunk was waiting with a new
    // mesh.
    EXPECT_EQ(engine::StaticBatching::combineCount(), 0u) << "no chunk had a new mesh";
    Place(1, 0, 0);  // dirty again
    // An edit in one chunk shows on the terrain, for refreshing and for batching alike.
    EXPECT_TRUE(terrain->dirty());
    EXPECT_TRUE(terrain->batchDirty());
}

TEST_F(ChunkBuilds, MainCameraIsTheFirstEnabledTaggedOne) {
    EXPECT_EQ(engine::Camera::main(), camera);
    auto* second = h.scene()->CreateObject("Second");
    second->tag = "MainCamera";
    auto* other = second->AddComponent<engine::Camera>();
    camera->SetEnabled(false);
    EXPECT_EQ(engine::Camera::main(), other);
    // The camera component is still enabled here; an inactive object is enough to rule it out.
    other->sceneObject()->SetActive(false);
    EXPECT_EQ(engine::Camera::main(), nullptr);
    // The chunk managers' cached camera is fetched again when the cached one is gone.
    camera->SetEnabled(true);
    // This call fills the cache, so the destruction below really leaves a stale entry to replace.
    EXPECT_EQ(ChunkManager::camera(), camera);
    engine::Object::Destroy(camera->sceneObject());
    other->sceneObject()->SetActive(true);
    EXPECT_EQ(ChunkManager::camera(), other);
}

namespace {

// The collider holds exactly the faces reading the applied mesh gives (a build hands them over one per quad,
// a mesh read back gives one per triangle), and the world has them at the chunk.
void ExpectCollisionIsTheAppliedMesh(const Chunk& c) {
    ASSERT_EQ(c.collider->sharedMesh(), c.m);
    std::vector<engine::Face> fromMesh;
    EXPECT_EQ(engine::ExtractGridFaces(*c.m, {}, fromMesh), 0u);
    // Comparing sets of keys ignores order and repeats, which differ between the two sources.
    auto keys = [](const std::vector<engine::Face>& faces) {
        std::set<std::uint64_t> k;
        for (const engine::Face& f : faces) k.insert(engine::CollisionWorld::Key(f.cell, f.dir));
        return k;
    };
    EXPECT_EQ(keys(c.collider->localFaces()), keys(fromMesh));
    const engine::CollisionWorld& world = engine::Physics::world();
    std::set<std::uint64_t> distinct;
    for (const engine::Face& f : fromMesh) {
        // Mesh faces are local to the chunk, the world's are not: cell (4, 0, 0) of a chunk at x
        // 16 is (20, 0, 0) in the world.
        const engine::Face placed{f.cell + engine::Vector3Int{c.x, c.y, c.z}, f.dir};
        distinct.insert(engine::CollisionWorld::Key(placed.cell, placed.dir));
        const auto owners = world.Owners(placed);
        EXPECT_NE(std::find(owners.begin(), owners.end(), c.collider->colliderId()), owners.end());
    }
    // The loop only proves that no face is missing; the equal count proves that none is left over
    // from an earlier build.
    EXPECT_EQ(world.BodyFaceCount(c.collider->colliderId()), distinct.size());
}

// Casts a ray down from y 5 and accepts only a hit at exactly 1, the top of a block in the lowest
// cell layer.
bool StandsOn(float x, float z) {
    engine::RaycastHit hit;
    return engine::Physics::Raycast(engine::Ray({x, 5, z}, {0, -1, 0}), hit, 10) && hit.point.y == 1.0f;
}

}  // namespace

// Builds read the collider's faces on the worker; whichever finishes last, the collision is the newest
// build's, exactly as reading its mesh would give.
TEST_F(ManualBuilds, CollisionIsTheNewestBuildsWhateverTheFinishingOrder) {
    for (std::vector<int> order : {std::vector<int>{1, 2}, {2, 1}}) {
        Load();
        jobs.clear();
        Chunk* chunk = Place(0, 0, 0);
        chunk->SetVisible(true);
        Run(0);
        ExpectCollisionIsTheAppliedMesh(*chunk);
        Place(4, 0, 0);
        chunk->Refresh();
        Place(8, 0, 0);
        chunk->Refresh();
        ASSERT_EQ(jobs.size(), 3u);
        Run(std::size_t(order[0]));
        // Checked between the two jobs as well: mesh and collision must change together, not just
        // agree at the end.
        ExpectCollisionIsTheAppliedMesh(*chunk);
        Run(std::size_t(order[1]));
        ExpectCollisionIsTheAppliedMesh(*chunk);
        EXPECT_EQ(ColliderFaces(*chunk), 18u) << "order " << order[0] << order[1];
        // The block at x 8 spans 8 to 9, so 8.5 is over its middle; 6.5 lies in the gap between
        // the blocks at 4 and 8.
        EXPECT_TRUE(StandsOn(8.5f, 0.5f)) << "order " << order[0] << order[1];
        EXPECT_FALSE(StandsOn(6.5f, 0.5f));
    }
}

// Colliders switched on or off while a build runs: the terrain's setting when the build is applied wins.
TEST_F(ManualBuilds, CollidersSwitchedDuringABuild) {
    for (bool onAtStart : {false, true}) {
        Load([&](VoxelTerrain& t) { t.enableColliders = onAtStart; });
        jobs.clear();
        Chunk* chunk = Place(0, 0, 0);
        chunk->SetVisible(true);
        // The build has already started under the old setting, so the result has to follow the new
        // one when it is applied.
        terrain->enableColliders = !onAtStart;
        Run(0);
        EXPECT_EQ(Faces(*chunk), 6);
        if (onAtStart) {
            EXPECT_EQ(chunk->collider->sharedMesh(), nullptr);
            // The block is drawn, yet the ray passes through it.
            EXPECT_FALSE(StandsOn(0.5f, 0.5f));
        } else {
            ExpectCollisionIsTheAppliedMesh(*chunk);
            EXPECT_TRUE(StandsOn(0.5f, 0.5f));
        }
    }
}

// Many chunks built on the pool at once, edits racing them: every chunk ends up colliding with its mesh.
TEST_F(ChunkBuilds, PoolBuiltCollisionMatchesEveryChunksMesh) {
    std::mt19937 rng(21);
    // Cells 0 to 40 reach into three chunks along each axis, up to 27 in all, and about one edit
    // in five removes a block.
    std::uniform_int_distribution<int> cell(0, 40), coin(0, 4);
    CameraAt({20, 20, 20});
    for (int frame = 0; frame < 30; ++frame) {
        for (int e = 0; e < 40; ++e)
            terrain->SetBlockID(cell(rng), cell(rng), cell(rng), coin(rng) == 0 ? std::int16_t(-1) : Stone,
                                ChunkType::Common);
        h.Step();
    }
    // Two seconds cover the once a second distance check, so chunks in range have been shown.
    h.StepSeconds(2);
    Settle();
    // Picks up chunks that were edited after their last build took its copy.
    terrain->FastRefresh();
    Settle();
    int checked = 0;
    for (const auto& [key, chunk] : terrain->chunks) {
        // Hidden or dirty chunks may hold an old mesh or none, so only finished ones are compared.
        if (!chunk->visible() || chunk->dirty) continue;
        ExpectCollisionIsTheAppliedMesh(*chunk);
        ++checked;
    }
    // Without a minimum the test would pass even if the loop had skipped every chunk.
    EXPECT_GE(checked, 8);
}
