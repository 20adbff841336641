// Frame time, read from the clock once per frame: the real delta clamped to the longest frame, then scaled.
// Easy to get wrong: inside FixedUpdate deltaTime answers the fixed step rather than the frame's delta,
// and a reset keeps the clock but moves the origin to its current reading.
#include "engine/core/Time.h"

#include <algorithm>

namespace engine {

namespace {
struct TimeState {
    const Clock* clock = nullptr;
    double origin = 0;      // clock reading at the reset
    double lastFrame = 0;   // clock reading at the start of the current frame
    double time = 0;
    double unscaledTime = 0;
    double delta = 0;
    double unscaledDelta = 0;
    double levelLoadTime = 0;
    long frame = 0;
    float scale = 1;
    double fixedDelta = 1.0 / 120.0;
    float maxDelta = 1.0f / 3.0f;
    bool inFixed = false;
};

TimeState& S() {
    static TimeState s;
    return s;
}

// Without a clock this returns the last reading, so frames are still counted but every delta is 0.
double ClockNow() { return S().clock ? S().clock->Now() : S().lastFrame; }
}  // namespace

double SteadyClock::Now() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - mOrigin).count();
}

float Time::deltaTime() { return float(deltaTimeAsDouble()); }
double Time::deltaTimeAsDouble() { return S().inFixed ? S().fixedDelta : S().delta; }
float Time::unscaledDeltaTime() { return float(S().unscaledDelta); }
float Time::time() { return float(S().time); }
double Time::timeAsDouble() { return S().time; }
float Time::unscaledTime() { return float(S().unscaledTime); }
float Time::timeSinceLevelLoad() { return float(S().time - S().levelLoadTime); }
float Time::realtimeSinceStartup() { return float(realtimeSinceStartupAsDouble()); }
double Time::realtimeSinceStartupAsDouble() { return ClockNow() - S().origin; }
long Time::frameCount() { return S().frame; }
float Time::timeScale() { return S().scale; }
void Time::SetTimeScale(float scale) { S().scale = std::max(0.0f, scale); }
float Time::fixedDeltaTime() { return float(S().fixedDelta); }
double Time::fixedDeltaTimeAsDouble() { return S().fixedDelta; }
void Time::SetFixedDeltaTime(float seconds) { S().fixedDelta = std::max(1e-4, double(seconds)); }
float Time::maximumDeltaTime() { return S().maxDelta; }
void Time::SetMaximumDeltaTime(float seconds) { S().maxDelta = std::max(1e-4f, seconds); }
bool Time::inFixedTimeStep() { return S().inFixed; }

void Time::SetClock(const Clock* clock) {
    S().clock = clock;
    // The clock must be set first, because Reset takes the new origin from it.
    Reset();
}

void Time::BeginFrame() {
    TimeState& s = S();
    double now = ClockNow();
    double raw = std::max(0.0, now - s.lastFrame);
    s.lastFrame = now;
    // After a 2 second stall with a cap of 1/3 and a scale of 0.5, unscaledDelta is 0.333 and
    // delta 0.167. The rest is dropped rather than caught up, since lastFrame has already moved to
    // now.
    s.unscaledDelta = std::min(raw, double(s.maxDelta));
    s.delta = s.unscaledDelta * double(s.scale);
    s.time += s.delta;
    s.unscaledTime += s.unscaledDelta;
    ++s.frame;
}

void Time::SetInFixedStep(bool on) { S().inFixed = on; }

void Time::MarkLevelLoaded() { S().levelLoadTime = S().time; }

void Time::Reset() {
    const Clock* clock = S().clock;
    // This also restores the default scale, step and cap, and would lose the clock if it were not
    // saved above.
    S() = TimeState{};
    S().clock = clock;
    S().origin = S().lastFrame = clock ? clock->Now() : 0.0;
}

}  // namespace engine
