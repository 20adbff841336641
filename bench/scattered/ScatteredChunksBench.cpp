// A map of very many small islands: 20 000 one-block chunks scattered over a wide square, as a hostile or
// careless map makes them. What a frame costs must follow what is near the player, not the whole map.
#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <random>

#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "testing/TestHarness.h"
#include "engine/render/DrawList.h"
#include "engine/render/MeshComponents.h"
#include "engine/render/SceneRenderer.h"
#include "voxel/Chunk.h"
#include "voxel/VoxelTerrain.h"

namespace {

constexpr int Chunks = 20000;
constexpr int Side = 142;    // 142 x 142 chunk columns hold a little over 20 000
constexpr int Spacing = 48;  // cells between islands: three chunks apart

std::shared_ptr<Cubist::BlockDictionary> Catalogue() {
    auto dict = std::make_shared<Cubist::BlockDictionary>();
    Cubist::BlockInfo stone;
    stone.id = 1;
    stone.blockName = "Stone";
    dict->blocksInfo.push_back(stone);
    return dict;
}

// The scattered world in a harness, every chunk built, a camera in the middle with a 100-block view.
struct Scattered {
    engine::TestHarness h;
    Scattered() {
        Cubist::Chunk::SetBuildRunner([](std::function<void()> job) { job(); });
        engine::SceneManager::RegisterScene("Scattered", [](engine::Scene& scene) {
            auto* terrain = scene.CreateObject("Terrain")->AddComponent<Cubist::VoxelTerrain>();
            terrain->blockDictionary = Catalogue();
            terrain->material = std::make_shared<engine::Material>("Atlas");
            terrain->renderDistance = 150;  // a few dozen islands in view
            std::mt19937 rng(5);
            std::uniform_int_distribution<int> jitter(0, 15), height(0, 40);
            int placed = 0;
            for (int i = 0; i < Side && placed < Chunks; ++i)
                for (int j = 0; j < Side && placed < Chunks; ++j, ++placed)
                    terrain->SetBlockID((i - Side / 2) * Spacing + jitter(rng), height(rng),
                                        (j - Side / 2) * Spacing + jitter(rng), 1, Cubist::ChunkType::Common);
            terrain->Refresh();
            auto* eye = scene.CreateObject("Main Camera");
            eye->tag = "MainCamera";
            eye->AddComponent<engine::Camera>();
            eye->transform().SetPosition({0, 20, 0});
            scene.CreateObject("Settings")->AddComponent<engine::RenderSettings>()->renderDistance = 100;
        });
        h.LoadScene("Scattered");
        h.Step(2);
    }
    ~Scattered() { Cubist::Chunk::SetBuildRunner(nullptr); }
};

Scattered& World() {
    static Scattered world;
    return world;
}

void BM_ScatteredFill20k(benchmark::State& state) {
    Scattered& w = World();
    engine::DrawList list;
    engine::SceneRenderCounts counts;
    for (auto _ : state) {
        counts = engine::SceneRenderer::Fill(w.h.scene(), list);
        benchmark::DoNotOptimize(list.meshes.data());
    }
    state.counters["drawn"] = double(counts.meshes);
    state.counters["chunks"] = double(w.h.scene()->FindObjectOfType<Cubist::VoxelTerrain>()->chunks.size());
    state.SetLabel("target < 0.5 ms per frame (only chunks within the view are looked at)");
}
BENCHMARK(BM_ScatteredFill20k)->Unit(benchmark::kMicrosecond);

void BM_ScatteredFrame20k(benchmark::State& state) {
    Scattered& w = World();
    for (auto _ : state) w.h.Step();
    // Chunks whose distance check ran in the last frame: the near and shown ones, not all 20 000.
    state.counters["ticked"] =
        double(w.h.scene()->FindObjectOfType<Cubist::VoxelTerrain>()->chunks.watch().tickedLastPass());
    state.SetLabel("target < 0.2 ms per headless frame without pixels");
}
BENCHMARK(BM_ScatteredFrame20k)->Unit(benchmark::kMicrosecond);

void BM_ScatteredMainCamera20k(benchmark::State& state) {
    World();
    for (auto _ : state) benchmark::DoNotOptimize(engine::Camera::main());
    state.SetLabel("target < 1 us (no search of the scene)");
}
BENCHMARK(BM_ScatteredMainCamera20k)->Unit(benchmark::kMicrosecond);

}  // namespace
