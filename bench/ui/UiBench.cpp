// CPU cost of one UI frame: laying out every canvas and batching it into the frame's UI draw list, with
// no GPU (the device is not involved). Target: at most 0.5 ms per frame for a canvas of 500 widgets.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/core/Scene.h"
#include "engine/core/StaticReset.h"
#include "engine/ui/UiFactory.h"
#include "engine/ui/UiSystem.h"

namespace {

namespace ui = engine::ui;

// A screen like the level lists: a scroll view of 100 items, each a framed row with a picture, a title,
// a status line and a button (with its label): 6 widgets an item, 600 in all, plus the canvas furniture.
void BuildList(engine::Scene&) {
    engine::Canvas* canvas = ui::CreateCanvas("Canvas");
    ui::CreateImage(canvas->sceneObject(), "Background", {0.1f, 0.1f, 0.15f, 1});
    engine::ScrollRect* scroll = ui::CreateScrollView(canvas->sceneObject(), "List");
    engine::SceneObject* content = scroll->content->sceneObject();
    for (int i = 0; i < 100; ++i) {
        engine::Image* row = ui::CreatePanel(content, "Item" + std::to_string(i));
        row->rectTransform()->sizeDelta = {0, 140};
        engine::SceneObject* r = row->sceneObject();
        ui::CreateImage(r, "Logo", {0.4f, 0.6f, 0.9f, 1})
            ->rectTransform()
            ->Place({0, 0.5f}, {20, 0}, {100, 100});
        ui::CreateText(r, "Title", "Level " + std::to_string(i + 1), 34, engine::TextAnchor::UpperLeft)
            ->rectTransform()
            ->StretchWithMargins(140, 70, 300, 16);
        ui::CreateText(r, "Status", i % 3 ? "available" : "not available", 26, engine::TextAnchor::LowerLeft)
            ->rectTransform()
            ->StretchWithMargins(140, 16, 300, 70);
        ui::CreateButton(r, "Play", "Play")->rectTransform()->Place({1, 0.5f}, {-20, 0}, {240, 96});
    }
}

// 500 plain widgets in a grid: the layout and batching without text.
void BuildGrid(engine::Scene&) {
    engine::Canvas* canvas = ui::CreateCanvas("Canvas");
    engine::GridLayoutGroup* grid = ui::CreateGrid(canvas->sceneObject(), "Grid", {48, 28}, 25);
    for (int i = 0; i < 500; ++i)
        ui::CreateImage(grid->sceneObject(), "Cell" + std::to_string(i), {float(i % 7) / 7, 0.5f, 0.8f, 1});
}

// 100 cards all on screen, each a panel, a picture, a title and a button with its label: 500 widgets,
// 200 of them texts, every one drawn.
void BuildCards(engine::Scene&) {
    engine::Canvas* canvas = ui::CreateCanvas("Canvas");
    engine::GridLayoutGroup* grid = ui::CreateGrid(canvas->sceneObject(), "Cards", {124, 68}, 10);
    grid->spacing = {4, 4};
    for (int i = 0; i < 100; ++i) {
        engine::Image* card = ui::CreatePanel(grid->sceneObject(), "Card" + std::to_string(i));
        engine::SceneObject* c = card->sceneObject();
        ui::CreateImage(c, "Logo", {0.4f, 0.6f, 0.9f, 1})
            ->rectTransform()
            ->Place({0, 0.5f}, {4, 0}, {28, 28});
        ui::CreateText(c, "Title", "№ " + std::to_string(i + 1), 16, engine::TextAnchor::UpperRight)
            ->rectTransform()
            ->StretchWithMargins(36, 36, 4, 4);
        ui::CreateButton(c, "Play", "Play")->rectTransform()->Place({1, 0}, {-4, 4}, {80, 28});
    }
}

void RunUiFrames(benchmark::State& state, engine::SceneManager::Builder build, const char* name) {
    engine::StaticReset::ResetAll();
    engine::SceneManager::RegisterScene(name, std::move(build));
    engine::SceneManager::LoadSceneNow(name);
    engine::UiSystem::RunFrame();  // first frame: glyphs rasterised, caches filled
    for (auto _ : state) {
        engine::UiSystem::RunFrame();
        benchmark::DoNotOptimize(engine::UiSystem::drawList().vertices().data());
    }
    const auto& list = engine::UiSystem::drawList();
    state.counters["graphics"] = double(engine::UiSystem::graphicsDrawn());
    state.counters["drawCalls"] = double(list.commands().size());
    state.counters["vertices"] = double(list.vertices().size());
    state.SetLabel("target <= 0.5 ms per frame");
    engine::StaticReset::ResetAll();
}

void BM_UiFrame_ListOf100Rows(benchmark::State& state) {
    RunUiFrames(state, BuildList, "BenchList");
}
void BM_UiFrame_GridOf500Images(benchmark::State& state) {
    RunUiFrames(state, BuildGrid, "BenchGrid");
}

void BM_UiFrame_100VisibleCards(benchmark::State& state) {
    RunUiFrames(state, BuildCards, "BenchCards");
}

BENCHMARK(BM_UiFrame_ListOf100Rows)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UiFrame_GridOf500Images)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UiFrame_100VisibleCards)->Unit(benchmark::kMicrosecond);

}  // namespace
