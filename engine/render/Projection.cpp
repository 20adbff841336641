// Camera matrices and the mapping between world points, clip space and pixels. Easy to get wrong: camera
// space is left-handed and looks along +z, so clip w is the depth itself with no sign flip, and a screen
// point counts from the bottom-left of the target.
#include "engine/render/Projection.h"

#include <cmath>

namespace engine {

namespace {

// Keeps w beside x, y and z, so callers can do the perspective divide themselves.
struct Vec4 {
    float x, y, z, w;
};

// Treats v as a column vector, one dot product per matrix row; the pointer table lets the loop
// write the named fields in row order.
Vec4 Mul(const Matrix4x4& m, Vec4 v) {
    Vec4 r{};
    float* out[4] = {&r.x, &r.y, &r.z, &r.w};
    for (int row = 0; row < 4; ++row)
        *out[row] = m.at(row, 0) * v.x + m.at(row, 1) * v.y + m.at(row, 2) * v.z + m.at(row, 3) * v.w;
    return r;
}

}  // namespace

// The two depth terms map near to -1 and far to 1 after the divide by w. With near 1 and far 3
// they are 2 and -3: depth 1 gives -1 / 1 = -1, depth 3 gives 3 / 3 = 1. Near and far must differ
// and aspect must not be zero.
Matrix4x4 Perspective(float fovYDegrees, float aspect, float nearPlane, float farPlane) {
    Matrix4x4 p;
    const float f = 1.0f / std::tan(fovYDegrees * Deg2Rad * 0.5f);
    p.at(0, 0) = f / aspect;
    p.at(1, 1) = f;
    p.at(2, 2) = (farPlane + nearPlane) / (farPlane - nearPlane);
    p.at(2, 3) = -2.0f * farPlane * nearPlane / (farPlane - nearPlane);
    // Clip w is the camera-space depth: the camera looks along +z, so no sign flip as in GL's own habit.
    p.at(3, 2) = 1.0f;
    // A new matrix starts as the identity, so this 1 has to be cleared or w would be depth + 1.
    p.at(3, 3) = 0.0f;
    return p;
}

// The camera's axes become the rows, which undoes the rotation without a general inverse; this
// needs a unit quaternion. The last column subtracts the position along each axis: for an unturned
// camera at z = 5, a point at z = 7 gets depth 7 - 5 = 2.
Matrix4x4 ViewMatrix(Vector3 position, Quaternion rotation) {
    const Vector3 axes[3] = {rotation * Vector3::right(), rotation * Vector3::up(),
                             rotation * Vector3::forward()};
    Matrix4x4 v;
    for (int row = 0; row < 3; ++row) {
        v.at(row, 0) = axes[row].x;
        v.at(row, 1) = axes[row].y;
        v.at(row, 2) = axes[row].z;
        v.at(row, 3) = -Vector3::Dot(axes[row], position);
    }
    return v;
}

Quaternion LookRotation(Vector3 forward, Vector3 up) {
    Vector3 z = forward.normalized();
    // Without a direction there is nothing to turn towards.
    if (z.sqrMagnitude() == 0) return Quaternion::identity();
    // The operand order matters: up (0,1,0) crossed with forward (0,0,1) gives right (1,0,0), and
    // swapping them would mirror the basis.
    Vector3 x = Vector3::Cross(up, z).normalized();
    if (x.sqrMagnitude() == 0) {
        // Looking straight along `up`: any right axis will do, pick one that is stable.
        x = Vector3::Cross(std::fabs(z.y) < 0.9f ? Vector3::up() : Vector3::forward(), z).normalized();
    }
    // z and x are perpendicular unit vectors, so y is one too; it replaces the caller's `up`,
    // which may lean towards `forward`.
    Vector3 y = Vector3::Cross(z, x);
    // Columns x, y, z of the rotation matrix to a quaternion.
    const float m00 = x.x, m11 = y.y, m22 = z.z;
    // The trace equals 4w² - 1, so a positive one means w is large enough to divide by. Otherwise
    // the branches pick the largest diagonal entry, which keeps s away from zero. Looking along -z
    // with up +y gives the diagonal -1, 1, -1: the m11 branch has s = 4 and yields (0, 1, 0, 0), a
    // half turn about y.
    const float trace = m00 + m11 + m22;
    Quaternion q;
    if (trace > 0) {
        float s = std::sqrt(trace + 1.0f) * 2.0f;
        q = {(y.z - z.y) / s, (z.x - x.z) / s, (x.y - y.x) / s, 0.25f * s};
    } else if (m00 > m11 && m00 > m22) {
        float s = std::sqrt(1.0f + m00 - m11 - m22) * 2.0f;
        q = {0.25f * s, (y.x + x.y) / s, (z.x + x.z) / s, (y.z - z.y) / s};
    } else if (m11 > m22) {
        float s = std::sqrt(1.0f + m11 - m00 - m22) * 2.0f;
        q = {(y.x + x.y) / s, 0.25f * s, (z.y + y.z) / s, (z.x - x.z) / s};
    } else {
        float s = std::sqrt(1.0f + m22 - m00 - m11) * 2.0f;
        q = {(z.x + x.z) / s, (z.y + y.z) / s, 0.25f * s, (x.y - y.x) / s};
    }
    return q.normalized();
}

// When eye and target coincide the rotation is the identity, and the view still moves the eye to
// the origin.
Matrix4x4 LookAt(Vector3 eye, Vector3 target, Vector3 up) {
    return ViewMatrix(eye, LookRotation(target - eye, up));
}

Matrix4x4 Transpose(const Matrix4x4& m) {
    Matrix4x4 t;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) t.at(r, c) = m.at(c, r);
    return t;
}

