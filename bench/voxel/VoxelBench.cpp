#include <benchmark/benchmark.h>
#include <malloc.h>

#include <chrono>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Threads.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/Collider.h"
#include "engine/render/MeshPacking.h"
#include "voxel/ChunkMesher.h"
#include "voxel/ChunkStorage.h"
#include "voxel/VoxelTerrain.h"
#include "voxel/VoxelUtils.h"

using namespace Cubist;

namespace {

// A catalogue the size of a real one: 50 kinds (49 hazard, 50 finish), every eighth transparent.
std::shared_ptr<BlockDictionary> Catalogue() {
    auto dict = std::make_shared<BlockDictionary>();
    for (int i = 0; i < 50; ++i) {
        BlockInfo info;
        // Ids start at 1, so entry i holds id i + 1, and LevelMap's 49 and 50 are the last two
        // entries.
        info.id = std::int16_t(i + 1);
        info.blockName = "Block" + std::to_string(i + 1);
        // True for i = 7, 15, up to 47, which are the ids 8, 16, up to 48: six transparent kinds.
        info.transparent = i % 8 == 7;
        info.blockTexture = {i, i, i, i, i + 1, i + 2};
        dict->blocksInfo.push_back(info);
    }
    return dict;
}

// A level-shaped map: runs of platforms and walls along a winding path, plus hazards and a finish.
MapFileObject LevelMap(std::size_t blocks) {
    MapFileObject map;
    // The fixed seed makes the map depend on the block count alone, so repeated runs measure the
    // same level.
    std::mt19937 rng(42);
    // Kinds stop at 48 because 49 and 50 are kept for the hazard and the finish.
    std::uniform_int_distribution<int> kind(1, 48), turn(0, 3), height(-1, 1), len(3, 9);
    // dir is 0 for +x, 1 for +z, 2 for -x and 3 for -z.
    int x = 0, y = 0, z = 0, dir = 0;
    // Checked only between runs, so the map may overshoot: a run adds up to 9 x 4 blocks and one
    // hazard. The path can also cross itself and list a cell more than once.
    while (map.CommonBlocks.size() + map.HurtBlocks.size() < blocks) {
        const int n = len(rng);
        const std::int16_t id = std::int16_t(kind(rng));
        for (int s = 0; s < n; ++s) {
            // A 3-wide strip one block thick with a low wall on one side.
            for (int w = -1; w <= 1; ++w) {
                // An odd dir walks along z, so the width goes along x: at x = 10 the strip covers
                // 9, 10 and 11, and the wall below stands at 12.
                const int bx = x + (dir % 2 ? w : 0), bz = z + (dir % 2 ? 0 : w);
                map.CommonBlocks.push_back({id, bx, y, bz});
            }
            map.CommonBlocks.push_back({id, x + (dir % 2 ? 2 : 0), y + 1, z + (dir % 2 ? 0 : 2)});
            // The position is tested first, so turn is drawn once a run, in its middle step; about
            // one run in four gets a hazard on its centre line.
            if (s == n / 2 && turn(rng) == 0) map.HurtBlocks.push_back({49, x, y + 1, z});
            x += dir == 0 ? 1 : dir == 2 ? -1 : 0;
            z += dir == 1 ? 1 : dir == 3 ? -1 : 0;
        }
        y += height(rng);
        // Always a quarter turn, never straight on or back: from 0 the path goes to 1 or 3. Adding
        // 3 instead of subtracting 1 keeps the value from going negative before the %.
        dir = (dir + (turn(rng) % 2 ? 1 : 3)) % 4;
    }
    // x and z have already moved one step past the last strip, and y has its last change of
    // height.
    map.FinishBlocks.push_back({50, x, y + 1, z});
    map.StartPositionInfo = {0.5f, 2.0f, 0.5f, 90.0f};
    return map;
}

// One terrain in its own scene, as a level has it.
struct World {
    engine::Scene scene{"Bench"};
    // Points to a component made in the scene above, so it is valid only as long as this World.
    VoxelTerrain* terrain;
    World() {
        auto* player = scene.CreateObject("Player");
        player->tag = "Player";
        player->AddComponent<engine::CharacterController>();
        auto* obj = scene.CreateObject("Terrain");
        terrain = obj->AddComponent<VoxelTerrain>();
        terrain->blockDictionary = Catalogue();
        terrain->material = std::make_shared<engine::Material>("Atlas");
    }
    // The map's three lists become three chunk types, so blocks from different lists do not share
    // a chunk type even where they are neighbours.
    void Place(const MapFileObject& map) {
        for (const auto& e : map.CommonBlocks) terrain->SetBlock(e, ChunkType::Common);
        for (const auto& e : map.FinishBlocks) terrain->SetBlock(e, ChunkType::Finish);
        for (const auto& e : map.HurtBlocks) terrain->SetBlock(e, ChunkType::Hurt);
    }
};

void BM_ParseMap1MB(benchmark::State& state) {
    MapFileObject map = LevelMap(1);
    std::string text = map.ToJson();
    // Asks for twice the blocks each time and builds the map anew until its text reaches 1 MB.
    while (text.size() < 1000000) {
        map = LevelMap(map.CommonBlocks.size() * 2);
        text = map.ToJson();
    }
    // Trim to about 1 MB of text.
    std::size_t n = map.CommonBlocks.size() * 1000000 / text.size();
    // The text is at least 1 000 000 bytes here, so n is never above the current size and the
    // resize only cuts. 40 000 blocks in 1.4 MB, for example, become 28 571.
    map.CommonBlocks.resize(n);
    text = map.ToJson() + "\n";
    for (auto _ : state) {
        MapFileObject parsed = VoxelUtils::ReadMapFileObject(text);
        benchmark::DoNotOptimize(parsed.CommonBlocks.data());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(text.size()));
    state.counters["text_MB"] = double(text.size()) / 1e6;
    state.SetLabel("target >= 300 MB/s");
}
BENCHMARK(BM_ParseMap1MB)->Unit(benchmark::kMillisecond);

void BM_ToJson50k(benchmark::State& state) {
    const MapFileObject map = LevelMap(50000);
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string text = map.ToJson();
        // The size is kept outside the loop because the string is gone at the end of each
        // iteration; freeing it is part of the timed work.
        bytes = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(bytes));
    state.counters["text_MB"] = double(bytes) / 1e6;
    state.SetLabel("target >= 150 MB/s");
}
BENCHMARK(BM_ToJson50k)->Unit(benchmark::kMillisecond);

