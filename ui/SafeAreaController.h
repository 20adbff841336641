#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/ui/RectTransform.h"

namespace Skyhop {

// Fits the listed panels into the screen's safe area (notches, rounded corners) and adjusts the canvas
// scaler on the same object; the work is redone only when the safe area changes.
class SafeAreaController : public engine::Behaviour {
public:
    // The panels to fit.
    std::vector<engine::Ref<engine::RectTransform>> Rects;

    // Compares the safe area with the last one and refits on a change.
    void Update() override;

    // The safe area applied last (all zero before the first frame).
    engine::Rect currentSafeArea() const { return _currentSafeArea; }

private:
    engine::Rect _currentSafeArea{};
};

}  // namespace Skyhop
