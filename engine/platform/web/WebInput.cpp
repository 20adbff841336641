#include "engine/platform/web/WebInput.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <cmath>
#include <cstring>
#include <utility>

#include "engine/core/Log.h"
#include "engine/input/DomKeys.h"

// The whole page goes full screen (the canvas follows its size); a refusal is only noted.
// clang-format off
EM_JS(void, PageFullscreen, (), {
    var page = document.documentElement;
    if (document.fullscreenElement || !page.requestFullscreen) return;
    page.requestFullscreen().catch(function(e) { console.info("skyhop: no full screen: " + e.message); });
});
// clang-format on

namespace engine {

namespace {

using T = InputEvent::Type;

WebInput& Self(void* user) {
    return *static_cast<WebInput*>(user);
}

EM_BOOL KeyEvent(int type, const EmscriptenKeyboardEvent* e, void* user) {
    const bool modifier = e->ctrlKey || e->metaKey || e->altKey;
    return Self(user).OnKey(type == EMSCRIPTEN_EVENT_KEYDOWN, e->repeat, e->code, e->key, modifier);
}

EM_BOOL MouseButtonEvent(int type, const EmscriptenMouseEvent* e, void* user) {
    return Self(user).OnMouseButton(type == EMSCRIPTEN_EVENT_MOUSEDOWN, e->button, e->targetX, e->targetY);
}

EM_BOOL MouseMoveEvent(int, const EmscriptenMouseEvent* e, void* user) {
    return Self(user).OnMouseMove(e->targetX, e->targetY, e->movementX, e->movementY);
}

EM_BOOL WheelEvent(int, const EmscriptenWheelEvent* e, void* user) {
    return Self(user).OnWheel(e->deltaX, e->deltaY, int(e->deltaMode));
}

EM_BOOL TouchEvent(int type, const EmscriptenTouchEvent* e, void* user) {
    bool used = false;
    for (int i = 0; i < e->numTouches; ++i) {
        const EmscriptenTouchPoint& t = e->touches[i];
        if (t.isChanged) used |= Self(user).OnTouch(type, int(t.identifier), t.targetX, t.targetY);
    }
    return used;
}

EM_BOOL PointerLockEvent(int, const EmscriptenPointerlockChangeEvent* e, void* user) {
    Self(user).OnPointerLockChange(e->isActive);
    return false;
}

}  // namespace

WebInput::WebInput(std::string canvas) : mCanvas(std::move(canvas)) {
    const char* c = mCanvas.c_str();
    // Keys on the document, so the game hears them whatever element has the focus; mouse and touches
    // on the canvas only, so the page around it keeps working.
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, this, true, KeyEvent);
    emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, this, true, KeyEvent);
    emscripten_set_mousedown_callback(c, this, true, MouseButtonEvent);
    // A button let go outside the canvas still ends the press.
    emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, this, true, MouseButtonEvent);
    emscripten_set_mousemove_callback(c, this, true, MouseMoveEvent);
    emscripten_set_wheel_callback(c, this, true, WheelEvent);
    emscripten_set_touchstart_callback(c, this, true, TouchEvent);
    emscripten_set_touchmove_callback(c, this, true, TouchEvent);
    emscripten_set_touchend_callback(c, this, true, TouchEvent);
    emscripten_set_touchcancel_callback(c, this, true, TouchEvent);
    emscripten_set_pointerlockchange_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, this, true, PointerLockEvent);
}

WebInput::~WebInput() {
    const char* c = mCanvas.c_str();
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, nullptr, true, nullptr);
    emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, nullptr, true, nullptr);
    emscripten_set_mousedown_callback(c, nullptr, true, nullptr);
    emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, nullptr, true, nullptr);
    emscripten_set_mousemove_callback(c, nullptr, true, nullptr);
    emscripten_set_wheel_callback(c, nullptr, true, nullptr);
    emscripten_set_touchstart_callback(c, nullptr, true, nullptr);
    emscripten_set_touchmove_callback(c, nullptr, true, nullptr);
    emscripten_set_touchend_callback(c, nullptr, true, nullptr);
    emscripten_set_touchcancel_callback(c, nullptr, true, nullptr);
    emscripten_set_pointerlockchange_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, nullptr, true, nullptr);
}

void WebInput::Push(T type, int code, Vector2 position, Vector2 delta, std::string text) {
    mQueue.Push(InputEvent{type, code, position, delta, 0, std::move(text)});
}

void WebInput::SetFrame(int width, int height, double pixelRatio) {
    mRatio = pixelRatio > 0 ? pixelRatio : 1;
    if (mReportedSize && width == mWidth && height == mHeight) return;
    mWidth = width, mHeight = height, mReportedSize = true;
    Push(T::ScreenSize, 0, Vector2{float(width), float(height)});
}

