// Turns SDL events into the engine's input events: keys by scancode, fingers renamed to small ids, the
// first controller as the gamepad. Easy to get wrong: SDL also sends mouse events made up from touches,
// which are dropped, and a newly active controller is announced with what it already holds.
#include "engine/platform/sdl/SdlInputBackend.h"

#include <SDL.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Log.h"
#include "engine/input/InputEvents.h"

namespace engine {

// Maps by physical key position, not by the character the layout prints: on an AZERTY keyboard the
// key labelled A sits at the US Q position and comes out as KeyCode::Q. Scancodes with no
// counterpart here give KeyCode::None, which HandleEvent treats as not handled.
KeyCode KeyCodeFromScancode(int scancode) {
    // The range branches add an offset to the first KeyCode of a run, so A to Z, Alpha1 to Alpha9,
    // Keypad1 to Keypad9 and F1 to F12 must each stay consecutive and in order in KeyCode.
    // SDL_SCANCODE_C, for instance, is 2 past SDL_SCANCODE_A and becomes KeyCode::A + 2.
    if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z)
        return KeyCode(int(KeyCode::A) + (scancode - SDL_SCANCODE_A));
    if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9)
        return KeyCode(int(KeyCode::Alpha1) + (scancode - SDL_SCANCODE_1));
    if (scancode >= SDL_SCANCODE_KP_1 && scancode <= SDL_SCANCODE_KP_9)
        return KeyCode(int(KeyCode::Keypad1) + (scancode - SDL_SCANCODE_KP_1));
    if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F12)
        return KeyCode(int(KeyCode::F1) + (scancode - SDL_SCANCODE_F1));
    switch (scancode) {
        // SDL numbers the zero after the nine, on the main row and on the keypad alike, so neither
        // zero falls in the 1 to 9 ranges above and each needs its own case.
        case SDL_SCANCODE_0:
            return KeyCode::Alpha0;
        case SDL_SCANCODE_KP_0:
            return KeyCode::Keypad0;
        case SDL_SCANCODE_KP_PERIOD:
            return KeyCode::KeypadPeriod;
        case SDL_SCANCODE_KP_DIVIDE:
            return KeyCode::KeypadDivide;
        case SDL_SCANCODE_KP_MULTIPLY:
            return KeyCode::KeypadMultiply;
        case SDL_SCANCODE_KP_MINUS:
            return KeyCode::KeypadMinus;
        case SDL_SCANCODE_KP_PLUS:
            return KeyCode::KeypadPlus;
        case SDL_SCANCODE_KP_ENTER:
            return KeyCode::KeypadEnter;
        case SDL_SCANCODE_RETURN:
            return KeyCode::Return;
        case SDL_SCANCODE_ESCAPE:
            return KeyCode::Escape;
        case SDL_SCANCODE_BACKSPACE:
            return KeyCode::Backspace;
        case SDL_SCANCODE_TAB:
            return KeyCode::Tab;
        case SDL_SCANCODE_SPACE:
            return KeyCode::Space;
        case SDL_SCANCODE_MINUS:
            return KeyCode::Minus;
        case SDL_SCANCODE_EQUALS:
            return KeyCode::Equals;
        case SDL_SCANCODE_LEFTBRACKET:
            return KeyCode::LeftBracket;
        case SDL_SCANCODE_RIGHTBRACKET:
            return KeyCode::RightBracket;
        case SDL_SCANCODE_BACKSLASH:
            return KeyCode::Backslash;
        case SDL_SCANCODE_SEMICOLON:
            return KeyCode::Semicolon;
        case SDL_SCANCODE_APOSTROPHE:
            return KeyCode::Quote;
        case SDL_SCANCODE_GRAVE:
            return KeyCode::BackQuote;
        case SDL_SCANCODE_COMMA:
            return KeyCode::Comma;
        case SDL_SCANCODE_PERIOD:
            return KeyCode::Period;
        case SDL_SCANCODE_SLASH:
            return KeyCode::Slash;
        case SDL_SCANCODE_CAPSLOCK:
            return KeyCode::CapsLock;
        case SDL_SCANCODE_PRINTSCREEN:
            return KeyCode::PrintScreen;
        case SDL_SCANCODE_SCROLLLOCK:
            return KeyCode::ScrollLock;
        case SDL_SCANCODE_PAUSE:
            return KeyCode::Pause;
        case SDL_SCANCODE_INSERT:
            return KeyCode::Insert;
        case SDL_SCANCODE_HOME:
            return KeyCode::Home;
        case SDL_SCANCODE_PAGEUP:
            return KeyCode::PageUp;
        case SDL_SCANCODE_DELETE:
            return KeyCode::Delete;
        case SDL_SCANCODE_END:
            return KeyCode::End;
        case SDL_SCANCODE_PAGEDOWN:
            return KeyCode::PageDown;
        case SDL_SCANCODE_RIGHT:
            return KeyCode::RightArrow;
        case SDL_SCANCODE_LEFT:
            return KeyCode::LeftArrow;
        case SDL_SCANCODE_DOWN:
            return KeyCode::DownArrow;
        case SDL_SCANCODE_UP:
            return KeyCode::UpArrow;
        case SDL_SCANCODE_NUMLOCKCLEAR:
            return KeyCode::Numlock;
        case SDL_SCANCODE_APPLICATION:
            return KeyCode::Menu;
        case SDL_SCANCODE_LCTRL:
            return KeyCode::LeftControl;
        case SDL_SCANCODE_LSHIFT:
            return KeyCode::LeftShift;
        case SDL_SCANCODE_LALT:
            return KeyCode::LeftAlt;
        case SDL_SCANCODE_LGUI:
            return KeyCode::LeftCommand;
        case SDL_SCANCODE_RCTRL:
            return KeyCode::RightControl;
        case SDL_SCANCODE_RSHIFT:
            return KeyCode::RightShift;
        case SDL_SCANCODE_RALT:
            return KeyCode::RightAlt;
        case SDL_SCANCODE_RGUI:
            return KeyCode::RightCommand;
        default:
            return KeyCode::None;
    }
}

