// The kit's on-screen controls driven by fingers and the mouse through the real event system.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/Scene.h"
#include "engine/kit/CameraLook.h"
#include "engine/kit/OnScreenControls.h"
#include "engine/render/Screen.h"
#include "engine/ui/UiFactory.h"
#include "engine/ui/UiSystem.h"
#include "testing/TestHarness.h"
#include "testing/UiTesting.h"
#include "ui/SettingsUtils.h"

namespace {

using engine::KitButton;
using engine::SceneObject;
using engine::Vector2;
using Lines = std::vector<std::string>;

// Build attaches its log handlers by this list and the button test loops over it, so a button left
// out here is neither logged nor tested there.
constexpr KitButton AllButtons[] = {KitButton::Run,  KitButton::Jump,       KitButton::Up,
                                    KitButton::Down, KitButton::PlaceBlock, KitButton::DestroyBlock};

::testing::AssertionResult Near(Vector2 a, Vector2 b, float tol = 1e-3f) {
    if (std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "(" << a.x << ", " << a.y << ") vs (" << b.x << ", " << b.y << ")";
}

// Tests queue touches or mouse moves through ui.input(), let h.Step() run a frame that delivers
// them, and then read the outcome from input, controls and log. SetUp builds the scene at
// 1280x720, where one canvas unit is one pixel; tests that need another size call Build again.
class ControlsTest : public ::testing::Test {
protected:
    engine::TestHarness h;
    engine::ui::UiTestDriver ui{h};
    // The scene builder sets input, look and controls, so after another Build they refer to the
    // new scene. Widgets or positions fetched earlier have to be fetched again.
    engine::KitInput* input = nullptr;
    engine::CameraLook* look = nullptr;
    engine::OnScreenControls controls;
    Lines log;

    void SetUp() override { Build(1280, 720); }

    // A player with the kit's input and look, and the controls on a canvas, at a screen size.
    void Build(int width, int height) {
        // The size is set before the scene loads, so the canvas is built for it.
        ui.SetScreenSize(width, height);
        engine::SceneManager::RegisterScene("ControlsTest", [this](engine::Scene& scene) {
            SceneObject* player = scene.CreateObject("Player");
            player->CreateChild("Camera");
            input = player->AddComponent<engine::KitInput>();
            input->desktopInput = false;  // only the widgets feed it here
            look = player->AddComponent<engine::CameraLook>();
            engine::Canvas* canvas = engine::ui::CreateCanvas("Canvas");
            controls = engine::BuildOnScreenControls(canvas, input);
        });
        ASSERT_TRUE(h.LoadScene("ControlsTest"));
        // One frame runs before the handlers are attached, so events raised while the scene starts
        // do not reach the log.
        h.Step();
        log.clear();
        for (KitButton b : AllButtons) {
            std::string name(engine::KitButtonName(b));
            // The name is captured by value, because the loop's own string is gone before any
            // button is pressed.
            input->button(b).onPress.Subscribe([this, name] { log.push_back(name + " down"); });
            input->button(b).onRelease.Subscribe([this, name] { log.push_back(name + " up"); });
        }
    }
    // The centre of a widget in input pixels (top-left origin).
    Vector2 At(SceneObject* o) {
        // A widget without a position fails the test but gives (0, 0), so the code does not read
        // an empty optional.
        auto p = engine::ui::WidgetInputPosition(o);
        EXPECT_TRUE(p.has_value());
        return p.value_or(Vector2{});
    }
    SceneObject* Stick() { return controls.joystick->sceneObject(); }
    // Canvas units to pixels at the current screen size.
    float Scale() { return controls.joystick->rectTransform()->localToScreen().Scale(); }
    // Hands over the events logged since the last call and clears them, so each check sees only
    // what is new.
    Lines Take() {
        Lines out = log;
        log.clear();
        return out;
    }
};

TEST_F(ControlsTest, JoystickGivesTheNormalisedOffsetCutToTheBaseAndRecentresOnRelease) {
    // Offsets in canvas units (+y up the screen); the base's travel radius is 130.
    struct Case {
        const char* name;
        Vector2 offset;
        Vector2 value;
    };
    const float d = std::sqrt(0.5f);
    // The value is the offset divided by 130 and cut to length 1: {-26, -52} gives {-0.2, -0.4}.
    // {200, -200} is about 283 long, past the rim, so only its direction is left, about 0.707 on
    // each axis.
    const Case cases[] = {
        {"half right", {65, 0}, {0.5f, 0}},
        {"full forward", {0, 130}, {0, 1}},
        {"back and left", {-26, -52}, {-0.2f, -0.4f}},
        {"past the rim is cut to length 1", {200, -200}, {d, -d}},
        {"far past the rim straight left", {-1000, 0}, {-1, 0}},
    };
    for (Vector2 screen : {Vector2{1280, 720}, Vector2{2560, 1440}, Vector2{1920, 1080}}) {
        Build(int(screen.x), int(screen.y));
        // Offsets are turned into pixels with this scale, so the same canvas offset must give the
        // same value at each screen size.
        const float s = Scale();
        EXPECT_FLOAT_EQ(controls.joystick->travelRadius(), 130);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(int(screen.x)));
            const Vector2 centre = At(Stick());
            ui.input().TouchDown(0, centre);
            h.Step();
            EXPECT_TRUE(controls.joystick->held());
            // A press on the exact centre holds the stick without moving it.
            EXPECT_TRUE(Near(input->joystick(), {0, 0}));
            // Input pixels run down the screen; forward is up.
            ui.input().TouchMove(0, centre + Vector2{c.offset.x * s, -c.offset.y * s});
            h.Step();
            EXPECT_TRUE(Near(input->joystick(), c.value));
            const engine::Vector3 move = input->movementInput();
            // The stick's y turns into movement along z, the forward axis.
            EXPECT_TRUE(Near({move.x, move.z}, c.value));
            // The knob follows the cut value, not the finger, so it stops at the rim: 0.5 puts it
            // 65 units out. The tolerance is wider because these are canvas units, 130 to one unit
            // of value.
            EXPECT_TRUE(Near(controls.joystick->handle->anchoredPosition, c.value * 130.0f, 0.05f));
            ui.input().TouchUp(0);
            h.Step();
            EXPECT_FALSE(controls.joystick->held());
            EXPECT_TRUE(Near(input->joystick(), {0, 0}));
            EXPECT_TRUE(Near(controls.joystick->handle->anchoredPosition, {0, 0}));
        }
    }
}

