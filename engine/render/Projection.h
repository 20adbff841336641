#pragma once

#include "engine/core/Math.h"
#include "engine/core/Ray.h"

namespace engine {

// Camera space is left-handed like world space: +x right, +y up, +z forward (the way the camera looks).
// Projections map it to GL clip space (-1..1 in x, y and z, +y up); screen points are in pixels with the
// origin at the bottom-left of the target.

// Perspective projection: vertical field of view in degrees, aspect = width / height, near and far > 0.
Matrix4x4 Perspective(float fovYDegrees, float aspect, float nearPlane, float farPlane);
// World-to-camera matrix of a camera at `position` turned by `rotation` (it looks along rotation * +z).
Matrix4x4 ViewMatrix(Vector3 position, Quaternion rotation);
// The rotation whose +z points along `forward` and whose +y is as close to `up` as possible.
Quaternion LookRotation(Vector3 forward, Vector3 up = Vector3::up());
// World-to-camera matrix of a camera at `eye` looking at `target`.
Matrix4x4 LookAt(Vector3 eye, Vector3 target, Vector3 up = Vector3::up());
// General inverse; a singular matrix gives the identity and sets *ok to false.
Matrix4x4 Inverse(const Matrix4x4& m, bool* ok = nullptr);
// Rows and columns swapped.
Matrix4x4 Transpose(const Matrix4x4& m);
// Pixel position of a world point for `viewProjection` (projection * view) on a width x height target;
// z is the point's depth along the camera's forward axis (negative when behind the camera).
Vector3 WorldToScreenPoint(const Matrix4x4& viewProjection, Vector3 world, float width, float height);
// The ray from the near plane through a pixel position (origin bottom-left) of a width x height target.
Ray ScreenPointToRay(const Matrix4x4& viewProjection, Vector2 screen, float width, float height);

}  // namespace engine
