/*
 * Measures writing and reading JSON on a generated map made mostly of small block records. The
 * structs list their fields in JsonFields, which the json templates use in both directions, so no
 * parsing code is written here. MakeMap builds the data and BlockCount picks its size; both happen
 * before the timed loop, so only ToJson or Read is measured.
 */
#include <benchmark/benchmark.h>

#include <random>

#include "engine/data/Json.h"

namespace {

namespace json = engine::json;

struct Block {
    int16_t id = 0;
    int32_t x = 0, y = 0, z = 0;
    // Pairs each key with a member pointer; a member left out of the tuple would be neither
    // written nor read.
    static constexpr auto JsonFields() {
        return std::make_tuple(json::Field("id", &Block::id), json::Field("x", &Block::x),
                               json::Field("y", &Block::y), json::Field("z", &Block::z));
    }
};

struct Start {
    float posX = 0, posY = 0, posZ = 0, rotY = 0;
    static constexpr auto JsonFields() {
        return std::make_tuple(json::Field("posX", &Start::posX), json::Field("posY", &Start::posY),
                               json::Field("posZ", &Start::posZ), json::Field("rotY", &Start::rotY));
    }
};

// Shaped like a level map: the block lists are what makes maps big.
struct MapLike {
    std::vector<Block> CommonBlocks;
    std::vector<Block> FinishBlocks;
    std::vector<Block> HurtBlocks;
    Start StartPositionInfo;
    static constexpr auto JsonFields() {
        return std::make_tuple(json::Field("CommonBlocks", &MapLike::CommonBlocks),
                               json::Field("FinishBlocks", &MapLike::FinishBlocks),
                               json::Field("HurtBlocks", &MapLike::HurtBlocks),
                               json::Field("StartPositionInfo", &MapLike::StartPositionInfo));
    }
};

MapLike MakeMap(std::size_t blocks) {
    // The fixed seed repeats the same draws in every run, which keeps text sizes and timings
    // comparable.
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> coord(-200, 200), kind(0, 40);
    MapLike map;
    for (std::size_t i = 0; i < blocks; ++i) {
        // Braces evaluate left to right, so the draws always go to id, x, y, z in that order; y is
        // divided down to -50..50. The list is chosen by index, with the test for 20 first: block
        // 97 goes to FinishBlocks, but 1940, a multiple of both 20 and 97, goes to HurtBlocks.
        Block b{static_cast<int16_t>(kind(rng)), coord(rng), coord(rng) / 4, coord(rng)};
        (i % 20 == 0 ? map.HurtBlocks : i % 97 == 0 ? map.FinishBlocks : map.CommonBlocks).push_back(b);
    }
    map.StartPositionInfo = {1.5f, 12.0f, -3.25f, 90.0f};
    return map;
}

// Enough blocks for about 1 MB of pretty text (range(0) == 0), or the given number of blocks.
std::size_t BlockCount(const benchmark::State& state) {
    if (state.range(0) > 0) return static_cast<std::size_t>(state.range(0));
    // Measures a 1000-block sample and scales it up in whole thousands: a sample of 70,000 bytes
    // would give 14 * 1000 = 14,000 blocks. The division rounds down, so the text usually ends up
    // somewhat under 1 MB.
    return 1'000'000 / json::ToJson(MakeMap(1000), true).size() * 1000;
}

void BM_JsonWrite(benchmark::State& state) {
    MapLike map = MakeMap(BlockCount(state));
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string text = json::ToJson(map, true);
        // Summed over all iterations because SetBytesProcessed takes the total; text_bytes divides
        // it back to one text.
        bytes += text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
    state.counters["text_bytes"] = static_cast<double>(bytes / state.iterations());
    state.SetLabel("pretty map text, target >= 150 MB/s");
}
BENCHMARK(BM_JsonWrite)->Arg(0)->Arg(50000)->Unit(benchmark::kMillisecond);

void BM_JsonRead(benchmark::State& state) {
    std::string text = json::ToJson(MakeMap(BlockCount(state)), true);
    for (auto _ : state) {
        // Every pass parses into a new MapLike, so allocating the block vectors is part of the
        // measured cost.
        auto r = json::Read<MapLike>(text);
        if (!r.ok()) {
            // SkipWithError doesn't leave the loop by itself, hence the break, which also keeps
            // value() from being used on a failed result.
            state.SkipWithError(r.error().c_str());
            break;
        }
        benchmark::DoNotOptimize(r.value().CommonBlocks.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    state.counters["text_bytes"] = static_cast<double>(text.size());
    state.SetLabel("pretty map text, target >= 300 MB/s");
}
BENCHMARK(BM_JsonRead)->Arg(0)->Arg(50000)->Unit(benchmark::kMillisecond);

}  // namespace
