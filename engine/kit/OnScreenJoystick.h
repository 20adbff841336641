#pragma once

#include "engine/core/Ref.h"
#include "engine/kit/KitInput.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"

namespace engine {

// The on-screen movement stick: a finger (or the mouse) pressed inside its base and dragged moves the
// handle; the offset from the base's centre, divided by the travel radius and cut to length 1, goes to
// KitInput::SetJoystick (x right, y forward = up the screen). Lifting the finger recentres it and sends
// (0, 0). One finger at a time: a second finger on the base is ignored while the first is down.
// Put it on an object with a raycast-target graphic (the base); the handle is a child.
class OnScreenJoystick : public UiBehaviour,
                         public IPointerDownHandler,
                         public IPointerUpHandler,
                         public IInitializePotentialDragHandler,
                         public IDragHandler {
public:
    // The input it drives; nothing happens without one.
    Ref<KitInput> input;
    // The knob that follows the finger (anchored at the base's centre); optional.
    Ref<RectTransform> handle;
    // Canvas units from the centre for a full push; 0 or less: half the base's smaller side.
    float radius = 0;

    OnScreenJoystick() : UiBehaviour(0) {}

    // The value last sent to the input.
    Vector2 value() const { return mValue; }
    // True while a finger or the mouse holds it.
    bool held() const { return mPointer != NoPointer; }
    // The pointer holding it (the mouse is -1); meaningful only while held().
    int pointerId() const { return mPointer; }
    // The travel radius in use, canvas units.
    float travelRadius() const;
    // Lets go: handle back to the centre, (0, 0) to the input.
    void Recentre();

    void OnPointerDown(PointerEventData& e) override;
    void OnPointerUp(PointerEventData& e) override;
    void OnInitializePotentialDrag(PointerEventData& e) override;
    void OnDrag(PointerEventData& e) override;
    // Hidden while held: the stick lets go, or the player would keep walking behind a pause menu.
    void OnDisable() override;

private:
    static constexpr int NoPointer = -1000;
    void Follow(Vector2 pixels);

    int mPointer = NoPointer;
    Vector2 mValue;
};

}  // namespace engine