Matrix4x4 Inverse(const Matrix4x4& mat, bool* ok) {
    // Cofactor expansion; it does not care whether the array is read by rows or by columns.
    const float* m = mat.m;
    float inv[16];
    inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] +
             m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
    inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14] -
             m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
    inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] +
             m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
    inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13] -
              m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
    inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14] -
             m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
    inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] +
             m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
    inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] -
             m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
    inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] +
              m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
    inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] +
             m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
    inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] -
             m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
    inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] +
              m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
    inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] -
              m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
    inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] -
             m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
    inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] +
             m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
    inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] -
              m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
    inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] +
              m[8] * m[1] * m[6] - m[8] * m[2] * m[5];
    // The entries used here are the cofactors of m[0] to m[3], so the determinant comes from work
    // already done.
    const float det = m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
    // Overflow or NaN that reaches the determinant counts as singular too. The flag is written
    // before the early return, so a caller who passes `ok` gets an answer on both paths.
    if (ok) *ok = det != 0 && std::isfinite(det);
    Matrix4x4 r;
    if (det == 0 || !std::isfinite(det)) return r;
    const float invDet = 1.0f / det;
    for (int i = 0; i < 16; ++i) r.m[i] = inv[i] * invDet;
    return r;
}

// Maps -1..1 to 0..size: on an 800 pixel wide target, 0 lands at 400. Behind the camera w is
// negative and the divide mirrors x and y, so check the returned z before using them.
Vector3 WorldToScreenPoint(const Matrix4x4& viewProjection, Vector3 world, float width, float height) {
    Vec4 c = Mul(viewProjection, {world.x, world.y, world.z, 1.0f});
    // Only the divisor is replaced; the returned depth stays exactly 0.
    const float w = c.w != 0 ? c.w : 1e-20f;
    return {(c.x / w * 0.5f + 0.5f) * width, (c.y / w * 0.5f + 0.5f) * height, c.w};
}

Ray ScreenPointToRay(const Matrix4x4& viewProjection, Vector2 screen, float width, float height) {
    const Matrix4x4 inv = Inverse(viewProjection);
    // Reverses the pixel mapping of WorldToScreenPoint, so pixel 400 of 800 goes back to 0; width
    // and height must not be zero.
    const float nx = screen.x / width * 2.0f - 1.0f, ny = screen.y / height * 2.0f - 1.0f;
    // Clip z of -1 and 1 are the near and far planes, so these are the two ends of the pixel's
    // line through the view volume.
    Vec4 n = Mul(inv, {nx, ny, -1.0f, 1.0f}), f = Mul(inv, {nx, ny, 1.0f, 1.0f});
    // The inverse leaves a w other than 1, and dividing by it gives real world positions.
    Vector3 nearPoint{n.x / n.w, n.y / n.w, n.z / n.w}, farPoint{f.x / f.w, f.y / f.w, f.z / f.w};
    return {nearPoint, (farPoint - nearPoint).normalized()};
}

}  // namespace engine
