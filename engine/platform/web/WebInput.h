#pragma once

#include <map>
#include <optional>
#include <string>

#include "engine/input/InputBackend.h"
#include "engine/input/InputEvents.h"

namespace engine {

// Turns the page's keyboard, mouse, wheel and touch events (Emscripten's html5.h) into input state, in the
// same event form the desktop backend uses. Positions are canvas pixels (CSS pixels times the device pixel
// ratio), top-left origin, like the drawable the frame is drawn into. Touches never also act as a mouse.
class WebInput : public InputBackend {
public:
    // Listens on the canvas (a CSS selector such as "#canvas") and, for keys, on the document.
    explicit WebInput(std::string canvas);
    ~WebInput() override;
    WebInput(const WebInput&) = delete;
    WebInput& operator=(const WebInput&) = delete;

    // The canvas size in pixels and the CSS-to-pixel ratio, read by the platform each frame.
    void SetFrame(int width, int height, double pixelRatio);

    void Poll(InputState& state) override;
    // Cursor lock is the browser's pointer lock, granted only inside a click: a lock asked for outside one
    // is taken at the next click on the canvas.
    void ApplyRequests(const InputRequests& requests) override;

    // Handlers for html5.h's callbacks (public so the C callbacks reach them).
    bool OnKey(bool down, bool repeat, const char* code, const char* key, bool modifier);
    bool OnMouseButton(bool down, int button, double x, double y);
    bool OnMouseMove(double x, double y, double dx, double dy);
    bool OnWheel(double dx, double dy, int mode);
    bool OnTouch(int type, int id, double x, double y);
    void OnPointerLockChange(bool locked);

private:
    void Push(InputEvent::Type type, int code = 0, Vector2 position = {}, Vector2 delta = {},
              std::string text = {});
    int FingerFor(int browserId, bool create);

    std::string mCanvas;
    InputEventQueue mQueue;
    int mWidth = 0, mHeight = 0;
    double mRatio = 1;
    bool mReportedSize = false;
    Vector2 mMouse;
    bool mWantLock = false;
    bool mLocked = false;
    bool mAskedFullscreen = false;
    std::map<int, int> mFingers;  // browser touch id -> the game's small finger id
    std::optional<InputRequests> mApplied;
};

}  // namespace engine