TEST_F(ControlsTest, JoystickMovesOnThePressItselfAndWithTheMouse) {
    // A thumb that lands off-centre walks at once: no drag threshold to cross first.
    const Vector2 centre = At(Stick());
    // 65 of 130 pixels up gives 0.5 in the very frame of the press.
    ui.input().TouchDown(0, centre + Vector2{0, -65});
    h.Step();
    EXPECT_TRUE(Near(input->joystick(), {0, 0.5f}));
    // Two more pixels are a tiny move, yet the value must follow to 67 / 130, about 0.515.
    ui.input().TouchMove(0, centre + Vector2{0, -67});
    h.Step();
    EXPECT_TRUE(Near(input->joystick(), {0, 67.0f / 130}));
    ui.input().TouchUp(0);
    h.Step();

    ui.input().MoveMouseTo(centre);
    ui.input().PressMouseButton();
    h.Step();
    ui.input().MoveMouseTo(centre + Vector2{-130, 0});
    h.Step();
    EXPECT_TRUE(Near(input->joystick(), {-1, 0}));
    // The mouse acts as pointer -1, which keeps it apart from the fingers, whose ids here start at
    // 0.
    EXPECT_EQ(controls.joystick->pointerId(), -1);
    ui.input().ReleaseMouseButton();
    h.Step();
    EXPECT_TRUE(Near(input->joystick(), {0, 0}));
}

