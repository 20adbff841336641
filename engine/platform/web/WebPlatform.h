#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/render/DrawList.h"
#include "engine/render/RenderDevice.h"

namespace engine {

class Runtime;
class WebInput;

// The platform around Runtime in a browser page: a WebGL 2 context on the page's canvas for the GLES 3
// device, the page's input, its size and pixel ratio, and the browser's animation frame as the loop, each
// frame one Runtime::Step. With no threads (a page that is not cross-origin isolated) the shared pool's jobs
// run after each frame, within a budget, so loading goes on without stalling the page.
class WebPlatform {
public:
    // Opens the context on `canvas` (a CSS selector) and plugs into app's hooks. Never fails: without
    // WebGL 2 the null device runs the game unseen, which is logged.
    WebPlatform(Runtime& app, std::string canvas = "#canvas");
    ~WebPlatform();
    WebPlatform(const WebPlatform&) = delete;
    WebPlatform& operator=(const WebPlatform&) = delete;

    // Hands the loop to the browser; returns at once (main then returns, the page keeps running).
    void Run();
    // One frame: size, Runtime::Step, then pool jobs within the frame's budget. False once quit was asked
    // for.
    bool Frame();
    // One line saying what it runs on, e.g. "a page 1280x720 at 2x (OpenGL ES 3.0 (WebGL 2.0) on ...)".
    std::string Describe() const;
    // The render device (GLES or null).
    RenderDevice& device() { return *mDevice; }
    // Frame size in pixels.
    int frameWidth() const { return mWidth; }
    int frameHeight() const { return mHeight; }

    // Opens a URL in a new tab; false for a URL the game must not open.
    static bool OpenUrl(const std::string& url);
    // Saves the browser's copy of the data folder now (it is also saved a moment after each frame that
    // wrote, and when the page is hidden).
    static void SyncFiles();

private:
    void UpdateSize();
    void DrawFrame();

    Runtime& mApp;
    std::string mCanvas;
    int mContext = 0;  // EMSCRIPTEN_WEBGL_CONTEXT_HANDLE
    std::unique_ptr<RenderDevice> mDevice;
    std::unique_ptr<WebInput> mInput;
    DrawList mDrawList;
    DrawList mUiPass;
    std::vector<int> mHooks;
    int mWidth = 1, mHeight = 1;
    double mRatio = 1;
    int mFramesSinceInsets = 0;
    std::string mRenderer;
};

}  // namespace engine
