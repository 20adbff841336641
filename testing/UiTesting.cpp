/*
 * Finds UI objects, turns them into input positions and plays pointer and key actions on them
 * through a ScriptedInput. The free functions use whatever backend Input has at the time and only
 * queue an action; UiTestDriver owns a backend, installs it with the frame hooks and steps the
 * frames that process the action. Pointer actions lay the UI out first, so they aim at the
 * widget's current place.
 */
#include "testing/UiTesting.h"

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/input/Input.h"
#include "engine/input/InputFrameHook.h"
#include "engine/render/Screen.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiSystem.h"

namespace engine::ui {

SceneObject* FindWidget(std::string_view path) {
    Scene* scene = SceneManager::activeScene();
    if (!scene || path.empty()) return nullptr;
    // An exact path wins: when it leads to a destroyed object the answer is null, not a match by
    // ending elsewhere.
    if (SceneObject* o = scene->Find(path)) return o->IsDestroyed() ? nullptr : o;
    // Built by appending: GCC 12 warns falsely (-Wrestrict) about "/" + std::string.
    std::string suffix(1, '/');
    // With the slash in front, "OkButton" matches "Panel/OkButton" but not "Panel/BigOkButton".
    suffix.append(path);
    return scene->Visit([&](SceneObject* o) {
        const std::string p = o->path();
        return p.size() >= suffix.size() && p.compare(p.size() - suffix.size(), suffix.size(), suffix) == 0;
    });
}

std::optional<Vector2> WidgetInputPosition(SceneObject* widget) {
    if (!widget || widget->IsDestroyed()) return std::nullopt;
    RectTransform* rt = widget->GetComponent<RectTransform>();
    if (!rt) return std::nullopt;
    // Must come before laidOut() and screenCenter(), or a widget built or moved since the last
    // frame would be read at its old place.
    UiSystem::UpdateLayout();
    if (!rt->laidOut()) return std::nullopt;
    const Vector2 c = rt->screenCenter();
    // Screen y grows upwards and input y downwards: on a screen 720 pixels high, a centre at y 200
    // becomes 520.
    return Vector2{c.x, float(Screen::height()) - c.y};
}

bool ScrollIntoView(SceneObject* widget) {
    if (!widget || widget->IsDestroyed()) return false;
    SceneObject* parent = widget->parent();
    // The search starts at the parent, so a ScrollRect on the widget itself is not the one taken.
    ScrollRect* scroll = parent ? parent->GetComponentInParent<ScrollRect>(true) : nullptr;
    RectTransform* rt = widget->GetComponent<RectTransform>();
    if (!scroll || !rt || !scroll->content) return false;
    scroll->ScrollIntoView(*rt);
    return true;
}

ScriptedInput* Scripted() {
    return dynamic_cast<ScriptedInput*>(Input::backend());
}

namespace {
// Checks the backend first, so callers that get a position may use Scripted() without testing it
// for null.
std::optional<Vector2> Locate(SceneObject* widget, const char* what) {
    if (!Scripted()) {
        Log::Error(std::string(what) + ": Input does not read from a ScriptedInput");
        return std::nullopt;
    }
    auto at = WidgetInputPosition(widget);
    if (!at)
        Log::Error(std::string(what) + ": the widget is missing or has no laid-out RectTransform", widget);
    return at;
}
}  // namespace

bool ClickWidget(SceneObject* widget) {
    auto at = Locate(widget, "ClickWidget");
    if (!at) return false;
    Scripted()->Click(*at);
    return true;
}

bool TapWidget(SceneObject* widget, int fingerId) {
    auto at = Locate(widget, "TapWidget");
    if (!at) return false;
    Scripted()->Tap(fingerId, *at);
    return true;
}

// The harness is held by reference and used again in the destructor, so it must outlive the
// driver.
UiTestDriver::UiTestDriver(TestHarness& harness) : mHarness(harness) {
    mInputHook = InstallInputFrameHook(harness.app());
    Input::SetBackend(&mInput);
    UiSystem::Install(harness.app());
    mInput.SetScreenSize({float(Screen::width()), float(Screen::height())});
}

UiTestDriver::~UiTestDriver() {
    // Input must not keep pointing at mInput once it is destroyed; a backend that someone else has
    // set since then is left in place.
    if (Input::backend() == &mInput) Input::SetBackend(nullptr);
    mHarness.app().RemoveFrameHook(mInputHook);
}

void UiTestDriver::SetScreenSize(int width, int height) {
    Screen::SetSize(width, height);
    mInput.SetScreenSize({float(width), float(height)});
}

bool UiTestDriver::Click(std::string_view path) {
    SceneObject* w = FindWidget(path);
    if (!w) {
        Log::Error("UiTestDriver: no widget at " + std::string(path));
        return false;
    }
    return Click(w);
}

bool UiTestDriver::Click(SceneObject* widget) {
    if (!ClickWidget(widget)) return false;
    Step(2);
    return true;
}

bool UiTestDriver::Tap(SceneObject* widget, int fingerId) {
    if (!TapWidget(widget, fingerId)) return false;
    Step(2);
    return true;
}

bool UiTestDriver::Drag(SceneObject* widget, Vector2 delta, int steps) {
    auto at = WidgetInputPosition(widget);
    if (!at) return false;
    // With zero or fewer steps the loop would not run, and the button would be released without
    // any move.
    steps = std::max(1, steps);
    mInput.MoveMouseTo(*at);
    mInput.PressMouseButton();
    Step();
    for (int i = 1; i <= steps; ++i) {
        // Each target is measured from the starting point, so rounding does not add up: 4 steps go
        // to 25, 50, 75 and 100 percent of delta.
        mInput.MoveMouseTo(*at + delta * (float(i) / float(steps)));
        Step();
    }
    mInput.ReleaseMouseButton();
    Step();
    return true;
}

bool UiTestDriver::Hover(SceneObject* widget) {
    auto at = WidgetInputPosition(widget);
    if (!at) return false;
    mInput.MoveMouseTo(*at);
    Step();
    return true;
}

bool UiTestDriver::Scroll(SceneObject* widget, float notches) {
    auto at = WidgetInputPosition(widget);
    if (!at) return false;
    mInput.MoveMouseTo(*at);
    mInput.Scroll({0, notches});
    Step();
    return true;
}

void UiTestDriver::Type(std::string_view text) {
    mInput.TypeText(text);
    Step();
}

void UiTestDriver::TapKey(KeyCode key) {
    mInput.TapKey(key);
    Step(2);
}

bool UiTestDriver::Shown(std::string_view path) const {
    SceneObject* o = FindWidget(path);
    return o && o->activeInHierarchy();
}

std::optional<std::string> UiTestDriver::TextOf(std::string_view path) {
    SceneObject* o = FindWidget(path);
    Text* t = o ? o->GetComponentInChildren<Text>(true) : nullptr;
    if (!t) return std::nullopt;
    return t->text();
}

}  // namespace engine::ui
