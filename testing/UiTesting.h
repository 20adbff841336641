#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/core/Math.h"
#include "engine/core/SceneObject.h"
#include "engine/input/ScriptedInput.h"
#include "testing/TestHarness.h"

// Driving the UI from tests (and scripted runs) through engine::Input, the way a player would: clicks
// and taps land on the screen position of a widget, so a hidden, covered or switched-off widget is
// missed exactly as it would be on a phone.
namespace engine::ui {

// An object of the active scene by path from its roots ("Canvas/Panel/OkButton"); when no such path
// exists, the first object (depth first) whose path ends with "/" + path. Null when none.
SceneObject* FindWidget(std::string_view path);
// The centre of a widget in input coordinates (window pixels, origin top-left) after laying the UI out
// now; nullopt for a missing or destroyed object or one without a RectTransform.
std::optional<Vector2> WidgetInputPosition(SceneObject* widget);
// Scrolls the nearest vertical scroll view above the widget just enough to show it whole (a player
// would scroll before pressing something below the fold). False when it is in no scroll view.
bool ScrollIntoView(SceneObject* widget);
// The scripted input source, when that is what Input reads from (null otherwise).
ScriptedInput* Scripted();
// Queues a left click at the widget's centre on the scripted input (down next frame, up the one after).
// False (and an error logged) without a scripted input or a placeable widget.
bool ClickWidget(SceneObject* widget);
// Queues a finger tap at the widget's centre.
bool TapWidget(SceneObject* widget, int fingerId = 0);

// A harness-bound UI driver: installs the input and UI frame hooks on the harness's app, reads input
// from its own ScriptedInput, and steps frames for each action.
//   engine::ui::UiTestDriver ui(harness);
//   ASSERT_TRUE(ui.Click("Canvas/Menu/PlayButton"));
class UiTestDriver {
public:
    explicit UiTestDriver(TestHarness& harness);
    ~UiTestDriver();
    UiTestDriver(const UiTestDriver&) = delete;
    UiTestDriver& operator=(const UiTestDriver&) = delete;

    TestHarness& harness() { return mHarness; }
    ScriptedInput& input() { return mInput; }
    // Sets the Screen and the scripted window to width × height pixels.
    void SetScreenSize(int width, int height);
    // Clicks the widget at `path` (FindWidget) and steps the two frames of the press and release.
    // False when the widget cannot be found or placed.
    bool Click(std::string_view path);
    bool Click(SceneObject* widget);
    // Taps it with a finger, stepping two frames.
    bool Tap(SceneObject* widget, int fingerId = 0);
    // Taps the widget at `path` (FindWidget) the same way; false when it is missing or not placeable.
    bool Tap(std::string_view path) { return Tap(FindWidget(path)); }
    // Presses at the widget's centre, moves by `delta` (window pixels, +y down) in `steps` frames and
    // releases; a frame is stepped for each part.
    bool Drag(SceneObject* widget, Vector2 delta, int steps = 6);
    // Moves the mouse over the widget's centre and steps a frame.
    bool Hover(SceneObject* widget);
    // Turns the mouse wheel over the widget and steps a frame.
    bool Scroll(SceneObject* widget, float notches);
    // Types UTF-8 text and steps a frame.
    void Type(std::string_view text);
    // Taps a key and steps the two frames of its press and release.
    void TapKey(KeyCode key);
    // Steps frames.
    void Step(int frames = 1) { mHarness.Step(frames); }
    // The text of the first Text on the object at `path` or below it; nullopt when none.
    std::optional<std::string> TextOf(std::string_view path);
    // The same, "<none>" when there is none (so a failed comparison says so).
    std::string TextAt(std::string_view path) { return TextOf(path).value_or("<none>"); }
    // True when the widget at `path` (FindWidget) exists and is active in the hierarchy.
    bool Shown(std::string_view path) const;
    // Runs frames for a scene transition's clip and a little more (0.4 s).
    void StepTransition() { mHarness.StepSeconds(0.4); }

private:
    TestHarness& mHarness;
    ScriptedInput mInput;
    int mInputHook = 0;
};

}  // namespace engine::ui
