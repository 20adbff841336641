// Opening and checking a downloaded pack archive (on a worker, before anything is written), and the
// level chain read back from a stored pack when the packs screen hands it to the community levels screen.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/StaticReset.h"
#include "engine/data/Files.h"
#include "packs/ExternalCommunityLevelUtils.h"
#include "packs/PackArchive.h"
#include "testing/TempFolder.h"

namespace {

// A level of `blocks` floor blocks, about the size of a shipped level.
std::string Map(int blocks) {
    std::string common;
    // Blocks fill rows of 40 along x, then move on in z: for 150 blocks, i = 149 lands at x = 29,
    // z = 3, so the floor is three full rows and one of 30. The comma is put before each block but
    // the first, which keeps the JSON array valid.
    for (int i = 0; i < blocks; ++i)
        common += std::string(i ? "," : "") + R"({"id":1,"x":)" + std::to_string(i % 40) + R"(,"y":0,"z":)" +
                  std::to_string(i / 40) + "}";
    return R"({"CommonBlocks":[)" + common +
           R"(],"FinishBlocks":[{"id":21,"x":0,"y":1,"z":9}],"HurtBlocks":[],)"
           R"("StartPositionInfo":{"posX":0.5,"posY":2.0,"posZ":0.5,"rotY":0.0}})";
}

// Builds the manifest and appends the matching map texts to maps in the same order, so on an empty
// vector level n pairs with maps[n - 1]. Each level names its successor and the last names none:
// with 3 levels, bench_1 leads to bench_2 and that to bench_3.
Skyhop::PackArchive::Manifest Manifest(int levels, std::vector<std::string>& maps) {
    Skyhop::PackArchive::Manifest manifest{1, "bench", {}};
    for (int n = 1; n <= levels; ++n) {
        const std::string id = "bench_" + std::to_string(n);
        manifest.Levels.push_back({id, n, n < levels ? "bench_" + std::to_string(n + 1) : "", "Course",
                                   "Maker", "maps/" + std::to_string(n) + ".json"});
        maps.push_back(Map(150));
    }
    return manifest;
}

void BM_ReadPackArchive(benchmark::State& state) {
    const int levels = int(state.range(0));
    const engine::TempFolder folder("skyhop-bench-pack");
    const std::filesystem::path zip = folder / "pack.zip";
    std::vector<std::string> maps;
    std::string error;
    // The archive is written once, before the timed loop, so only Read is measured.
    if (!Skyhop::PackArchive::Write(zip, Manifest(levels, maps), maps, &error))
        state.SkipWithError(error.c_str());
    for (auto _ : state) {
        auto list = Skyhop::PackArchive::Read(zip);
        if (!list) state.SkipWithError(list.error().c_str());
        benchmark::DoNotOptimize(list);
    }
    state.counters["levels"] = levels;
    state.SetLabel("target: 1000 levels of 150 blocks in < 250 ms");
}

void BM_StoredPackLevels(benchmark::State& state) {
    const int levels = int(state.range(0));
    engine::StaticReset::ResetAll();
    const engine::TempFolder data("skyhop-bench-packs");
    // The data folder is set before the pack's path is asked for, so that the bench's files go to
    // the temp folder.
    engine::Files::SetDataDir(data.path());
    const std::filesystem::path folder = *Skyhop::ExternalCommunityLevelUtils::GetFolderOfPackPath("bench");
    // One JSON file per level, named by its Id, each holding the id of the next, so the order of
    // the chain is in the files' contents.
    for (int n = 1; n <= levels; ++n) {
        Skyhop::ExternalLevelInfo info{"bench_" + std::to_string(n), n,
                                       n < levels ? "bench_" + std::to_string(n + 1) : "", "Course", "Maker"};
        engine::Files::WriteFileAtomic(folder / "Info" / (info.Id + ".json"),
                                       engine::json::ToJson(info, true));
    }
    // Names bench_1, the one level that no other points to and so the start of the chain.
    Skyhop::ExternalCommunityLevelUtils::WriteLocalPackInfo({1, "bench_1"}, folder);
    for (auto _ : state)
        benchmark::DoNotOptimize(Skyhop::ExternalCommunityLevelUtils::GetPackLevels("bench", nullptr));
    // Unset while the temp folder still exists, since data is destroyed only when the function
    // returns.
    engine::Files::SetDataDir({});
    state.counters["levels"] = levels;
    state.SetLabel("target: a 1000-level chain in < 100 ms");
}

BENCHMARK(BM_ReadPackArchive)->Arg(30)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StoredPackLevels)->Arg(30)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