bool WebInput::OnKey(bool down, bool repeat, const char* code, const char* key, bool modifier) {
    const KeyCode k = KeyCodeFromDomCode(code);
    // A printable key is also typed text; the browser's own shortcuts (Ctrl+R, F5, F12) stay the browser's.
    const bool printable = down && !modifier && key && std::strlen(key) > 0 && std::strlen(key) <= 4 &&
                           (static_cast<unsigned char>(key[0]) >= 0x80 || key[1] == '\0');
    if (printable) Push(T::Text, 0, {}, {}, key);
    if (k == KeyCode::None) return printable;
    if (!down)
        Push(T::KeyUp, int(k));
    else
        Push(repeat ? T::KeyRepeat : T::KeyDown, int(k));
    const bool browserKey = modifier || k == KeyCode::F5 || k == KeyCode::F12;
    return !browserKey;
}

bool WebInput::OnMouseButton(bool down, int button, double x, double y) {
    const int b = MouseButtonFromDom(button);
    if (b < 0) return false;
    // Pointer lock is only granted inside a user's click.
    if (down && mWantLock && !mLocked) emscripten_request_pointerlock(mCanvas.c_str(), false);
    const Vector2 at = mLocked ? mMouse : Vector2{float(x * mRatio), float(y * mRatio)};
    if (!(at == mMouse)) {
        Push(T::MouseMove, 0, at, {});
        mMouse = at;
    }
    Push(down ? T::MouseDown : T::MouseUp, b, at);
    return true;
}

bool WebInput::OnMouseMove(double x, double y, double dx, double dy) {
    // While locked the pointer does not move; only its motion counts.
    if (!mLocked) mMouse = Vector2{float(x * mRatio), float(y * mRatio)};
    Push(T::MouseMove, 0, mMouse, Vector2{float(dx * mRatio), float(dy * mRatio)});
    return true;
}

bool WebInput::OnWheel(double dx, double dy, int mode) {
    // Pixel deltas come about 100 to a notch, line deltas 3; the browser's +y is towards the user.
    const double perNotch = mode == DOM_DELTA_PIXEL ? 100.0 : mode == DOM_DELTA_LINE ? 3.0 : 1.0;
    Push(T::MouseScroll, 0, mMouse, Vector2{float(dx / perNotch), float(-dy / perNotch)});
    return true;
}

int WebInput::FingerFor(int browserId, bool create) {
    if (auto it = mFingers.find(browserId); it != mFingers.end()) return it->second;
    if (!create) return -1;
    int id = 0;
    for (bool taken = true; taken;) {
        taken = false;
        for (const auto& f : mFingers)
            if (f.second == id) taken = true;
        if (taken) ++id;
    }
    mFingers[browserId] = id;
    return id;
}

bool WebInput::OnTouch(int type, int browserId, double x, double y) {
    const bool start = type == EMSCRIPTEN_EVENT_TOUCHSTART;
    const int id = FingerFor(browserId, start);
    if (id < 0) return false;
    const Vector2 at{float(x * mRatio), float(y * mRatio)};
    if (type == EMSCRIPTEN_EVENT_TOUCHEND && !mAskedFullscreen) {
        // A phone plays full screen from the first tap; the end of a touch is what lets a page ask.
        mAskedFullscreen = true;
        PageFullscreen();
    }
    if (type == EMSCRIPTEN_EVENT_TOUCHEND || type == EMSCRIPTEN_EVENT_TOUCHCANCEL) {
        mFingers.erase(browserId);
        Push(type == EMSCRIPTEN_EVENT_TOUCHEND ? T::TouchUp : T::TouchCancel, id, at);
    } else {
        Push(start ? T::TouchDown : T::TouchMove, id, at);
    }
    // Handled here: the browser then makes no mouse events of it and does not scroll the page.
    return true;
}

void WebInput::OnPointerLockChange(bool locked) {
    mLocked = locked;
}

void WebInput::Poll(InputState& state) {
    mQueue.ApplyTo(state);
}

void WebInput::ApplyRequests(const InputRequests& requests) {
    if (mApplied && *mApplied == requests) return;
    const bool lock = requests.lockState == CursorLockMode::Locked;
    if (!mApplied || mApplied->lockState != requests.lockState) {
        mWantLock = lock;
        if (lock)
            emscripten_request_pointerlock(mCanvas.c_str(), true);
        else if (mLocked)
            emscripten_exit_pointerlock();
    }
    mApplied = requests;
}

}  // namespace engine
