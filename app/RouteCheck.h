#pragma once

// `skyhop level check`: plays levels along the solver's own routes through the real level scene, at
// several frame times and on a jittered clock, and names every level that does not reach Finish. The
// solver proves a level passable with the game's movement; this says the game agrees, level by level.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/LevelInfo.h"

namespace Skyhop::Cli {

// How the frames of one run are timed.
struct FrameClock {
    double seconds = 1.0 / 60.0;  // per frame; with `jitter`, the longest frame
    bool jitter = false;          // each frame between 1/240 s and `seconds`, drawn from `seed`
    std::uint64_t seed = 1;
    // "1/60 s", "jittered up to 1/30 s".
    std::string Describe() const;
};

// One level to check.
struct CheckTarget {
    std::string name;  // what a report names: the level id, or a course's description
    std::shared_ptr<Skyhop::ILevelInfo> level;
    bool promised = true;  // shipped and named levels must be passable; a generated course may not be
};

// What `skyhop level check` was asked.
struct RouteCheckOptions {
    std::vector<std::string> levels;  // ids or map files
    bool all = false;                 // every shipped level: the main series and the built-in packs
    std::vector<std::string> packs;   // folders of pack archives (*.zip), every level of each
    int courses = 0;                  // small generated courses, seeds `seed` .. `seed` + courses - 1
    std::uint32_t seed = 1;
    // Clocks to play at: seconds per frame ("1/60", "0.0125"), or "~1/30" for frames jittered from 1/240 s
    // up to that.
    std::vector<std::string> frameTimes{"1/30", "1/60", "1/144", "~1/30"};
};

// A frame time written as seconds ("0.0166") or a fraction ("1/60"); none when it is neither or <= 0.
std::optional<double> ParseFrameTime(const std::string& text);

// Runs the check: prints every level that fails, with the frame time, and one count per clock. 0 when
// every level that the solver passes reaches Finish at every clock, 1 otherwise, 2 on bad arguments.
int RunRouteCheck(const RouteCheckOptions& options);

}  // namespace Skyhop::Cli
