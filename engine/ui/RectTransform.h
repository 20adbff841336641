#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/ui/UiMath.h"

namespace engine {

class RectTransform;

// What a UI component is to the layout and drawing passes (bits; one component may be several).
namespace UiRole {
inline constexpr unsigned RectTransform = 1u << 0;
inline constexpr unsigned Graphic = 1u << 1;
inline constexpr unsigned Text = 1u << 2;
inline constexpr unsigned Canvas = 1u << 3;
inline constexpr unsigned CanvasGroup = 1u << 4;
inline constexpr unsigned Mask = 1u << 5;
inline constexpr unsigned LayoutGroup = 1u << 6;
inline constexpr unsigned LayoutElement = 1u << 7;
inline constexpr unsigned Fitter = 1u << 8;
inline constexpr unsigned ScrollRect = 1u << 9;
}  // namespace UiRole

// Base of every UI component. Adding one to an object gives the object a RectTransform when it has none.
class UiBehaviour : public Behaviour {
public:
    // The RectTransform of its object.
    RectTransform* rectTransform() const;
    // Its UiRole bits.
    unsigned uiRoles() const { return mRoles; }

protected:
    explicit UiBehaviour(unsigned roles);

private:
    unsigned mRoles;
    mutable Ref<RectTransform> mRect;
};

// The rectangle of a UI object, placed relative to its parent's rectangle (the canvas for top objects):
//   anchor area  = parent rect between anchorMin and anchorMax (fractions of the parent's size);
//   size         = anchor area size + sizeDelta;
//   pivot point  = the anchor area's point at `pivot` + anchoredPosition;
//   rect         = size placed so that `pivot` (fractions of the rect) sits on the pivot point.
// Units are canvas units (reference pixels); the object's Transform rotation (about z) and scale apply
// around the pivot. The UI system lays every canvas out each frame and stores the results here.
class RectTransform : public UiBehaviour {
public:
    RectTransform();

    Vector2 anchorMin{0.5f, 0.5f};
    Vector2 anchorMax{0.5f, 0.5f};
    Vector2 pivot{0.5f, 0.5f};
    Vector2 sizeDelta{100, 100};
    Vector2 anchoredPosition{0, 0};

    // Lower-left corner relative to the lower-left anchor.
    Vector2 offsetMin() const;
    // Upper-right corner relative to the upper-right anchor.
    Vector2 offsetMax() const;
    // Moves the lower-left corner, keeping the upper-right one.
    void SetOffsetMin(Vector2 value);
    // Moves the upper-right corner, keeping the lower-left one.
    void SetOffsetMax(Vector2 value);
    // Sets both anchors.
    void SetAnchors(Vector2 min, Vector2 max) {
        anchorMin = min;
        anchorMax = max;
    }
    // Fills the parent: anchors (0,0)-(1,1), zero offsets.
    void Stretch();
    // Fills the parent inset by the given margins (left, bottom, right, top).
    void StretchWithMargins(float left, float bottom, float right, float top);
    // A fixed-size rect at one anchor point of the parent: anchors and pivot at `anchor`.
    void Place(Vector2 anchor, Vector2 position, Vector2 size);

    // The rectangle in its own space (origin at the pivot), from the last layout.
    Rect rect() const { return mRect; }
    // Its own space to frame pixels (origin bottom-left), from the last layout.
    const Affine2& localToScreen() const { return mToScreen; }
    // The rectangle in frame pixels (bounding box when rotated), from the last layout.
    Rect screenRect() const { return MapBounds(mToScreen, mRect); }
    // Centre of the rectangle in frame pixels, origin bottom-left.
    Vector2 screenCenter() const;
    // True once a layout pass placed it.
    bool laidOut() const { return mLaidOut; }

    // Layout use: computes rect and matrix inside the parent's rect and matrix, and stores them.
    void ComputeLayout(const Rect& parentRect, const Affine2& parentToScreen);
    // Layout use: the size this rect gets inside a parent rect of `parentSize`.
    Vector2 SizeIn(Vector2 parentSize) const;
    // Layout use: stores a rect and matrix worked out elsewhere (a root canvas fills the screen).
    void SetLayout(const Rect& r, const Affine2& m) {
        mRect = r;
        mToScreen = m;
        mLaidOut = true;
    }

private:
    Rect mRect;
    Affine2 mToScreen;
    bool mLaidOut = false;
};

// The RectTransform of an object, added when missing.
RectTransform* EnsureRectTransform(SceneObject* object);

}  // namespace engine