TEST_F(ControlsTest, JoystickKeepsItsFirstFingerAndIgnoresItsCorners) {
    const Vector2 centre = At(Stick());
    // The base's rect corner lies outside its circle: that finger goes to nothing.
    ui.input().TouchDown(3, centre + Vector2{-125, 125});
    h.Step();
    EXPECT_FALSE(controls.joystick->held());
    ui.input().TouchUp(3);
    h.Step();

    ui.input().TouchDown(0, centre + Vector2{65, 0});
    h.Step();
    // The second finger lands on the base while the first one holds it. Neither its drag nor its
    // lift may change anything: the value stays at 65 / 130 = 0.5 until finger 0 goes up.
    ui.input().TouchDown(1, centre + Vector2{0, 100});
    h.Step();
    ui.input().TouchMove(1, centre + Vector2{0, 120});
    h.Step();
    EXPECT_TRUE(Near(input->joystick(), {0.5f, 0}));
    ui.input().TouchUp(1);
    h.Step();
    EXPECT_TRUE(controls.joystick->held());
    EXPECT_TRUE(Near(input->joystick(), {0.5f, 0}));
    ui.input().TouchUp(0);
    h.Step();
    EXPECT_TRUE(Near(input->joystick(), {0, 0}));
}

TEST_F(ControlsTest, LookPadDragTurnsTheCameraByTheDistanceInReferencePixels) {
    for (Vector2 screen : {Vector2{1280, 720}, Vector2{2560, 1440}}) {
        SCOPED_TRACE(int(screen.x));
        Build(int(screen.x), int(screen.y));
        const float s = Scale();
        const Vector2 start{screen.x * 0.75f, screen.y * 0.25f};  // right half, clear of the buttons
        ui.input().TouchDown(0, start);
        h.Step();
        // 40 reference pixels right and 20 up, in four moves.
        for (int i = 1; i <= 4; ++i) {
            // Each move is given from the start point, so one step adds 10 reference pixels right
            // and 5 up. Input y grows downward, hence the minus sign.
            ui.input().TouchMove(0, start + Vector2{10.0f * s * float(i), -5.0f * s * float(i)});
            h.Step();
        }
        ui.input().TouchUp(0);
        h.Step(2);
        // The pad gives 0.1 look units per reference pixel, so 40 and 20 become 4 and 2. The total
        // adds up four moves, so a lost or doubled one would show, and multiplying by the scale
        // makes both screen sizes agree.
        EXPECT_TRUE(Near(controls.lookPad->totalLook(), {4, 2}));
        // CameraLook's 2 degrees per look unit.
        EXPECT_NEAR(look->horizontalAngle(), 8, 1e-3);
        EXPECT_NEAR(look->verticalAngle(), 4, 1e-3);
    }

    // The left half is not the look pad.
    const Vector2 left{300, 200};
    ui.input().TouchDown(0, left);
    h.Step();
    ui.input().TouchMove(0, left + Vector2{80, 0});
    h.Step();
    ui.input().TouchUp(0);
    h.Step(2);
    // The scene is still the 2560x1440 one, where x from 300 to 380 lies well inside the left
    // half. The angle keeps the 8 degrees of the last drag on the pad.
    EXPECT_NEAR(look->horizontalAngle(), 8, 1e-3);
}