namespace {

using T = InputEvent::Type;

// Returns -1 for buttons beyond the five known ones; the caller must test for it before pushing an
// event.
int MouseButtonFromSdl(Uint8 button) {
    switch (button) {
        case SDL_BUTTON_LEFT:
            return MouseButton::Left;
        case SDL_BUTTON_RIGHT:
            return MouseButton::Right;
        case SDL_BUTTON_MIDDLE:
            return MouseButton::Middle;
        case SDL_BUTTON_X1:
            return MouseButton::X1;
        case SDL_BUTTON_X2:
            return MouseButton::X2;
        default:
            return -1;
    }
}

// Scales SDL's signed 16-bit reading to a float. Triggers are held to 0..1 and sticks to -1..1.
// The clamp matters at the negative end: -32768 / 32767 is about -1.00003, which becomes exactly
// -1.
float AxisValue(int axis, Sint16 raw) {
    if (axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT || axis == SDL_CONTROLLER_AXIS_TRIGGERRIGHT)
        return std::clamp(float(raw) / 32767.0f, 0.0f, 1.0f);
    return std::clamp(float(raw) / 32767.0f, -1.0f, 1.0f);
}

// Lets unique_ptr close the controller, so erasing an entry from the list is enough to release its
// handle.
struct ControllerCloser {
    void operator()(SDL_GameController* controller) const { SDL_GameControllerClose(controller); }
};

// An open controller under its instance id, the number SDL puts in axis, button and removal
// events. The handle is the one owner, so a Controller can be moved but not copied.
struct Controller {
    SDL_JoystickID id;
    std::unique_ptr<SDL_GameController, ControllerCloser> handle;
};

}  // namespace

