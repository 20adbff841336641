/*
 * Turns plain calls into InputEvents queued in call order, which Poll later replays into the
 * InputState. Events may wait for several polls, so the mouse and finger positions kept here
 * follow the calls made so far, not what the state shows yet. Mouse button, scroll and finger-lift
 * events take their position from that record.
 */
#include "engine/input/ScriptedInput.h"

#include <utility>

namespace engine {

using T = InputEvent::Type;

ScriptedInput::ScriptedInput() {
    // Queued like any other event, so the size reaches the state only through Poll, ahead of
    // whatever the script pushes afterwards.
    SetScreenSize({1280, 720});
}

void ScriptedInput::Push(InputEvent::Type type, int code, Vector2 position, Vector2 delta, float value,
                         std::string text) {
    _queue.Push(InputEvent{type, code, position, delta, value, std::move(text)});
}

void ScriptedInput::PressKey(KeyCode key) {
    Push(T::KeyDown, int(key));
}
void ScriptedInput::ReleaseKey(KeyCode key) {
    Push(T::KeyUp, int(key));
}
void ScriptedInput::TapKey(KeyCode key) {
    PressKey(key);
    ReleaseKey(key);
}
void ScriptedInput::RepeatKey(KeyCode key) {
    Push(T::KeyRepeat, int(key));
}

void ScriptedInput::MoveMouseTo(Vector2 position) {
    // The delta has to be taken before _mouse is overwritten: going from (100, 50) to (130, 40)
    // gives (30, -10).
    Push(T::MouseMove, 0, position, position - _mouse);
    _mouse = position;
}

void ScriptedInput::MoveMouseBy(Vector2 delta) {
    _mouse = _mouse + delta;
    Push(T::MouseMove, 0, _mouse, delta);
}

void ScriptedInput::PressMouseButton(int button) {
    Push(T::MouseDown, button, _mouse);
}
void ScriptedInput::ReleaseMouseButton(int button) {
    Push(T::MouseUp, button, _mouse);
}

void ScriptedInput::Click(Vector2 position, int button) {
    // The move comes first because both button events take their position from _mouse.
    MoveMouseTo(position);
    PressMouseButton(button);
    ReleaseMouseButton(button);
}

void ScriptedInput::Scroll(Vector2 notches) {
    Push(T::MouseScroll, 0, _mouse, notches);
}

void ScriptedInput::TouchDown(int fingerId, Vector2 position) {
    _fingers[fingerId] = position;
    Push(T::TouchDown, fingerId, position);
}

void ScriptedInput::TouchMove(int fingerId, Vector2 position) {
    _fingers[fingerId] = position;
    Push(T::TouchMove, fingerId, position);
}

void ScriptedInput::TouchUp(int fingerId) {
    // Read before the erase below. For a finger that is not down, the lookup inserts an entry,
    // which the erase removes again.
    Push(T::TouchUp, fingerId, _fingers[fingerId]);
    _fingers.erase(fingerId);
}

void ScriptedInput::TouchCancel(int fingerId) {
    Push(T::TouchCancel, fingerId, _fingers[fingerId]);
    _fingers.erase(fingerId);
}

void ScriptedInput::Tap(int fingerId, Vector2 position) {
    TouchDown(fingerId, position);
    TouchUp(fingerId);
}

void ScriptedInput::TypeText(std::string_view utf8) {
    // Copies the text, so the caller's buffer need not live until the event is applied.
    Push(T::Text, 0, {}, {}, 0, std::string(utf8));
}

void ScriptedInput::ConnectGamepad(std::string name) {
    Push(T::GamepadConnect, 0, {}, {}, 0, std::move(name));
}
void ScriptedInput::DisconnectGamepad() {
    Push(T::GamepadDisconnect);
}
void ScriptedInput::SetGamepadAxis(GamepadAxis axis, float value) {
    Push(T::GamepadAxisMove, int(axis), {}, {}, value);
}
void ScriptedInput::PressGamepadButton(GamepadButton button) {
    Push(T::GamepadButtonDown, int(button));
}
void ScriptedInput::ReleaseGamepadButton(GamepadButton button) {
    Push(T::GamepadButtonUp, int(button));
}

void ScriptedInput::SetScreenSize(Vector2 size) {
    Push(T::ScreenSize, 0, size);
}

void ScriptedInput::Poll(InputState& state) {
    _queue.ApplyTo(state);
}

void ScriptedInput::ApplyRequests(const InputRequests& requests) {
    // Only recorded for appliedRequests(); each call replaces the previous record.
    _applied = requests;
}

}  // namespace engine
