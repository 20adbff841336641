#pragma once

#include <array>
#include <bitset>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/input/KeyCode.h"

namespace engine {

// Positions are window pixels with the origin at the top-left corner and +y pointing down, the same
// space the UI event system works in; Input::mousePositionBottomLeft() gives the flipped form.

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

// One finger on the screen. fingerId is small (0, 1, ...) and stays the same while the finger is down.
struct Touch {
    int fingerId = 0;
    Vector2 position;       // top-left window pixels
    Vector2 deltaPosition;  // moved since last frame, pixels (+y down); zero in the Began frame
    TouchPhase phase = TouchPhase::Began;
};

enum class CursorLockMode { None, Locked };

// The first connected game controller.
struct GamepadState {
    bool connected = false;
    std::string name;
    std::array<float, GamepadAxisCount> axes{};  // sticks -1..1 (+y down), triggers 0..1
    std::bitset<GamepadButtonCount> buttons;     // held
};

// Everything a backend knows about the devices for one frame. Backends fill it, Input reads it.
struct InputState {
    std::bitset<KeyCodeCount> keys;        // held
    std::bitset<KeyCodeCount> keyRepeats;  // keys the OS auto-repeated this frame
    std::bitset<MouseButton::Count> mouseButtons;
    Vector2 mousePosition;  // top-left window pixels
    Vector2 mouseDelta;     // pixels moved this frame (+y down); still reported while the cursor is locked
    Vector2 scrollDelta;    // wheel notches this frame; +y scrolls away from the user, +x to the right
    std::vector<Touch> touches;
    std::string inputString;  // UTF-8 text typed this frame
    GamepadState gamepad;
    Vector2 screenSize;  // window size in pixels, for the bottom-left forms
};

// What the game asked of the devices this frame; a backend carries it out at the next frame.
struct InputRequests {
    CursorLockMode lockState = CursorLockMode::None;
    bool cursorVisible = true;
    bool textInput = false;  // on-screen keyboard / IME wanted (a text field has focus)
    bool operator==(const InputRequests&) const = default;
};

}  // namespace engine
