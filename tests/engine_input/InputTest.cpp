/*
 * Drives the static Input state one frame at a time from a scripted event source and checks what
 * the polling calls then report. Events queued on the source stay unseen until Frame() hands it to
 * Input::NewFrame, so the order is queue, step, check. Down and up edges, deltas, wheel, text and
 * ended touches last one frame, while held keys and positions carry over. Because Input is shared
 * by the whole process, the fixture resets it around each test and gathers logged errors for the
 * tests that expect one.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/input/ScriptedInput.h"

namespace engine {
namespace {

// A clean Input with a scripted source, stepped at 10 frames a second so easing steps are 0.3.
class InputTest : public ::testing::Test {
protected:
    // The listener is added after the reset, so `errors` holds what is logged from the start of
    // the test body.
    void SetUp() override {
        Input::Reset();
        errorToken = Log::AddListener([this](LogLevel level, const std::string& line) {
            if (level == LogLevel::Error) errors.push_back(line);
        });
    }
    void TearDown() override {
        // The listener captures `this`, so it has to go before the fixture object is destroyed.
        Log::RemoveListener(errorToken);
        Input::Reset();
    }
    // Time is passed in by hand, so the easing values don't depend on how fast the test runs.
    void Frame(float dt = 0.1f) { Input::NewFrame(in, dt); }

    ScriptedInput in;
    std::vector<std::string> errors;
    int errorToken = 0;
};

// What one key should report in one frame. In the rows used here a down edge comes with held
// already true, and an up edge with held already false.
struct Edge {
    bool held, down, up;
};

// Uses EXPECT, so a wrong flag still lets the other two be checked; the frame number tells which
// step of a sequence went wrong.
void ExpectKey(KeyCode key, Edge e, int frame) {
    EXPECT_EQ(Input::GetKey(key), e.held) << "held, frame " << frame;
    EXPECT_EQ(Input::GetKeyDown(key), e.down) << "down, frame " << frame;
    EXPECT_EQ(Input::GetKeyUp(key), e.up) << "up, frame " << frame;
}

TEST_F(InputTest, KeyDownHeldUpAreFrameEdges) {
    in.PressKey(KeyCode::Space);
    // One row per frame: pressed, still held, released, quiet. The release is queued before frame
    // 2 is stepped, so that frame shows the up edge.
    const Edge expected[] = {
        {true, true, false}, {true, false, false}, {false, false, true}, {false, false, false}};
    for (int f = 0; f < 4; ++f) {
        if (f == 2) in.ReleaseKey(KeyCode::Space);
        Frame();
        ExpectKey(KeyCode::Space, expected[f], f);
        EXPECT_FALSE(Input::GetKey(KeyCode::Return));
    }
}

TEST_F(InputTest, TapShorterThanAFrameShowsDownThenUpInOrder) {
    // Tap Q and press E between the same two frames: E must not overtake Q's release.
    in.TapKey(KeyCode::Q);
    in.PressKey(KeyCode::E);
    Frame();
    ExpectKey(KeyCode::Q, {true, true, false}, 0);
    // Q's down and up can't share a frame, so the queue stops at Q's release, and E, queued behind
    // it, has to wait as well.
    EXPECT_FALSE(Input::GetKey(KeyCode::E));
    EXPECT_TRUE(Input::anyKeyDown());
    Frame();
    // Q's release and E's press touch different keys, so one frame can take both.
    ExpectKey(KeyCode::Q, {false, false, true}, 1);
    ExpectKey(KeyCode::E, {true, true, false}, 1);
    Frame();
    ExpectKey(KeyCode::E, {true, false, false}, 2);
    EXPECT_TRUE(Input::anyKey());
    EXPECT_FALSE(Input::anyKeyDown());
    // An empty queue shows that the events held back were used up and not left for a later frame.
    EXPECT_EQ(in.pending(), 0u);
}

TEST_F(InputTest, KeyRepeatCountsOnlyForDownOrRepeat) {
    in.PressKey(KeyCode::Backspace);
    Frame();
    EXPECT_TRUE(Input::GetKeyDownOrRepeat(KeyCode::Backspace));
    Frame();
    // Holding a key is not enough: without a repeat event from the source, nothing is reported.
    EXPECT_FALSE(Input::GetKeyDownOrRepeat(KeyCode::Backspace));
    in.RepeatKey(KeyCode::Backspace);
    Frame();
    EXPECT_TRUE(Input::GetKeyDownOrRepeat(KeyCode::Backspace));
    // A repeat is not a new press, so the down edge stays false.
    EXPECT_FALSE(Input::GetKeyDown(KeyCode::Backspace));
    Frame();
    EXPECT_FALSE(Input::GetKeyDownOrRepeat(KeyCode::Backspace));
}

TEST_F(InputTest, RawKeyAxes) {
    struct Case {
        std::vector<KeyCode> held;
        float horizontal, vertical;
    };
    // The arrows and the letters feed the same axes, so RightArrow with A cancels out just as D
    // with A does. Raw values have no easing, so one frame is enough to reach the full 1 or -1.
    const Case cases[] = {
        {{}, 0, 0},
        {{KeyCode::D}, 1, 0},
        {{KeyCode::A}, -1, 0},
        {{KeyCode::A, KeyCode::D}, 0, 0},
        {{KeyCode::LeftArrow}, -1, 0},
        {{KeyCode::RightArrow, KeyCode::A}, 0, 0},
        {{KeyCode::W}, 0, 1},
        {{KeyCode::DownArrow}, 0, -1},
        {{KeyCode::W, KeyCode::S}, 0, 0},
        {{KeyCode::UpArrow, KeyCode::D}, 1, 1},
    };
    for (const auto& c : cases) {
        // Keys held by the previous row would otherwise still count in this one.
        Input::Reset();
        ScriptedInput source;
        for (KeyCode k : c.held) source.PressKey(k);
        Input::NewFrame(source, 0.1f);
        // Names the held keys in a failure message, such as "keys: A D".
        std::string label = "keys:";
        for (KeyCode k : c.held) label += " " + std::string(KeyCodeName(k));
        EXPECT_EQ(Input::GetAxisRaw("Horizontal"), c.horizontal) << label;
        EXPECT_EQ(Input::GetAxisRaw("Vertical"), c.vertical) << label;
    }
}

TEST_F(InputTest, KeyAxisEasesInOutAndSnapsOnFlip) {
    in.PressKey(KeyCode::D);
    std::vector<float> seen;
    for (int f = 0; f < 5; ++f) {
        Frame();
        seen.push_back(Input::GetAxis("Horizontal"));
    }
    // Each step adds 0.3; the fourth would give 1.2 and is clamped to 1.
    const float rising[] = {0.3f, 0.6f, 0.9f, 1.0f, 1.0f};
    for (int f = 0; f < 5; ++f) EXPECT_NEAR(seen[f], rising[f], 1e-5f) << "frame " << f;

    // Both directions held: the target is 0, so it falls back at the gravity rate.
    in.PressKey(KeyCode::A);
    Frame();
    EXPECT_NEAR(Input::GetAxis("Horizontal"), 0.7f, 1e-5f);
    EXPECT_EQ(Input::GetAxisRaw("Horizontal"), 0);

    // Only A left: the value jumps to rest first, then heads to -1.
    in.ReleaseKey(KeyCode::D);
    Frame();
    // Without the jump to rest, one step from 0.7 would give 0.4. Starting again from 0 gives
    // -0.3.
    EXPECT_NEAR(Input::GetAxis("Horizontal"), -0.3f, 1e-5f);

    in.ReleaseKey(KeyCode::A);
    Frame();
    // One step of 0.3 from -0.3 lands on rest and must not run past it.
    EXPECT_NEAR(Input::GetAxis("Horizontal"), 0.0f, 1e-5f);
    EXPECT_EQ(Input::GetAxisRaw("Horizontal"), 0);
}

TEST_F(InputTest, MouseMovementPositionAndWheel) {
    in.MoveMouseTo({100, 40});
    Frame();
    EXPECT_EQ(Input::mousePosition(), (Vector2{100, 40}));
    // Measured from the bottom edge: 720 - 40 = 680, with the screen height that holds after a
    // reset.
    EXPECT_EQ(Input::mousePositionBottomLeft(), (Vector2{100, 680}));
    // The position starts at (0, 0) after the reset, so the first move's delta equals its target.
    EXPECT_EQ(Input::mouseDelta(), (Vector2{100, 40}));
    // Mouse axes are pixels times 0.1: 100 gives 10, and 40 down the screen gives -4.
    EXPECT_NEAR(Input::GetAxis("Mouse X"), 10.0f, 1e-5f);
    EXPECT_NEAR(Input::GetAxis("Mouse Y"), -4.0f, 1e-5f);  // moving down the screen is negative

    // Two moves in one frame add up; a locked cursor reports movement the same way.
    in.MoveMouseBy({5, -3});
    in.MoveMouseBy({5, -3});
    Frame();
    // Both moves count: 100 + 5 + 5 = 110 and 40 - 3 - 3 = 34. The frame's delta is (10, -6),
    // which reads as 1.0 and 0.6 on the axes.
    EXPECT_EQ(Input::mousePosition(), (Vector2{110, 34}));
    EXPECT_NEAR(Input::GetAxis("Mouse X"), 1.0f, 1e-5f);
    // The raw mouse axis has the same scale and sign as the eased one.
    EXPECT_NEAR(Input::GetAxisRaw("Mouse Y"), 0.6f, 1e-5f);

    in.Scroll({0, 2});
    Frame();
    EXPECT_EQ(Input::mouseScrollDelta(), (Vector2{0, 2}));
    // The wheel is scaled by 0.1 too, so 2 notches read as 0.2.
    EXPECT_NEAR(Input::GetAxis("Mouse ScrollWheel"), 0.2f, 1e-5f);
    EXPECT_EQ(Input::GetAxis("Mouse X"), 0);

    Frame();  // nothing moved: per-frame values are back to zero, the position stays
    EXPECT_EQ(Input::mouseScrollDelta(), (Vector2{}));
    EXPECT_EQ(Input::GetAxis("Mouse ScrollWheel"), 0);
    EXPECT_EQ(Input::mouseDelta(), (Vector2{}));
    EXPECT_EQ(Input::mousePosition(), (Vector2{110, 34}));
}

TEST_F(InputTest, ClickPressesAtThePointAndReleasesNextFrame) {
    // Queues the move, the press and the release together; the release is held back a frame so
    // that the press can be seen.
    in.Click({300, 200}, MouseButton::Right);
    Frame();
    EXPECT_EQ(Input::mousePosition(), (Vector2{300, 200}));
    EXPECT_TRUE(Input::GetMouseButtonDown(MouseButton::Right));
    EXPECT_TRUE(Input::GetMouseButton(MouseButton::Right));
    EXPECT_FALSE(Input::GetMouseButton(MouseButton::Left));
    Frame();
    EXPECT_FALSE(Input::GetMouseButton(MouseButton::Right));
    EXPECT_TRUE(Input::GetMouseButtonUp(MouseButton::Right));
    Frame();
    EXPECT_FALSE(Input::GetMouseButtonUp(MouseButton::Right));
    // Indexes below and past the valid buttons read as not pressed.
    EXPECT_FALSE(Input::GetMouseButton(-1));
    EXPECT_FALSE(Input::GetMouseButton(MouseButton::Count));
}

TEST_F(InputTest, SeveralFingersThroughTheirPhases) {
    // Looks a finger up by id, because its index in the list shifts when an earlier finger leaves.
    auto phaseOf = [](int finger) {
        for (const Touch& t : Input::touches())
            if (t.fingerId == finger) return t.phase;
        // Marks the test as failed but lets it run on. Canceled just completes the return, and a
        // missing finger fails even where Canceled is the expected phase.
        ADD_FAILURE() << "finger " << finger << " missing";
        return TouchPhase::Canceled;
    };
    in.TouchDown(0, {10, 10});
    in.TouchDown(1, {500, 300});
    Frame();
    // ASSERT stops here on a wrong count, as the indexed reads below would then give misleading
    // failures.
    ASSERT_EQ(Input::touchCount(), 2);
    EXPECT_EQ(Input::GetTouch(0).fingerId, 0);
    EXPECT_EQ(Input::GetTouch(1).position, (Vector2{500, 300}));
    EXPECT_EQ(phaseOf(0), TouchPhase::Began);
    EXPECT_EQ(phaseOf(1), TouchPhase::Began);

    in.TouchMove(0, {20, 15});
    Frame();
    EXPECT_EQ(phaseOf(0), TouchPhase::Moved);
    // Movement since the last frame: (20, 15) - (10, 10) = (10, 5).
    EXPECT_EQ(Input::GetTouch(0).deltaPosition, (Vector2{10, 5}));
    EXPECT_EQ(phaseOf(1), TouchPhase::Stationary);

    in.TouchUp(1);
    in.TouchDown(2, {50, 60});
    Frame();
    // A lifted finger stays listed for the frame that reports Ended, so it counts beside the new
    // one.
    ASSERT_EQ(Input::touchCount(), 3);
    EXPECT_EQ(phaseOf(0), TouchPhase::Stationary);
    EXPECT_EQ(Input::GetTouch(0).deltaPosition, (Vector2{}));
    EXPECT_EQ(phaseOf(1), TouchPhase::Ended);
    // The ended finger keeps its last position, so code can still tell where it was lifted.
    EXPECT_EQ(Input::GetTouch(1).position, (Vector2{500, 300}));
    EXPECT_EQ(phaseOf(2), TouchPhase::Began);

    in.TouchCancel(0);
    Frame();
    ASSERT_EQ(Input::touchCount(), 2);  // the ended finger is gone
    EXPECT_EQ(phaseOf(0), TouchPhase::Canceled);
    EXPECT_EQ(phaseOf(2), TouchPhase::Stationary);

    Frame();
    ASSERT_EQ(Input::touchCount(), 1);
    // The canceled finger has left as well, and finger 2 has moved up to index 0.
    EXPECT_EQ(Input::GetTouch(0).fingerId, 2);
}

TEST_F(InputTest, QuickTapStillShowsBeganThenEnded) {
    // Down and up are queued together, but a finger has one phase per frame, so Ended waits for
    // the second frame.
    in.Tap(0, {40, 40});
    Frame();
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
    Frame();
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
    Frame();
    EXPECT_EQ(Input::touchCount(), 0);
}

TEST_F(InputTest, TouchIndexOutOfRangeLogsAndGivesDefault) {
    Frame();
    Touch t = Input::GetTouch(0);
    // A default Touch has id 0, the same as a real first finger, so the logged error is what tells
    // the two apart.
    EXPECT_EQ(t.fingerId, 0);
    EXPECT_EQ(t.position, (Vector2{}));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("GetTouch"), std::string::npos);
}

TEST_F(InputTest, TypedTextLastsOneFrame) {
    // The bytes are UTF-8, so the text can't depend on the encoding of the source file. Two text
    // events in one frame are joined in the order they came.
    in.TypeText("h\xC3\xA9");
    in.TypeText("llo \xE2\x84\x96");  // "№"
    Frame();
    EXPECT_EQ(Input::inputString(), "h\xC3\xA9llo \xE2\x84\x96");
    Frame();
    EXPECT_EQ(Input::inputString(), "");
}

TEST_F(InputTest, CursorAndTextInputRequestsReachTheBackendNextFrame) {
    Frame();
    // Before any request is made, the backend has been given the defaults.
    EXPECT_EQ(in.appliedRequests(), InputRequests{});
    Cursor::SetLockState(CursorLockMode::Locked);
    Cursor::SetVisible(false);
    // These three calls just record wishes in Input; the backend gets them from the next NewFrame.
    Input::StartTextInput();
    EXPECT_EQ(in.appliedRequests().lockState, CursorLockMode::None);  // nothing applied mid-frame
    Frame();
    EXPECT_EQ(in.appliedRequests().lockState, CursorLockMode::Locked);
    EXPECT_FALSE(in.appliedRequests().cursorVisible);
    EXPECT_TRUE(in.appliedRequests().textInput);
    Input::StopTextInput();
    Cursor::SetLockState(CursorLockMode::None);
    Frame();
    EXPECT_FALSE(in.appliedRequests().textInput);
    EXPECT_EQ(Cursor::lockState(), CursorLockMode::None);
    EXPECT_EQ(in.appliedRequests().lockState, CursorLockMode::None);
}

TEST_F(InputTest, GamepadSticksFeedAxesAndButtonsHaveEdges) {
    in.SetGamepadAxis(GamepadAxis::LeftX, 1.0f);  // ignored: nothing connected yet
    Frame();
    EXPECT_FALSE(Input::gamepadConnected());
    EXPECT_EQ(Input::GetAxis("Horizontal"), 0);

    in.ConnectGamepad("Test Pad");
    in.SetGamepadAxis(GamepadAxis::LeftX, 0.595f);
    in.SetGamepadAxis(GamepadAxis::LeftY, -1.0f);  // stick pushed up
    in.SetGamepadAxis(GamepadAxis::TriggerRight, 0.25f);
    in.PressGamepadButton(GamepadButton::A);
    Frame();
    EXPECT_TRUE(Input::gamepadConnected());
    EXPECT_EQ(Input::gamepadName(), "Test Pad");
    // (0.595 - 0.19) / (1 - 0.19) = 0.5. It is reached in one frame, so a stick is not eased as
    // keys are, which would give 0.3 here.
    EXPECT_NEAR(Input::GetAxis("Horizontal"), 0.5f, 1e-5f);  // past the 0.19 dead zone, rescaled
    // The stick's Y grows downwards and the Vertical axis upwards, so the sign is turned.
    EXPECT_NEAR(Input::GetAxisRaw("Vertical"), 1.0f, 1e-5f);
    // The trigger value comes through without the dead zone rescaling.
    EXPECT_FLOAT_EQ(Input::GetGamepadAxis(GamepadAxis::TriggerRight), 0.25f);
    EXPECT_TRUE(Input::GetGamepadButtonDown(GamepadButton::A));

    // Inside the dead zone the stick is at rest; a held key beats a weaker stick.
    in.SetGamepadAxis(GamepadAxis::LeftX, 0.1f);
    in.SetGamepadAxis(GamepadAxis::LeftY, 0.5f);
    in.PressKey(KeyCode::W);
    in.ReleaseGamepadButton(GamepadButton::A);
    Frame();
    EXPECT_EQ(Input::GetAxisRaw("Horizontal"), 0);
    // The stick alone would give -(0.5 - 0.19) / 0.81, about -0.38. W gives 1, and the stronger of
    // the two wins; they are not added.
    EXPECT_EQ(Input::GetAxisRaw("Vertical"), 1);
    EXPECT_TRUE(Input::GetGamepadButtonUp(GamepadButton::A));
    EXPECT_FALSE(Input::GetGamepadButton(GamepadButton::A));

    // Pressed in the same frame as the disconnect, which must clear the button along with the
    // axes.
    in.PressGamepadButton(GamepadButton::Start);
    in.DisconnectGamepad();
    Frame();
    EXPECT_FALSE(Input::gamepadConnected());
    // LeftY was still at 0.5 from the frame before.
    EXPECT_EQ(Input::GetGamepadAxis(GamepadAxis::LeftY), 0);
    EXPECT_FALSE(Input::GetGamepadButton(GamepadButton::Start));
}

TEST_F(InputTest, UnknownAxisReadsZeroAndLogsOnce) {
    Frame();
    EXPECT_EQ(Input::GetAxis("Jump"), 0);
    EXPECT_EQ(Input::GetAxisRaw("Jump"), 0);
    // Two reads through different calls give a single message, so polling a wrong name every frame
    // doesn't flood the log.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("'Jump'"), std::string::npos);
}

TEST_F(InputTest, UpdateWithoutBackendStillAgesTheFrame) {
    in.PressKey(KeyCode::F);
    in.MoveMouseBy({4, 0});
    // Update pulls from the backend stored here, where the other tests pass their source to
    // NewFrame directly.
    Input::SetBackend(&in);
    Input::Update(0.1f);
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::F));
    EXPECT_EQ(Input::backend(), &in);
    Input::SetBackend(nullptr);
    Input::Update(0.1f);
    // With no backend no release can arrive, so F stays held while its down edge and the mouse
    // delta expire.
    EXPECT_TRUE(Input::GetKey(KeyCode::F));
    EXPECT_FALSE(Input::GetKeyDown(KeyCode::F));
    EXPECT_EQ(Input::mouseDelta(), (Vector2{}));
}

TEST(KeyCodeNames, EveryCodeHasItsOwnName) {
    std::set<std::string_view> names;
    for (std::size_t i = 0; i < KeyCodeCount; ++i) names.insert(KeyCodeName(KeyCode(i)));
    // A set drops duplicates, so its size reaches KeyCodeCount just when no two codes share a
    // name.
    EXPECT_EQ(names.size(), KeyCodeCount);
    EXPECT_EQ(KeyCodeName(KeyCode::LeftShift), "LeftShift");
    // Count is one past the last code and falls back to a name instead of reading past the end.
    EXPECT_EQ(KeyCodeName(KeyCode::Count), "None");
}

}  // namespace
}  // namespace engine
