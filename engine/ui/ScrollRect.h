#pragma once

#include "engine/core/Ref.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiEvent.h"

namespace engine {

// A scroll view: moves its `content` inside its `viewport` (which should carry a RectMask2D so the
// content is clipped to it) by pointer drag and mouse wheel, with inertia after a drag. Clamped movement
// keeps the content covering the viewport; content shorter than the viewport stays at the top.
// Normalised positions run 0..1: vertical 1 is the top and 0 the bottom, horizontal 0 is the left.
class ScrollRect : public UiBehaviour,
                   public IInitializePotentialDragHandler,
                   public IBeginDragHandler,
                   public IDragHandler,
                   public IEndDragHandler,
                   public IScrollHandler {
public:
    enum class MovementType { Unrestricted, Clamped };

    ScrollRect() : UiBehaviour(UiRole::ScrollRect) {}

    // The moving rect (usually with a layout group and a content size fitter).
    Ref<RectTransform> content;
    // The visible window; its own rect when unset.
    Ref<RectTransform> viewport;
    bool horizontal = false;
    bool vertical = true;
    MovementType movementType = MovementType::Clamped;
    bool inertia = true;
    // Fraction of the speed kept after one second of coasting.
    float decelerationRate = 0.135f;
    // Canvas units moved per wheel notch.
    float scrollSensitivity = 40;
    // Raised with the new normalised position when the content moves.
    UiEvent<Vector2> onValueChanged;

    // (horizontal, vertical) normalised position; (0, 1) is the top left.
    Vector2 normalizedPosition();
    void SetNormalizedPosition(Vector2 value);
    // 1 is the top, 0 the bottom.
    float verticalNormalizedPosition();
    void SetVerticalNormalizedPosition(float value);
    // 0 is the left, 1 the right.
    float horizontalNormalizedPosition();
    void SetHorizontalNormalizedPosition(float value);
    // Coasting speed in canvas units per second.
    Vector2 velocity() const { return mVelocity; }
    // Stops coasting.
    void StopMovement() { mVelocity = {}; }
    // Moves the content vertically the least that shows all of `item` (a rect inside the content).
    void ScrollIntoView(RectTransform& item);

    // Layout use: after its subtree was laid out, pulls the content back inside the clamp limits (and
    // lays the content out again when it moved). True when it moved.
    bool ClampAfterLayout();

    void LateUpdate() override;
    void OnDisable() override;
    void OnInitializePotentialDrag(PointerEventData& e) override;
    void OnBeginDrag(PointerEventData& e) override;
    void OnDrag(PointerEventData& e) override;
    void OnEndDrag(PointerEventData& e) override;
    void OnScroll(PointerEventData& e) override;

private:
    RectTransform* View() const;
    // Pixels per content-parent unit on each axis.
    Vector2 ParentScale() const;
    // Moves the content to `position` (anchoredPosition), relays it out, clamps; raises onValueChanged.
    void MoveContent(Vector2 position);
    // The clamp correction in pixels for the current layout.
    Vector2 ClampOffset() const;
    void RelayoutContent();
    void EnsureLaidOut();

    Vector2 mVelocity;
    Vector2 mPointerStart, mContentStart;
    Vector2 mLastPosition;
    bool mDragging = false;
};

}  // namespace engine