TEST_F(ControlsTest, EachButtonPressesAndReleasesItsOwnKitButtonOnce) {
    for (KitButton b : AllButtons) {
        const std::string name(engine::KitButtonName(b));
        SCOPED_TRACE(name);
        SceneObject* o = controls.buttonObject(b);
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(o->name, name + "Button");
        // Presses are compared with the count before the touch, so the check does not depend on
        // the counter starting at zero.
        const std::uint32_t before = input->button(b).pressCount();
        ui.input().TouchDown(2, At(o));
        h.Step(3);  // held over several frames is still one press
        EXPECT_TRUE(input->held(b));
        EXPECT_EQ(input->button(b).pressCount(), before + 1);
        EXPECT_EQ(Take(), (Lines{name + " down"}));
        // Sliding off the button before lifting still lets go.
        ui.input().TouchMove(2, {640, 360});
        h.Step();
        // A press belongs to the finger, not to the place under it: the button stays held at the
        // screen centre and is released when that finger lifts.
        EXPECT_TRUE(input->held(b));
        ui.input().TouchUp(2);
        h.Step();
        EXPECT_FALSE(input->held(b));
        EXPECT_EQ(Take(), (Lines{name + " up"}));
    }

    // The mouse presses them too.
    ASSERT_TRUE(ui.Click(controls.jumpButton()));
    EXPECT_EQ(Take(), (Lines{"Jump down", "Jump up"}));
}

TEST_F(ControlsTest, JoystickLookAndJumpWorkTogetherWithThreeFingers) {
    const Vector2 stick = At(Stick());
    const Vector2 jump = At(controls.jumpButton());
    const Vector2 pad{900, 200};
    ui.input().TouchDown(0, stick);
    ui.input().TouchDown(1, pad);
    h.Step();
    // Moves of two fingers and the press of a third arrive in one frame, and each has to reach its
    // own widget.
    ui.input().TouchMove(0, stick + Vector2{0, -130});
    ui.input().TouchMove(1, pad + Vector2{30, 0});
    ui.input().TouchDown(2, jump);
    h.Step();
    EXPECT_TRUE(Near(input->joystick(), {0, 1}));
    EXPECT_TRUE(input->held(KitButton::Jump));
    // 30 pixels at 0.1 give 3. The later move to 40 adds just the 10 new pixels, which makes 4,
    // even though the jump finger has gone up in between.
    EXPECT_TRUE(Near(controls.lookPad->totalLook(), {3, 0}));
    EXPECT_EQ(Take(), (Lines{"Jump down"}));

    ui.input().TouchUp(2);
    h.Step();
    EXPECT_EQ(Take(), (Lines{"Jump up"}));
    EXPECT_TRUE(Near(input->joystick(), {0, 1}));  // the stick's finger is still down
    ui.input().TouchMove(1, pad + Vector2{40, 0});
    h.Step();
    EXPECT_TRUE(Near(controls.lookPad->totalLook(), {4, 0}));
    ui.input().TouchUp(0);
    ui.input().TouchUp(1);
    h.Step();
    EXPECT_TRUE(Near(input->joystick(), {0, 0}));
    EXPECT_FALSE(controls.lookPad->held());
}

TEST_F(ControlsTest, TwoFingersOnOneButtonMakeOnePress) {
    const Vector2 run = At(controls.buttonObject(KitButton::Run));
    ui.input().TouchDown(0, run);
    h.Step();
    ui.input().TouchDown(1, run + Vector2{10, 10});
    h.Step();
    // The button stays down as long as one finger is on it: the first touch makes the press, and
    // only the last lift makes the release.
    ui.input().TouchUp(0);
    h.Step();
    EXPECT_TRUE(input->held(KitButton::Run));
    EXPECT_EQ(Take(), (Lines{"Run down"}));
    ui.input().TouchUp(1);
    h.Step();
    EXPECT_EQ(Take(), (Lines{"Run up"}));
}

