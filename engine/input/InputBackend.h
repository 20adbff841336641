#pragma once

#include "engine/input/InputState.h"

namespace engine {

// A source of device input: SDL on a real window, a script in tests. Input::NewFrame calls it once a frame.
class InputBackend {
public:
    virtual ~InputBackend() = default;
    // Writes what happened since the last call into this frame's state (already aged by Input::BeginFrame).
    virtual void Poll(InputState& state) = 0;
    // Carries out what the game asked for: cursor lock and visibility, text input on or off.
    virtual void ApplyRequests(const InputRequests& requests) = 0;
};

}  // namespace engine
