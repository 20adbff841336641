#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/input/InputState.h"

namespace engine {

// One device change as a backend saw it, in the order it happened.
struct InputEvent {
    // clang-format off
    enum class Type {
        KeyDown, KeyUp, KeyRepeat,
        MouseDown, MouseUp, MouseMove, MouseScroll,
        Text,
        TouchDown, TouchMove, TouchUp, TouchCancel,
        GamepadConnect, GamepadDisconnect, GamepadAxisMove, GamepadButtonDown, GamepadButtonUp,
        ScreenSize,
    };
    // clang-format on
    Type type = Type::KeyDown;
    int code = 0;      // key code, mouse button, finger id, gamepad axis or button
    Vector2 position;  // mouse or touch position; the size for ScreenSize
    Vector2 delta;     // mouse movement or scroll notches
    float value = 0;   // gamepad axis value
    std::string text;  // typed text or the gamepad's name
};

// The events a backend collected between two frames. Both backends feed one of these, so scripted runs
// and real devices behave alike down to the frame on which a change shows.
class InputEventQueue {
public:
    // Adds an event at the end.
    void Push(InputEvent event) { _events.push_back(std::move(event)); }
    // Applies events in order until one would undo a change already made in this pass (a key released,
    // a finger lifted or a button pressed again in the same frame); that event and all later ones wait for
    // the next pass, so even a tap shorter than a frame shows one frame down and one frame up.
    void ApplyTo(InputState& state);
    // Number of events still waiting.
    std::size_t size() const { return _events.size(); }
    // True when nothing waits.
    bool empty() const { return _events.empty(); }
    // Drops every waiting event.
    void Clear() { _events.clear(); }

private:
    std::vector<InputEvent> _events;
};

}  // namespace engine
