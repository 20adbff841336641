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
    // Half the edge lengths.
    Vector3 extents() const { return size() * 0.5f; }
    // True when the point lies inside or on the surface.
    bool Contains(Vector3 p) const {
        return p.x >= min.x && p.y >= min.y && p.z >= min.z && p.x <= max.x && p.y <= max.y && p.z <= max.z;
    }
    // True when the two boxes overlap or touch.
    bool Intersects(const Bounds& o) const {
        return min.x <= o.max.x && o.min.x <= max.x && min.y <= o.max.y && o.min.y <= max.y &&
               min.z <= o.max.z && o.min.z <= max.z;
    }
    // Grows the box to take in another one.
    void Encapsulate(const Bounds& o) {
        min = {std::min(min.x, o.min.x), std::min(min.y, o.min.y), std::min(min.z, o.min.z)};
        max = {std::max(max.x, o.max.x), std::max(max.y, o.max.y), std::max(max.z, o.max.z)};
    }
    // A box from its centre and full size.
    static Bounds FromCenterSize(Vector3 c, Vector3 s) { return {c - s * 0.5f, c + s * 0.5f}; }
};

}  // namespace engine
