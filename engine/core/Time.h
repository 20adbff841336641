#pragma once

#include <chrono>

namespace engine {

// Where the frame loop reads the time from: seconds on some fixed origin.
class Clock {
public:
    virtual ~Clock() = default;
    // Seconds since the clock's origin.
    virtual double Now() const = 0;
};

// The real monotonic clock.
class SteadyClock : public Clock {
public:
    double Now() const override;

private:
    std::chrono::steady_clock::time_point mOrigin = std::chrono::steady_clock::now();
};

// A clock that moves only when told to (tests, headless runs).
class ManualClock : public Clock {
public:
    double Now() const override { return mNow; }
    // Moves the clock forward by `seconds`.
    void Advance(double seconds) { mNow += seconds; }
    // Sets the clock to `seconds`.
    void Set(double seconds) { mNow = seconds; }

private:
    double mNow = 0;
};

// Frame time, read once per frame from the clock by the frame loop.
class Time {
public:
    // Game seconds of this frame (scaled, clamped to maximumDeltaTime); fixedDeltaTime inside FixedUpdate.
    static float deltaTime();
    static double deltaTimeAsDouble();
    // Real seconds of this frame (clamped to maximumDeltaTime).
    static float unscaledDeltaTime();
    // Game seconds since the first frame (scaled; it carries on across scene loads).
    static float time();
    static double timeAsDouble();
    // Unscaled game seconds since the first frame.
    static float unscaledTime();
    // Game seconds since the active scene was loaded.
    static float timeSinceLevelLoad();
    // Real seconds since start-up, read from the clock now.
    static float realtimeSinceStartup();
    static double realtimeSinceStartupAsDouble();
    // The current frame's number: 0 before the first frame, 1 during the first.
    static long frameCount();
    // Game time speed (1 = real time, 0 = paused).
    static float timeScale();
    static void SetTimeScale(float scale);
    // Length of one fixed step (1/120 s).
    static float fixedDeltaTime();
    static double fixedDeltaTimeAsDouble();
    static void SetFixedDeltaTime(float seconds);
    // Longest frame counted (1/3 s): a long stall does not make the game jump.
    static float maximumDeltaTime();
    static void SetMaximumDeltaTime(float seconds);
    // True while FixedUpdate runs.
    static bool inFixedTimeStep();

    // Frame-loop use: the clock to read (not owned); resets the time to zero at its current reading.
    static void SetClock(const Clock* clock);
    // Frame-loop use: starts a new frame at the clock's reading.
    static void BeginFrame();
    // Frame-loop use: marks the fixed-step phase.
    static void SetInFixedStep(bool on);
    // Frame-loop use: the active scene was (re)loaded now.
    static void MarkLevelLoaded();
    // Back to zero: frame 0, scale 1, default fixed and maximum steps; keeps the clock.
    static void Reset();
};

}  // namespace engine