// State kept between events. HandleEvent and the size checks only append to the queue; nothing
// reaches an InputState until Poll applies it.
struct SdlInputBackend::Impl {
    InputEventQueue queue;
    SDL_Window* window = nullptr;
    int width = 0, height = 0;
    // False until the first size is queued, so that even a first size of 0x0, equal to the initial
    // fields, is still reported.
    bool reportedSize = false;
    // Last known pointer position in window coordinates. Wheel events take their position from it,
    // and button events are compared against it.
    Vector2 mouse;
    // SDL finger ids are large and per touch device; the game sees small ids, lowest free first.
    std::map<std::pair<SDL_TouchID, SDL_FingerID>, int> fingers;
    bool controllersStarted = false;
    std::vector<Controller> controllers;  // in connection order; the first drives the gamepad state
    // The requests last handed to SDL; empty until the first ApplyRequests, which therefore
    // applies everything.
    std::optional<InputRequests> applied;

    void Push(T type, int code = 0, Vector2 position = {}, Vector2 delta = {}, float value = 0,
              std::string text = {}) {
        queue.Push(InputEvent{type, code, position, delta, value, std::move(text)});
    }

    // Queues a size only when it differs from the last one, so the window event, Poll and
    // SetScreenSize can all report the same resize and yield one event. The size travels in the
    // event's position field.
    void SetSize(int w, int h) {
        if (reportedSize && w == width && h == height) return;
        width = w, height = h, reportedSize = true;
        Push(T::ScreenSize, 0, Vector2{float(w), float(h)});
    }

    // Looks up the small id of a finger. Only a finger-down passes `create`; a move or lift of a
    // finger never seen going down gets -1 and is dropped by the caller.
    int FingerFor(SDL_TouchID touch, SDL_FingerID finger, bool create) {
        auto key = std::make_pair(touch, finger);
        if (auto it = fingers.find(key); it != fingers.end()) return it->second;
        if (!create) return -1;
        int id = 0;
        // Tries 0, 1, 2... until no finger holds the id. With 0 and 2 in use, 0 is taken, 1 is
        // free and is returned. The break leaves before the loop's ++id, which would otherwise
        // hand out 2.
        for (bool taken = true; taken; ++id) {
            taken =
                std::any_of(fingers.begin(), fingers.end(), [&](const auto& f) { return f.second == id; });
            if (!taken) break;
        }
        fingers[key] = id;
        return id;
    }

    // Gives -1 when no controller is open. SDL instance ids start at 0, so no event matches it.
    SDL_JoystickID ActiveController() const { return controllers.empty() ? -1 : controllers.front().id; }

    // Announces the active controller and its present state, so nothing held from before is lost.
    void AnnounceActive() {
        if (controllers.empty()) return;
        SDL_GameController* gc = controllers.front().handle.get();
        const char* name = SDL_GameControllerName(gc);
        Push(T::GamepadConnect, 0, {}, {}, 0, name ? name : "Game Controller");
        // Every axis is sent, centred ones included, while buttons are sent only if held. The loop
        // index is cast straight to SDL's enum, so the engine's axis and button numbering must
        // follow SDL's order.
        for (int a = 0; a < int(GamepadAxisCount); ++a)
            Push(T::GamepadAxisMove, a, {}, {},
                 AxisValue(a, SDL_GameControllerGetAxis(gc, SDL_GameControllerAxis(a))));
        for (int b = 0; b < int(GamepadButtonCount); ++b)
            if (SDL_GameControllerGetButton(gc, SDL_GameControllerButton(b))) Push(T::GamepadButtonDown, b);
    }

