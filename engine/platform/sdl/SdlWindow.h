#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// Forward declarations keep SDL's headers out of everything that only needs a window.
struct SDL_Window;
union SDL_Event;

namespace engine {

// How to make the window.
struct WindowConfig {
    std::string title = "Skyhop";
    int width = 1280;
    int height = 720;
    // No display at all: SDL's "offscreen" video driver (an EGL pbuffer, Mesa's llvmpipe on desktops).
    // The frame is drawn into a framebuffer object of the window size instead, because the pbuffer keeps
    // its first size when the window is resized.
    bool headless = false;
    bool resizable = true;
    bool fullscreen = false;
    // Waits for the display on Swap; ignored where unsupported.
    bool vsync = true;
    int depthBits = 24;
    // F11 switches between fullscreen and a window (PollEvents sees the key after the raw hooks).
    bool fullscreenKey = false;
};

// Window happenings the frame loop cares about, as plain data.
enum class WindowEventType { Quit, Resized, FocusGained, FocusLost, Minimized, Restored };

struct WindowEvent {
    WindowEventType type = WindowEventType::Quit;
    int width = 0;  // drawable size in pixels, for Resized
    int height = 0;
};

// The GL context of a window: OpenGL ES 3.0 (GLSL ES 300). Made and owned by SdlWindow.
class SdlGlContext {
public:
    ~SdlGlContext();
    SdlGlContext(const SdlGlContext&) = delete;
    SdlGlContext& operator=(const SdlGlContext&) = delete;

    // Makes this context current on the calling thread for its window; false (and a log line) on failure.
    bool MakeCurrent();
    // Turns waiting for the display on Swap on or off; false where the driver refuses.
    bool SetVSync(bool on);
    // The GL_VERSION string, e.g. "OpenGL ES 3.2 Mesa 22.3.6".
    const std::string& Version() const { return mVersion; }
    // The GL_RENDERER string, e.g. "llvmpipe (LLVM 15.0.6, 256 bits)".
    const std::string& Renderer() const { return mRenderer; }

private:
    friend class SdlWindow;
    SdlGlContext(SDL_Window* window, void* context);

    SDL_Window* mWindow;
    void* mContext;  // SDL_GLContext
    std::string mVersion;
    std::string mRenderer;
};

// An SDL2 window with a current GLES 3.0 context. One window per process is the usual case; each holds a
// reference on SDL's video subsystem, released when the last window goes.
class SdlWindow {
public:
    // Opens the window and makes its context current. Null (and a log line, the reason in *error) when
    // SDL, the window or a GLES 3.0 context cannot be had. A desktop window made while SDL video is down
    // ignores the "offscreen" driver an earlier headless window chose (SDL_VIDEODRIVER still wins).
    static std::unique_ptr<SdlWindow> Create(const WindowConfig& config, std::string* error = nullptr);
    ~SdlWindow();
    SdlWindow(const SdlWindow&) = delete;
    SdlWindow& operator=(const SdlWindow&) = delete;

    // The window's GL context.
    SdlGlContext& Context() { return *mContext; }
    // Window size in screen coordinates.
    void GetSize(int& width, int& height) const;
    // Size of the GL drawable in pixels (what BeginFrame wants); differs from GetSize on high-DPI screens.
    void GetDrawableSize(int& width, int& height) const;
    // Changes the window size in screen coordinates (headless: also the drawable).
    void SetSize(int width, int height);
    // Switches between desktop fullscreen and a window; false (and a log line) when the driver refuses.
    bool SetFullscreen(bool on);
    // Switches fullscreen on when off and off when on.
    bool ToggleFullscreen() { return SetFullscreen(!IsFullscreen()); }
    // True while fullscreen.
    bool IsFullscreen() const;
    // True when the window was made with the offscreen driver.
    bool IsHeadless() const { return mHeadless; }
    // The diagonal dots per inch of the window's display; 0 when unknown or headless.
    float DisplayDpi() const;
    // Presents the frame drawn since the last swap.
    void Swap();
    // Drains SDL's event queue: every event goes to the raw hooks, and the window ones come back as
    // plain events in order.
    std::vector<WindowEvent> PollEvents();

    // Receives every SDL event PollEvents drains (for the input backend). Returns a token for removal.
    using RawEventHook = std::function<void(const SDL_Event&)>;
    int AddRawEventHook(RawEventHook hook);
    // Stops a hook; unknown tokens are ignored.
    void RemoveRawEventHook(int token);

    // The SDL window, for code that must talk to SDL itself.
    SDL_Window* Handle() const { return mWindow; }

private:
    struct HeadlessTarget;
    SdlWindow();

    SDL_Window* mWindow = nullptr;
    std::uint32_t mWindowId = 0;
    bool mHeadless = false;
    bool mFullscreenKey = false;
    bool mVideoHeld = false;
    int mDepthBits = 24;
    // The window's size before it went fullscreen, put back on the way out.
    int mWindowedWidth = 0, mWindowedHeight = 0;
    std::unique_ptr<SdlGlContext> mContext;
    std::unique_ptr<HeadlessTarget> mTarget;
    std::vector<std::pair<int, RawEventHook>> mHooks;
    int mNextHook = 1;
};

}  // namespace engine
