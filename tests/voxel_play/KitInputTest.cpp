/*
 * Checks how keys, mouse, gamepad and on-screen widgets are merged into one input state that
 * drives the player's movement and camera. Simulated devices are set through keys and picked up by
 * stepping a frame, while Press, Release and SetJoystick act on the input component directly. The
 * results are read from the component, from movement->input and look, and from the press and
 * release lines gathered by ButtonLog. Take empties those lines, so each check covers only what
 * happened since the previous one.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

#include "PlayFixture.h"
#include "engine/core/Time.h"

namespace playtest {
namespace {

using engine::GamepadAxis;
using engine::GamepadButton;
using engine::KeyCode;
using engine::KitButton;
using engine::Vector2;

// A button missing from this list would be neither logged nor covered by the widget test.
constexpr KitButton AllButtons[] = {KitButton::Run,  KitButton::Jump,       KitButton::Up,
                                    KitButton::Down, KitButton::PlaceBlock, KitButton::DestroyBlock};

// Counts every button's presses and releases.
struct ButtonLog {
    std::vector<std::string> lines;
    // The handlers capture this, so the log must not be copied or moved once attached. The name is
    // captured by value because the local string ends with each pass of the loop.
    void Attach(engine::KitInput& in) {
        for (KitButton b : AllButtons) {
            std::string name(engine::KitButtonName(b));
            in.button(b).onPress.Subscribe([this, name] { lines.push_back(name + " down"); });
            in.button(b).onRelease.Subscribe([this, name] { lines.push_back(name + " up"); });
        }
    }
    std::vector<std::string> Take() {
        auto out = lines;
        lines.clear();
        return out;
    }
};

using Lines = std::vector<std::string>;

struct KitInputTest : PlayScene {
    ButtonLog log;
    void SetUp() override {
        Load({.withMovement = true, .playerPosition = {2.5f, 1.9f, 2.5f}});
        log.Attach(*input);
    }
    float yaw() const { return player->transform().eulerAngles().y; }
};

::testing::AssertionResult Near(Vector3 a, Vector3 b) {
    // Compares by distance with a small tolerance, since diagonal vectors come from a float square
    // root and need not match bit for bit.
    if ((a - b).magnitude() < 1e-4f) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x
                                         << ", " << b.y << ", " << b.z << ")";
}

TEST_F(KitInputTest, KeysGiveTheMovementVectorAndReachTheMovement) {
    // About 0.7071. The vector (d, 0, d) has length sqrt(0.5 + 0.5) = 1, the same as a single key.
    const float d = std::sqrt(0.5f);
    struct Case {
        std::initializer_list<KeyCode> keys;
        Vector3 move;
    };
    const Case cases[] = {
        {{KeyCode::W}, {0, 0, 1}},
        {{KeyCode::S}, {0, 0, -1}},
        {{KeyCode::A}, {-1, 0, 0}},
        {{KeyCode::D}, {1, 0, 0}},
        {{KeyCode::UpArrow}, {0, 0, 1}},
        {{KeyCode::LeftArrow}, {-1, 0, 0}},
        {{KeyCode::W, KeyCode::D}, {d, 0, d}},  // diagonals are no faster
        {{KeyCode::S, KeyCode::A}, {-d, 0, -d}},
        {{KeyCode::W, KeyCode::S}, {0, 0, 0}},
        {{}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        for (KeyCode k : c.keys) keys.PressKey(k);
        h.Step();
        EXPECT_TRUE(Near(input->movementInput(), c.move)) << "keys: " << c.keys.size();
        EXPECT_TRUE(Near(movement->input.move, c.move));
        // Releasing the keys and stepping once more proves that the movement returns to zero, and
        // starts the next case with nothing held.
        for (KeyCode k : c.keys) keys.ReleaseKey(k);
        h.Step();
        EXPECT_TRUE(Near(movement->input.move, {0, 0, 0}));
    }
}

TEST_F(KitInputTest, SpaceIsOneJumpPressWhileHeldAndShiftRuns) {
    keys.PressKey(KeyCode::Space);
    keys.PressKey(KeyCode::LeftShift);
    h.Step(10);
    // Space was pressed before Shift, yet Run is logged first: changes found in one frame are
    // raised in a fixed button order, not in the order of the key presses.
    EXPECT_EQ(log.Take(), Lines({"Run down", "Jump down"}));
    EXPECT_TRUE(input->held(KitButton::Jump));
    EXPECT_TRUE(movement->input.jump);
    EXPECT_TRUE(movement->input.run);
    // Ten frames with the key down still count as one press, so pressCount counts changes to held,
    // not frames.
    EXPECT_EQ(input->JumpButton().pressCount(), 1u);
    keys.ReleaseKey(KeyCode::Space);
    keys.ReleaseKey(KeyCode::LeftShift);
    h.Step(3);
    EXPECT_EQ(log.Take(), Lines({"Run up", "Jump up"}));
    EXPECT_FALSE(movement->input.jump);
    EXPECT_FALSE(movement->input.run);
}

TEST_F(KitInputTest, EAndQFlyUpAndDown) {
    keys.PressKey(KeyCode::E);
    h.Step();
    EXPECT_EQ(input->verticalInput(), Vector3(0, 1, 0));
    // E is still down, so up and down cancel to zero. Once E is released, Q alone gives -1.
    keys.PressKey(KeyCode::Q);
    h.Step();
    EXPECT_EQ(input->verticalInput(), Vector3(0, 0, 0));
    keys.ReleaseKey(KeyCode::E);
    h.Step();
    EXPECT_EQ(input->verticalInput(), Vector3(0, -1, 0));
    // The first word is the button and the second the change, so "Down down" means that the Down
    // button was pressed.
    EXPECT_EQ(log.Take(), Lines({"Up down", "Down down", "Up up"}));
}

// Widgets raise the events at once, one per change of the held state, whoever else holds the button.
TEST_F(KitInputTest, ScreenButtonsRaiseEachEventOnce) {
    for (KitButton b : AllButtons) {
        const std::string name(engine::KitButtonName(b));
        input->Press(b);
        input->Press(b);
        EXPECT_TRUE(input->held(b)) << name;
        // Frames with no key down must not let go of a button that a widget holds, nor raise its
        // press again.
        h.Step(2);
        input->Release(b);
        input->Release(b);
        EXPECT_FALSE(input->held(b)) << name;
        EXPECT_EQ(log.Take(), Lines({name + " down", name + " up"}));
    }
    // A key and the widget together are still one press and one release.
    keys.PressKey(KeyCode::Space);
    h.Step();
    // Space already holds Jump, so the widget's press adds no event and its release does not let
    // go. The up line comes only after the key is released too.
    input->Press(KitButton::Jump);
    input->Release(KitButton::Jump);
    EXPECT_TRUE(input->held(KitButton::Jump));
    keys.ReleaseKey(KeyCode::Space);
    h.Step();
    EXPECT_EQ(log.Take(), Lines({"Jump down", "Jump up"}));
}

// Press and release between two frames: the movement still makes exactly one jump of it, whether the
// input steps before the movement (on the player) or after it (on an object made later), and whether a
// frame holds two fixed steps, one, or sometimes none.
TEST_F(KitInputTest, JumpTapShorterThanAFrameStillJumpsOnce) {
    Floor(0, 4, 0, 0, 4, ChunkType::Common);
    BuildMeshes();
    movement->SetEnabled(true);
    engine::KitInput* remote = h.scene()->CreateObject("Controls")->AddComponent<engine::KitInput>();
    remote->SetPlayer(player);
    for (engine::KitInput* in : {input, remote}) {
        // In this order, the frame lengths give two fixed steps per frame, one, and sometimes
        // none.
        for (double frame : {1.0 / 60, 1.0 / 120, 1.0 / 200}) {
            const std::string where = std::string(in == input ? "on the player" : "on another object") +
                                      ", frame " + std::to_string(frame);
            // Exactly one of the two components is enabled in each round, so the tap reaches the
            // movement by a single route.
            input->SetEnabled(in == input);
            remote->SetEnabled(in == remote);
            h.SetFrameTime(frame);
            // Gives the player time to settle on the floor, so that the takeoff count below starts
            // from a grounded state.
            h.StepSeconds(0.5);
            ASSERT_TRUE(movement->isGrounded()) << where;
            // No frame runs between press and release, so the button is no longer held when the
            // next frame starts. The jump has to come from a remembered press.
            in->Press(KitButton::Jump);
            in->Release(KitButton::Jump);
            float highest = 0;
            int takeoffs = 0;
            bool wasGrounded = true;
            // Covers 1.5 simulated seconds whatever the frame length, from about 90 frames at 1/60
            // to about 300 at 1/200.
            for (int i = 0; i < int(1.5 / frame); ++i) {
                h.Step();
                highest = std::max(highest, player->transform().position().y);
                // Counts changes from grounded to airborne. A tap that was remembered too long
                // would jump again on landing and make this two.
                if (wasGrounded && !movement->isGrounded()) ++takeoffs;
                wasGrounded = movement->isGrounded();
            }
            EXPECT_GT(highest, 1.9f + 1.0f) << where;
            EXPECT_EQ(takeoffs, 1) << where;
            // Back at the resting height, which shows that the jump ended inside the window and
            // the next round starts from the floor.
            EXPECT_NEAR(player->transform().position().y, 1.9f, 1e-3f) << where;
            EXPECT_FALSE(movement->input.jump) << where;
        }
    }
}

TEST_F(KitInputTest, JoystickAndKeysShareOneVectorOfAtMostUnitLength) {
    input->SetJoystick({0.6f, 0.8f});
    h.Step();
    EXPECT_TRUE(Near(movement->input.move, {0.6f, 0, 0.8f}));
    // Length 5 is scaled down to 1 with the direction kept: (3/5, 4/5) = (0.6, 0.8). The clamped
    // value can be read at once, without a frame.
    input->SetJoystick({3, 4});
    EXPECT_EQ(input->joystick(), Vector2(0.6f, 0.8f));
    input->SetJoystick({0.5f, 0});
    keys.PressKey(KeyCode::A);
    h.Step();
    // The sources are added, not chosen between: 0.5 from the joystick plus -1 from the key gives
    // -0.5.
    EXPECT_TRUE(Near(input->movementInput(), {-0.5f, 0, 0}));
    input->SetJoystick({0, 0});
    keys.ReleaseKey(KeyCode::A);
    h.Step();
    EXPECT_TRUE(Near(movement->input.move, {0, 0, 0}));
}

TEST_F(KitInputTest, MouseLooksAndEditsOnlyWhileTheCursorIsCaptured) {
    look->sensitivity = 2;
    const float before = yaw();
    keys.MoveMouseBy({100, 0});
    keys.PressMouseButton(engine::MouseButton::Left);
    h.Step();
    EXPECT_NEAR(yaw(), before, 1e-4f);
    EXPECT_TRUE(log.Take().empty());
    // Released before the cursor is captured, so the press further down is a fresh one.
    keys.ReleaseMouseButton(engine::MouseButton::Left);
    h.Step();

    engine::Cursor::SetLockState(engine::CursorLockMode::Locked);
    keys.MoveMouseBy({100, -50});  // right and up
    h.Step();
    // 100 * 0.1 * 2 = 20 degrees from the starting yaw. The movement made before the capture is
    // not added, so it was dropped and not saved up.
    EXPECT_NEAR(yaw(), before + 100 * 0.1f * 2, 1e-3f);
    // Mouse y grows downwards while the look angle grows upwards, so -50 gives +10.
    EXPECT_NEAR(look->verticalAngle(), 50 * 0.1f * 2, 1e-3f);
    keys.PressMouseButton(engine::MouseButton::Left);
    keys.PressMouseButton(engine::MouseButton::Right);
    h.Step();
    keys.ReleaseMouseButton(engine::MouseButton::Left);
    keys.ReleaseMouseButton(engine::MouseButton::Right);
    h.Step();
    EXPECT_EQ(log.Take(),
              Lines({"PlaceBlock down", "DestroyBlock down", "PlaceBlock up", "DestroyBlock up"}));
}

TEST_F(KitInputTest, LookPadDeltaTurnsTheCameraInTheSameFrame) {
    look->sensitivity = 3;
    input->AddLookDelta({10, -5});
    h.Step();
    // The pad delta is multiplied by the sensitivity alone, 10 * 3 = 30 and -5 * 3 = -15, without
    // the 0.1 factor that applies to the mouse.
    EXPECT_NEAR(yaw(), 30, 1e-3f);
    EXPECT_NEAR(look->verticalAngle(), -15, 1e-3f);
    h.Step();
    EXPECT_NEAR(yaw(), 30, 1e-3f);  // used once
}

TEST_F(KitInputTest, GamepadMovesLooksAndHoldsEveryButton) {
    keys.ConnectGamepad();
    keys.SetGamepadAxis(GamepadAxis::LeftY, -1);  // SDL: up is -y
    keys.SetGamepadAxis(GamepadAxis::RightX, 1);
    h.Step();
    EXPECT_TRUE(Near(movement->input.move, {0, 0, 1}));
    // The stick sets a turning speed, so its share is scaled by the frame time, unlike the mouse
    // and pad deltas, which are distances.
    const float perFrame = input->stickLookSpeed * engine::Time::deltaTime() * look->sensitivity;
    EXPECT_NEAR(yaw(), perFrame, 1e-3f);

    keys.SetGamepadAxis(GamepadAxis::LeftY, 0);
    keys.SetGamepadAxis(GamepadAxis::RightX, 0.1f);  // inside the dead zone
    keys.PressGamepadButton(GamepadButton::A);
    keys.PressGamepadButton(GamepadButton::B);
    keys.PressGamepadButton(GamepadButton::RightShoulder);
    keys.SetGamepadAxis(GamepadAxis::TriggerRight, 0.8f);
    keys.SetGamepadAxis(GamepadAxis::TriggerLeft, 0.3f);  // not far enough
    h.Step();
    // The yaw stays where the previous frame left it, so a stick inside the dead zone adds
    // nothing.
    EXPECT_NEAR(yaw(), perFrame, 1e-3f);
    // The trigger at 0.8 counts as pressed and the one at 0.3 does not, so there is no
    // DestroyBlock line until it is pulled fully below.
    EXPECT_EQ(log.Take(), Lines({"Run down", "Jump down", "Up down", "PlaceBlock down"}));
    EXPECT_EQ(input->verticalInput(), Vector3(0, 1, 0));

    keys.PressGamepadButton(GamepadButton::LeftShoulder);
    keys.SetGamepadAxis(GamepadAxis::TriggerLeft, 1.0f);
    h.Step();
    EXPECT_EQ(log.Take(), Lines({"Down down", "DestroyBlock down"}));
    // All six buttons are held at this point. Losing the gamepad must release each of them, or
    // they would stay stuck down.
    keys.DisconnectGamepad();
    h.Step();
    EXPECT_EQ(log.Take(),
              Lines({"Run up", "Jump up", "Up up", "Down up", "PlaceBlock up", "DestroyBlock up"}));
}

TEST_F(KitInputTest, WithoutDesktopInputOnlyWidgetsCount) {
    // Turns off the polling of keys, while widget presses still reach both the log and the
    // movement.
    input->desktopInput = false;
    keys.PressKey(KeyCode::W);
    keys.PressKey(KeyCode::Space);
    h.Step();
    EXPECT_TRUE(Near(movement->input.move, {0, 0, 0}));
    EXPECT_TRUE(log.Take().empty());
    input->Press(KitButton::Jump);
    h.Step();
    EXPECT_TRUE(movement->input.jump);
    EXPECT_EQ(log.Take(), Lines({"Jump down"}));
}

TEST_F(KitInputTest, DisablingLetsGoOfEverything) {
    keys.PressKey(KeyCode::W);
    input->Press(KitButton::Run);
    h.Step();
    ASSERT_TRUE(movement->input.run);
    // Discards the "Run down" line, so the next check sees only what disabling raises.
    log.Take();
    input->SetEnabled(false);
    // No frame has run since SetEnabled(false): the call itself raises the release and clears the
    // values already handed to the movement.
    EXPECT_EQ(log.Take(), Lines({"Run up"}));
    EXPECT_FALSE(input->held(KitButton::Run));
    EXPECT_TRUE(Near(movement->input.move, {0, 0, 0}));
    EXPECT_FALSE(movement->input.run);
    // W is still down, so these frames show that a disabled component does not write the key back
    // into the movement.
    h.Step(3);
    EXPECT_TRUE(Near(movement->input.move, {0, 0, 0}));
    input->SetEnabled(true);
    h.Step();
    EXPECT_TRUE(Near(movement->input.move, {0, 0, 1}));  // the key is still down
}

// An input component elsewhere (a controls object) can drive the player it is given.
TEST_F(KitInputTest, DrivesThePlayerItIsGiven) {
    auto* controls = h.scene()->CreateObject("Controls");
    auto* remote = controls->AddComponent<engine::KitInput>();
    // Both components would otherwise write to the same movement->input.
    input->SetEnabled(false);
    // Until SetPlayer is called, the player is the object the component sits on. This one has no
    // movement, so movement() is null.
    EXPECT_EQ(remote->player(), controls);
    EXPECT_EQ(remote->movement(), nullptr);
    remote->SetPlayer(player);
    // SetPlayer also switches the movement and the camera look to those of the new player.
    EXPECT_EQ(remote->movement(), movement);
    EXPECT_EQ(remote->cameraLook(), look);
    remote->SetJoystick({0, -1});
    h.Step();
    EXPECT_TRUE(Near(movement->input.move, {0, 0, -1}));
}

}  // namespace
}  // namespace playtest
