#pragma once

#include "engine/core/Ref.h"
#include "engine/kit/KitInput.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"

namespace engine {

// The look area (the right half of the screen in the kit's layout): a finger dragged over it turns the
// camera. Each frame's movement, in canvas units (reference pixels, so the same swipe turns the same on
// every screen), times lookScale goes to KitInput::AddLookDelta (x right, y up). The drag starts with the
// finger, without a threshold. One finger at a time; buttons placed above it take their own fingers.
// Put it on an object with a raycast-target graphic (a clear image).
class OnScreenLookPad : public UiBehaviour,
                        public IPointerDownHandler,
                        public IPointerUpHandler,
                        public IInitializePotentialDragHandler,
                        public IDragHandler {
public:
    // Look units per canvas unit dragged (KitInput's mouse look gives 0.1 per pixel too).
    static constexpr float DefaultLookScale = 0.1f;

    // The input it drives; nothing happens without one.
    Ref<KitInput> input;
    float lookScale = DefaultLookScale;

    OnScreenLookPad() : UiBehaviour(0) {}

    // True while a finger or the mouse drags on it.
    bool held() const { return mPointer != NoPointer; }
    // The pointer dragging it (the mouse is -1); meaningful only while held().
    int pointerId() const { return mPointer; }
    // Everything sent to the input since creation (look units), for readouts and tests.
    Vector2 totalLook() const { return mTotal; }

    void OnPointerDown(PointerEventData& e) override;
    void OnPointerUp(PointerEventData& e) override;
    void OnInitializePotentialDrag(PointerEventData& e) override;
    void OnDrag(PointerEventData& e) override;
    void OnDisable() override;

private:
    static constexpr int NoPointer = -1000;
    int mPointer = NoPointer;
    Vector2 mTotal;
};

}  // namespace engine
