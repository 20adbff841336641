#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

#include "leveltools/RouteScript.h"

namespace Skyhop {

// The player's best run per level, kept beside its best time: the fixed-step inputs of that run as a route
// script, one file per level in the data folder ("ghosts/<level id>.route"), replaced atomically.
class GhostRuns {
public:
    // Files past this size are neither written nor read (a run of about ten minutes of busy keys).
    static constexpr std::size_t MaxBytes = 256 * 1024;
    // Runs longer than this are not kept.
    static constexpr double MaxSeconds = 600;

    // The file of a level's best run; empty when the id cannot name a file ("", "..", a slash, ...).
    static std::filesystem::path PathOf(const std::string& levelId);
    // The stored best run, or nothing: none stored, or a damaged or oversized file (logged, left for
    // the next best run to replace).
    static std::optional<LevelTools::RouteScript> Load(const std::string& levelId);
    // Stores a run as the level's best; false (logged) when it is too long or cannot be written.
    static bool Save(const std::string& levelId, const LevelTools::RouteScript& run);
};

}  // namespace Skyhop
