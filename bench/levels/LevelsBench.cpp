#include <benchmark/benchmark.h>

#include "leveltools/Generator.h"
#include "leveltools/Solver.h"

using namespace Skyhop::LevelTools;

namespace {

// Solving a long group-8 course from its map: what `skyhop level solve` and the shipped-level check pay.
void BM_SolveLongCourse(benchmark::State& state) {
    engine::Result<GeneratedLevel> level = GenerateMainLevel(722);
    if (!level.ok()) {
        state.SkipWithError(level.error().c_str());
        return;
    }
    LevelWorld world(level.value().map);
    long steps = 0;
    for (auto _ : state) {
        SolveResult r = Solve(world);
        benchmark::DoNotOptimize(r.passable);
        steps = r.stepsSimulated;
    }
    state.counters["steps"] = double(steps);
    state.SetLabel("solve level 722, target <= 20 ms (722 levels in well under 60 s on two cores)");
}
BENCHMARK(BM_SolveLongCourse)->Unit(benchmark::kMillisecond);

// Making one mid-series level: build, solve, replay.
void BM_GenerateLevel(benchmark::State& state) {
    for (auto _ : state) {
        engine::Result<GeneratedLevel> level = GenerateMainLevel(400);
        benchmark::DoNotOptimize(level.ok());
    }
    state.SetLabel("level 400 made and proven, target <= 20 ms");
}
BENCHMARK(BM_GenerateLevel)->Unit(benchmark::kMillisecond);

// An unpassable map: the search has to run out of moves before it says so.
void BM_GiveUpOnFourBlockGap(benchmark::State& state) {
    Cubist::MapFileObject map;
    for (int x = -1; x <= 1; ++x) {
        for (int z = 0; z <= 5; ++z) map.CommonBlocks.push_back({1, x, 0, z});
        for (int z = 10; z <= 14; ++z) map.CommonBlocks.push_back({1, x, 0, z});
        map.FinishBlocks.push_back({1, x, 1, 13});
    }
    map.StartPositionInfo = {0.5f, 2.0f, 0.5f, 0.0f};
    LevelWorld world(map);
    for (auto _ : state) benchmark::DoNotOptimize(Solve(world).passable);
    state.SetLabel("a 4-block gap found impassable, target <= 20 ms");
}
BENCHMARK(BM_GiveUpOnFourBlockGap)->Unit(benchmark::kMillisecond);

}  // namespace
