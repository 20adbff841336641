/*
 * Turns anchors, pivot, sizeDelta and anchoredPosition into a rectangle and a matrix to the
 * screen. The setters change only those input fields; rect() and localToScreen() keep their old
 * values until a layout pass stores new ones. ComputeLayout needs the parent's finished rect and
 * matrix, so parents must be laid out before their children.
 */
#include "engine/ui/RectTransform.h"

#include "engine/core/SceneObject.h"

namespace engine {

UiBehaviour::UiBehaviour(unsigned roles) : mRoles(roles) {
    SceneObject* o = sceneObject();
    // The role test keeps RectTransform's own constructor, which also runs this, from adding
    // another RectTransform.
    if (o && !(roles & UiRole::RectTransform) && !o->GetComponent<RectTransform>())
        o->AddComponent<RectTransform>();
}

RectTransform* UiBehaviour::rectTransform() const {
    // Looked up on first use and again for as long as none is found.
    if (!mRect && sceneObject()) mRect = sceneObject()->GetComponent<RectTransform>();
    return mRect.get();
}

RectTransform* EnsureRectTransform(SceneObject* object) {
    if (!object) return nullptr;
    if (auto* rt = object->GetComponent<RectTransform>()) return rt;
    return object->AddComponent<RectTransform>();
}

RectTransform::RectTransform() : UiBehaviour(UiRole::RectTransform) {}

// The anchor area's size cancels out, because the pivot point moves across that area by the same
// fraction as across the rect.
Vector2 RectTransform::offsetMin() const {
    return {anchoredPosition.x - sizeDelta.x * pivot.x, anchoredPosition.y - sizeDelta.y * pivot.y};
}

Vector2 RectTransform::offsetMax() const {
    return {anchoredPosition.x + sizeDelta.x * (1 - pivot.x),
            anchoredPosition.y + sizeDelta.y * (1 - pivot.y)};
}

void RectTransform::SetOffsetMin(Vector2 value) {
    Vector2 offset = value - offsetMin();
    sizeDelta = sizeDelta - offset;
    // Moves the pivot by the share that keeps the far corner still: with pivot 0.5, position 0 and
    // size 100, setting -50 to -30 gives size 80 and position 10, so the other edge stays at 50.
    anchoredPosition = anchoredPosition + Vector2{offset.x * (1 - pivot.x), offset.y * (1 - pivot.y)};
}

void RectTransform::SetOffsetMax(Vector2 value) {
    Vector2 offset = value - offsetMax();
    sizeDelta = sizeDelta + offset;
    anchoredPosition = anchoredPosition + Vector2{offset.x * pivot.x, offset.y * pivot.y};
}

void RectTransform::Stretch() {
    StretchWithMargins(0, 0, 0, 0);
}

void RectTransform::StretchWithMargins(float left, float bottom, float right, float top) {
    anchorMin = {0, 0};
    anchorMax = {1, 1};
    SetOffsetMin({left, bottom});
    // Negated because offsetMax counts outwards from the upper-right anchor. Margins of 10 leave
    // sizeDelta at -20, so a parent 200 wide gives 180.
    SetOffsetMax({-right, -top});
}

void RectTransform::Place(Vector2 anchor, Vector2 position, Vector2 size) {
    // A shared anchor and pivot make position an inset from the same point of the parent: anchor
    // (1, 1) with (-10, -10) sits 10 inside the upper-right corner.
    anchorMin = anchorMax = pivot = anchor;
    anchoredPosition = position;
    sizeDelta = size;
}

Vector2 RectTransform::screenCenter() const {
    return mToScreen.Apply({mRect.x + mRect.width * 0.5f, mRect.y + mRect.height * 0.5f});
}

Vector2 RectTransform::SizeIn(Vector2 parentSize) const {
    return {(anchorMax.x - anchorMin.x) * parentSize.x + sizeDelta.x,
            (anchorMax.y - anchorMin.y) * parentSize.y + sizeDelta.y};
}

void RectTransform::ComputeLayout(const Rect& parent, const Affine2& parentToScreen) {
    const Vector2 size = SizeIn({parent.width, parent.height});
    const float ax0 = parent.x + anchorMin.x * parent.width, ax1 = parent.x + anchorMax.x * parent.width;
    const float ay0 = parent.y + anchorMin.y * parent.height, ay1 = parent.y + anchorMax.y * parent.height;
    const Vector2 pivotPoint{ax0 + (ax1 - ax0) * pivot.x + anchoredPosition.x,
                             ay0 + (ay1 - ay0) * pivot.y + anchoredPosition.y};
    mRect = {-pivot.x * size.x, -pivot.y * size.y, size.x, size.y};

    // Rotation and scale come from the Transform; only their effect in the screen plane counts.
    Transform& t = transform();
    const Quaternion q = t.localRotation();
    const Vector3 s = t.localScale();
    // The images of the two scaled axes form the matrix columns; their z is dropped, so a tilt out
    // of the plane shows as foreshortening.
    const Vector3 ex = q * Vector3{s.x, 0, 0}, ey = q * Vector3{0, s.y, 0};
    Affine2 local{ex.x, ex.y, ey.x, ey.y, pivotPoint.x, pivotPoint.y};
    if (q == Quaternion{}) local.b = local.c = 0;  // keep unrotated rects exactly axis-aligned
    mToScreen = parentToScreen * local;
    // The Transform's x and y are results here, so values set by hand are overwritten at the next
    // layout; z is kept.
    t.SetLocalPosition({pivotPoint.x, pivotPoint.y, t.localPosition().z});
    mLaidOut = true;
}

}  // namespace engine