TEST_F(ControlsTest, HidingHeldControlsLetsGo) {
    ui.input().TouchDown(0, At(controls.buttonObject(KitButton::Run)));
    ui.input().TouchDown(1, At(Stick()) + Vector2{-65, 0});
    h.Step();
    ASSERT_TRUE(input->held(KitButton::Run));
    ASSERT_TRUE(Near(input->joystick(), {-0.5f, 0}));

    // No frame runs between hiding the button and the checks, so the release has to happen within
    // this call and not at the next step.
    controls.SetButtonVisible(KitButton::Run, false);
    EXPECT_FALSE(controls.buttonVisible(KitButton::Run));
    EXPECT_FALSE(input->held(KitButton::Run));
    EXPECT_EQ(Take(), (Lines{"Run down", "Run up"}));
    // The whole panel goes (a pause menu): the stick lets go too.
    controls.root->SetActive(false);
    EXPECT_TRUE(Near(input->joystick(), {0, 0}));
    // The fingers are still down after their widgets have gone. Lifting them must not log a second
    // release.
    ui.input().TouchUp(0);
    ui.input().TouchUp(1);
    h.Step();
    EXPECT_TRUE(Take().empty());

    // Shown again, a hidden button takes no presses until it is shown itself.
    controls.root->SetActive(true);
    h.Step();
    // The position is taken while the button is hidden and used for both taps, so the two differ
    // only in whether the button is shown.
    const Vector2 runSpot = At(controls.buttonObject(KitButton::Run));
    ui.input().Tap(0, runSpot);
    h.Step(2);
    EXPECT_TRUE(Take().empty());
    controls.SetButtonVisible(KitButton::Run, true);
    h.Step();
    ui.input().Tap(0, runSpot);
    h.Step(2);
    EXPECT_EQ(Take(), (Lines{"Run down", "Run up"}));
}

TEST_F(ControlsTest, JumpButtonScaleIsTheJumpButtonSizeSetting) {
    SceneObject* jump = controls.jumpButton();
    const Vector2 centre = At(jump);
    // 110 pixels right of the centre: outside the authored 180 circle, inside one 1.5 times as large.
    const Vector2 rim = centre + Vector2{110, 0};
    // The authored radius is 90, so a tap 110 away misses. At 1.5 times the size the radius is 135
    // and the same tap hits.
    ui.input().Tap(0, rim);
    h.Step(2);
    EXPECT_TRUE(Take().empty());

    Skyhop::SettingsUtils::SetJumpButtonSize(1.5f);
    // The size makes a round trip through the stored setting before it is given to the controls.
    controls.SetJumpButtonSize(Skyhop::SettingsUtils::GetJumpButtonSize());
    const engine::Vector3 scale = jump->transform().localScale();
    EXPECT_EQ(scale.x, 1.5f);
    EXPECT_EQ(scale.y, 1.5f);
    EXPECT_EQ(scale.z, 1.5f);
    // Layout is updated by hand because no frame has run since the scale changed. The rectangle
    // should then measure 180 * 1.5 = 270.
    engine::UiSystem::UpdateLayout();
    const engine::Rect r = jump->GetComponent<engine::RectTransform>()->screenRect();
    EXPECT_NEAR(r.width, 270, 0.01);
    EXPECT_NEAR(r.height, 270, 0.01);
    // It grows about its centre, so the thumb finds it where it was.
    EXPECT_TRUE(Near(At(jump), centre, 0.01f));
    ui.input().Tap(0, rim);
    h.Step(2);
    EXPECT_EQ(Take(), (Lines{"Jump down", "Jump up"}));

    // The other buttons keep their size.
    EXPECT_EQ(controls.buttonObject(KitButton::Run)->transform().localScale().x, 1.0f);
}

TEST_F(ControlsTest, ControlsBuiltBeforeThePlayerGetTheirInputLater) {
    // This second set goes on the same canvas as the fixture's own, which is already bound to
    // input. The empty log after the first tap also shows that the tap did not reach the older
    // jump button.
    engine::OnScreenControls late = engine::BuildOnScreenControls(h.Find("Canvas"), nullptr);
    // Without an input nothing breaks and nothing is pressed.
    ui.input().Tap(0, At(late.jumpButton()));
    h.Step(2);
    EXPECT_TRUE(Take().empty());
    // Binding the input afterwards is enough: the same tap now reaches the handlers that Build
    // attached to it.
    late.SetInput(input);
    ui.input().Tap(0, At(late.jumpButton()));
    h.Step(2);
    EXPECT_EQ(Take(), (Lines{"Jump down", "Jump up"}));
}

}  // namespace
