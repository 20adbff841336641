#pragma once

#include <string>

#include "engine/core/Math.h"
#include "leveltools/LevelWorld.h"
#include "leveltools/RouteScript.h"

namespace Skyhop::LevelTools {

// Limits of one search and the finish rule.
struct SolveOptions {
    // Steps simulated over the whole search before it gives up.
    long maxSteps = 40'000'000;
    // Macro moves tried before it gives up.
    int maxJobs = 60'000;
    // Wall-clock seconds the search may take before it gives up; 0 or less: no limit.
    double maxSeconds = 0;
    // The pivot must stay in finish blocks this many fixed steps in a row: the detector looks once per
    // frame, and four steps are seen at any frame rate down to 30 per second.
    int finishHoldSteps = 4;
};

// What a route asks of the player.
struct RouteMetrics {
    double time = 0;         // seconds from the start to the finish
    int jumps = 0;           // jumps taken
    float longestGap = 0;    // most open columns (no floor near the jump's heights) flown over in a row,
                             // counted along the flight's main axis: 3 for a 3-block gap
    int longJumps = 0;       // flights over three or more open columns (running jumps)
    float heightGained = 0;  // blocks climbed, landing over takeoff, summed
    int hazardsNear = 0;     // hurt blocks within two cells (on every axis) of a cell the pivot passed
    long steps = 0;          // fixed steps to the finish
};

// A route replayed through the movement rules.
struct ReplayResult {
    bool finished = false;                 // the pivot held in finish blocks as the options ask
    StepVerdict end = StepVerdict::Alive;  // Hurt or Fell when that ended the run
    long endStep = 0;                      // the step the run ended on
    engine::Vector3 endPosition;           // the pivot then
    RouteMetrics metrics;                  // filled when finished
};

// The verdict on one map.
struct SolveResult {
    bool passable = false;
    RouteScript route;           // when passable: replayed and checked before it is given out
    RouteMetrics metrics;        // of that route
    engine::Vector3 farthest;    // when not: the resting point nearest a finish block
    float farthestDistance = 0;  // its distance to the nearest finish block (blocks)
    std::string reason;          // when not: why the search stopped
    long stepsSimulated = 0;
    int jobs = 0;
};

// Searches for a route from the start to a finish block: macro moves (walk to a spot, walk or run
// toward a neighbouring platform and jump at some point or walk off, holding or easing off in the air)
// from resting states, best first toward the finish, states deduplicated by resting position. A found
// route is written as a script, read back and replayed before it is reported.
SolveResult Solve(const LevelWorld& world, const SolveOptions& options = {});

// Runs a script from the map's start (at rest, not grounded, heading rotY) and judges every step. After
// the script's end the keys stay released for up to two more seconds, so a script that stops on the
// finish still holds there.
ReplayResult Replay(const LevelWorld& world, const RouteScript& script, int finishHoldSteps = 4);

}  // namespace Skyhop::LevelTools
