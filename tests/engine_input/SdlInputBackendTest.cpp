/*
 * Checks how SDL events become engine input, and how cursor and text requests go back to SDL. Most
 * tests build an SDL_Event by hand, pass it to HandleEvent and step a frame, then read the result
 * through Input; HandleEvent's return value tells whether the event was used. The last two tests
 * start real SDL subsystems, one with a virtual controller and one with the dummy video driver,
 * and are skipped if SDL can't start them. Input is shared state here as well, so each test that
 * steps it also resets it.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>

#include "engine/input/Input.h"
#include "engine/platform/sdl/SdlInputBackend.h"

namespace engine {
namespace {

// Feeds hand-made SDL events, as the platform's pump would, without a window or SDL running.
class SdlInputBackendTest : public ::testing::Test {
protected:
    void SetUp() override {
        Input::Reset();
        // The tests rely on this size: finger positions arrive as fractions of it, and bottom-left
        // mouse positions are measured from its height.
        sdl.SetScreenSize(800, 600);
    }
    void TearDown() override { Input::Reset(); }
    void Frame() { Input::NewFrame(sdl, 1.0f / 60); }

    // The event is zeroed first, so each field not set here reads as 0 in the backend.
    static SDL_Event Key(Uint32 type, SDL_Scancode code, bool repeat = false) {
        SDL_Event e{};
        e.type = type;
        e.key.keysym.scancode = code;
        e.key.repeat = repeat ? 1 : 0;
        return e;
    }
    // SDL gives finger positions as fractions from 0 to 1, not as pixels. All fingers made here
    // belong to one touch device.
    static SDL_Event Finger(Uint32 type, SDL_FingerID id, float x, float y) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.touchId = 7;
        e.tfinger.fingerId = id;
        e.tfinger.x = x;
        e.tfinger.y = y;
        return e;
    }

    SdlInputBackend sdl{nullptr, false};
};

TEST_F(SdlInputBackendTest, KeysByScancodeWithRepeats) {
    EXPECT_TRUE(sdl.HandleEvent(Key(SDL_KEYDOWN, SDL_SCANCODE_W)));
    Frame();
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::W));
    EXPECT_EQ(Input::GetAxisRaw("Vertical"), 1);

    // SDL sends repeats as further key-down events with a flag set. They must not count as a new
    // press.
    sdl.HandleEvent(Key(SDL_KEYDOWN, SDL_SCANCODE_W, true));
    Frame();
    EXPECT_FALSE(Input::GetKeyDown(KeyCode::W));
    EXPECT_TRUE(Input::GetKeyDownOrRepeat(KeyCode::W));

    sdl.HandleEvent(Key(SDL_KEYUP, SDL_SCANCODE_W));
    Frame();
    EXPECT_TRUE(Input::GetKeyUp(KeyCode::W));
    EXPECT_FALSE(sdl.HandleEvent(Key(SDL_KEYDOWN, SDL_SCANCODE_MUTE)));  // a key the game has no code for
}

TEST(SdlScancodes, MapToPhysicalKeys) {
    struct Case {
        SDL_Scancode scancode;
        KeyCode key;
    };
    // Scancodes name a key's place on the keyboard, whatever the layout. SDL puts 0 after 9, so
    // both ends of the digit row are listed. A key without a code maps to None.
    const Case cases[] = {
        {SDL_SCANCODE_A, KeyCode::A},
        {SDL_SCANCODE_Z, KeyCode::Z},
        {SDL_SCANCODE_1, KeyCode::Alpha1},
        {SDL_SCANCODE_0, KeyCode::Alpha0},
        {SDL_SCANCODE_KP_9, KeyCode::Keypad9},
        {SDL_SCANCODE_F11, KeyCode::F11},
        {SDL_SCANCODE_LSHIFT, KeyCode::LeftShift},
        {SDL_SCANCODE_TAB, KeyCode::Tab},
        {SDL_SCANCODE_RETURN, KeyCode::Return},
        {SDL_SCANCODE_LEFT, KeyCode::LeftArrow},
        {SDL_SCANCODE_UP, KeyCode::UpArrow},
        {SDL_SCANCODE_MUTE, KeyCode::None},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KeyCodeFromScancode(c.scancode), c.key) << SDL_GetScancodeName(c.scancode);
}

TEST_F(SdlInputBackendTest, MouseMotionButtonsAndWheel) {
    SDL_Event move{};
    move.type = SDL_MOUSEMOTION;
    move.motion.x = 200, move.motion.y = 100, move.motion.xrel = 20, move.motion.yrel = -10;
    sdl.HandleEvent(move);
    SDL_Event press{};
    press.type = SDL_MOUSEBUTTONDOWN;
    press.button.button = SDL_BUTTON_RIGHT;
    // The press lies 10 pixels to the right of the motion event, to show which of the two sets the
    // final position.
    press.button.x = 210, press.button.y = 100;
    sdl.HandleEvent(press);
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    // The whole-number `y` stays 0, so the value checked below can come from `preciseY` alone.
    wheel.wheel.preciseY = 1.0f;
    wheel.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
    sdl.HandleEvent(wheel);
    Frame();
    // 20 * 0.1 = 2. The extra 10 pixels of the press change the position but not the movement,
    // otherwise this would read 3.
    EXPECT_NEAR(Input::GetAxis("Mouse X"), 2.0f, 1e-5f);
    EXPECT_NEAR(Input::GetAxis("Mouse Y"), 1.0f, 1e-5f);
    EXPECT_EQ(Input::mousePosition(), (Vector2{210, 100}));  // the button event's own position
    // 600 - 100 = 500.
    EXPECT_EQ(Input::mousePositionBottomLeft(), (Vector2{210, 500}));
    EXPECT_TRUE(Input::GetMouseButtonDown(MouseButton::Right));
    EXPECT_NEAR(Input::GetAxis("Mouse ScrollWheel"), -0.1f, 1e-5f);  // "natural" scrolling undone
}

TEST_F(SdlInputBackendTest, MouseEventsMadeFromTouchesAreDropped) {
    SDL_Event move{};
    move.type = SDL_MOUSEMOTION;
    // SDL makes mouse events out of touches and marks them with this id. The finger events already
    // report the same touch, so using both would count it twice.
    move.motion.which = SDL_TOUCH_MOUSEID;
    move.motion.xrel = 50;
    SDL_Event press{};
    press.type = SDL_MOUSEBUTTONDOWN;
    press.button.which = SDL_TOUCH_MOUSEID;
    press.button.button = SDL_BUTTON_LEFT;
    EXPECT_FALSE(sdl.HandleEvent(move));
    EXPECT_FALSE(sdl.HandleEvent(press));
    Frame();
    // The movement of 50 would read as 5 had it been used.
    EXPECT_EQ(Input::GetAxis("Mouse X"), 0);
    EXPECT_FALSE(Input::GetMouseButton(MouseButton::Left));
}

TEST_F(SdlInputBackendTest, FingersGetSmallIdsAndPixelPositions) {
    // SDL's finger ids can be any number, so the backend hands out small ones in order of arrival.
    sdl.HandleEvent(Finger(SDL_FINGERDOWN, 987654321, 0.5f, 0.25f));
    sdl.HandleEvent(Finger(SDL_FINGERDOWN, 42, 0.1f, 0.1f));
    Frame();
    ASSERT_EQ(Input::touchCount(), 2);
    EXPECT_EQ(Input::GetTouch(0).fingerId, 0);
    // 0.5 * 800 = 400 and 0.25 * 600 = 150.
    EXPECT_EQ(Input::GetTouch(0).position, (Vector2{400, 150}));
    EXPECT_EQ(Input::GetTouch(1).fingerId, 1);

    sdl.HandleEvent(Finger(SDL_FINGERMOTION, 42, 0.2f, 0.1f));
    sdl.HandleEvent(Finger(SDL_FINGERUP, 987654321, 0.5f, 0.25f));
    Frame();
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
    EXPECT_EQ(Input::GetTouch(1).phase, TouchPhase::Moved);
    // (0.2 - 0.1) * 800 = 80; the tolerance is wider because 0.1 and 0.2 are not exact as floats.
    EXPECT_NEAR(Input::GetTouch(1).deltaPosition.x, 80.0f, 1e-3f);

    // The freed id 0 goes to the next new finger.
    sdl.HandleEvent(Finger(SDL_FINGERDOWN, 5, 0.9f, 0.9f));
    Frame();
    ASSERT_EQ(Input::touchCount(), 2);
    // Finger 42 keeps id 1 and has moved to index 0, so the newcomer sits at index 1 with id 0:
    // ids and indexes are independent.
    EXPECT_EQ(Input::GetTouch(1).fingerId, 0);
    EXPECT_EQ(Input::GetTouch(1).phase, TouchPhase::Began);
    EXPECT_FALSE(sdl.HandleEvent(Finger(SDL_FINGERMOTION, 12345, 0.5f, 0.5f)));  // never went down
}

TEST_F(SdlInputBackendTest, TextInputAndWindowSize) {
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    // The event holds a fixed character array; the two bytes and the closing zero fit easily.
    std::strcpy(text.text.text, "\xD0\xAF");  // "Я"
    sdl.HandleEvent(text);
    SDL_Event resize{};
    resize.type = SDL_WINDOWEVENT;
    resize.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
    // For this window event data1 is the width and data2 the height. They replace the 800 by 600
    // from SetUp.
    resize.window.data1 = 1024, resize.window.data2 = 768;
    EXPECT_TRUE(sdl.HandleEvent(resize));
    Frame();
    EXPECT_EQ(Input::inputString(), "\xD0\xAF");
    EXPECT_EQ(Input::screenSize(), (Vector2{1024, 768}));
}

// A virtual controller through SDL's real game controller path: device added, axis and button events.
TEST(SdlGamepad, VirtualControllerDrivesTheGamepadState) {
    Input::Reset();
    // Turns off SDL's HIDAPI joystick drivers. It has to be set before the subsystem below starts
    // them.
    SDL_SetHint(SDL_HINT_JOYSTICK_HIDAPI, "0");
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) GTEST_SKIP() << SDL_GetError();
    {
        // The enclosing block destroys the backend before SDL_QuitSubSystem shuts down what it
        // uses.
        SdlInputBackend sdl{nullptr, true};
        int device = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                               SDL_CONTROLLER_BUTTON_MAX, 0);
        ASSERT_GE(device, 0) << SDL_GetError();
        // The order matters: SDL first turns device state into events, the backend then takes them
        // all, and NewFrame comes last so they show in this very frame.
        auto pump = [&] {
            SDL_GameControllerUpdate();
            SDL_Event e;
            while (SDL_PollEvent(&e)) sdl.HandleEvent(e);
            Input::NewFrame(sdl, 1.0f / 60);
        };
        // Delivers the device-added event, on which the backend opens the controller.
        pump();
        ASSERT_TRUE(Input::gamepadConnected());
        // SDL finds a joystick by instance id just while it is open, so this has to follow the
        // first pump.
        SDL_Joystick* joystick = SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(device));
        ASSERT_NE(joystick, nullptr);
        SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_LEFTX, -32767);
        SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_A, 1);
        pump();
        // The tolerance covers a divisor of either 32767 or 32768, as -32767 / 32768 is about
        // -0.99997.
        EXPECT_NEAR(Input::GetGamepadAxis(GamepadAxis::LeftX), -1.0f, 1e-4f);
        EXPECT_NEAR(Input::GetAxisRaw("Horizontal"), -1.0f, 1e-4f);
        EXPECT_TRUE(Input::GetGamepadButtonDown(GamepadButton::A));

        SDL_JoystickDetachVirtual(device);
        pump();
        EXPECT_FALSE(Input::gamepadConnected());
        // The stick was at full left when the device went, so a leftover value would show here.
        EXPECT_EQ(Input::GetAxisRaw("Horizontal"), 0);
    }
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    Input::Reset();
}

// Requests reach SDL once video runs (SDL's dummy video driver: no display needed).
TEST(SdlRequests, TextInputAndCursorVisibilityAreApplied) {
    Input::Reset();
    // SDL picks its video driver when the subsystem starts, so the hint comes first.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) GTEST_SKIP() << SDL_GetError();
    {
        SdlInputBackend sdl{nullptr, false};
        Input::StartTextInput();
        Cursor::SetVisible(false);
        // The calls above change nothing in SDL yet; this step passes them to the backend, which
        // applies them.
        Input::NewFrame(sdl, 0.016f);
        EXPECT_TRUE(SDL_IsTextInputActive());
        // SDL_QUERY reads the cursor state without changing it.
        EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);

        Input::StopTextInput();
        Cursor::SetVisible(true);
        Input::NewFrame(sdl, 0.016f);
        EXPECT_FALSE(SDL_IsTextInputActive());
        EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);

        Cursor::SetLockState(CursorLockMode::Locked);  // a locked cursor is hidden whatever `visible` says
        Input::NewFrame(sdl, 0.016f);
        // Visibility was last requested as true, so the lock alone hides the cursor here.
        EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    // Drops the lock request, which would otherwise carry over into later tests.
    Input::Reset();
}

}  // namespace
}  // namespace engine
