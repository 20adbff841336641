#pragma once

#include <algorithm>
#include <cmath>
#include <optional>

#include "engine/core/Math.h"
#include "engine/render/DrawList.h"

namespace engine {

// A 2D affine map (x, y) -> (a x + c y + tx, b x + d y + ty): a UI object's local space to frame pixels.
struct Affine2 {
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    // The point `p` mapped.
    Vector2 Apply(Vector2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    // The direction `v` mapped (no translation).
    Vector2 ApplyVector(Vector2 v) const { return {a * v.x + c * v.y, b * v.x + d * v.y}; }
    // This map after `o` (o first, then this).
    Affine2 operator*(const Affine2& o) const {
        return {a * o.a + c * o.b, b * o.a + d * o.b,        a * o.c + c * o.d,
                b * o.c + d * o.d, a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty};
    }
    // The inverse map; a degenerate map (zero scale) gives one that sends everything far away.
    Affine2 Inverse() const {
        float det = a * d - b * c;
        if (std::fabs(det) < 1e-12f) return {0, 0, 0, 0, 1e30f, 1e30f};
        float id = 1.0f / det;
        Affine2 r{d * id, -b * id, -c * id, a * id, 0, 0};
        r.tx = -(r.a * tx + r.c * ty);
        r.ty = -(r.b * tx + r.d * ty);
        return r;
    }
    // The mean scale (square root of the area factor): canvas units to pixels for text sizes.
    float Scale() const { return std::sqrt(std::fabs(a * d - b * c)); }
    // True when the map has no rotation or shear (rectangles stay axis-aligned).
    bool AxisAligned() const { return b == 0 && c == 0; }

    static Affine2 Translate(Vector2 t) { return {1, 0, 0, 1, t.x, t.y}; }
    static Affine2 ScaleBy(float s) { return {s, 0, 0, s, 0, 0}; }
};

// Smallest axis-aligned rectangle holding `r` mapped by `m`.
inline Rect MapBounds(const Affine2& m, const Rect& r) {
    Vector2 p[4] = {m.Apply({r.x, r.y}), m.Apply({r.x + r.width, r.y}),
                    m.Apply({r.x + r.width, r.y + r.height}), m.Apply({r.x, r.y + r.height})};
    float x0 = p[0].x, x1 = p[0].x, y0 = p[0].y, y1 = p[0].y;
    for (int i = 1; i < 4; ++i) {
        x0 = std::min(x0, p[i].x), x1 = std::max(x1, p[i].x);
        y0 = std::min(y0, p[i].y), y1 = std::max(y1, p[i].y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

// Whole pixels covering `r` (rounded to the nearest pixel edges).
inline PixelRect ToPixelRect(const Rect& r) {
    int x0 = int(std::lround(r.x)), y0 = int(std::lround(r.y));
    int x1 = int(std::lround(r.x + r.width)), y1 = int(std::lround(r.y + r.height));
    return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

// The overlap of two pixel rectangles (none given means the whole frame).
inline std::optional<PixelRect> Intersect(const std::optional<PixelRect>& a, const PixelRect& b) {
    if (!a) return b;
    int x0 = std::max(a->x, b.x), y0 = std::max(a->y, b.y);
    int x1 = std::min(a->x + a->width, b.x + b.width), y1 = std::min(a->y + a->height, b.y + b.height);
    return PixelRect{x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

// True when the point lies inside the pixel rectangle (none: everywhere).
inline bool ClipContains(const std::optional<PixelRect>& clip, Vector2 p) {
    return !clip || (p.x >= float(clip->x) && p.y >= float(clip->y) && p.x < float(clip->x + clip->width) &&
                     p.y < float(clip->y + clip->height));
}

// True when two rectangles overlap.
inline bool Overlaps(const Rect& r, const std::optional<PixelRect>& clip) {
    if (!clip) return true;
    return r.x < float(clip->x + clip->width) && r.x + r.width > float(clip->x) &&
           r.y < float(clip->y + clip->height) && r.y + r.height > float(clip->y);
}

// Colour times colour, channel by channel.
constexpr Color MultiplyColor(Color x, Color y) {
    return {x.r * y.r, x.g * y.g, x.b * y.b, x.a * y.a};
}

}  // namespace engine
