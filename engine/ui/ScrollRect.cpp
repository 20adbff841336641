// The scroll view: drag, wheel and inertia move the content, which is laid out again and clamped to cover
// the viewport. Easy to get wrong: limits are found in screen pixels while the content moves in its
// parent's units, so every offset is divided by that parent's scale; a drag counts from the press point.
#include "engine/ui/ScrollRect.h"

#include <cmath>

#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/ui/UiLayout.h"
#include "engine/ui/UiSystem.h"

namespace engine {

RectTransform* ScrollRect::View() const {
    return viewport ? viewport.get() : rectTransform();
}

// The factors that turn pixels into the content's units, read from the parent's last layout.
// Without a parent rect, or with a factor near zero, 1 is used so that callers can divide.
Vector2 ScrollRect::ParentScale() const {
    SceneObject* parent = content ? content->sceneObject()->parent() : nullptr;
    const RectTransform* prt = parent ? parent->GetComponent<RectTransform>() : nullptr;
    if (!prt) return {1, 1};
    const Affine2& m = prt->localToScreen();
    return {std::fabs(m.a) > 1e-6f ? m.a : 1, std::fabs(m.d) > 1e-6f ? m.d : 1};
}

// Runs the full layout only when the content or the viewport has not been placed yet; later calls
// read the stored rects.
void ScrollRect::EnsureLaidOut() {
    if (!content || !content->laidOut() || !View()->laidOut()) UiSystem::UpdateLayout();
}

// Lays out just the content's subtree inside its parent's stored rect, so screenRect is current
// right after a move without a pass over every canvas.
void ScrollRect::RelayoutContent() {
    if (!content) return;
    SceneObject* parent = content->sceneObject()->parent();
    const RectTransform* prt = parent ? parent->GetComponent<RectTransform>() : nullptr;
    if (!prt) return;
    uilayout::LayoutNode(content->sceneObject(), prt->rect(), prt->localToScreen());
}

// Returns the move, in pixels with y upwards, that brings the content back to its limits, or zero.
// With the viewport at 0..100, content at 10..310 gives -10 and content at -250..50 gives +50.
// Longer content cannot leave a gap at both ends, so the branches exclude each other.
Vector2 ScrollRect::ClampOffset() const {
    if (!content || movementType != MovementType::Clamped) return {};
    const Rect v = View()->screenRect(), c = content->screenRect();
    Vector2 off;
    if (vertical) {
        if (c.height <= v.height)
            off.y = (v.y + v.height) - (c.y + c.height);  // short content: at the top
        else if (c.y > v.y)
            off.y = v.y - c.y;
        else if (c.y + c.height < v.y + v.height)
            off.y = (v.y + v.height) - (c.y + c.height);
    }
    if (horizontal) {
        if (c.width <= v.width)
            off.x = v.x - c.x;  // narrow content: at the left
        else if (c.x > v.x)
            off.x = v.x - c.x;
        else if (c.x + c.width < v.x + v.width)
            off.x = (v.x + v.width) - (c.x + c.width);
    }
    return off;
}

// Returns true when it had to move the content. Offsets under 0.01 pixel are ignored, so rounding
// does not cause another layout. It raises no event itself; MoveContent compares positions
// afterwards.
bool ScrollRect::ClampAfterLayout() {
    const Vector2 off = ClampOffset();
    if (std::fabs(off.x) < 0.01f && std::fabs(off.y) < 0.01f) return false;
    const Vector2 s = ParentScale();
    content->anchoredPosition = content->anchoredPosition + Vector2{off.x / s.x, off.y / s.y};
    // Hitting a limit ends the coasting on that axis only.
    if (std::fabs(off.x) >= 0.01f) mVelocity.x = 0;
    if (std::fabs(off.y) >= 0.01f) mVelocity.y = 0;
    RelayoutContent();
    return true;
}

// Order matters: the clamp reads screen rects, so the content is laid out at the new position
// first. The event compares the clamped result with the last one reported, so pushing against a
// limit raises nothing.
void ScrollRect::MoveContent(Vector2 position) {
    if (!content) return;
    content->anchoredPosition = position;
    RelayoutContent();
    ClampAfterLayout();
    const Vector2 now = content->anchoredPosition;
    if (now != mLastPosition) {
        mLastPosition = now;
        onValueChanged.Invoke(normalizedPosition());
    }
}

float ScrollRect::verticalNormalizedPosition() {
    if (!content) return 0;
    EnsureLaidOut();
    const Rect v = View()->screenRect(), c = content->screenRect();
    if (c.height <= v.height + 0.01f) return 1;
    // 1 is the top and 0 the bottom: with the viewport at 0..100 and content at -50..250 this is
    // 50 / 200 = 0.25. Content that fits counts as 1, matching the clamp that puts it at the top.
    return (v.y - c.y) / (c.height - v.height);
}

float ScrollRect::horizontalNormalizedPosition() {
    if (!content) return 0;
    EnsureLaidOut();
    const Rect v = View()->screenRect(), c = content->screenRect();
    // Content that fits counts as 0, the left end, where the clamp puts it.
    if (c.width <= v.width + 0.01f) return 0;
    return (v.x - c.x) / (c.width - v.width);
}

Vector2 ScrollRect::normalizedPosition() {
    return {horizontalNormalizedPosition(), verticalNormalizedPosition()};
}

// Inverts verticalNormalizedPosition: it finds the content bottom wanted in pixels, then moves by
// the difference in the parent's units. In the Clamped mode, MoveContent brings values outside
// 0..1 back to the limits.
void ScrollRect::SetVerticalNormalizedPosition(float value) {
    if (!content) return;
    EnsureLaidOut();
    const Rect v = View()->screenRect(), c = content->screenRect();
    const float wantBottom =
        c.height <= v.height ? v.y + v.height - c.height : v.y - value * (c.height - v.height);
    const float s = ParentScale().y;
    mVelocity.y = 0;
    MoveContent(content->anchoredPosition + Vector2{0, (wantBottom - c.y) / s});
}

void ScrollRect::ScrollIntoView(RectTransform& item) {
    if (!content) return;
    // A full pass, since the item's rect must be current before it is compared with the viewport.
    UiSystem::UpdateLayout();
    const Rect v = View()->screenRect(), c = content->screenRect(), w = item.screenRect();
    if (c.height <= v.height) return;
    float shift = 0;  // how far the content must move up (+) or down (-)
    if (w.y < v.y)
        shift = v.y - w.y;
    else if (w.y + w.height > v.y + v.height)
        shift = (v.y + v.height) - (w.y + w.height);
    // Expresses the shortest shift as a normalized position. With the viewport at 0..100, content
    // at -50..250 and an item bottom at -30, the shift is 30 and the position (0 + 20) / 200 =
    // 0.1.
    SetVerticalNormalizedPosition((v.y - (c.y + shift)) / (c.height - v.height));
}

void ScrollRect::SetHorizontalNormalizedPosition(float value) {
    if (!content) return;
    EnsureLaidOut();
    const Rect v = View()->screenRect(), c = content->screenRect();
    const float wantLeft = c.width <= v.width ? v.x : v.x - value * (c.width - v.width);
    const float s = ParentScale().x;
    mVelocity.x = 0;
    MoveContent(content->anchoredPosition + Vector2{(wantLeft - c.x) / s, 0});
}

// Each axis moves separately, so one call can raise onValueChanged twice; the second reads the
// rects left by the first.
void ScrollRect::SetNormalizedPosition(Vector2 value) {
    SetHorizontalNormalizedPosition(value.x);
    SetVerticalNormalizedPosition(value.y);
}

// A press stops coasting content at once, before any drag begins.
void ScrollRect::OnInitializePotentialDrag(PointerEventData&) {
    mVelocity = {};
}

void ScrollRect::OnBeginDrag(PointerEventData& e) {
    if (!content) return;
    mDragging = true;
    // From where the finger went down, so the content keeps under the finger past the drag threshold.
    mPointerStart = e.pressPosition;
    mContentStart = content->anchoredPosition;
    mVelocity = {};
}

void ScrollRect::OnDrag(PointerEventData& e) {
    if (!mDragging || !content) return;
    const Vector2 s = ParentScale();
    Vector2 delta = e.position - mPointerStart;
    delta = {horizontal ? delta.x / s.x : 0, vertical ? delta.y / s.y : 0};
    const Vector2 before = content->anchoredPosition;
    // Places the content from the drag's start, not from the last frame, so after overshooting a
    // limit it moves again only once the pointer has come back as far.
    MoveContent(mContentStart + delta);
    const float dt = Time::unscaledDeltaTime();
    if (dt > 0) {
        // Smoothed like a finger's flick: the last frames count most.
        const Vector2 v = (content->anchoredPosition - before) * (1.0f / dt);
        // Blends in half of each new speed: from 0, two frames at 800 units a second give 400,
        // then 600. The speed comes from the clamped movement, so dragging against a limit builds
        // up none.
        mVelocity = mVelocity + (v - mVelocity) * 0.5f;
    }
}

void ScrollRect::OnEndDrag(PointerEventData&) {
    // mVelocity is kept, and LateUpdate coasts on from it.
    mDragging = false;
}

void ScrollRect::OnScroll(PointerEventData& e) {
    if (!content) return;
    Vector2 d = e.scrollDelta;
    // Wheel away from the user shows what is above: the content moves down.
    d.y = -d.y;
    if (vertical && !horizontal) {
        // With one axis enabled, the stronger wheel direction drives it, so a sideways wheel can
        // scroll a vertical list.
        if (std::fabs(d.x) > std::fabs(d.y)) d.y = d.x;
        d.x = 0;
    }
    if (horizontal && !vertical) {
        if (std::fabs(d.y) > std::fabs(d.x)) d.x = d.y;
        d.y = 0;
    }
    mVelocity = {};
    MoveContent(content->anchoredPosition + d * scrollSensitivity);
}

void ScrollRect::LateUpdate() {
    if (mDragging || !inertia || !content || (mVelocity.x == 0 && mVelocity.y == 0)) return;
    const float dt = Time::unscaledDeltaTime();
    if (dt <= 0) return;
    // decelerationRate is the share of speed kept after one second; raising it to dt makes the
    // slowdown independent of frame rate.
    mVelocity = mVelocity * std::pow(decelerationRate, dt);
    // The decay alone only approaches zero; cutting it off below 1 unit a second lets the check at
    // the top end the relayouts.
    if (std::fabs(mVelocity.x) < 1) mVelocity.x = 0;
    if (std::fabs(mVelocity.y) < 1) mVelocity.y = 0;
    MoveContent(content->anchoredPosition + mVelocity * dt);
}

void ScrollRect::OnDisable() {
    // Later OnDrag calls are ignored until a new OnBeginDrag, so enabling the view again resumes
    // neither the drag nor the coasting.
    mDragging = false;
    mVelocity = {};
}

}  // namespace engine
