#pragma once

#include "engine/core/Component.h"

namespace Skyhop {

// Spins its object in the screen plane at 90 degrees per second of game time.
class LoadingIndicatorController : public engine::Behaviour {
public:
    // Turns the object about its own back axis by 90 × frame time degrees.
    void Update() override;
};

}  // namespace Skyhop
