#include "services/common/FrameTimers.h"

#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "engine/core/StaticReset.h"
#include "engine/core/Threads.h"
#include "engine/core/Time.h"

namespace Skyhop {

namespace {

struct Timer {
    double due = 0;
    std::function<void()> once;
    std::function<bool()> every;
};

struct State {
    std::mutex mutex;
    std::map<FrameTimers::Id, Timer> timers;
    FrameTimers::Id nextId = 1;
    // Bumped by Reset so a tick job left in the queue from before does nothing.
    std::uint64_t generation = 0;
    bool tickQueued = false;
    // The timer whose callback is running, and whether it cancelled itself meanwhile.
    FrameTimers::Id running = 0;
    bool runningCancelled = false;
    std::function<double()> clock;
};

State& TheState() {
    // Never destroyed: ad objects held by other statics cancel their timers during exit.
    static State& state = *new State;
    static const engine::ResetHook resetHook([] { FrameTimers::Reset(); });
    return state;
}

// The frame clock: real seconds of play, read once per frame, so ads keep time while the game is paused.
double DefaultClock() {
    return engine::Time::unscaledTime();
}

void QueueTick(State& s);

void Tick(std::uint64_t generation) {
    State& s = TheState();
    double now = FrameTimers::Now();
    std::vector<FrameTimers::Id> due;
    {
        std::lock_guard lock(s.mutex);
        if (generation != s.generation) return;
        s.tickQueued = false;
        for (auto& [id, timer] : s.timers)
            if (timer.every || timer.due <= now) due.push_back(id);
    }
    // Each timer runs outside the lock, as callbacks schedule and cancel timers; one cancelled by an
    // earlier callback of this tick is skipped.
    for (FrameTimers::Id id : due) {
        Timer timer;
        {
            std::lock_guard lock(s.mutex);
            if (generation != s.generation) return;
            auto it = s.timers.find(id);
            if (it == s.timers.end()) continue;
            timer = std::move(it->second);
            s.timers.erase(it);
            s.running = id;
            s.runningCancelled = false;
        }
        bool again = timer.once ? (timer.once(), false) : timer.every();
        std::lock_guard lock(s.mutex);
        s.running = 0;
        if (again && !s.runningCancelled && generation == s.generation)
            s.timers.emplace(id, std::move(timer));
    }
    std::lock_guard lock(s.mutex);
    if (generation == s.generation && !s.timers.empty()) QueueTick(s);
}

// Needs s.mutex held.
void QueueTick(State& s) {
    if (s.tickQueued) return;
    s.tickQueued = true;
    std::uint64_t generation = s.generation;
    engine::MainThreadQueue::Instance().Post([generation] { Tick(generation); });
}

FrameTimers::Id Add(Timer timer) {
    State& s = TheState();
    std::lock_guard lock(s.mutex);
    FrameTimers::Id id = s.nextId++;
    s.timers.emplace(id, std::move(timer));
    QueueTick(s);
    return id;
}

}  // namespace

FrameTimers::Id FrameTimers::After(double seconds, std::function<void()> fn) {
    Timer t;
    t.due = Now() + seconds;
    t.once = std::move(fn);
    return Add(std::move(t));
}

FrameTimers::Id FrameTimers::EveryFrame(std::function<bool()> fn) {
    Timer t;
    t.every = std::move(fn);
    return Add(std::move(t));
}

void FrameTimers::Cancel(Id id) {
    State& s = TheState();
    std::lock_guard lock(s.mutex);
    s.timers.erase(id);
    if (id == s.running) s.runningCancelled = true;
}

std::size_t FrameTimers::Pending() {
    State& s = TheState();
    std::lock_guard lock(s.mutex);
    return s.timers.size();
}

double FrameTimers::Now() {
    State& s = TheState();
    std::function<double()> clock;
    {
        std::lock_guard lock(s.mutex);
        clock = s.clock;
    }
    return clock ? clock() : DefaultClock();
}

void FrameTimers::SetClock(std::function<double()> now) {
    State& s = TheState();
    std::lock_guard lock(s.mutex);
    s.clock = std::move(now);
}

void FrameTimers::Reset() {
    State& s = TheState();
    std::map<Id, Timer> old;
    std::lock_guard lock(s.mutex);
    old.swap(s.timers);
    ++s.generation;
    s.tickQueued = false;
    s.clock = nullptr;
}

}  // namespace Skyhop
