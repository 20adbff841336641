#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/platform/sdl/SdlWindow.h"
#include "engine/render/DrawList.h"
#include "engine/render/RenderDevice.h"

namespace engine {

class SdlInputBackend;

// How a GameLoop opens the platform.
struct GameLoopConfig {
    enum class Display {
        Auto,      // a window when a display exists (DISPLAY or WAYLAND_DISPLAY), headless otherwise
        Window,    // a window; headless when none can be made
        Headless,  // SDL's offscreen driver: a GL context and a framebuffer, no display needed
    };
    enum class ClockMode {
        Auto,   // fixed headless, real in a window
        Fixed,  // each Step moves the clock by fixedDeltaTime: scripted runs behave the same every time
        Real,   // the steady clock
    };

    Display display = Display::Auto;
    // No SDL and no GL at all: the null device counts draw calls. Also the last resort when GL fails.
    bool nullDevice = false;
    // Window (or headless frame) size in screen coordinates.
    int width = 1280;
    int height = 720;
    std::string title = "Skyhop";
    bool vsync = true;
    ClockMode clock = ClockMode::Auto;
    // Seconds per Step on the fixed clock; 0 or less: 1 / Application::targetFrameRate() (1/60 when unset).
    double fixedDeltaTime = 0;
    // A safe area in pixels (origin bottom-left) instead of the whole screen, for trying layouts.
    std::optional<Rect> safeArea;
    // Sound through the audio device; unset: on in a window, off headless (the device stays closed).
    std::optional<bool> audio;
    // Game controllers through SDL; unset: in a window only.
    std::optional<bool> gameControllers;
};

// What the loop ended up with after the fallbacks.
enum class GameLoopMode {
    Window,      // a desktop window with a GLES 3 device
    Headless,    // the offscreen driver with a GLES 3 device: real pixels, nothing shown
    NullDevice,  // no pixels (asked for, or GL could not be had)
};

// The platform around Runtime: an SDL window (or the offscreen driver), the render device, input and audio,
// plugged into the frame through Runtime's hooks, so Runtime::Step alone runs a whole frame:
//   Input:    SDL events -> input backend and window events (quit, resize, F11 fullscreen, focus and
//             minimise -> Application pause), Screen size, then Input::Update
//   Render:   SceneRenderer fills the frame's DrawList from the active scene
//   Canvas:   UiSystem lays out and draws the canvases (its hook, installed here); other hooks may add
//             to drawList().ui as well
//   Draw:     device BeginFrame, the 3D pass with drawList().ui, the canvases on top, EndFrame
//             (end-of-frame tasks can capture the frame)
//   FrameEnd: screenshot requests, then the swap
// GameLoop::Step adds the clock (the fixed clock moves one frame time) and, in a window or on the real
// clock, paces frames to Application::targetFrameRate(). One loop at a time.
class GameLoop {
public:
    // Opens the platform with its own Runtime. Never fails: a window falls back to headless, headless GL
    // to the null device, each fallback logged.
    explicit GameLoop(const GameLoopConfig& config = {});
    // Plugs into an existing Runtime (a TestHarness's); its clock is used and never moved by Step.
    GameLoop(const GameLoopConfig& config, Runtime& app);
    // Removes its hooks, closes the device, input and window; the safe-area override it set goes too.
    ~GameLoop();
    GameLoop(const GameLoop&) = delete;
    GameLoop& operator=(const GameLoop&) = delete;

    // The loop currently alive, or null.
    static GameLoop* current();

    // The frame loop it drives.
    Runtime& app() { return *mApp; }
    // What it runs on.
    GameLoopMode mode() const { return mMode; }
    // True unless it shows a window.
    bool headless() const { return mMode != GameLoopMode::Window; }
    // One line saying what it runs on, e.g. "a window (OpenGL ES 3.2 Mesa 22.3.6 on llvmpipe)".
    std::string Describe() const;
    // The window (also the offscreen one); null with the null device.
    SdlWindow* window() { return mWindow.get(); }
    // The render device (GLES or null).
    RenderDevice& device() { return *mDevice; }
    // The list of the frame being built (cleared in the render phase); Canvas hooks may add to its ui.
    DrawList& drawList() { return mDrawList; }
    // Frame size in pixels (the drawable).
    int frameWidth() const;
    int frameHeight() const;
    // True while the application is paused by focus loss or minimising.
    bool paused() const { return mPaused; }

    // One frame: moves the fixed clock, Runtime::Step, pacing. False once quit was asked for.
    bool Step();
    // Steps until quit, `frames` frames (0: no limit) or `stop` turns true; returns the frames run.
    long Run(long frames = 0, const std::atomic<bool>* stop = nullptr);
    // Calls `done` at the end of this frame (before the swap) with the frame drawn; null when no frame
    // could be read. Requests made during a frame are served at its end, others at the next frame's end.
    void RequestScreenshot(std::function<void(std::shared_ptr<Texture2D>)> done);
    // Seconds each Step moves the fixed clock now; 0 on the real clock or an outside Runtime's clock.
    double frameTime() const;

private:
    void Open(const GameLoopConfig& config);
    void InstallHooks();
    void PumpEvents();
    void OnWindowEvent(const WindowEvent& event);
    void UpdatePause();
    void DrawFrame();
    void EndFrame();
    void Pace();

    GameLoopConfig mConfig;
    GameLoopMode mMode = GameLoopMode::NullDevice;
    std::unique_ptr<ManualClock> mFixedClock;
    std::unique_ptr<Runtime> mOwnedApp;
    Runtime* mApp = nullptr;
    std::unique_ptr<SdlWindow> mWindow;
    std::unique_ptr<RenderDevice> mDevice;
    std::unique_ptr<SdlInputBackend> mInput;
    DrawList mDrawList;
    DrawList mUiPass;  // holds the canvases' list while it is drawn
    std::vector<int> mHooks;
    int mRawHook = 0;
    std::vector<std::function<void(std::shared_ptr<Texture2D>)>> mScreenshots;
    bool mAudio = false;
    bool mFocused = true;
    bool mMinimized = false;
    bool mPaused = false;
    bool mSetSafeArea = false;
    double mFrameStarted = 0;  // steady seconds, for pacing
    GameLoop* mPrevious = nullptr;
};

}  // namespace engine