    // Takes a device index, which is what SDL sends with an added event; the later events carry an
    // instance id instead, so that id is read from the opened controller and stored.
    void ControllerAdded(int deviceIndex) {
        SDL_GameController* gc = SDL_GameControllerOpen(deviceIndex);
        if (!gc) {
            Log::Warning(std::string("Game controller could not be opened: ") + SDL_GetError());
            return;
        }
        SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(gc));
        // SDL may announce a controller twice (once at start-up, once as an event); opening it again only
        // raised its reference count, which the handle already held drops.
        for (auto& c : controllers) {
            if (c.id == id) {
                SDL_GameControllerClose(gc);
                return;
            }
        }
        controllers.push_back(Controller{id, std::unique_ptr<SDL_GameController, ControllerCloser>(gc)});
        Log::Info(std::string("Game controller connected: ") +
                  (SDL_GameControllerName(gc) ? SDL_GameControllerName(gc) : "?"));
        // Only the first controller is announced. Later ones wait silently in the list until those
        // ahead of them are gone.
        if (controllers.size() == 1) AnnounceActive();
    }

    // Drops a controller by instance id; an id that was never opened is ignored. If the active one
    // goes, the next in connection order takes over.
    void ControllerRemoved(SDL_JoystickID id) {
        auto it = std::find_if(controllers.begin(), controllers.end(),
                               [&](const Controller& c) { return c.id == id; });
        if (it == controllers.end()) return;
        // Must be worked out before the erase, which invalidates `it`.
        bool wasActive = it == controllers.begin();
        controllers.erase(it);
        if (!wasActive) return;
        // The disconnect goes out before the successor's connect, so the queue never shows two
        // gamepads at once. With none left, AnnounceActive adds nothing.
        Push(T::GamepadDisconnect);
        AnnounceActive();
    }
};

// Failing to start the controller subsystem is not fatal: it is logged, and keyboard, mouse and
// touch go on working.
SdlInputBackend::SdlInputBackend(SDL_Window* window, bool openGameControllers)
    : _impl(std::make_unique<Impl>()) {
    SetWindow(window);
    if (openGameControllers) {
        if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0) {
            _impl->controllersStarted = true;
        } else {
            Log::Warning(std::string("Game controllers are not available: ") + SDL_GetError());
        }
    }
}

SdlInputBackend::~SdlInputBackend() {
    // The handles must be closed while the subsystem still runs, so this comes before the quit.
    // The quit is made only if the matching init succeeded, since SDL counts them in pairs.
    _impl->controllers.clear();
    if (_impl->controllersStarted) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

// Reads the size at once because touches are scaled by it: with width and height still 0, every
// finger would land at the origin. A null window keeps the last size and stops Poll from asking
// for a new one.
void SdlInputBackend::SetWindow(SDL_Window* window) {
    _impl->window = window;
    if (window) {
        int w = 0, h = 0;
        SDL_GetWindowSize(window, &w, &h);
        _impl->SetSize(w, h);
    }
}

void SdlInputBackend::SetScreenSize(int width, int height) {
    _impl->SetSize(width, height);
}

// Translates one SDL event into queued input events. Returns false for events it has no use for,
// such as unmapped keys, mouse events made from touches, and input from a controller that is not
// the active one.
bool SdlInputBackend::HandleEvent(const SDL_Event& e) {
    Impl& m = *_impl;
    switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            KeyCode key = KeyCodeFromScancode(e.key.keysym.scancode);
            if (key == KeyCode::None) return false;
            if (e.type == SDL_KEYUP)
                m.Push(T::KeyUp, int(key));
            else
                m.Push(e.key.repeat ? T::KeyRepeat : T::KeyDown, int(key));
            return true;
        }
        case SDL_TEXTINPUT:
            // The text is copied into a std::string, so the queued event does not depend on SDL's
            // buffer. One event may hold several bytes, as SDL sends UTF-8.
            m.Push(T::Text, 0, {}, {}, 0, e.text.text);
            return true;
        case SDL_MOUSEMOTION: {
            if (e.motion.which == SDL_TOUCH_MOUSEID) return false;
            m.mouse = Vector2{float(e.motion.x), float(e.motion.y)};
            m.Push(T::MouseMove, 0, m.mouse, Vector2{float(e.motion.xrel), float(e.motion.yrel)});
            return true;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            if (e.button.which == SDL_TOUCH_MOUSEID) return false;
            int button = MouseButtonFromSdl(e.button.button);
            if (button < 0) return false;
            Vector2 at{float(e.button.x), float(e.button.y)};
            // A click can arrive at a spot no motion event reported. A move with zero delta is
            // queued first, so the pointer is in place before the button changes.
            if (!(at == m.mouse)) {
                m.Push(T::MouseMove, 0, at, {});
                m.mouse = at;
            }
            m.Push(e.type == SDL_MOUSEBUTTONDOWN ? T::MouseDown : T::MouseUp, button, at);
            return true;
        }
        case SDL_MOUSEWHEEL: {
            if (e.wheel.which == SDL_TOUCH_MOUSEID) return false;
            // With flipped ("natural") scrolling SDL reports the opposite sign; multiplying by -1
            // undoes it, so a preciseY of -1.5 is queued as 1.5.
            float sign = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
            m.Push(T::MouseScroll, 0, m.mouse, Vector2{e.wheel.preciseX * sign, e.wheel.preciseY * sign});
            return true;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            bool down = e.type == SDL_FINGERDOWN;
            int id = m.FingerFor(e.tfinger.touchId, e.tfinger.fingerId, down);
            if (id < 0) return false;
            // SDL gives finger positions as fractions of the window, so they are scaled to the
            // same coordinates the mouse uses: x 0.25 in a window 1280 wide is 320.
            Vector2 at{e.tfinger.x * float(m.width), e.tfinger.y * float(m.height)};
            if (e.type == SDL_FINGERUP) {
                // Frees the small id for the next finger down; `id` was read beforehand, so the
                // TouchUp still carries it.
                m.fingers.erase({e.tfinger.touchId, e.tfinger.fingerId});
                m.Push(T::TouchUp, id, at);
            } else {
                m.Push(down ? T::TouchDown : T::TouchMove, id, at);
            }
            return true;
        }
        case SDL_CONTROLLERDEVICEADDED:
            if (m.controllersStarted) m.ControllerAdded(e.cdevice.which);
            return true;
        case SDL_CONTROLLERDEVICEREMOVED:
            m.ControllerRemoved(e.cdevice.which);
            return true;
        case SDL_CONTROLLERAXISMOTION:
            if (e.caxis.which != m.ActiveController() || e.caxis.axis >= GamepadAxisCount) return false;
            m.Push(T::GamepadAxisMove, e.caxis.axis, {}, {}, AxisValue(e.caxis.axis, e.caxis.value));
            return true;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            if (e.cbutton.which != m.ActiveController() || e.cbutton.button >= GamepadButtonCount)
                return false;
            m.Push(e.type == SDL_CONTROLLERBUTTONDOWN ? T::GamepadButtonDown : T::GamepadButtonUp,
                   e.cbutton.button);
            return true;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                m.SetSize(e.window.data1, e.window.data2);
                return true;
            }
            return false;
        default:
            return false;
    }
}

