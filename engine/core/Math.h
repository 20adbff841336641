/*
 * Small value types for vectors, rotations, matrices, colours and rectangles, computed without
 * shared state or allocation. Angles come in as degrees through Euler or AngleAxis and become a
 * quaternion; TRS folds that quaternion with a position and a scale into a matrix, and
 * MultiplyPoint carries points through it. In quaternion and matrix products alike the right
 * operand acts first. Rotating a vector and Inverse rely on a unit quaternion and do not check for
 * one. Equality is exact, component by component, with no tolerance for rounding.
 */
#pragma once

#include <cmath>
#include <cstdint>
#include <functional>

namespace engine {

constexpr float Deg2Rad = 0.017453292519943295f;
constexpr float Rad2Deg = 57.29577951308232f;

struct Vector2 {
    float x = 0, y = 0;
    constexpr Vector2() = default;
    constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}
    constexpr Vector2 operator+(Vector2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vector2 operator-(Vector2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vector2 operator*(float s) const { return {x * s, y * s}; }
    constexpr bool operator==(const Vector2&) const = default;
    float magnitude() const { return std::sqrt(x * x + y * y); }
};

struct Vector3 {
    float x = 0, y = 0, z = 0;
    constexpr Vector3() = default;
    constexpr Vector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
    constexpr Vector3 operator+(Vector3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vector3 operator-(Vector3 o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vector3 operator-() const { return {-x, -y, -z}; }
    constexpr Vector3 operator*(float s) const { return {x * s, y * s, z * s}; }
    // Does not check for zero; normalized tests the length before it divides.
    constexpr Vector3 operator/(float s) const { return {x / s, y / s, z / s}; }
    Vector3& operator+=(Vector3 o) { return *this = *this + o; }
    Vector3& operator-=(Vector3 o) { return *this = *this - o; }
    Vector3& operator*=(float s) { return *this = *this * s; }
    constexpr bool operator==(const Vector3&) const = default;
    float sqrMagnitude() const { return x * x + y * y + z * z; }
    float magnitude() const { return std::sqrt(sqrMagnitude()); }
    // A vector too short to have a usable direction gives zero instead of a division by almost
    // nothing, so the result has length 1 or 0.
    Vector3 normalized() const {
        float m = magnitude();
        return m > 1e-12f ? *this / m : Vector3{};
    }
    static constexpr Vector3 zero() { return {0, 0, 0}; }
    static constexpr Vector3 one() { return {1, 1, 1}; }
    static constexpr Vector3 up() { return {0, 1, 0}; }
    static constexpr Vector3 down() { return {0, -1, 0}; }
    static constexpr Vector3 forward() { return {0, 0, 1}; }
    static constexpr Vector3 back() { return {0, 0, -1}; }
    static constexpr Vector3 right() { return {1, 0, 0}; }
    static constexpr Vector3 left() { return {-1, 0, 0}; }
    static constexpr float Dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    // Order matters: Cross(right, up) is forward, and swapping the two flips the sign.
    static constexpr Vector3 Cross(Vector3 a, Vector3 b) {
        return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    }
    static float Distance(Vector3 a, Vector3 b) { return (a - b).magnitude(); }
    // t is not clamped, unlike Mathf::Lerp: from 0 to 10 with t = 1.5 this gives 15, Mathf::Lerp
    // gives 10.
    static constexpr Vector3 Lerp(Vector3 a, Vector3 b, float t) { return a + (b - a) * t; }
};
constexpr Vector3 operator*(float s, Vector3 v) { return v * s; }

struct Vector3Int {
    int x = 0, y = 0, z = 0;
    constexpr Vector3Int() = default;
    constexpr Vector3Int(int x_, int y_, int z_) : x(x_), y(y_), z(z_) {}
    constexpr Vector3Int operator+(Vector3Int o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vector3Int operator-(Vector3Int o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr bool operator==(const Vector3Int&) const = default;
    // A float holds whole numbers exactly only up to 16777216, so larger cells may be rounded.
    constexpr Vector3 ToVector3() const { return {float(x), float(y), float(z)}; }
    // The cell containing a point: each coordinate floored (so -0.5 is cell -1).
    static Vector3Int FloorToInt(Vector3 v) {
        // A plain cast would truncate towards zero and put -0.5 in cell 0. The floored value must
        // fit an int, or the conversion is undefined.
        return {int(std::floor(v.x)), int(std::floor(v.y)), int(std::floor(v.z))};
    }
};

// Rotation as a unit quaternion; euler angles are in degrees, applied z, then x, then y (y is the heading).
struct Quaternion {
    float x = 0, y = 0, z = 0, w = 1;
    constexpr Quaternion() = default;
    constexpr Quaternion(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
    static constexpr Quaternion identity() { return {}; }
    // Applies q first, then this rotation. The result is not renormalized, so rounding builds up
    // over a long chain until normalized() is called.
    constexpr Quaternion operator*(Quaternion q) const {
        return {w * q.x + x * q.w + y * q.z - z * q.y, w * q.y + y * q.w + z * q.x - x * q.z,
                w * q.z + z * q.w + x * q.y - y * q.x, w * q.w - x * q.x - y * q.y - z * q.z};
    }
    // Rotates a vector.
    Vector3 operator*(Vector3 v) const {
        Vector3 u{x, y, z};
        // Gives the same result as q * v * inverse(q) with two cross products. For 90 degrees
        // about up and v = (0, 0, 1): t is (1.414, 0, 0), t * w is (1, 0, 0), Cross(u, t) is (0,
        // 0, -1), and the sum is (1, 0, 0).
        Vector3 t = Vector3::Cross(u, v) * 2.0f;
        return v + t * w + Vector3::Cross(u, t);
    }
    // q and -q are the same rotation but compare unequal.
    constexpr bool operator==(const Quaternion&) const = default;
    // Flipping the vector part inverts only a unit quaternion; another length would need dividing
    // by its square.
    constexpr Quaternion Inverse() const { return {-x, -y, -z, w}; }
    // Rotation of `degrees` about `axis`.
    static Quaternion AngleAxis(float degrees, Vector3 axis) {
        Vector3 a = axis.normalized();
        // A quaternion stores half the angle: 90 degrees gives h = 0.785, so s and w are both
        // about 0.707.
        float h = degrees * Deg2Rad * 0.5f, s = std::sin(h);
        return {a.x * s, a.y * s, a.z * s, std::cos(h)};
    }
    // Rotation from euler angles in degrees: z first, then x, then y.
    static Quaternion Euler(float ex, float ey, float ez) {
        return AngleAxis(ey, Vector3::up()) * AngleAxis(ex, Vector3::right()) * AngleAxis(ez, Vector3::forward());
    }
    static Quaternion Euler(Vector3 e) { return Euler(e.x, e.y, e.z); }
    // Euler angles in degrees, each in [0, 360), inverse of Euler away from the x = ±90 poles.
    Vector3 eulerAngles() const {
        auto wrap = [](float d) {
            // fmod keeps the sign, so -30 stays -30 here and becomes 330 below.
            d = std::fmod(d, 360.0f);
            if (d < 0) d += 360.0f;
            // Values a hair under 360 read as 0, so (0, 0, 0) reads back as zeros.
            return d >= 359.9999f ? 0.0f : d + 0.0f;  // + 0 turns -0 into 0
        };
        // With the y * x * z order of Euler, this is the sine of the x angle alone. For 30 degrees
        // about x: 2 * 0.966 * 0.259 = 0.5.
        float sinX = 2.0f * (w * x - y * z);
        sinX = std::fmax(-1.0f, std::fmin(1.0f, sinX));
        float ex, ey, ez;
        // Near x = ±90 the y and z turns share one axis and cannot be told apart, so the whole
        // turn goes to y and z reads 0. Euler(90, 30, 10) reads back as about (90, 20, 0), the
        // same rotation.
        if (std::fabs(sinX) > 0.99999f) {
            ex = std::copysign(90.0f, sinX);
            ey = std::atan2(2.0f * (x * z - w * y), 1.0f - 2.0f * (y * y + z * z)) * Rad2Deg;
            ey = -ey;
            ez = 0;
        } else {
            ex = std::asin(sinX) * Rad2Deg;
            // Both atan2 arguments carry the cosine of x, which is positive here, so it cancels
            // and the quadrant is kept.
            ey = std::atan2(2.0f * (x * z + w * y), 1.0f - 2.0f * (x * x + y * y)) * Rad2Deg;
            ez = std::atan2(2.0f * (x * y + w * z), 1.0f - 2.0f * (x * x + z * z)) * Rad2Deg;
        }
        return {wrap(ex), wrap(ey), wrap(ez)};
    }
    Quaternion normalized() const {
        float m = std::sqrt(x * x + y * y + z * z + w * w);
        // An all-zero quaternion becomes the identity.
        return m > 0 ? Quaternion{x / m, y / m, z / m, w / m} : Quaternion{};
    }
};

// Column-major 4x4 matrix (m[column * 4 + row]), as GL expects.
struct Matrix4x4 {
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    float& at(int row, int col) { return m[col * 4 + row]; }
    float at(int row, int col) const { return m[col * 4 + row]; }
    // The product applies o first, then this matrix.
    Matrix4x4 operator*(const Matrix4x4& o) const {
        Matrix4x4 r;
        for (int c = 0; c < 4; ++c)
            for (int rr = 0; rr < 4; ++rr) {
                float s = 0;
                for (int k = 0; k < 4; ++k) s += at(rr, k) * o.at(k, c);
                r.at(rr, c) = s;
            }
        return r;
    }
    Vector3 MultiplyPoint(Vector3 p) const {
        float w = at(3, 0) * p.x + at(3, 1) * p.y + at(3, 2) * p.z + at(3, 3);
        Vector3 r{at(0, 0) * p.x + at(0, 1) * p.y + at(0, 2) * p.z + at(0, 3),
                  at(1, 0) * p.x + at(1, 1) * p.y + at(1, 2) * p.z + at(1, 3),
                  at(2, 0) * p.x + at(2, 1) * p.y + at(2, 2) * p.z + at(2, 3)};
        // w is 1 for matrices made by TRS, so the divide matters only for projections; w = 0 skips
        // it and returns the undivided sums.
        return w != 0 && w != 1 ? r / w : r;
    }
    // Translation * rotation * scale.
    static Matrix4x4 TRS(Vector3 t, Quaternion q, Vector3 s) {
        Matrix4x4 r;
        // Each column is where a scaled axis lands after rotation, which gives scale before
        // rotation. The bottom row keeps the identity's 0, 0, 0, 1.
        Vector3 cx = q * Vector3{s.x, 0, 0}, cy = q * Vector3{0, s.y, 0}, cz = q * Vector3{0, 0, s.z};
        r.at(0, 0) = cx.x; r.at(1, 0) = cx.y; r.at(2, 0) = cx.z;
        r.at(0, 1) = cy.x; r.at(1, 1) = cy.y; r.at(2, 1) = cy.z;
        r.at(0, 2) = cz.x; r.at(1, 2) = cz.y; r.at(2, 2) = cz.z;
        r.at(0, 3) = t.x; r.at(1, 3) = t.y; r.at(2, 3) = t.z;
        return r;
    }
};

// Opaque white by default, whereas Color32 starts as opaque black. Channels are not clamped.
struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1) : r(r_), g(g_), b(b_), a(a_) {}
    constexpr bool operator==(const Color&) const = default;
    static constexpr Color white() { return {1, 1, 1, 1}; }
    static constexpr Color black() { return {0, 0, 0, 1}; }
    static constexpr Color clear() { return {0, 0, 0, 0}; }
    static constexpr Color red() { return {1, 0, 0, 1}; }
    static constexpr Color green() { return {0, 1, 0, 1}; }
};

struct Color32 {
    std::uint8_t r = 0, g = 0, b = 0, a = 255;
    constexpr bool operator==(const Color32&) const = default;
};

struct Rect {
    float x = 0, y = 0, width = 0, height = 0;
    constexpr bool operator==(const Rect&) const = default;
    // The far edges are excluded, so rectangles side by side never both claim a point: x = 0 with
    // width 10 holds 0 but not 10. A zero or negative size contains nothing.
    constexpr bool Contains(Vector2 p) const { return p.x >= x && p.y >= y && p.x < x + width && p.y < y + height; }
};

namespace Mathf {
// Expects lo <= hi. A NaN fails both comparisons and comes back unchanged.
inline float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
inline float Clamp01(float v) { return Clamp(v, 0.0f, 1.0f); }
inline float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
inline int FloorToInt(float v) { return int(std::floor(v)); }
}  // namespace Mathf

}  // namespace engine
