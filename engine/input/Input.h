#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"
#include "engine/input/InputBackend.h"
#include "engine/input/InputState.h"
#include "engine/input/KeyCode.h"

namespace engine {

// The game's view of the devices, one consistent snapshot per frame. "Down" and "Up" are true only in the
// frame the change happened; the plain forms are true while held.
//
// Axes ("Horizontal", "Vertical", "Mouse X", "Mouse Y", "Mouse ScrollWheel"):
// - "Horizontal": A / LeftArrow = -1, D / RightArrow = +1; "Vertical": S / DownArrow = -1, W / UpArrow = +1.
//   Both directions held gives 0. GetAxis eases toward the keys at 3 units/s and back to 0 at 3 units/s,
//   snapping to 0 first when the direction flips; GetAxisRaw is -1, 0 or 1. The gamepad's left stick
//   (dead zone 0.19, up = +1 on "Vertical") counts too: the larger magnitude wins.
// - "Mouse X" / "Mouse Y": mouse movement this frame × 0.1 per pixel, +y up. Raw and eased are the same.
// - "Mouse ScrollWheel": wheel notches this frame × 0.1, + away from the user.
// Easing uses the unscaled frame time given to NewFrame, so a paused game (time scale 0) still eases.
// Touches and the mouse are separate pointers: no mouse is made up from touches (the UI reads both).
class Input {
public:
    // Makes this frame's state the previous one and ages it: deltas, typed text and repeats are cleared,
    // touches that ended are dropped and the rest turn Stationary.
    static void BeginFrame();
    // One whole input phase: BeginFrame, the backend's Poll, axis easing, then the backend's ApplyRequests.
    static void NewFrame(InputBackend& backend, float unscaledDeltaTime);
    // Sets the backend Update uses (not owned; null for none).
    static void SetBackend(InputBackend* backend);
    // The backend Update uses, or null.
    static InputBackend* backend();
    // NewFrame with the set backend; with none, only ages the state. This is the frame loop's input hook.
    static void Update(float unscaledDeltaTime);
    // Forgets all state, requests, easing and the backend (each test starts clean).
    static void Reset();

    // True while the key is held.
    static bool GetKey(KeyCode key);
    // True in the frame the key went down.
    static bool GetKeyDown(KeyCode key);
    // True in the frame the key went up.
    static bool GetKeyUp(KeyCode key);
    // True in the frame the key went down and in each frame the OS repeated it (text field editing keys).
    static bool GetKeyDownOrRepeat(KeyCode key);
    // True while any key or mouse button is held.
    static bool anyKey();
    // True in a frame where any key or mouse button went down.
    static bool anyKeyDown();

    // True while the mouse button (MouseButton::Left = 0, Right = 1, Middle = 2, X1, X2) is held.
    static bool GetMouseButton(int button);
    // True in the frame the mouse button went down.
    static bool GetMouseButtonDown(int button);
    // True in the frame the mouse button went up.
    static bool GetMouseButtonUp(int button);
    // Mouse position in window pixels, origin top-left, +y down (the UI's space).
    static Vector2 mousePosition();
    // Mouse position in window pixels, origin bottom-left, +y up.
    static Vector2 mousePositionBottomLeft();
    // Mouse movement this frame in pixels, +y down.
    static Vector2 mouseDelta();
    // Wheel notches this frame; +y scrolls away from the user.
    static Vector2 mouseScrollDelta();

    // The named axis, eased (see above); an unknown name logs an error once and reads 0.
    static float GetAxis(std::string_view axisName);
    // The named axis without easing.
    static float GetAxisRaw(std::string_view axisName);

    // Number of fingers on the screen this frame (including those that ended this frame).
    static int touchCount();
    // The touch at this index (0 .. touchCount()-1); out of range logs an error and gives a default Touch.
    static Touch GetTouch(int index);
    // All touches this frame, in the order the fingers went down.
    static const std::vector<Touch>& touches();

    // UTF-8 text typed this frame (editing keys such as Backspace come through GetKeyDownOrRepeat).
    static const std::string& inputString();
    // Asks the platform for text input (on-screen keyboard, IME) from the next frame on.
    static void StartTextInput();
    // Ends the text input request.
    static void StopTextInput();
    // True while text input is requested.
    static bool textInputActive();

    // True while a game controller is connected.
    static bool gamepadConnected();
    // The connected game controller's name, or empty.
    static const std::string& gamepadName();
    // A game controller axis: sticks -1..1 (+y down, as SDL reports them), triggers 0..1; 0 when none.
    static float GetGamepadAxis(GamepadAxis axis);
    // True while the game controller button is held.
    static bool GetGamepadButton(GamepadButton button);
    // True in the frame the game controller button went down.
    static bool GetGamepadButtonDown(GamepadButton button);
    // True in the frame the game controller button went up.
    static bool GetGamepadButtonUp(GamepadButton button);

    // Window size in pixels as the backend last reported it.
    static Vector2 screenSize();
    // This frame's full state (for backends, the UI event system and tests).
    static const InputState& state();
    // What the game currently asks of the platform (cursor, text input).
    static InputRequests requests();
};

// The mouse cursor as the game wants it; the input backend applies it at the next frame.
class Cursor {
public:
    // None: free cursor; Locked: captured, hidden, only movement is reported (mouse look).
    static CursorLockMode lockState();
    // Sets the lock mode.
    static void SetLockState(CursorLockMode mode);
    // True when the cursor is shown while not locked (a locked cursor is always hidden).
    static bool visible();
    // Shows or hides the free cursor.
    static void SetVisible(bool visible);
};

}  // namespace engine