void BM_Place50k(benchmark::State& state) {
    const MapFileObject map = LevelMap(50000);
    // Counts list entries, repeated cells included, as each of them costs a SetBlock call.
    const std::size_t blocks = map.CommonBlocks.size() + map.FinishBlocks.size() + map.HurtBlocks.size();
    std::size_t chunks = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Every iteration needs an empty terrain, or later ones would only overwrite blocks in
        // chunks that already exist. Making and destroying it stays outside the timing.
        auto world = std::make_unique<World>();
        state.ResumeTiming();
        world->Place(map);
        state.PauseTiming();
        chunks = world->terrain->chunks.size();
        world.reset();
        state.ResumeTiming();
    }
    // kIsRate divides by the elapsed time, so the value given is the total over all iterations.
    state.counters["blocks_per_s"] =
        benchmark::Counter(double(blocks) * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["chunks"] = double(chunks);
    state.SetLabel("target >= 20M blocks/s");
}
BENCHMARK(BM_Place50k)->Unit(benchmark::kMillisecond);

// The three 16^3 contents every chunk benchmark is run on.
ChunkCells SolidChunk() {
    ChunkCells cells(16);
    for (int i = 0; i < 4096; ++i) cells.Set(i, Cell::Make(1, 0));
    return cells;
}
ChunkCells HalfRandomChunk() {
    ChunkCells cells(16);
    std::mt19937 rng(3);
    std::uniform_int_distribution<int> kind(0, 47), coin(0, 1);
    for (int i = 0; i < 4096; ++i)
        if (coin(rng)) cells.Set(i, Cell::Make(std::int16_t(kind(rng) + 1), std::uint16_t(kind(rng))));
    return cells;
}
ChunkCells CheckerboardChunk() {
    ChunkCells cells(16);
    for (int x = 0; x < 16; ++x)
        for (int y = 0; y < 16; ++y)
            for (int z = 0; z < 16; ++z)
                if ((x + y + z) % 2 == 0) cells.Set(cells.Index(x, y, z), Cell::Make(1, 0));
    return cells;
}

