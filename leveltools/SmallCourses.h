#pragma once

// Small random courses for checking the game against the solver: the shapes level makers build first
// (a finish standing on the floor a few cells ahead, a finish landed on after a gap, a start dropped from
// above standing height, steps, gaps, hazard rows in and on the floor), in any heading, anywhere across
// chunk borders, of every common block kind. The same seed always gives the same course.

#include <cstdint>
#include <string>

#include "voxel/MapFile.h"

namespace Skyhop::LevelTools {

// One course and what it is made of, for naming it in a report.
struct SmallCourse {
    Cubist::MapFileObject map;
    std::string description;  // "seed 7: heading 90, start +1.70, flat 3, gap 2, walk-in finish"
};

// The course of `seed`.
SmallCourse MakeSmallCourse(std::uint32_t seed);

}  // namespace Skyhop::LevelTools
