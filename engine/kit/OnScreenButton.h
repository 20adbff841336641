#pragma once

#include <vector>

#include "engine/core/Ref.h"
#include "engine/kit/KitInput.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

namespace engine {

// One on-screen kit button (Run, Jump, Up, Down, PlaceBlock, DestroyBlock): the first finger (or the
// mouse) down on it calls KitInput::Press, the last one up calls KitInput::Release, wherever the finger
// is lifted. Two fingers on the same button make one press. Its graphic shows pressedColor while held.
// Put it on an object with a raycast-target graphic.
class OnScreenButton : public UiBehaviour, public IPointerDownHandler, public IPointerUpHandler {
public:
    // The input it drives; nothing happens without one.
    Ref<KitInput> input;
    KitButton button = KitButton::Jump;
    // The graphic that shows the held state (the Graphic on the same object when unset).
    Ref<Graphic> targetGraphic;
    Color normalColor{1, 1, 1, 0.30f};
    Color pressedColor{1, 1, 1, 0.60f};
    // Off: presses are ignored (a held button is let go).
    bool interactable = true;

    OnScreenButton() : UiBehaviour(0) {}

    // True while at least one pointer holds it.
    bool held() const { return !mPointers.empty(); }
    // Switches it on or off; switching off lets go.
    void SetInteractable(bool on);
    // Lets go of every pointer (Release to the input when it was held).
    void ReleaseAll();

    void Awake() override;
    void OnPointerDown(PointerEventData& e) override;
    void OnPointerUp(PointerEventData& e) override;
    // Hidden while held: the button lets go (a Run held into the pause menu must not stay held).
    void OnDisable() override;

private:
    void ShowState();

    std::vector<int> mPointers;
};

}  // namespace engine
