#pragma once

#include "engine/core/Ref.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UiEvent.h"

namespace engine {

// A value between minValue and maxValue picked by pressing or dragging along the slider. The fill rect's
// right edge and the handle follow the value. Setting a value clamps it (and rounds it with
// wholeNumbers); onValueChanged runs only when the value really changes.
class Slider : public Selectable, public IInitializePotentialDragHandler, public IDragHandler {
public:
    enum class Direction { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

    Slider() = default;

    // Stretched from the start to the value (anchors set by the slider).
    Ref<RectTransform> fillRect;
    // Moved to the value (anchors set by the slider).
    Ref<RectTransform> handleRect;
    // The rect pointer positions are measured along (the handle's parent, else the slider itself).
    Ref<RectTransform> handleArea;
    Direction direction = Direction::LeftToRight;
    // Raised with the new value.
    UiEvent<float> onValueChanged;

    float minValue() const { return mMin; }
    float maxValue() const { return mMax; }
    // Changing a limit clamps the value again (raising onValueChanged when that moves it).
    void SetMinValue(float v);
    void SetMaxValue(float v);
    bool wholeNumbers() const { return mWhole; }
    void SetWholeNumbers(bool on);
    // The value.
    float value() const { return mValue; }
    void SetValue(float v);
    // Sets the value without raising onValueChanged.
    void SetValueWithoutNotify(float v);
    // The value as 0..1 between the limits.
    float normalizedValue() const;
    void SetNormalizedValue(float t);

    void Awake() override;
    void OnPointerDown(PointerEventData& e) override;
    void OnInitializePotentialDrag(PointerEventData& e) override;
    void OnDrag(PointerEventData& e) override;

private:
    void Set(float v, bool notify);
    float Clamp(float v) const;
    void UpdateVisuals();
    void UpdateFromPointer(const PointerEventData& e);

    float mMin = 0, mMax = 1, mValue = 0;
    bool mWhole = false;
};

}  // namespace engine
