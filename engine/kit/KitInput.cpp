// The player's input: buttons held by any of several sources, the devices read once a frame, and move,
// run and jump fed to the movement. Easy to get wrong: a jump press shorter than a frame must reach one
// movement step whichever of the two steps first, so it holds jump on for two of this one's fixed steps.
#include "engine/kit/KitInput.h"

#include <algorithm>
#include <cmath>

#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/kit/CameraLook.h"
#include "engine/kit/FirstPersonMovement.h"

namespace engine {

namespace {

// The same dead zone the movement axes give the left stick, so both sticks feel alike.
constexpr float StickDeadZone = 0.19f;

// Stretches the range beyond the dead zone back to 0..1, so output starts from 0 without a jump:
// 0.595 gives (0.595 - 0.19) / 0.81 = 0.5. The sign is put back last.
float Stick(float v) {
    float m = std::fabs(v);
    if (m < StickDeadZone) return 0;
    return std::copysign(std::min(1.0f, (m - StickDeadZone) / (1.0f - StickDeadZone)), v);
}

// Shortens but never lengthens: a half-pushed stick keeps its half strength, while (1, 1) becomes
// about (0.71, 0.71).
Vector2 ClampLength(Vector2 v) {
    float m = v.magnitude();
    return m > 1.0f ? v * (1.0f / m) : v;
}

}  // namespace

std::string_view KitButtonName(KitButton button) {
    switch (button) {
        case KitButton::Run:
            return "Run";
        case KitButton::Jump:
            return "Jump";
        case KitButton::Up:
            return "Up";
        case KitButton::Down:
            return "Down";
        case KitButton::PlaceBlock:
            return "PlaceBlock";
        case KitButton::DestroyBlock:
            return "DestroyBlock";
        case KitButton::Count:
            break;
    }
    return "None";
}

void KitInput::Awake() {
    ResolveTargets();
}

void KitInput::Start() {
    // The player may have got its movement or look after we woke.
    if (!mMovement || !mLook) ResolveTargets();
}

void KitInput::SetPlayer(SceneObject* target) {
    mPlayer = target;
    ResolveTargets();
}

SceneObject* KitInput::player() const {
    // Without a player set, the component drives the object it sits on, so SetPlayer(nullptr)
    // returns to that.
    return mPlayer ? mPlayer.get() : sceneObject();
}

void KitInput::ResolveTargets() {
    SceneObject* target = player();
    mMovement = target ? target->GetComponent<FirstPersonMovement>() : nullptr;
    mLook = target ? target->GetComponent<CameraLook>() : nullptr;
}

Vector3 KitInput::movementInput() const {
    // Clamped again after adding, so joystick and keys pushed the same way do not exceed full
    // strength.
    Vector2 m = ClampLength(mJoystick + mDeviceMove);
    return {m.x, 0, m.y};
}

Vector3 KitInput::verticalInput() const {
    // Up and Down held together cancel to 0.
    float y = (held(KitButton::Up) ? 1.0f : 0.0f) - (held(KitButton::Down) ? 1.0f : 0.0f);
    return {0, y, 0};
}

void KitInput::SetJoystick(Vector2 value) {
    // ClampLength would let a NaN through, since NaN > 1 is false, so such values count as a
    // centred stick.
    if (!std::isfinite(value.x) || !std::isfinite(value.y)) value = {};
    mJoystick = ClampLength(value);
}

void KitInput::AddLookDelta(Vector2 delta) {
    // One NaN added to the sum would spoil the other deltas gathered for this frame.
    if (std::isfinite(delta.x) && std::isfinite(delta.y)) mPendingLook = mPendingLook + delta;
}

void KitInput::Press(KitButton b) {
    // The check keeps Count and stray values from indexing past mButtons. The widget source is one
    // bit, not a count, so a single Release undoes repeated presses.
    if (static_cast<std::size_t>(b) < KitButtonCount) SetSource(b, Widget, true);
}

void KitInput::Release(KitButton b) {
    if (static_cast<std::size_t>(b) < KitButtonCount) SetSource(b, Widget, false);
}

void KitInput::ReleaseAll() {
    // Goes through SetSource so that listeners of a held button get one release event, when its
    // last bit clears.
    for (std::size_t i = 0; i < KitButtonCount; ++i)
        for (Source s : {Widget, Keyboard, Mouse, Gamepad}) SetSource(KitButton(i), s, false);
    mJoystick = {};
    mDeviceMove = {};
    mPendingLook = {};
    mJumpTapFeeds = 0;
}

void KitInput::SetSource(KitButton b, Source source, bool on) {
    KitInputButton& button = mButtons[Index(b)];
    const bool was = button.held();
    if (on)
        button.mSources = std::uint8_t(button.mSources | source);
    else
        button.mSources = std::uint8_t(button.mSources & ~source);
    // With Space already holding Jump, a widget press changes the bits but not held(), so no
    // second press is counted or raised.
    if (button.held() == was) return;
    if (button.held()) {
        ++button.mPresses;
        // Armed on the press itself, so a tap released before the next fixed step still reaches
        // the movement.
        if (b == KitButton::Jump) mJumpTapFeeds = 2;
        button.onPress.Invoke();
    } else {
        button.onRelease.Invoke();
    }
}

void KitInput::PollDevices() {
    const long frame = Time::frameCount();
    // Several fixed steps and an Update can share a frame; they then all work from the same device
    // readings.
    if (frame == mPolledFrame) return;
    mPolledFrame = frame;
    if (!desktopInput) {
        // Switching desktopInput off while a key is down must drop the device bits, or the button
        // would stay held. Widget bits are left alone.
        for (std::size_t i = 0; i < KitButtonCount; ++i)
            for (Source s : {Keyboard, Mouse, Gamepad}) SetSource(KitButton(i), s, false);
        mDeviceMove = {};
        return;
    }

    // Raw axes: a parkour jump should get full speed from the first step, as the solver assumes.
    mDeviceMove = {Input::GetAxisRaw("Horizontal"), Input::GetAxisRaw("Vertical")};

    SetSource(KitButton::Run, Keyboard,
              Input::GetKey(KeyCode::LeftShift) || Input::GetKey(KeyCode::RightShift));
    // flightKeys moves Space from Jump to Up; flipping it while Space is down releases one and
    // presses the other in the same poll.
    SetSource(KitButton::Jump, Keyboard, !flightKeys && Input::GetKey(KeyCode::Space));
    SetSource(KitButton::Up, Keyboard, Input::GetKey(flightKeys ? KeyCode::Space : KeyCode::E));
    SetSource(KitButton::Down, Keyboard, Input::GetKey(flightKeys ? KeyCode::C : KeyCode::Q));

    // A free cursor belongs to the UI: its clicks are not edits.
    const bool captured = Cursor::lockState() == CursorLockMode::Locked;
    // Unlocking the cursor in mid-press reads as not pressed, so the mouse's hold on the button
    // ends there.
    SetSource(KitButton::PlaceBlock, Mouse, captured && Input::GetMouseButton(MouseButton::Right));
    SetSource(KitButton::DestroyBlock, Mouse, captured && Input::GetMouseButton(MouseButton::Left));

    SetSource(KitButton::Run, Gamepad, Input::GetGamepadButton(GamepadButton::B));
    SetSource(KitButton::Jump, Gamepad, Input::GetGamepadButton(GamepadButton::A));
    SetSource(KitButton::Up, Gamepad, Input::GetGamepadButton(GamepadButton::RightShoulder));
    SetSource(KitButton::Down, Gamepad, Input::GetGamepadButton(GamepadButton::LeftShoulder));
    SetSource(KitButton::PlaceBlock, Gamepad,
              Input::GetGamepadAxis(GamepadAxis::TriggerRight) >= triggerThreshold);
    SetSource(KitButton::DestroyBlock, Gamepad,
              Input::GetGamepadAxis(GamepadAxis::TriggerLeft) >= triggerThreshold);
}

void KitInput::FeedMovement(bool fromFixedStep) {
    FirstPersonMovement* m = mMovement.get();
    if (!m) return;
    m->input.move = movementInput();
    m->input.run = held(KitButton::Run);
    // A press keeps jump on for two of our fixed steps: whichever of us and the movement steps first, one
    // movement step lies between them and sees it, and no Update in between can take it back.
    if (fromFixedStep && mJumpTapFeeds > 0) --mJumpTapFeeds;
    // After a quick tap the count goes from 2 to 1 at the first fixed feed, with jump still on,
    // and to 0 at the second, where held() alone decides.
    m->input.jump = held(KitButton::Jump) || mJumpTapFeeds > 0;
}

void KitInput::FixedUpdate() {
    PollDevices();
    FeedMovement(true);
}

void KitInput::Update() {
    PollDevices();
    FeedMovement(false);

    Vector2 look = mPendingLook;
    // Cleared even when there is no look target, so old deltas do not pile up and swing the view
    // once one is found.
    mPendingLook = {};
    if (desktopInput) {
        if (Cursor::lockState() == CursorLockMode::Locked)
            look = look + Vector2{Input::GetAxis("Mouse X"),
                                  (invertMouseY ? -1.0f : 1.0f) * Input::GetAxis("Mouse Y")} *
                              mouseLookScale;
        // SDL sticks report +y down; looking up is +y here.
        Vector2 stick{Stick(Input::GetGamepadAxis(GamepadAxis::RightX)),
                      -Stick(Input::GetGamepadAxis(GamepadAxis::RightY))};
        // A stick reports a held position, so it is scaled by frame time; mouse movement is
        // already an amount per frame and is not.
        look = look + stick * (stickLookSpeed * Time::deltaTime());
    }
    if ((look.x != 0 || look.y != 0) && mLook) mLook->AddLook(look);
}

void KitInput::OnDisable() {
    if (IsDestroyed()) {
        // Going away with its scene: the listeners may be gone already, so no release events.
        for (KitInputButton& b : mButtons) b.mSources = 0;
        mJoystick = mDeviceMove = mPendingLook = {};
        mJumpTapFeeds = 0;
    } else {
        ReleaseAll();
    }
    // The movement keeps the last input it was given, and no feed follows once this is disabled,
    // so the player would walk on without this reset.
    if (FirstPersonMovement* m = mMovement.get()) m->input = MovementInput{};
    // Forgets the polled frame, so enabling again within the same frame reads the devices afresh.
    mPolledFrame = -1;
}

}  // namespace engine
