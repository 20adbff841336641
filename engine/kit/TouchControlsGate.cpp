/*
 * Every gate shares one static touch flag: Update sets it, and Apply matches the controls' active
 * state to it or to the platform.
 */
#include "engine/kit/TouchControlsGate.h"

#include "engine/core/Application.h"
#include "engine/core/StaticReset.h"
#include "engine/input/Input.h"

namespace engine {

namespace {

bool& Seen() {
    static bool seen = false;
    // Registered on the first call, so the hook exists before a caller can set the flag.
    static const engine::ResetHook resetHook("TouchControlsGate", [] { seen = false; });
    return seen;
}

}  // namespace

bool TouchControlsGate::touchSeen() {
    return Seen();
}

void TouchControlsGate::ForgetTouch() {
    Seen() = false;
}

bool TouchControlsGate::wanted() {
    return Application::isMobilePlatform() || Seen();
}

void TouchControlsGate::Awake() {
    Apply();
}

void TouchControlsGate::Update() {
    if (!Seen() && Input::touchCount() > 0) Seen() = true;
    Apply();
}

void TouchControlsGate::Apply() {
    SceneObject* c = controls.get();
    // Compares on each Update, so a SetActive made elsewhere on the controls is undone by the next
    // one.
    if (c && c->activeSelf() != wanted()) c->SetActive(wanted());
}

}  // namespace engine
