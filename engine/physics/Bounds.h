#pragma once

#include <algorithm>

#include "engine/core/Math.h"

namespace engine {

// An axis-aligned box given by its corners.
struct Bounds {
    Vector3 min, max;

    // The middle of the box.
    Vector3 center() const { return (min + max) * 0.5f; }
    // The full edge lengths.
    Vector3 size() const { return max - min; }
    // True when the point lies inside or on the surface.
    bool Contains(Vector3 p) const {
        return p.x >= min.x && p.y >= min.y && p.z >= min.z && p.x <= max.x && p.y <= max.y && p.z <= max.z;
    }
    // A box from its centre and full size.
    static Bounds FromCenterSize(Vector3 c, Vector3 s) { return {c - s * 0.5f, c + s * 0.5f}; }
};

}  // namespace engine
