// The level builder's two costs a maker feels: one edit shown in the frame it is made, and saving.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "builder/BuildingLevelUtils.h"
#include "builder/MyLevelsUtils.h"
#include "builder/TextureScale.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Threads.h"
#include "engine/data/Files.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/Physics.h"
#include "engine/render/Texture2D.h"
#include "testing/TempFolder.h"
#include "voxel/BlockAim.h"
#include "voxel/Chunk.h"
#include "voxel/EditHistory.h"
#include "voxel/VoxelTerrain.h"

using namespace Cubist;

namespace {

constexpr int Width = 250, Depth = 200;  // 50 000 columns, one block each

std::shared_ptr<BlockDictionary> Kinds() {
    auto dict = std::make_shared<BlockDictionary>();
    for (int i = 0; i < 24; ++i) {
        BlockInfo info;
        info.id = std::int16_t(i);
        info.chunkType = i == 18 ? ChunkType::Hurt : ChunkType::Common;
        info.blockTexture = {i, i, i, i, i, i};
        dict->blocksInfo.push_back(info);
    }
    return dict;
}

// A rolling field of 50 000 blocks, every chunk meshed and with its collision mesh, as the builder shows it.
struct Level {
    engine::Scene scene{"BuilderBench"};
    VoxelTerrain* terrain = nullptr;
    Level() {
        engine::MainThreadQueue::MarkMainThread();
        auto* player = scene.CreateObject("Player");
        player->tag = "Player";
        player->AddComponent<engine::CharacterController>();
        terrain = scene.CreateObject("Terrain")->AddComponent<VoxelTerrain>();
        terrain->blockDictionary = Kinds();
        terrain->material = std::make_shared<engine::Material>("Atlas");
        terrain->RenderFinishTriggers = true;
        for (int x = 0; x < Width; ++x)
            for (int z = 0; z < Depth; ++z)
                terrain->SetBlockID(x, (x / 7 + z / 11) % 5, z, std::int16_t((x + z) % 17), ChunkType::Common);
        for (Chunk* chunk : terrain->chunks.Snapshot()) chunk->SetVisible(true);
        engine::ThreadPool::Shared().WaitIdle();
        engine::MainThreadQueue::Instance().Drain();
    }
};

// Aim down at the field, place a block on the face (or take it away again), and rebuild its chunk's mesh
// and collision in the same frame, as the building scene's scripted runs do.
void BM_PlaceAndRemeshOneChunk(benchmark::State& state) {
    Level level;
    Chunk::SetBuildRunner([](std::function<void()> job) { job(); });
    EditHistory history;
    bool place = true;
    for (auto _ : state) {
        engine::RaycastHit hit;
        if (!engine::Physics::Raycast({120.5f, 40, 100.5f}, {0, -1, 0}, hit)) {
            state.SkipWithError("the aim met no block");
            break;
        }
        const BlockAim aim{hit.point, hit.normal, nullptr};
        const engine::Vector3Int cell = place ? aim.PlacingCell() : aim.RemovingCell();
        history.Set(*level.terrain, cell.x, cell.y, cell.z, place ? std::int16_t(3) : std::int16_t(-1),
                    ChunkType::Common);
        level.terrain->FastRefresh();
        engine::MainThreadQueue::Instance().Drain();
        place = !place;
    }
    Chunk::SetBuildRunner(nullptr);
    state.counters["chunks"] = double(level.terrain->chunks.size());
    state.SetLabel("target <= 1 ms per edit, aim to collision");
}
BENCHMARK(BM_PlaceAndRemeshOneChunk)->Unit(benchmark::kMicrosecond);

// The whole save of a 50 000-block level: the blocks gathered per layer, the map text, the atomic write.
void BM_Save50k(benchmark::State& state) {
    Level level;
    engine::TempFolder folder("skyhop-bench");
    if (!folder) {
        state.SkipWithError("no temp folder");
        return;
    }
    engine::Files::SetDataDir(folder.path());
    Skyhop::BuildingGame::MyLevelInfo info;
    info.LevelFileName = Skyhop::BuildingGame::MyLevelsUtils::NewLevelFileName();
    std::size_t bytes = 0;
    for (auto _ : state) {
        bool ok = false;
        Skyhop::BuildingGame::BuildingLevelUtils::SaveLevel(*level.terrain, info, {1.5f, 6, 1.5f, 0},
                                                            [&] { ok = true; }, [](const std::string&) {});
        if (!ok) {
            state.SkipWithError("the save failed");
            break;
        }
    }
    bytes = std::filesystem::file_size(folder / "MyLevels" / info.LevelFileName);
    engine::Files::SetDataDir({});
    state.counters["file_MB"] = double(bytes) / 1e6;
    state.SetLabel("target <= 50 ms");
}
BENCHMARK(BM_Save50k)->Unit(benchmark::kMillisecond)->UseRealTime();

// The part of the save that is the game's own work, without the disk: the blocks gathered and the text.
void BM_SaveText50k(benchmark::State& state) {
    Level level;
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string text = Skyhop::BuildingGame::BuildingLevelUtils::MapOf(*level.terrain, {}).ToJson();
        bytes = text.size();
        benchmark::DoNotOptimize(text);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(bytes));
    state.SetLabel("what BM_Save50k spends before the file system; the rest is the write and its fsyncs");
}
BENCHMARK(BM_SaveText50k)->Unit(benchmark::kMillisecond);

// The preview after the map: a 1280 x 720 screen scaled to 200 x 126, then encoded. Arg 0 scales only,
// arg 1 encodes only, arg 2 does both as the save does.
void BM_Preview(benchmark::State& state) {
    using Skyhop::BuildingGame::BuildingLevelUtils;
    std::vector<engine::Color32> screen(1280 * 720);
    for (std::size_t i = 0; i < screen.size(); ++i)
        screen[i] = {std::uint8_t(i * 7), std::uint8_t(i / 1280), std::uint8_t(i % 1280), 255};
    // What arg 1 encodes: the screen once scaled, so the encoder sees a real picture.
    engine::Texture2D small(1280, 720);
    small.SetPixels32(screen);
    Skyhop::BuildingGame::TextureScale::ThreadedScale(small, BuildingLevelUtils::PreviewWidth,
                                                      BuildingLevelUtils::PreviewHeight, true);
    for (auto _ : state) {
        if (state.range(0) != 1) {
            engine::Texture2D shot(1280, 720);
            shot.SetPixels32(screen);
            Skyhop::BuildingGame::TextureScale::ThreadedScale(shot, BuildingLevelUtils::PreviewWidth,
                                                              BuildingLevelUtils::PreviewHeight, true);
            if (state.range(0) == 2) small = shot;
        }
        if (state.range(0) != 0) benchmark::DoNotOptimize(small.EncodeToJPG(BuildingLevelUtils::PreviewQuality));
    }
    state.SetLabel("part of the save's preview step: 0 scale, 1 JPEG, 2 both");
}
BENCHMARK(BM_Preview)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