// Bytes a face of each list the float mesher writes (MeshLists), by their element sizes.
void FloatListCounters(benchmark::State& state) {
    state.counters["positions_B_per_face"] = 4.0 * sizeof(engine::Vector3);
    state.counters["normals_B_per_face"] = 4.0 * sizeof(engine::Vector3);
    state.counters["uv_B_per_face"] = 4.0 * sizeof(engine::Vector2);
    state.counters["indices_B_per_face"] = 6.0 * sizeof(int);
    state.counters["collider_face_B_per_face"] = double(sizeof(engine::Face));
    state.counters["shade_B_per_face"] = 4.0;
    state.counters["float_lists_B_per_face"] = 8.0 * sizeof(engine::Vector3) + 4.0 * sizeof(engine::Vector2) +
                                               6.0 * sizeof(int) + sizeof(engine::Face) + 4.0;
}

// The whole chunk cost, blocks -> GPU stream + collider faces, on one thread, the way a chunk's build runs:
// GeneratePacked writes the packed vertices (indices implied) and the collider keys. `out` is reused, as a
// worker's would be between builds when the mesh keeps no copy; the mesh takes it over in the game, so there
// each build also allocates its two outputs (BM_ChunkBuild_FreshOutput).
void ChunkBuildBench(benchmark::State& state, const ChunkCells& cells, bool fresh = false) {
    const auto kinds = ChunkMesher::MakeKinds(*Catalogue(), 16, 0);
    const auto dense = cells.Share();
    PackedChunk out;
    for (auto _ : state) {
        if (fresh) out = PackedChunk{};
        ChunkMesher::GeneratePacked(cells.size(), dense->data(), kinds, out, true);
        benchmark::DoNotOptimize(out.mesh.vertices.data());
        benchmark::DoNotOptimize(out.collider.keys.data());
    }
    const double faces = double(out.faces);
    state.counters["faces_per_s"] =
        benchmark::Counter(faces * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["faces"] = faces;
    state.counters["gpu_vertex_B_per_face"] =
        double(out.mesh.vertices.size() * sizeof(engine::PackedVertex)) / faces;
    state.counters["gpu_index_B_per_face"] = double(out.mesh.indices.size() * sizeof(std::uint16_t)) / faces;
    state.counters["collider_B_per_face"] = double(out.collider.keys.size() * sizeof(std::uint64_t)) / faces;
    state.counters["written_B_per_face"] = double(out.mesh.vertices.size() * sizeof(engine::PackedVertex) +
                                                  out.mesh.indices.size() * sizeof(std::uint16_t) +
                                                  out.collider.keys.size() * sizeof(std::uint64_t)) /
                                           faces;
}

void BM_ChunkBuild_Solid(benchmark::State& state) {
    ChunkBuildBench(state, SolidChunk());
    state.SetLabel("blocks -> GPU stream + collider; target >= 60M faces/s, <= 48 B/face written");
}
BENCHMARK(BM_ChunkBuild_Solid)->Unit(benchmark::kMicrosecond);

void BM_ChunkBuild_HalfRandom(benchmark::State& state) {
    ChunkBuildBench(state, HalfRandomChunk());
    state.SetLabel("blocks -> GPU stream + collider; <= 48 B/face written");
}
BENCHMARK(BM_ChunkBuild_HalfRandom)->Unit(benchmark::kMicrosecond);

void BM_ChunkBuild_Checkerboard(benchmark::State& state) {
    ChunkBuildBench(state, CheckerboardChunk());
    state.SetLabel("blocks -> GPU stream + collider; target >= 120M faces/s, <= 48 B/face written");
}
BENCHMARK(BM_ChunkBuild_Checkerboard)->Unit(benchmark::kMicrosecond);

void BM_ChunkBuild_Checkerboard_FreshOutput(benchmark::State& state) {
    ChunkBuildBench(state, CheckerboardChunk(), true);
    state.SetLabel("as the game runs it: both outputs allocated anew each build");
}
BENCHMARK(BM_ChunkBuild_Checkerboard_FreshOutput)->Unit(benchmark::kMicrosecond);

// The same whole chunk cost the old way (what a chunk cost before GeneratePacked, and what a chunk that
// cannot be packed still costs): float lists, collider faces prepared from them, then PackGridMesh.
void ReferenceChunkBench(benchmark::State& state, const ChunkCells& cells) {
    const auto kinds = ChunkMesher::MakeKinds(*Catalogue(), 16, 0);
    const auto dense = cells.Share();
    MeshLists lists;
    engine::PackedMesh packed;
    std::size_t faces = 0;
    for (auto _ : state) {
        lists = MeshLists{};
        ChunkMesher::Generate(cells.size(), dense->data(), kinds, lists);
        faces = lists.faces.size();
        engine::PreparedColliderFaces collider = engine::PrepareColliderFaces(
            std::move(lists.faces), lists.vertices.size(), lists.triangles.size());
        engine::PackGridMesh(lists.vertices, lists.uv, lists.normals, lists.triangles, lists.shade, packed);
        benchmark::DoNotOptimize(packed.vertices.data());
        benchmark::DoNotOptimize(&collider);
    }
    state.counters["faces_per_s"] =
        benchmark::Counter(double(faces) * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["faces"] = double(faces);
    FloatListCounters(state);
    state.counters["gpu_B_per_face"] = double(engine::PackedBytesPerFace);
    state.counters["collider_keys_B_per_face"] = 8;
    // Each float list is zero-filled by resize() and then written, the packed stream too.
    state.counters["written_B_per_face"] =
        2.0 * (8.0 * sizeof(engine::Vector3) + 4.0 * sizeof(engine::Vector2) + 6.0 * sizeof(int) +
               sizeof(engine::Face) + 4.0) +
        2.0 * double(engine::PackedBytesPerFace) + 8.0;
    state.SetLabel("old chunk path: float lists + collider faces + PackGridMesh");
}

void BM_ChunkBuildReference_Solid(benchmark::State& state) {
    ReferenceChunkBench(state, SolidChunk());
}
BENCHMARK(BM_ChunkBuildReference_Solid)->Unit(benchmark::kMicrosecond);

void BM_ChunkBuildReference_HalfRandom(benchmark::State& state) {
    ReferenceChunkBench(state, HalfRandomChunk());
}
BENCHMARK(BM_ChunkBuildReference_HalfRandom)->Unit(benchmark::kMicrosecond);

void BM_ChunkBuildReference_Checkerboard(benchmark::State& state) {
    ReferenceChunkBench(state, CheckerboardChunk());
}
BENCHMARK(BM_ChunkBuildReference_Checkerboard)->Unit(benchmark::kMicrosecond);

// The build core on one thread. The lists are cleared and reused, so the figure is the culling and the
// writing of the faces; BM_GenerateMesh_FreshLists shows what a first-time allocation of the lists adds.
void MeshBench(benchmark::State& state, const ChunkCells& cells, bool freshLists = false) {
    const auto kinds = ChunkMesher::MakeKinds(*Catalogue(), 16, 0);
    std::size_t faces = 0;
    MeshLists lists;
    const auto dense = cells.Share();  // what a build reads; taken once, so only the mesher is timed
    for (auto _ : state) {
        if (freshLists) {
            lists = MeshLists{};
        } else {
            lists.vertices.clear();
            lists.triangles.clear();
            lists.uv.clear();
            lists.normals.clear();
            lists.faces.clear();
            lists.shade.clear();
        }
        ChunkMesher::Generate(cells.size(), dense->data(), kinds, lists);
        faces = lists.vertices.size() / 4;
        benchmark::DoNotOptimize(lists.vertices.data());
    }
    state.counters["faces_per_s"] =
        benchmark::Counter(double(faces) * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["faces"] = double(faces);
    FloatListCounters(state);
    state.SetLabel("float mesher alone (the fallback path), target >= 40M faces/s");
}

void BM_GenerateMesh_Solid(benchmark::State& state) {
    ChunkCells cells(16);
    // 4096 is 16^3, every cell of the chunk. Inner cells are covered on all sides, so the work is
    // mostly culling; the outer surface has only 6 x 256 = 1536 cell sides.
    for (int i = 0; i < 4096; ++i) cells.Set(i, Cell::Make(1, 0));
    MeshBench(state, cells);
}
BENCHMARK(BM_GenerateMesh_Solid)->Unit(benchmark::kMicrosecond);

void BM_GenerateMesh_HalfRandom(benchmark::State& state) {
    ChunkCells cells(16);
    std::mt19937 rng(3);
    std::uniform_int_distribution<int> kind(0, 47), coin(0, 1);
    // About half of the cells stay empty, and the filled ones mix ids 1 to 48, so transparent
    // kinds are among them.
    for (int i = 0; i < 4096; ++i)
        if (coin(rng)) cells.Set(i, Cell::Make(std::int16_t(kind(rng) + 1), std::uint16_t(kind(rng))));
    MeshBench(state, cells);
}
BENCHMARK(BM_GenerateMesh_HalfRandom)->Unit(benchmark::kMicrosecond);

void BM_GenerateMesh_Checkerboard(benchmark::State& state) {
    ChunkCells cells(16);
    for (int x = 0; x < 16; ++x)
        for (int y = 0; y < 16; ++y)
            for (int z = 0; z < 16; ++z)
                if ((x + y + z) % 2 == 0) cells.Set(cells.Index(x, y, z), Cell::Make(1, 0));
    MeshBench(state, cells);
}
BENCHMARK(BM_GenerateMesh_Checkerboard)->Unit(benchmark::kMicrosecond);

void BM_GenerateMesh_FreshLists(benchmark::State& state) {
    ChunkCells cells(16);
    for (int x = 0; x < 16; ++x)
        for (int y = 0; y < 16; ++y)
            for (int z = 0; z < 16; ++z)
                if ((x + y + z) % 2 == 0) cells.Set(cells.Index(x, y, z), Cell::Make(1, 0));
    // The same cells as in the checkerboard bench, so the difference between the two figures is
    // the allocation.
    MeshBench(state, cells, true);
    // Replaces the label that MeshBench has just set, so it must come after the call.
    state.SetLabel("target >= 40M faces/s; includes first-touch allocation of the lists");
}
BENCHMARK(BM_GenerateMesh_FreshLists)->Unit(benchmark::kMicrosecond);

// Preparing a built chunk for the GPU on the worker: the float lists packed into one interleaved stream.
void BM_PackGridMesh_Checkerboard(benchmark::State& state) {
    ChunkCells cells(16);
    for (int x = 0; x < 16; ++x)
        for (int y = 0; y < 16; ++y)
            for (int z = 0; z < 16; ++z)
                if ((x + y + z) % 2 == 0) cells.Set(cells.Index(x, y, z), Cell::Make(1, 0));
    const auto kinds = ChunkMesher::MakeKinds(*Catalogue(), 16, 0);
    MeshLists lists;
    ChunkMesher::Generate(cells.size(), cells.Share()->data(), kinds, lists);
    const std::size_t faces = lists.vertices.size() / 4;
    engine::PackedMesh packed;
    for (auto _ : state) {
        engine::PackGridMesh(lists.vertices, lists.uv, lists.normals, lists.triangles, lists.shade, packed);
        benchmark::DoNotOptimize(packed.vertices.data());
    }
    const double floatBytes = double(
        lists.vertices.size() * sizeof(engine::Vector3) + lists.normals.size() * sizeof(engine::Vector3) +
        lists.uv.size() * sizeof(engine::Vector2) + lists.triangles.size() * sizeof(int) +
        lists.faces.size() * sizeof(engine::Face) + lists.shade.size());
    const double packedBytes = double(packed.vertices.size() * sizeof(engine::PackedVertex) +
                                      packed.indices.size() * sizeof(std::uint16_t));
    state.counters["faces_per_s"] =
        benchmark::Counter(double(faces) * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["gpu_bytes_per_face"] = packedBytes / double(faces);
    state.counters["float_bytes_per_face"] = floatBytes / double(faces);
    state.SetLabel("packing alone (float path only); float_bytes_per_face counts all six lists");
}
BENCHMARK(BM_PackGridMesh_Checkerboard)->Unit(benchmark::kMicrosecond);

// Parse, place, then build every chunk on the pool and apply the meshes on this (main) thread.
void FullLoad(benchmark::State& state, bool colliders) {
    engine::MainThreadQueue::MarkMainThread();
    const std::string text = LevelMap(50000).ToJson() + "\n";
    std::size_t chunks = 0, faces = 0;
    using Clock = std::chrono::steady_clock;
    auto Ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
    double parse = 0, place = 0, start = 0, wait = 0, apply = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto world = std::make_unique<World>();
        world->terrain->RenderFinishTriggers = true;
        world->terrain->enableColliders = colliders;
        state.ResumeTiming();
        const auto t0 = Clock::now();
        MapFileObject parsed = VoxelUtils::ReadMapFileObject(text);
        const auto t1 = Clock::now();
        world->Place(parsed);
        const auto t2 = Clock::now();
        {
            // As the terrain's passes show chunks (ChunkWatch::Run, Refresh): the workers wake once.
            engine::ThreadPool::DeferWakes deferWakes(engine::ThreadPool::Shared());
            for (Chunk* chunk : world->terrain->chunks.Snapshot())
                chunk->SetVisible(true);  // starts its build
        }
        const auto t3 = Clock::now();
        engine::ThreadPool::Shared().WaitIdle();
        const auto t4 = Clock::now();
        engine::MainThreadQueue::Instance().Drain();
        const auto t5 = Clock::now();
        state.PauseTiming();
        parse += Ms(t1 - t0), place += Ms(t2 - t1), start += Ms(t3 - t2), wait += Ms(t4 - t3),
            apply += Ms(t5 - t4);
        chunks = world->terrain->chunks.size();
        faces = 0;
        for (Chunk* chunk : world->terrain->chunks.Snapshot()) faces += chunk->m->vertexCount() / 4;
        world.reset();
        state.ResumeTiming();
    }
    state.counters["chunks"] = double(chunks);
    state.counters["faces"] = double(faces);
    state.counters["pool_threads"] = double(engine::ThreadPool::Shared().Size());
    // Where the time goes, per load: parse, place, starting the builds (SetVisible), waiting for the pool,
    // applying the built meshes and colliders on this thread.
    const double n = double(state.iterations());
    state.counters["parse_ms"] = parse / n;
    state.counters["place_ms"] = place / n;
    state.counters["start_ms"] = start / n;
    state.counters["builds_ms"] = wait / n;
    state.counters["apply_ms"] = apply / n;
    state.SetLabel(colliders ? "target <= 10 ms" : "colliders off, to show what collision meshes add");
}

void BM_FullLoad50k(benchmark::State& state) {
    FullLoad(state, true);
}
// Real time, because the pool's threads do much of the work and the main thread's CPU time would
// leave it out.
BENCHMARK(BM_FullLoad50k)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FullLoad50k_NoColliders(benchmark::State& state) {
    FullLoad(state, false);
}
BENCHMARK(BM_FullLoad50k_NoColliders)->Unit(benchmark::kMillisecond)->UseRealTime();

// The heap a 16^3 chunk's cells hold (plus the fixed handle in the chunk), for one block and for a full
// chunk. Filling and emptying the chunk is what is timed; the figures are the bytes.
void ChunkStorageBench(benchmark::State& state, int blocks, const char* target) {
    std::size_t bytes = 0;
    for (auto _ : state) {
        ChunkCells cells(16);
        // Spreads the blocks evenly: one block goes to cell 0, two would go to 0 and 2048, and
        // 4096 fill every cell. Up to 4096 blocks no cell is used twice.
        for (int i = 0; i < blocks; ++i) cells.Set(i * 4096 / blocks, Cell::Make(1, 0));
        bytes = cells.StorageBytes();
        benchmark::DoNotOptimize(cells.count());
    }
    state.counters["storage_bytes"] = double(bytes);
    state.counters["bytes_per_cell"] = double(bytes) / 4096.0;
    // The handle's size is reported on its own, beside storage_bytes.
    state.counters["handle_bytes"] = double(sizeof(ChunkCells));
    state.SetLabel(target);
}

void BM_ChunkStorage_OneBlock(benchmark::State& state) {
    ChunkStorageBench(state, 1, "target <= 256 bytes of cell storage");
}
BENCHMARK(BM_ChunkStorage_OneBlock);

void BM_ChunkStorage_Full(benchmark::State& state) {
    ChunkStorageBench(state, 4096, "target <= 4 bytes per cell");
}
BENCHMARK(BM_ChunkStorage_Full)->Unit(benchmark::kMicrosecond);

// Bytes the allocator has handed out and not got back, over every arena and its mapped blocks, so the
// allocator's own rounding and headers count too.
std::size_t HeapInUse() {
    const struct mallinfo2 m = mallinfo2();
    // uordblks leaves out large blocks that malloc maps directly; hblkhd adds them.
    return m.uordblks + m.hblkhd;
}

// What one chunk of a scattered map costs as a whole: the chunk, its scene object and components, its
// registry entries and its cells, once placed and again once its mesh and collider are built. 20 000
// one-block chunks, three chunks apart; placing them is what is timed.
void BM_ScatteredChunkHeap(benchmark::State& state) {
    engine::MainThreadQueue::MarkMainThread();
    // 142 x 142 = 20 164 positions, a little more than needed; the test on placed in both loops
    // stops at exactly 20 000.
    constexpr int Side = 142, Count = 20000;
    double placedBytes = 0, builtBytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto world = std::make_unique<World>();
        world->terrain->enableColliders = true;
        malloc_trim(0);
        // Taken once the empty world exists, so the cost of the scene, the player and the terrain
        // itself is not spread over the chunks.
        const std::size_t before = HeapInUse();
        state.ResumeTiming();
        // 48 is three chunks of 16, so each block has the same place within its chunk and a chunk
        // to itself.
        for (int i = 0, placed = 0; i < Side && placed < Count; ++i)
            for (int j = 0; j < Side && placed < Count; ++j, ++placed)
                world->terrain->SetBlockID(i * 48 + 5, 7, j * 48 + 9, 1, ChunkType::Common);
        state.PauseTiming();
        // Read before anything is made visible, since the builds add to the heap.
        const std::size_t placed = HeapInUse();
        for (Chunk* chunk : world->terrain->chunks.Snapshot()) chunk->SetVisible(true);  // starts its build
        engine::ThreadPool::Shared().WaitIdle();
        engine::MainThreadQueue::Instance().Drain();
        // Only after the pool is idle and the queue drained are the finished meshes and colliders
        // in place.
        const std::size_t built = HeapInUse();
        placedBytes = double(placed - before) / Count;
        // Measured from the same start as placedBytes, so it contains that figure: growth of 50
        // 000 000 bytes in all gives 2500 a chunk.
        builtBytes = double(built - before) / Count;
        world.reset();
        state.ResumeTiming();
    }
    state.counters["heap_bytes_per_chunk"] = placedBytes;
    state.counters["heap_bytes_per_built_chunk"] = builtBytes;
    state.SetLabel("target <= 2.5 KiB a placed one-block chunk, <= 4 KiB once built");
}
// The iteration count is fixed, since the timed placing is only part of each pass. The byte
// counters come from the last one.
BENCHMARK(BM_ScatteredChunkHeap)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
