// Local pose and the place in the hierarchy; world values are worked out up the parent chain on each
// call, never cached. Easy to get wrong: reparenting keeps the world pose by solving new local values, and
// its scale is only a per-axis quotient (lossy under rotation), and it must refuse a descendant as parent.
#include "engine/core/Transform.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"

namespace engine {

namespace {
Vector3 Mul(Vector3 a, Vector3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
// A divisor within 1e-12 of zero gives 0 instead of infinity or NaN, so a transform with a zero
// scale axis still maps back to finite values; whatever lay along that axis is lost.
float SafeDiv(float a, float b) { return std::fabs(b) > 1e-12f ? a / b : 0.0f; }
Vector3 Div(Vector3 a, Vector3 b) { return {SafeDiv(a.x, b.x), SafeDiv(a.y, b.y), SafeDiv(a.z, b.z)}; }
}  // namespace

// The link is stored on the scene objects, so it is looked up through mObject on each call and
// there is no second copy to keep in step.
Transform* Transform::parent() const { return mObject->mParent ? &mObject->mParent->mTransform : nullptr; }

Transform* Transform::root() {
    Transform* t = this;
    while (Transform* p = t->parent()) t = p;
    return t;
}

// The walk starts at this transform itself, which lets SetParent refuse `p == this` with the same
// test as a deeper descendant. A null `p` gives false.
bool Transform::IsChildOf(const Transform* p) const {
    for (const Transform* t = this; t; t = t->parent())
        if (t == p) return true;
    return false;
}

void Transform::SetParent(Transform* p, bool worldPositionStays) {
    SceneObject* newParent = p ? p->mObject : nullptr;
    // Asking for the current parent changes nothing, not even the sibling order.
    if (newParent == mObject->mParent) return;
    if (p && p->IsChildOf(this)) {
        Log::Error("Can't put '" + mObject->name + "' under its own descendant", mObject);
        return;
    }
    if (newParent && newParent->mScene != mObject->mScene) {
        Log::Error("Can't put '" + mObject->name + "' under an object of another scene", mObject);
        return;
    }
    // The world pose has to be read while the old parent chain is in place; once mParent changes,
    // these calls would answer for the new parent.
    Vector3 worldPos = position();
    Quaternion worldRot = rotation();
    Vector3 worldScale = lossyScale();
    // `owned` keeps the object alive while it is in no sibling list. mParent is set before
    // siblingList() is called, so the object is pushed into its new parent's list.
    std::unique_ptr<SceneObject> owned = mObject->DetachFromSiblings();
    if (!owned) return;
    mObject->mParent = newParent;
    mObject->siblingList().push_back(std::move(owned));
    if (worldPositionStays) {
        SetPosition(worldPos);
        SetRotation(worldRot);
        // With world scale 6 under a parent of world scale 2 the local scale becomes 3; a parent
        // axis of zero gives 0. When the world pose is not kept, the local values stay and the
        // object moves with its new parent.
        mLocalScale = newParent ? Div(worldScale, newParent->mTransform.lossyScale()) : worldScale;
    }
    if (newParent && newParent->IsDestroyed()) mObject->MarkSubtreeGone();
    if (!mObject->IsDestroyed()) mObject->ApplyActivation();
}

int Transform::childCount() const { return mObject->childCount(); }

Transform* Transform::GetChild(int index) const {
    SceneObject* c = mObject->GetChild(index);
    return c ? &c->mTransform : nullptr;
}

int Transform::GetSiblingIndex() const {
    auto& list = mObject->siblingList();
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == mObject) return int(i);
    // Not found in its own list; SetSiblingIndex gives up on this value.
    return -1;
}

void Transform::SetSiblingIndex(int index) {
    auto& list = mObject->siblingList();
    int from = GetSiblingIndex();
    if (from < 0) return;
    // The object was found, so the list has at least one entry and the upper bound is never below
    // 0.
    int to = std::clamp(index, 0, int(list.size()) - 1);
    if (to == from) return;
    // Ownership is taken out first, so erase destroys only an empty pointer and not the object.
    std::unique_ptr<SceneObject> owned = std::move(list[std::size_t(from)]);
    list.erase(list.begin() + from);
    // `to` is the index in the finished list. Moving A to 2 in A B C D leaves B C D after the
    // erase, then B C A D. For the last place, begin() + to is end(), which insert accepts.
    list.insert(list.begin() + to, std::move(owned));
}

void Transform::SetAsLastSibling() { SetSiblingIndex(int(mObject->siblingList().size()) - 1); }

void Transform::SetAsFirstSibling() { SetSiblingIndex(0); }

Transform* Transform::Find(std::string_view path) const {
    SceneObject* o = mObject->Find(path);
    return o ? &o->mTransform : nullptr;
}

Vector3 Transform::position() const {
    const Transform* p = parent();
    return p ? p->TransformPoint(mLocalPosition) : mLocalPosition;
}

void Transform::SetPosition(Vector3 pos) {
    const Transform* p = parent();
    // The stored position is in the parent's space, so the parent's inverse is applied and this
    // object's own rotation and scale play no part.
    mLocalPosition = p ? p->InverseTransformPoint(pos) : pos;
}

Quaternion Transform::rotation() const {
    const Transform* p = parent();
    // The parent's rotation stands on the left because it is applied after the local one;
    // normalizing keeps rounding errors from building up along the chain.
    return p ? (p->rotation() * mLocalRotation).normalized() : mLocalRotation;
}

void Transform::SetRotation(Quaternion q) {
    const Transform* p = parent();
    // World is parent * local, so local is the parent's inverse * world.
    mLocalRotation = (p ? p->rotation().Inverse() * q : q).normalized();
}

Vector3 Transform::eulerAngles() const { return rotation().eulerAngles(); }
void Transform::SetEulerAngles(Vector3 degrees) { SetRotation(Quaternion::Euler(degrees)); }
Vector3 Transform::localEulerAngles() const { return mLocalRotation.eulerAngles(); }
void Transform::SetLocalEulerAngles(Vector3 degrees) { mLocalRotation = Quaternion::Euler(degrees).normalized(); }

Vector3 Transform::lossyScale() const {
    const Transform* p = parent();
    return p ? Mul(p->lossyScale(), mLocalScale) : mLocalScale;
}

Vector3 Transform::forward() const { return rotation() * Vector3::forward(); }
Vector3 Transform::right() const { return rotation() * Vector3::right(); }
Vector3 Transform::up() const { return rotation() * Vector3::up(); }

void Transform::Rotate(Vector3 eulerDegrees, Space relativeTo) {
    Quaternion q = Quaternion::Euler(eulerDegrees);
    // Multiplying on the right turns about the object's own axes and needs no parent. Multiplying
    // the world rotation on the left turns about the world axes, and SetRotation then converts the
    // result to local.
    if (relativeTo == Space::Self) mLocalRotation = (mLocalRotation * q).normalized();
    else SetRotation(q * rotation());
}

void Transform::Rotate(Vector3 axis, float degrees, Space relativeTo) {
    Quaternion q = Quaternion::AngleAxis(degrees, axis);
    if (relativeTo == Space::Self) mLocalRotation = (mLocalRotation * q).normalized();
    else SetRotation(q * rotation());
}

void Transform::Translate(Vector3 delta, Space relativeTo) {
    // A Self delta is rotated but not scaled, so (0, 0, 1) moves one world unit forward whatever
    // the scale.
    SetPosition(position() + (relativeTo == Space::Self ? TransformDirection(delta) : delta));
}

Matrix4x4 Transform::localToWorldMatrix() const {
    Matrix4x4 local = Matrix4x4::TRS(mLocalPosition, mLocalRotation, mLocalScale);
    const Transform* p = parent();
    return p ? p->localToWorldMatrix() * local : local;
}

Vector3 Transform::TransformPoint(Vector3 pt) const {
    // Scale, then rotation, then translation, the same order as the TRS matrix. With scale 2, no
    // rotation and position (1, 0, 0), the point (3, 0, 0) becomes (7, 0, 0).
    Vector3 local = mLocalRotation * Mul(pt, mLocalScale) + mLocalPosition;
    const Transform* p = parent();
    return p ? p->TransformPoint(local) : local;
}

Vector3 Transform::InverseTransformPoint(Vector3 pt) const {
    const Transform* p = parent();
    // The outermost ancestor has to be undone first, then the local steps in reverse order: (7 -
    // 1) / 2 gives back 3.
    Vector3 inParent = p ? p->InverseTransformPoint(pt) : pt;
    return Div(mLocalRotation.Inverse() * (inParent - mLocalPosition), mLocalScale);
}

Vector3 Transform::TransformDirection(Vector3 d) const { return rotation() * d; }

Vector3 Transform::InverseTransformDirection(Vector3 d) const { return rotation().Inverse() * d; }

Vector3 Transform::TransformVector(Vector3 v) const {
    // No position is added at any level, so moving an object or its ancestors doesn't change the
    // result.
    Vector3 local = mLocalRotation * Mul(v, mLocalScale);
    const Transform* p = parent();
    return p ? p->TransformVector(local) : local;
}

}  // namespace engine
