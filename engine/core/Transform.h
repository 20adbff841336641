#pragma once

#include <string_view>

#include "engine/core/Math.h"

namespace engine {

class SceneObject;

// The axes Rotate and Translate work in.
enum class Space { World, Self };

// Position, rotation and scale of a scene object, and its place in the hierarchy (parent, children,
// sibling order). Owned by its SceneObject; not in its component list.
class Transform {
public:
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    // The scene object this transform belongs to.
    SceneObject* sceneObject() const { return mObject; }
    // The parent transform, or null for a root object.
    Transform* parent() const;
    // Moves under `p` (null: to the scene roots) as its last child; keeps the world pose when asked.
    void SetParent(Transform* p, bool worldPositionStays = true);
    // The root of this hierarchy (itself for a root object).
    Transform* root();
    // True when `p` is this transform or one of its ancestors.
    bool IsChildOf(const Transform* p) const;

    // Number of direct children (objects destroyed this frame count until the end of the frame).
    int childCount() const;
    // The child at `index` (null when out of range).
    Transform* GetChild(int index) const;
    // Position among its siblings (the scene's roots for a root object).
    int GetSiblingIndex() const;
    // Moves among its siblings to `index` (clamped to the valid range).
    void SetSiblingIndex(int index);
    // Moves to the end of its siblings (drawn last, on top).
    void SetAsLastSibling();
    // Moves to the start of its siblings.
    void SetAsFirstSibling();
    // Child by relative path of names, "PausePanel/ResumeButton" (inactive ones too); null when absent.
    Transform* Find(std::string_view path) const;

    // World position.
    Vector3 position() const;
    void SetPosition(Vector3 p);
    // Position relative to the parent.
    Vector3 localPosition() const { return mLocalPosition; }
    void SetLocalPosition(Vector3 p) { mLocalPosition = p; }
    // World rotation.
    Quaternion rotation() const;
    void SetRotation(Quaternion q);
    // Rotation relative to the parent.
    Quaternion localRotation() const { return mLocalRotation; }
    // World rotation as euler degrees (x pitch, y heading, z roll; Quaternion::Euler convention).
    Vector3 eulerAngles() const;
    void SetEulerAngles(Vector3 degrees);
    // Local rotation as euler degrees.
    Vector3 localEulerAngles() const;
    void SetLocalEulerAngles(Vector3 degrees);
    // Scale relative to the parent.
    Vector3 localScale() const { return mLocalScale; }
    void SetLocalScale(Vector3 s) { mLocalScale = s; }
    // Approximate world scale (product of the local scales up the hierarchy).
    Vector3 lossyScale() const;

    // World direction of local +z.
    Vector3 forward() const;
    // World direction of local +x.
    Vector3 right() const;
    // World direction of local +y.
    Vector3 up() const;

    // Rotates by euler degrees about its own axes (Self) or the world axes (World).
    void Rotate(Vector3 eulerDegrees, Space relativeTo = Space::Self);
    // Rotates by `degrees` about `axis` given in its own or in world axes.
    void Rotate(Vector3 axis, float degrees, Space relativeTo);
    // Moves by `delta` along its own axes (Self) or the world axes (World).
    void Translate(Vector3 delta, Space relativeTo = Space::Self);

    // Matrix from local to world space (translation * rotation * scale up the hierarchy).
    Matrix4x4 localToWorldMatrix() const;
    // A local point to world space.
    Vector3 TransformPoint(Vector3 p) const;
    // A world point to local space.
    Vector3 InverseTransformPoint(Vector3 p) const;
    // A local direction to world space (rotation only).
    Vector3 TransformDirection(Vector3 d) const;
    // A world direction to local space (rotation only).
    Vector3 InverseTransformDirection(Vector3 d) const;
    // A local vector to world space (rotation and scale).
    Vector3 TransformVector(Vector3 v) const;

private:
    friend class SceneObject;
    explicit Transform(SceneObject* owner) : mObject(owner) {}

    SceneObject* mObject;
    Vector3 mLocalPosition{};
    Quaternion mLocalRotation{};
    Vector3 mLocalScale{1, 1, 1};
};

}  // namespace engine
