#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "engine/core/Time.h"

namespace engine {

// Points in a frame where later layers (input, render, window) plug in without the core knowing them.
enum class FramePhase {
    Input,      // first: fill the input state
    FixedStep,  // after each FixedUpdate pass (physics)
    Render,     // after LateUpdate: draw the 3D world
    Canvas,     // after Render: draw the canvases
    Draw,       // after Canvas: the device draws the lists, before end-of-frame tasks that capture it
    FrameEnd,   // last, after destruction and scene loads: present, pace
};

// The headless application: owns the frame loop over the active scene. Step() runs exactly one frame:
//   input hooks -> main-thread queue -> fixed steps (120 Hz accumulator: FixedUpdate, FixedStep hooks)
//   -> Start of new components -> Update -> tasks resumed after a frame (NextFrame/Seconds/Until)
//   -> LateUpdate -> Render hooks -> Canvas hooks -> Draw hooks -> end-of-frame tasks
//   -> deferred destruction -> pending scene load -> FrameEnd hooks.
// Mobile and windowed platforms call Step from their own loops.
class Runtime {
public:
    // An app on the real steady clock.
    Runtime();
    // An app reading `clock` (which must outlive it); time starts at zero on its current reading.
    explicit Runtime(Clock& clock);
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    // Runs one frame. False once Quit was asked for (the frame still ran).
    bool Step();
    // Adds a hook run at `phase` every frame, in order of adding; returns a token for RemoveFrameHook.
    int AddFrameHook(FramePhase phase, std::function<void()> hook);
    // Removes a hook (safe from inside a hook).
    void RemoveFrameHook(int token);
    // Asks the loop to end after this frame.
    void Quit() { mQuit = true; }
    bool quitRequested() const { return mQuit; }
    // The clock the frames read.
    Clock& clock() { return *mClock; }
    // Frames run by this app (the browser page reports them to its tests).
    long framesRun() const { return mFrames; }
    // The app currently alive (the last made), or null.
    static Runtime* current();

private:
    void RunHooks(FramePhase phase);

    struct Hook {
        int token;
        FramePhase phase;
        std::function<void()> fn;
    };
    std::unique_ptr<Clock> mOwnedClock;
    Clock* mClock;
    std::vector<Hook> mHooks;
    int mNextToken = 1;
    double mFixedAccumulator = 0;
    long mFrames = 0;
    bool mQuit = false;
    Runtime* mPrevious = nullptr;
};

}  // namespace engine
