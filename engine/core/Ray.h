#pragma once

#include "engine/core/Math.h"

namespace engine {

// A half-line: origin plus a unit direction.
struct Ray {
    Vector3 origin;
    Vector3 direction{0, 0, 1};

    constexpr Ray() = default;
    // Makes a ray; the direction is normalised (a zero direction stays zero and hits nothing).
    Ray(Vector3 o, Vector3 d) : origin(o), direction(d.normalized()) {}
};

}  // namespace engine
