// One frame of the headless loop: input hooks, main-thread jobs, fixed steps from a 120 Hz accumulator,
// then the scene's phases, render and draw hooks, destruction and any scene load. Easy to get wrong: a hook
// removed mid-frame is only emptied and erased after the frame, so the hook running now is not freed.
#include "engine/core/Runtime.h"

#include <algorithm>
#include <exception>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Threads.h"

namespace engine {

namespace {
Runtime*& CurrentApp() {
    static Runtime* app = nullptr;
    return app;
}

template <class F>
void Guarded(const char* what, F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        Log::Error(std::string("Exception in ") + what + ": " + e.what());
    } catch (...) {
        Log::Error(std::string("Unknown exception in ") + what);
    }
}

// Each phase asks again: a phase may not swap the scene, but it costs nothing to be sure.
Scene* Active() {
    return SceneManager::activeScene();
}
}  // namespace

Runtime::Runtime() : mOwnedClock(std::make_unique<SteadyClock>()), mClock(mOwnedClock.get()) {
    mPrevious = CurrentApp();
    CurrentApp() = this;
    Time::SetClock(mClock);
    MainThreadQueue::MarkMainThread();
}

Runtime::Runtime(Clock& clock) : mClock(&clock) {
    mPrevious = CurrentApp();
    CurrentApp() = this;
    Time::SetClock(mClock);
    MainThreadQueue::MarkMainThread();
}

Runtime::~Runtime() {
    if (CurrentApp() == this) CurrentApp() = mPrevious;
    Time::SetClock(mPrevious ? &mPrevious->clock() : nullptr);
}

Runtime* Runtime::current() {
    return CurrentApp();
}

int Runtime::AddFrameHook(FramePhase phase, std::function<void()> hook) {
    int token = mNextToken++;
    mHooks.push_back(Hook{token, phase, std::move(hook)});
    return token;
}

void Runtime::RemoveFrameHook(int token) {
    for (Hook& h : mHooks)
        if (h.token == token) h.fn = nullptr;  // erased after the frame, so a running hook survives
}

void Runtime::RunHooks(FramePhase phase) {
    const std::size_t n = mHooks.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (mHooks[i].phase != phase || !mHooks[i].fn) continue;
        auto fn = mHooks[i].fn;
        Guarded("a frame hook", fn);
    }
}

bool Runtime::Step() {
    Time::BeginFrame();
    RunHooks(FramePhase::Input);
    Guarded("a main-thread job", [] { MainThreadQueue::Instance().Drain(); });

    mFixedAccumulator += Time::deltaTimeAsDouble();
    const double step = Time::fixedDeltaTimeAsDouble();
    // A hair of slack so 1/60 s frames give exactly two 1/120 s steps despite rounding.
    while (mFixedAccumulator + 1e-7 >= step) {
        mFixedAccumulator -= step;
        Time::SetInFixedStep(true);
        if (Scene* s = Active()) s->RunFixedUpdate();
        RunHooks(FramePhase::FixedStep);
        Time::SetInFixedStep(false);
    }
    mFixedAccumulator = std::max(0.0, mFixedAccumulator);

    if (Scene* s = Active()) s->RunStarts();
    if (Scene* s = Active()) s->RunUpdate();
    if (Scene* s = Active()) s->ResumeTasksAfterUpdate();
    if (Scene* s = Active()) s->RunLateUpdate();
    RunHooks(FramePhase::Render);
    RunHooks(FramePhase::Canvas);
    RunHooks(FramePhase::Draw);
    if (Scene* s = Active()) s->ResumeTasksEndOfFrame();
    if (Scene* s = Active()) s->FlushDestroyed();
    SceneManager::ProcessPendingLoad();
    RunHooks(FramePhase::FrameEnd);
    std::erase_if(mHooks, [](const Hook& h) { return !h.fn; });
    ++mFrames;
    return !mQuit;
}

}  // namespace engine
