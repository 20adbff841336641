#pragma once

#include "engine/core/Ref.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

namespace engine {

// Tints for the states of a selectable, multiplied into its target graphic's colour.
struct ColorBlock {
    Color normalColor = Color::white();
    Color highlightedColor{0.96f, 0.96f, 0.96f, 1};
    Color pressedColor{0.78f, 0.78f, 0.78f, 1};
    Color selectedColor{0.96f, 0.96f, 0.96f, 1};
    Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
};

// Base of widgets the player presses (button, slider, text input): the interactable switch and the
// state tint of a target graphic. Interactable needs its own flag and every CanvasGroup above allowing it.
class Selectable : public UiBehaviour,
                   public IPointerDownHandler,
                   public IPointerUpHandler,
                   public IPointerEnterHandler,
                   public IPointerExitHandler,
                   public ISelectHandler,
                   public IDeselectHandler {
public:
    enum class State { Normal, Highlighted, Pressed, Selected, Disabled };

    // The graphic tinted by state (the Graphic on the same object when unset).
    Ref<Graphic> targetGraphic;
    ColorBlock colors;

    // Its own switch.
    bool interactable() const { return mInteractable; }
    void SetInteractable(bool on) { mInteractable = on; }
    // True when it is switched on, active and enabled, and no CanvasGroup above forbids it.
    bool IsInteractable() const;
    // The state its tint shows now.
    State currentState() const;
    // True while a pointer that pressed it is still down.
    bool isPointerDown() const { return mPointerDown; }

    void Awake() override;
    void OnDisable() override;
    void LateUpdate() override;
    void OnPointerDown(PointerEventData& e) override;
    void OnPointerUp(PointerEventData& e) override;
    void OnPointerEnter(PointerEventData& e) override;
    void OnPointerExit(PointerEventData& e) override;
    void OnSelect() override;
    void OnDeselect() override;

protected:
    Selectable() : UiBehaviour(0) {}
    // Applies the state tint to the target graphic.
    void ApplyTint();

private:
    bool mInteractable = true;
    bool mPointerDown = false;
    bool mPointerInside = false;
    bool mSelected = false;
};

}  // namespace engine
