#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace Skyhop {

// Timers of the desktop providers, on the frame clock and run on the main thread. While any timer is
// pending, a tick job reposts itself on the main-thread queue, so it runs once per frame; with nothing
// pending nothing is queued.
class FrameTimers {
public:
    using Id = std::uint64_t;

    // Runs fn once, on the first tick at which the clock has advanced by seconds (0: the next tick).
    static Id After(double seconds, std::function<void()> fn);
    // Runs fn on every tick, the next one first, until it returns false or is cancelled.
    static Id EveryFrame(std::function<bool()> fn);
    // Cancels a timer; unknown or finished ids are ignored.
    static void Cancel(Id id);
    // Number of pending timers.
    static std::size_t Pending();
    // The clock, in seconds; the default is the engine's unscaled frame clock.
    static double Now();
    // Replaces the clock (tests drive it by hand); nullptr restores the default.
    static void SetClock(std::function<double()> now);
    // Drops every timer and the clock override (the test reset point).
    static void Reset();
};

}  // namespace Skyhop
