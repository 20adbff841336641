// Cost of one frame of the core loop: many components with Update, and many waiting frame tasks.
#include <benchmark/benchmark.h>

#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/core/StaticReset.h"
#include "engine/core/Time.h"

namespace {

class Ticker : public engine::Behaviour {
public:
    float acc = 0;
    void Update() override { acc += engine::Time::deltaTime(); }
};

class Waiter : public engine::Behaviour {
public:
    void Start() override { StartTask(Loop()); }
    engine::Task Loop() {
        // Suspends once per frame and never ends, so each Waiter keeps exactly one task waiting,
        // started once from Start.
        for (;;) co_await engine::NextFrame{};
    }
};

// Loading the scene and the first step happen before the timed loop, so creating the items and
// their Start calls are not measured. The clock is moved by hand, 1/60 s a step, so deltaTime does
// not depend on the speed of the machine.
template <class T>
void FrameWith(benchmark::State& state) {
    const int count = int(state.range(0));
    // The benchmark library may call this function several times per size, so static engine state
    // is reset on entry and again at the end.
    engine::StaticReset::ResetAll();
    engine::ManualClock clock;
    engine::Runtime app(clock);
    engine::SceneManager::RegisterScene("Bench", [count](engine::Scene& s) {
        engine::SceneObject* root = s.CreateObject("Root");
        for (int i = 0; i < count; ++i) root->CreateChild("Item")->AddComponent<T>();
    });
    engine::SceneManager::LoadSceneNow("Bench");
    clock.Advance(1.0 / 60);
    app.Step();  // Start
    for (auto _ : state) {
        clock.Advance(1.0 / 60);
        app.Step();
    }
    state.counters["items"] = count;
    state.SetLabel("target: 10000 items in < 1 ms per frame");
    engine::StaticReset::ResetAll();
}

void BM_FrameUpdates(benchmark::State& state) { FrameWith<Ticker>(state); }
void BM_FrameTasks(benchmark::State& state) { FrameWith<Waiter>(state); }

BENCHMARK(BM_FrameUpdates)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameTasks)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