// Checks the window size itself, so a resize is caught even if its event never came through
// HandleEvent, then applies the queued events to `state` in one go.
void SdlInputBackend::Poll(InputState& state) {
    if (_impl->window) {
        int w = 0, h = 0;
        SDL_GetWindowSize(_impl->window, &w, &h);
        _impl->SetSize(w, h);
    }
    _impl->queue.ApplyTo(state);
}

// Passes on only what changed since the last call. While the video subsystem is down it returns
// without recording anything, so the requests are applied in full once it is up.
void SdlInputBackend::ApplyRequests(const InputRequests& requests) {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
    auto& last = _impl->applied;
    bool locked = requests.lockState == CursorLockMode::Locked;
    if (!last || last->lockState != requests.lockState) {
        if (SDL_SetRelativeMouseMode(locked ? SDL_TRUE : SDL_FALSE) != 0)
            Log::Warning(std::string("Cursor lock is not available: ") + SDL_GetError());
    }
    // The lock state is compared as well because a locked cursor is hidden whatever cursorVisible
    // says; unlocking has to bring it back even when cursorVisible did not change.
    if (!last || last->cursorVisible != requests.cursorVisible || last->lockState != requests.lockState)
        SDL_ShowCursor(requests.cursorVisible && !locked ? SDL_ENABLE : SDL_DISABLE);
    if (!last || last->textInput != requests.textInput) {
        if (requests.textInput)
            SDL_StartTextInput();
        else
            SDL_StopTextInput();
    }
    // Recorded even if the cursor lock failed, so the warning is not repeated on each call; the
    // lock is tried again only after lockState changes.
    last = requests;
}

}  // namespace engine
