#pragma once

#include <map>
#include <string>
#include <string_view>

#include "engine/core/Math.h"
#include "engine/input/InputBackend.h"
#include "engine/input/InputEvents.h"

namespace engine {

// Input from plain calls, for tests and scripted runs. Every call takes effect at the next Input::NewFrame;
// a press and a release given between the same two frames show on two frames (down, then up).
// Positions are top-left window pixels.
class ScriptedInput : public InputBackend {
public:
    // Starts with a 1280 × 720 screen and the mouse at (0, 0).
    ScriptedInput();

    // Holds a key down.
    void PressKey(KeyCode key);
    // Lets a key go.
    void ReleaseKey(KeyCode key);
    // Presses and releases a key: down at the next frame, up at the one after.
    void TapKey(KeyCode key);
    // An OS auto-repeat of a held key (GetKeyDownOrRepeat fires again).
    void RepeatKey(KeyCode key);

    // Moves the mouse to a position; the movement counts towards "Mouse X"/"Mouse Y".
    void MoveMouseTo(Vector2 position);
    // Moves the mouse by a delta in pixels (+y down), as a locked cursor does for mouse look.
    void MoveMouseBy(Vector2 delta);
    // Holds a mouse button down (MouseButton::Left by default).
    void PressMouseButton(int button = MouseButton::Left);
    // Lets a mouse button go.
    void ReleaseMouseButton(int button = MouseButton::Left);
    // Moves to the position and clicks there: down at the next frame, up at the one after.
    void Click(Vector2 position, int button = MouseButton::Left);
    // Turns the wheel by notches (+y away from the user).
    void Scroll(Vector2 notches);

    // Puts a finger down.
    void TouchDown(int fingerId, Vector2 position);
    // Moves a finger that is down.
    void TouchMove(int fingerId, Vector2 position);
    // Lifts a finger where it last was.
    void TouchUp(int fingerId);
    // Cancels a finger (the system took it over).
    void TouchCancel(int fingerId);
    // Touches and lifts at a position: Began at the next frame, Ended at the one after.
    void Tap(int fingerId, Vector2 position);

    // Types UTF-8 text (it shows in Input::inputString()).
    void TypeText(std::string_view utf8);

    // Connects a game controller (state starts at rest).
    void ConnectGamepad(std::string name = "Scripted Controller");
    // Disconnects it.
    void DisconnectGamepad();
    // Sets a controller axis (sticks -1..1 with +y down, triggers 0..1).
    void SetGamepadAxis(GamepadAxis axis, float value);
    // Holds a controller button down.
    void PressGamepadButton(GamepadButton button);
    // Lets a controller button go.
    void ReleaseGamepadButton(GamepadButton button);

    // Sets the reported window size in pixels.
    void SetScreenSize(Vector2 size);

    // Number of changes still waiting for a frame.
    std::size_t pending() const { return _queue.size(); }
    // The requests the game made at the last frame (cursor lock, visibility, text input).
    const InputRequests& appliedRequests() const { return _applied; }

    void Poll(InputState& state) override;
    void ApplyRequests(const InputRequests& requests) override;

private:
    void Push(InputEvent::Type type, int code = 0, Vector2 position = {}, Vector2 delta = {}, float value = 0,
              std::string text = {});

    InputEventQueue _queue;
    Vector2 _mouse;
    std::map<int, Vector2> _fingers;  // last position of each finger that is down
    InputRequests _applied;
};

}  // namespace engine
