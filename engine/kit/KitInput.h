#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"

namespace engine {

class SceneObject;
class FirstPersonMovement;
class CameraLook;

// The kit's buttons, on screen and mapped from the desktop devices.
enum class KitButton { Run, Jump, Up, Down, PlaceBlock, DestroyBlock, Count };
inline constexpr std::size_t KitButtonCount = static_cast<std::size_t>(KitButton::Count);

// The button's name ("Run", "PlaceBlock"); "None" for out-of-range values.
std::string_view KitButtonName(KitButton button);

// One kit button: held while any source (a touch widget, a key, a mouse button, a gamepad control)
// holds it. onPress fires when the first source takes hold, onRelease when the last lets go, so a key
// and a widget held together still make one press.
class KitInputButton {
public:
    // Raised once per press (released -> held).
    Event<> onPress;
    // Raised once per release (held -> released).
    Event<> onRelease;

    KitInputButton() = default;
    KitInputButton(const KitInputButton&) = delete;
    KitInputButton& operator=(const KitInputButton&) = delete;

    // True while any source holds it.
    bool held() const { return mSources != 0; }
    // Number of presses since creation (tests and widgets compare it across frames).
    std::uint32_t pressCount() const { return mPresses; }

private:
    friend class KitInput;
    std::uint8_t mSources = 0;
    std::uint32_t mPresses = 0;
};

// The player's input: one state that touch widgets, scripted tests, the keyboard and mouse and a gamepad
// all feed, and that drives FirstPersonMovement (move, run, jump) and CameraLook (look) on the player.
//
// Desktop mapping (read while `desktopInput` is on):
//   move          W A S D / arrows (the "Horizontal" and "Vertical" axes, unsmoothed), gamepad left stick
//   look          mouse, only while the cursor is captured (Cursor::SetLockState(Locked); capturing is
//                 the scene's call), gamepad right stick
//   Jump          Space, gamepad A
//   Run           Left or Right Shift, gamepad B
//   Up / Down     E / Q, gamepad right / left shoulder (the builder's flight); with flightKeys on,
//                 Space / C instead, and Space no longer jumps
//   PlaceBlock    right mouse button (cursor captured), gamepad right trigger
//   DestroyBlock  left mouse button (cursor captured), gamepad left trigger
// Touch widgets call SetJoystick, AddLookDelta, Press and Release.
//
// Devices are read at the first fixed step or Update of a frame, whichever comes first, so the frame's
// movement steps already see this frame's keys. Put it before CameraLook on the player so look reaches
// the camera in the same frame. A Jump press shorter than a frame still makes one jump.
class KitInput : public Behaviour {
public:
    // Read the keyboard, mouse and gamepad (off: only widgets and scripted calls drive it).
    bool desktopInput = true;
    // The builder's flight keys: Space / C fly up and down (E and Q stay free for the builder's own keys).
    bool flightKeys = false;
    // Look units per unit of the "Mouse X" / "Mouse Y" axes.
    float mouseLookScale = 1.0f;
    // Moving the mouse up looks down (the player's setting); the sticks and touch are not affected.
    bool invertMouseY = false;
    // Look units per second with the right stick fully over.
    float stickLookSpeed = 60.0f;
    // How far a gamepad trigger must go down to hold PlaceBlock / DestroyBlock.
    float triggerThreshold = 0.5f;

    KitInput() = default;

    // Drives the movement and look components of `player` (null: its own object).
    void SetPlayer(SceneObject* player);
    // The object it drives (its own unless set).
    SceneObject* player() const;
    // The components it drives there (null when absent).
    FirstPersonMovement* movement() const { return mMovement.get(); }
    CameraLook* cameraLook() const { return mLook.get(); }

    // Movement: x sideways (right +), z forward, length at most 1; y is 0.
    Vector3 movementInput() const;
    // Vertical flight: y is +1 while Up is held, -1 while Down is held, 0 for both or neither.
    Vector3 verticalInput() const;
    // The joystick value last set by a widget.
    Vector2 joystick() const { return mJoystick; }

    // A kit button's events and held state.
    KitInputButton& button(KitButton b) { return mButtons[Index(b)]; }
    const KitInputButton& button(KitButton b) const { return mButtons[Index(b)]; }
    // True while the button is held by any source.
    bool held(KitButton b) const { return button(b).held(); }
    KitInputButton& RunButton() { return button(KitButton::Run); }
    KitInputButton& JumpButton() { return button(KitButton::Jump); }
    KitInputButton& UpButton() { return button(KitButton::Up); }
    KitInputButton& DownButton() { return button(KitButton::Down); }
    KitInputButton& PlaceBlockButton() { return button(KitButton::PlaceBlock); }
    KitInputButton& DestroyBlockButton() { return button(KitButton::DestroyBlock); }

    // The on-screen joystick: x right, y forward; cut to length 1. Set (0, 0) when the finger lifts.
    void SetJoystick(Vector2 value);
    // Look from the look pad (x right, y up, in look units); handed to CameraLook at the next Update.
    void AddLookDelta(Vector2 delta);
    // An on-screen button went down / up; the press and release events fire at once on a change.
    void Press(KitButton b);
    void Release(KitButton b);
    // Lets go of everything: every source of every button (release events for the held ones), the
    // joystick and pending look. Disabling does this; destruction drops the state without events.
    void ReleaseAll();

    void Awake() override;
    void Start() override;
    void FixedUpdate() override;
    void Update() override;
    void OnDisable() override;

private:
    // Who holds a button.
    enum Source : std::uint8_t { Widget = 1, Keyboard = 2, Mouse = 4, Gamepad = 8 };
    static std::size_t Index(KitButton b) {
        auto i = static_cast<std::size_t>(b);
        return i < KitButtonCount ? i : 0;
    }

    void ResolveTargets();
    void SetSource(KitButton b, Source source, bool on);
    // Reads the devices once per frame.
    void PollDevices();
    // Writes move / run / jump into the movement; a fixed step uses up a short Jump press.
    void FeedMovement(bool fromFixedStep);

    std::array<KitInputButton, KitButtonCount> mButtons;
    Ref<SceneObject> mPlayer;
    Ref<FirstPersonMovement> mMovement;
    Ref<CameraLook> mLook;
    Vector2 mJoystick;
    Vector2 mDeviceMove;
    Vector2 mPendingLook;
    long mPolledFrame = -1;
    int mJumpTapFeeds = 0;  // fixed steps a Jump press still holds jump on for
};

}  // namespace engine
