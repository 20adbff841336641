#pragma once

// The time of a run, counted in fixed steps so the level scene, the offline replay and the content server
// agree to the step: from the first step that moves or jumps to the first step that ends with the pivot in
// a finish block, both counted. A frame's clock plays no part, so no frame rate makes a run faster.

#include <chrono>
#include <string>
#include <vector>

#include "leveltools/LevelWorld.h"
#include "leveltools/RouteScript.h"

namespace Skyhop::LevelTools {

// Seconds of `steps` fixed steps.
double StepsToSeconds(long steps);
// Fixed steps of a run's time from its first active step (inclusive) to its finish step (inclusive).
long RunSteps(long firstActiveStep, long finishStep);

// A run replayed from the map's start at rest and judged the way the level scene judges the player: a
// finish block first, then a hurt block, then below the world's floor.
struct RunTiming {
    bool finished = false;
    long firstActive = -1;  // the first step that moves or jumps
    long finishStep = -1;   // the first step ending in a finish block
    double seconds = 0;     // the run's time when finished
    std::string failure;    // why it did not finish: hurt or fell at a step, or never reached a finish
    bool timedOut = false;  // the deadline came first: nothing is known about the run
};
RunTiming TimeRun(const LevelWorld& world, const std::vector<StepInput>& steps);
// The same, giving up once the clock passes deadline (a server replaying strangers' runs bounds its time).
RunTiming TimeRun(const LevelWorld& world, const std::vector<StepInput>& steps,
                  std::chrono::steady_clock::time_point deadline);

}  // namespace Skyhop::LevelTools
