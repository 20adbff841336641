/*
 * Measures one frame of CollisionDetector on a generated level. Level builds a scene with a
 * terrain, a player and a detector, and records positions for the player to visit.
 * BM_DetectorFrame moves the player through those positions in a circle and calls Update itself
 * after each move. Proxy gives voxel code on the same object access to the terrain and the player,
 * so it is filled in before the detector is added.
 */
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

#include "engine/core/Scene.h"
#include "voxel/CollisionDetector.h"
#include "voxel/IVoxelProxy.h"
#include "voxel/VoxelTerrain.h"

namespace {

using Cubist::ChunkType;

class Proxy : public engine::Behaviour, public Cubist::IVoxelProxy {
public:
    engine::Ref<Cubist::VoxelTerrain> terrain;
    engine::Ref<engine::SceneObject> player;
    Cubist::VoxelTerrain* Terrain() const override { return terrain.get(); }
    void SetTerrain(Cubist::VoxelTerrain* t) override { terrain = t; }
    engine::SceneObject* PlayerSceneObject() const override { return player.get(); }
    void SetPlayerSceneObject(engine::SceneObject* p) override { player = p; }
};

// A 50 000-block level spread over all three layers, and the pivots the player visits: inside hurt and
// finish blocks, next to them and in open air, so both lookups and both edges get exercised.
struct Level {
    std::unique_ptr<engine::Scene> scene = std::make_unique<engine::Scene>("DetectorBench");
    engine::SceneObject* player = nullptr;
    Cubist::CollisionDetector* detector = nullptr;
    std::vector<engine::Vector3> pivots;
    long events = 0;

    Level() {
        auto* terrain = scene->CreateObject("Terrain")->AddComponent<Cubist::VoxelTerrain>();
        // The fixed seed makes runs built with the same standard library comparable.
        std::mt19937 rng(7);
        std::uniform_int_distribution<int> x(-100, 99), y(0, 39), z(-100, 99), layer(0, 9);
        for (int i = 0; i < 50000; ++i) {
            int l = layer(rng);
            // Of the ten draws, 0 to 7 give Common, 8 gives Hurt and 9 gives Finish, so about a
            // fifth of the blocks are hazards.
            ChunkType type = l < 8 ? ChunkType::Common : l == 8 ? ChunkType::Hurt : ChunkType::Finish;
            int cx = x(rng), cy = y(rng), cz = z(rng);
            terrain->SetBlockID(cx, cy, cz, 1, type);
            if (type != ChunkType::Common && pivots.size() < 512) {
                // Two pivots go in per hazard, the block's centre and the centre of the next cell
                // along x, until 512 are held.
                pivots.push_back({cx + 0.5f, cy + 0.5f, cz + 0.5f});
                pivots.push_back({cx + 1.5f, cy + 0.5f, cz + 0.5f});
            }
        }
        // Blocks reach no higher than y = 39, so this pivot is in open air.
        pivots.push_back({0.5f, 100.5f, 0.5f});
        player = scene->CreateObject("Player");
        auto* level = scene->CreateObject("Level");
        auto* proxy = level->AddComponent<Proxy>();
        proxy->terrain = terrain;
        proxy->player = player;
        detector = level->AddComponent<Cubist::CollisionDetector>();
        detector->HurtWasTriggered.Subscribe([this] { ++events; });
        detector->FinishWasTriggered.Subscribe([this] { ++events; });
    }
};

void BM_DetectorFrame(benchmark::State& state) {
    // Built once, before the timed loop, and kept when the benchmark function is called again.
    static Level* level = new Level;
    std::size_t i = 0;
    for (auto _ : state) {
        level->player->transform().SetPosition(level->pivots[i]);
        if (++i == level->pivots.size()) i = 0;
        level->detector->Update();
    }
    benchmark::DoNotOptimize(level->events);
    state.counters["chunks"] = double(level->detector->voxelTerrain()->chunks.size());
    state.SetLabel("one frame of the hazard detector (two chunk lookups), target <= 200 ns");
}
BENCHMARK(BM_DetectorFrame);

}  // namespace
