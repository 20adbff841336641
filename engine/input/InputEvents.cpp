// Applies a frame's device events to the input state, in order. Easy to get wrong: a second toggle of the
// same key, button or finger in one pass must stop the pass there and leave it and everything after it for
// the next frame, so a tap shorter than a frame still shows down on one frame and up on the next.
#include "engine/input/InputEvents.h"

#include <algorithm>
#include <set>
#include <utility>

namespace engine {

namespace {

// What an event toggles, so a second toggle of the same thing in one pass can wait for the next frame.
enum class Channel { Key, Mouse, Finger, PadButton };

// The pointer aims into the touches vector, so it is good only until a touch is added or removed.
Touch* FindTouch(InputState& state, int fingerId) {
    for (auto& t : state.touches)
        if (t.fingerId == fingerId) return &t;
    return nullptr;
}

}  // namespace

void InputEventQueue::ApplyTo(InputState& state) {
    // The channel is part of the entry, so key 1 and mouse button 1 do not block each other. The
    // set is local, so each pass starts afresh.
    std::set<std::pair<Channel, int>> changed;
    // True when this event may go now; false means stop here and keep the rest for the next frame.
    auto toggle = [&](Channel channel, int code) { return changed.insert({channel, code}).second; };

    std::size_t i = 0;
    for (; i < _events.size(); ++i) {
        const InputEvent& e = _events[i];
        using T = InputEvent::Type;
        // A break inside the switch leaves only the switch; this flag carries the stop out to the
        // loop.
        bool stop = false;
        switch (e.type) {
            case T::KeyDown:
            case T::KeyUp: {
                if (e.code <= 0 || e.code >= int(KeyCodeCount)) break;
                bool down = e.type == T::KeyDown;
                if (state.keys.test(e.code) == down) break;  // no change (a lost or doubled event)
                if (!toggle(Channel::Key, e.code)) {
                    stop = true;
                    break;
                }
                state.keys.set(e.code, down);
                break;
            }
            // A repeat counts only while the key is held, so one arriving after the release is
            // dropped. Several in a pass set the same bit once.
            case T::KeyRepeat:
                if (e.code > 0 && e.code < int(KeyCodeCount) && state.keys.test(e.code))
                    state.keyRepeats.set(e.code);
                break;
            case T::MouseDown:
            case T::MouseUp: {
                if (e.code < 0 || e.code >= MouseButton::Count) break;
                bool down = e.type == T::MouseDown;
                if (state.mouseButtons.test(e.code) == down) break;
                if (!toggle(Channel::Mouse, e.code)) {
                    stop = true;
                    break;
                }
                state.mouseButtons.set(e.code, down);
                break;
            }
            case T::MouseMove:
                state.mousePosition = e.position;
                // Movement adds up while the position keeps the last value: steps of 3 and 4
                // pixels give a delta of 7.
                state.mouseDelta = state.mouseDelta + e.delta;
                break;
            case T::MouseScroll:
                state.scrollDelta = state.scrollDelta + e.delta;
                break;
            case T::Text:
                state.inputString += e.text;
                break;
            case T::TouchDown: {
                Touch* t = FindTouch(state, e.code);
                // Asked before looking at t: if this finger id was lifted earlier in the pass, the
                // new touch waits, and the game still gets to see the Ended phase.
                if (!toggle(Channel::Finger, e.code)) {
                    stop = true;
                    break;
                }
                if (t) {
                    // A finger that never reported its end: start it over.
                    *t = Touch{e.code, e.position, {}, TouchPhase::Began};
                } else {
                    state.touches.push_back(Touch{e.code, e.position, {}, TouchPhase::Began});
                }
                break;
            }
            case T::TouchMove: {
                Touch* t = FindTouch(state, e.code);
                if (!t || t->phase == TouchPhase::Ended || t->phase == TouchPhase::Canceled) break;
                // A finger that landed in this pass stays Began with no delta; only its position
                // follows the move.
                if (t->phase != TouchPhase::Began) {
                    t->deltaPosition = t->deltaPosition + (e.position - t->position);
                    // A move of no distance leaves the touch Stationary. Once Moved, it stays so
                    // for the frame, even if later moves bring the sum back to zero.
                    if (!(t->deltaPosition == Vector2{})) t->phase = TouchPhase::Moved;
                }
                t->position = e.position;
                break;
            }
            case T::TouchUp:
            case T::TouchCancel: {
                Touch* t = FindTouch(state, e.code);
                if (!t || t->phase == TouchPhase::Ended || t->phase == TouchPhase::Canceled) break;
                // A quick tap stops here, so Began shows in one frame and Ended in the next.
                if (!toggle(Channel::Finger, e.code)) {
                    stop = true;
                    break;
                }
                // Includes the last stretch up to the lifting point. The touch stays in the list
                // until BeginFrame drops it.
                t->deltaPosition = t->deltaPosition + (e.position - t->position);
                t->position = e.position;
                t->phase = e.type == T::TouchUp ? TouchPhase::Ended : TouchPhase::Canceled;
                break;
            }
            case T::GamepadConnect:
                // Starting from a fresh state keeps buttons and axes of an earlier pad from
                // carrying over. There is one pad slot, so a second connect replaces the first.
                state.gamepad = GamepadState{};
                state.gamepad.connected = true;
                state.gamepad.name = e.text;
                break;
            case T::GamepadDisconnect:
                state.gamepad = GamepadState{};
                break;
            case T::GamepadAxisMove:
                if (state.gamepad.connected && e.code >= 0 && e.code < int(GamepadAxisCount))
                    state.gamepad.axes[e.code] = e.value;
                break;
            case T::GamepadButtonDown:
            case T::GamepadButtonUp: {
                if (!state.gamepad.connected || e.code < 0 || e.code >= int(GamepadButtonCount)) break;
                bool down = e.type == T::GamepadButtonDown;
                // Tested before toggle, so a doubled event neither uses up the button's one change
                // nor stops the pass.
                if (state.gamepad.buttons.test(e.code) == down) break;
                if (!toggle(Channel::PadButton, e.code)) {
                    stop = true;
                    break;
                }
                state.gamepad.buttons.set(e.code, down);
                break;
            }
            case T::ScreenSize:
                // For this event the position field carries the window size.
                state.screenSize = e.position;
                break;
        }
        if (stop) break;
    }
    // Drops just the events handled. After a stop, i is the index of the waiting event, which
    // becomes the first of the next pass; otherwise the queue ends up empty.
    _events.erase(_events.begin(), _events.begin() + std::ptrdiff_t(i));
}

}  // namespace engine
