#pragma once

#include "engine/ui/Graphic.h"

namespace engine {

// An image whose pointer hits are the ellipse inside its rect, not the whole rect: a round on-screen
// button or joystick base should not take a finger that lands in its corners.
class CircleImage : public Image {
public:
    CircleImage() = default;

    // True when the point (local units) lies inside the ellipse of the last laid-out rect.
    bool IsRaycastLocationValid(Vector2 localPoint) const override;
};

}  // namespace engine
