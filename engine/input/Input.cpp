// One input snapshot per frame: the last frame's state kept for down and up, per-frame values aged, key
// axes eased and the stick's dead zone rescaled. Easy to get wrong: the state must be aged before the
// backend polls (ended touches dropped, deltas and typed text cleared), or a press or a touch counts twice.
#include "engine/input/Input.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "engine/core/Log.h"
#include "engine/core/StaticReset.h"

namespace engine {

namespace {

// A held key takes a third of a second to bring its axis from 0 to 1.
constexpr float KeyAxisSensitivity = 3.0f;  // units per second toward a held direction
constexpr float KeyAxisGravity = 3.0f;      // units per second back to rest
constexpr float KeyAxisDeadZone = 0.001f;
constexpr float StickDeadZone = 0.19f;
constexpr float MouseAxisScale = 0.1f;  // per pixel, and per wheel notch

// A key pair axis ("Horizontal", "Vertical") plus the stick axis that also drives it.
struct KeyAxis {
    const char* name;
    // Either key of a side is enough, and holding both counts once.
    KeyCode negative, negativeAlt, positive, positiveAlt;
    GamepadAxis stick;
    float stickSign;  // SDL sticks report +y down; "Vertical" is +1 up
    float value = 0;
};

// Down and up are not stored anywhere: they are read from the difference between current and
// previous.
struct InputData {
    InputState current;
    InputState previous;
    InputRequests requests;
    InputBackend* backend = nullptr;
    KeyAxis axes[2] = {
        {"Horizontal", KeyCode::A, KeyCode::LeftArrow, KeyCode::D, KeyCode::RightArrow, GamepadAxis::LeftX,
         1.0f},
        {"Vertical", KeyCode::S, KeyCode::DownArrow, KeyCode::W, KeyCode::UpArrow, GamepadAxis::LeftY, -1.0f},
    };
    // Names already logged, so an unknown axis read every frame gives one error and not one per
    // frame.
    std::set<std::string, std::less<>> reportedUnknownAxes;
};

InputData& Data() {
    static InputData data;
    static const engine::ResetHook resetHook("Input", [] { Input::Reset(); });
    return data;
}

// Lands exactly on target once it is within one step: with a step of 0.1, 0.2 toward 1 gives 0.3,
// and 0.95 gives 1. maxStep must not be negative.
float MoveTowards(float value, float target, float maxStep) {
    if (std::fabs(target - value) <= maxStep) return target;
    return value + (target > value ? maxStep : -maxStep);
}

// Code 0 never counts as held. The range is tested first because test() throws past the end of the
// set; a negative code turns into a huge index and fails the same check.
bool Held(const InputState& s, KeyCode key) {
    auto i = static_cast<std::size_t>(key);
    return i > 0 && i < KeyCodeCount && s.keys.test(i);
}

// Opposite sides cancel: D with A gives 0, D with the right arrow still gives 1.
float KeyTarget(const InputState& s, const KeyAxis& axis) {
    float t = 0;
    if (Held(s, axis.positive) || Held(s, axis.positiveAlt)) t += 1;
    if (Held(s, axis.negative) || Held(s, axis.negativeAlt)) t -= 1;
    return t;
}

float StickValue(const InputState& s, const KeyAxis& axis) {
    if (!s.gamepad.connected) return 0;
    float v = s.gamepad.axes[static_cast<std::size_t>(axis.stick)] * axis.stickSign;
    float m = std::fabs(v);
    // Measured on the size alone, with the sign put back at the end: -0.595 becomes (0.595 - 0.19)
    // / 0.81 = 0.5, so -0.5.
    if (m < StickDeadZone) return 0;
    // Rescale past the dead zone so a gentle push starts near 0 rather than jumping to 0.19.
    return std::copysign(std::min(1.0f, (m - StickDeadZone) / (1.0f - StickDeadZone)), v);
}

// Picks one source instead of adding them, so keys and stick together stay within -1 to 1. On a
// tie in size the first argument, the keys, wins.
float Larger(float a, float b) {
    return std::fabs(a) >= std::fabs(b) ? a : b;
}

void EaseAxes(float dt) {
    auto& d = Data();
    // A negative time would make the steps negative and push the axes away from their targets.
    dt = std::max(0.0f, dt);
    for (auto& axis : d.axes) {
        float target = KeyTarget(d.current, axis);
        if (target != 0) {
            // With the axis at 0.8 and only the opposite key held, a 0.1 s frame gives -0.3 rather
            // than 0.5, so a turn is felt at once.
            if (axis.value * target < 0) axis.value = 0;  // direction flipped: start again from rest
            axis.value = MoveTowards(axis.value, target, KeyAxisSensitivity * dt);
        } else {
            // Also reached with both directions held, since their target is 0.
            axis.value = MoveTowards(axis.value, 0, KeyAxisGravity * dt);
        }
        if (std::fabs(axis.value) < KeyAxisDeadZone) axis.value = 0;
    }
}

float ReadAxis(std::string_view name, bool raw) {
    auto& d = Data();
    for (auto& axis : d.axes) {
        if (name != axis.name) continue;
        // Raw skips only the easing of the keys; the stick's dead zone applies either way.
        float keys = raw ? KeyTarget(d.current, axis) : axis.value;
        return Larger(keys, StickValue(d.current, axis));
    }
    // Mouse and wheel axes are per-frame amounts, the same for raw and eased reads and not limited
    // to 1: 25 pixels give 2.5.
    if (name == "Mouse X") return d.current.mouseDelta.x * MouseAxisScale;
    // The delta grows downward, so it is negated to make moving up positive.
    if (name == "Mouse Y") return -d.current.mouseDelta.y * MouseAxisScale;
    if (name == "Mouse ScrollWheel") return d.current.scrollDelta.y * MouseAxisScale;
    if (d.reportedUnknownAxes.insert(std::string(name)).second)
        Log::Error("Input axis '" + std::string(name) + "' is not set up");
    return 0;
}

bool KeyBit(const InputState& s, KeyCode key) {
    return Held(s, key);
}

bool ButtonBit(const InputState& s, int button) {
    return button >= 0 && button < MouseButton::Count && s.mouseButtons.test(button);
}

// A disconnected pad reads as all buttons released, so unplugging it with a button held reports
// that button as up for one frame.
bool PadBit(const InputState& s, GamepadButton button) {
    auto i = static_cast<std::size_t>(button);
    return s.gamepad.connected && i < GamepadButtonCount && s.gamepad.buttons.test(i);
}

}  // namespace

// Clears only what belongs to a single frame. Held keys, buttons, positions and the gamepad carry
// over, and the backend then updates them in place.
void Input::BeginFrame() {
    auto& d = Data();
    // Copied before anything is cleared; without this step a press would count as down for as long
    // as it is held.
    d.previous = d.current;
    InputState& s = d.current;
    s.mouseDelta = {};
    s.scrollDelta = {};
    s.inputString.clear();
    s.keyRepeats.reset();
    // A finished touch has been visible for one full frame by now, so callers had their chance to
    // see it end.
    std::erase_if(s.touches, [](const Touch& t) {
        return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
    });
    // A touch the backend doesn't mention this frame thus reads as resting, not as still moving.
    for (auto& t : s.touches) {
        t.phase = TouchPhase::Stationary;
        t.deltaPosition = {};
    }
}

// The order matters: easing follows the poll so that a key pressed this frame already moves its
// axis, and requests go out last, so one made after this call waits for the next frame.
void Input::NewFrame(InputBackend& backend, float unscaledDeltaTime) {
    BeginFrame();
    backend.Poll(Data().current);
    EaseAxes(unscaledDeltaTime);
    backend.ApplyRequests(Data().requests);
}

// Only the pointer is kept: the backend must outlive its use here or be replaced with null first.
void Input::SetBackend(InputBackend* backend) {
    Data().backend = backend;
}

InputBackend* Input::backend() {
    return Data().backend;
}

void Input::Update(float unscaledDeltaTime) {
    if (auto* b = Data().backend) {
        NewFrame(*b, unscaledDeltaTime);
    } else {
        // Ageing goes on without a backend, so an old press does not stay down every frame; keys
        // last seen held remain held.
        BeginFrame();
        EaseAxes(unscaledDeltaTime);
    }
}

// Forgets the backend and the requests too, so SetBackend must be called again afterwards.
void Input::Reset() {
    Data() = InputData{};
}

bool Input::GetKey(KeyCode key) {
    return KeyBit(Data().current, key);
}
bool Input::GetKeyDown(KeyCode key) {
    return KeyBit(Data().current, key) && !KeyBit(Data().previous, key);
}
bool Input::GetKeyUp(KeyCode key) {
    return !KeyBit(Data().current, key) && KeyBit(Data().previous, key);
}

bool Input::GetKeyDownOrRepeat(KeyCode key) {
    auto i = static_cast<std::size_t>(key);
    return GetKeyDown(key) || (i > 0 && i < KeyCodeCount && Data().current.keyRepeats.test(i));
}

// Looks at keys and mouse buttons, not at the gamepad or touches.
bool Input::anyKey() {
    return Data().current.keys.any() || Data().current.mouseButtons.any();
}

bool Input::anyKeyDown() {
    const auto& d = Data();
    // Compared bit by bit, so a new key counts even while others are held.
    return (d.current.keys & ~d.previous.keys).any() ||
           (d.current.mouseButtons & ~d.previous.mouseButtons).any();
}

bool Input::GetMouseButton(int button) {
    return ButtonBit(Data().current, button);
}
bool Input::GetMouseButtonDown(int button) {
    return ButtonBit(Data().current, button) && !ButtonBit(Data().previous, button);
}
bool Input::GetMouseButtonUp(int button) {
    return !ButtonBit(Data().current, button) && ButtonBit(Data().previous, button);
}

Vector2 Input::mousePosition() {
    return Data().current.mousePosition;
}

Vector2 Input::mousePositionBottomLeft() {
    const auto& s = Data().current;
    // Flips y by the window height: at height 720, y 700 from the top becomes 20 from the bottom.
    return {s.mousePosition.x, s.screenSize.y - s.mousePosition.y};
}

Vector2 Input::mouseDelta() {
    return Data().current.mouseDelta;
}
Vector2 Input::mouseScrollDelta() {
    return Data().current.scrollDelta;
}

float Input::GetAxis(std::string_view axisName) {
    return ReadAxis(axisName, false);
}
float Input::GetAxisRaw(std::string_view axisName) {
    return ReadAxis(axisName, true);
}

int Input::touchCount() {
    return int(Data().current.touches.size());
}

// A bad index is logged and gives a default Touch, so callers should check touchCount() first.
Touch Input::GetTouch(int index) {
    const auto& touches = Data().current.touches;
    if (index < 0 || index >= int(touches.size())) {
        Log::Error("Input::GetTouch: index " + std::to_string(index) + " is out of range (" +
                   std::to_string(touches.size()) + " touches)");
        return Touch{};
    }
    return touches[std::size_t(index)];
}

// Refers to the live list, which the next Update changes; copy it to keep it longer.
const std::vector<Touch>& Input::touches() {
    return Data().current.touches;
}

const std::string& Input::inputString() {
    return Data().current.inputString;
}
// Only notes the wish, which reaches the backend in the next NewFrame. textInputActive reports
// this wish, not what the backend made of it.
void Input::StartTextInput() {
    Data().requests.textInput = true;
}
void Input::StopTextInput() {
    Data().requests.textInput = false;
}
bool Input::textInputActive() {
    return Data().requests.textInput;
}

bool Input::gamepadConnected() {
    return Data().current.gamepad.connected;
}
const std::string& Input::gamepadName() {
    return Data().current.gamepad.name;
}

// The backend's value as it stands, without the dead zone, rescaling or sign change that GetAxis
// applies to the stick.
float Input::GetGamepadAxis(GamepadAxis axis) {
    const auto& pad = Data().current.gamepad;
    auto i = static_cast<std::size_t>(axis);
    return pad.connected && i < GamepadAxisCount ? pad.axes[i] : 0.0f;
}

bool Input::GetGamepadButton(GamepadButton button) {
    return PadBit(Data().current, button);
}
bool Input::GetGamepadButtonDown(GamepadButton button) {
    return PadBit(Data().current, button) && !PadBit(Data().previous, button);
}
bool Input::GetGamepadButtonUp(GamepadButton button) {
    return !PadBit(Data().current, button) && PadBit(Data().previous, button);
}

Vector2 Input::screenSize() {
    return Data().current.screenSize;
}
const InputState& Input::state() {
    return Data().current;
}
InputRequests Input::requests() {
    return Data().requests;
}

CursorLockMode Cursor::lockState() {
    return Data().requests.lockState;
}
// Like text input, this is handed over once per frame, so the last mode set before then is the one
// that counts.
void Cursor::SetLockState(CursorLockMode mode) {
    Data().requests.lockState = mode;
}
bool Cursor::visible() {
    return Data().requests.cursorVisible;
}
void Cursor::SetVisible(bool visible) {
    Data().requests.cursorVisible = visible;
}

}  // namespace engine
