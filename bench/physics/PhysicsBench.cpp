#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <random>
#include <tuple>
#include <vector>

#include "engine/core/Scene.h"
#include "engine/kit/FirstPersonMovement.h"
#include "engine/physics/Physics.h"
#include "testing/CellMesh.h"

using namespace engine;

namespace {

// A 50 000-block level in 16-cell chunks, each chunk object with its own mesh collider, as the voxel
// world builds them: scattered blocks (about six open faces each, so close to 300 000 faces) and a clear
// runway through the middle for the player.
struct Level {
    static constexpr int Blocks = 50000;
    std::unique_ptr<Scene> scene = std::make_unique<Scene>("Bench");
    FirstPersonMovement* player = nullptr;
    std::size_t faces = 0;

    Level() {
        std::mt19937 rng(42);
        std::uniform_int_distribution<int> x(0, 199), y(0, 39), z(0, 199);
        std::map<std::tuple<int, int, int>, std::vector<Vector3Int>> chunks;
        auto put = [&](Vector3Int c) { chunks[{c.x >> 4, c.y >> 4, c.z >> 4}].push_back(c); };
        for (int i = 0; i < 20; ++i)
            for (int k = 0; k < 200; ++k) put({k, 20, 100 + i % 4});
        int placed = 800;
        while (placed < Blocks) {
            Vector3Int c{x(rng), y(rng), z(rng)};
            bool corridor = c.z >= 98 && c.z <= 105 && c.y >= 20 && c.y <= 25;
            if (corridor) continue;
            put(c);
            ++placed;
        }
        for (auto& [key, cells] : chunks) {
            Vector3Int origin{std::get<0>(key) * 16, std::get<1>(key) * 16, std::get<2>(key) * 16};
            SceneObject* o = scene->CreateObject("Chunk");
            o->transform().SetPosition(origin.ToVector3());
            auto* c = o->AddComponent<MeshCollider>();
            c->SetSharedMesh(CellMesh::MakeMesh(std::span<const Vector3Int>(cells), origin));
        }
        faces = Physics::world().faceCount();
        SceneObject* p = scene->CreateObject("Player");
        p->transform().SetEulerAngles({0, 90, 0});
        player = p->AddComponent<FirstPersonMovement>();
        ResetRunner();
    }
    void ResetRunner() { player->transform().SetPosition({10.5f, 21.9f, 101.5f}); }
};

Level& TheLevel() {
    static Level* level = new Level;
    return *level;
}

void BM_FixedStepInLevel(benchmark::State& state) {
    Level& level = TheLevel();
    FirstPersonMovement* m = level.player;
    level.ResetRunner();
    // Running along the runway and hopping (held jump): ground and air sweeps alike.
    m->input = {{0, 0, 1}, true, true};
    int steps = 0;
    for (auto _ : state) {
        m->Simulate(1.0f / 120);
        if (++steps == 3000) {
            steps = 0;
            level.ResetRunner();
        }
    }
    benchmark::DoNotOptimize(m->simulatedPosition());
    state.counters["faces"] = double(level.faces);
    state.SetLabel("one 120 Hz step of the player, target <= 2 us");
}
BENCHMARK(BM_FixedStepInLevel);

void BM_BoxMoveInLevel(benchmark::State& state) {
    Level& level = TheLevel();
    const CollisionWorld& w = Physics::world();
    Vector3 half{0.3f, 0.9f, 0.3f};
    Vector3 start{10.5f, 21.9f, 101.5f};
    Vector3 c = start;
    int steps = 0;
    for (auto _ : state) {
        BoxMoveResult r = w.MoveBox(c, half, {0.037f, -0.02f, 0.01f});
        c = r.center;
        if (++steps == 3000) steps = 0, c = start;
        benchmark::DoNotOptimize(r);
    }
    state.counters["faces"] = double(level.faces);
    state.SetLabel("the controller's swept box alone");
}
BENCHMARK(BM_BoxMoveInLevel);

void BM_RaycastTenCells(benchmark::State& state) {
    Level& level = TheLevel();
    // From 3 above the runway, slanting down onto it: 10 to 11 cells walked.
    Ray ray({20.2f, 24.0f, 100.3f}, Vector3{1, -0.5f, 0.3f});
    RaycastHit hit;
    bool ok = Physics::Raycast(ray, hit);
    if (!ok || hit.point.y != 21.0f) state.SkipWithError("the bench ray does not land on the runway");
    for (auto _ : state) {
        ok = Physics::Raycast(ray, hit);
        benchmark::DoNotOptimize(ok);
        benchmark::DoNotOptimize(hit);
    }
    state.counters["faces"] = double(level.faces);
    state.SetLabel("10-cell ray cast, target <= 1 us");
}
BENCHMARK(BM_RaycastTenCells);

}  // namespace

namespace {

// What a block edit costs the physics: one chunk's collision mesh applied again (old faces out, new in).
void BM_ReapplyChunkMesh(benchmark::State& state) {
    TheLevel();
    Scene scene("Reapply");
    std::vector<Vector3Int> cells;
    std::mt19937 rng(3);
    std::uniform_int_distribution<int> d(0, 15);
    for (int i = 0; i < 400; ++i) cells.push_back({1000 + d(rng), d(rng), d(rng)});
    MeshPtr mesh = CellMesh::MakeMesh(std::span<const Vector3Int>(cells), {1000, 0, 0});
    SceneObject* o = scene.CreateObject("Chunk");
    o->transform().SetPosition({1000, 0, 0});
    auto* c = o->AddComponent<MeshCollider>();
    for (auto _ : state) c->SetSharedMesh(mesh);
    state.counters["faces"] = double(c->localFaces().size());
    state.SetLabel("400 blocks in a 16-cell chunk, in a 50 000-block level");
}
BENCHMARK(BM_ReapplyChunkMesh);

// What a chunk build adds on its worker so the main thread only registers faces: reading and packing the
// collision faces of one chunk's mesh lists.
void BM_PrepareChunkFaces(benchmark::State& state) {
    std::vector<Vector3Int> cells;
    std::mt19937 rng(3);
    std::uniform_int_distribution<int> d(0, 15);
    for (int i = 0; i < 400; ++i) cells.push_back({d(rng), d(rng), d(rng)});
    MeshPtr mesh = CellMesh::MakeMesh(std::span<const Vector3Int>(cells));
    std::size_t triangles = mesh->triangles.size() / 3;
    for (auto _ : state) {
        PreparedColliderFaces faces = PrepareColliderFaces(mesh->vertices, mesh->triangles, mesh->normals);
        benchmark::DoNotOptimize(faces.faces().data());
    }
    state.counters["triangles_per_s"] =
        benchmark::Counter(double(triangles) * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["triangles"] = double(triangles);
    state.SetLabel("one 400-block chunk, off the main thread");
}
BENCHMARK(BM_PrepareChunkFaces);

}  // namespace
