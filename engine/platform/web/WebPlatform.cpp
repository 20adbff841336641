#include "engine/platform/web/WebPlatform.h"

#include <GLES3/gl3.h>
#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/core/Threads.h"
#include "engine/input/Input.h"
#include "engine/input/InputFrameHook.h"
#include "engine/platform/OpenUrl.h"
#include "engine/platform/web/WebInput.h"
#include "engine/render/SceneRenderer.h"
#include "engine/render/Screen.h"
#include "engine/render/ScreenCapture.h"
#include "engine/render/gles/GlesDevice.h"
#include "engine/ui/UiSystem.h"

namespace engine {

namespace {

// Seconds of pool jobs run after a frame when the page has no threads: a 60 Hz frame leaves about this
// much before the next animation frame on a phone.
constexpr double PoolBudgetSeconds = 0.006;
// The safe area is read again this often as well as on every resize (a phone turned round may keep its
// size while its notch moves to the other side); reading it costs the page a style pass.
constexpr int InsetsEveryFrames = 30;

WebPlatform*& Current() {
    static WebPlatform* platform = nullptr;
    return platform;
}

EM_BOOL VisibilityEvent(int, const EmscriptenVisibilityChangeEvent* e, void*) {
    // A hidden tab gets no animation frames: it pauses as a minimised window does, and its files are
    // saved, since a hidden tab may be closed without another word.
    Application::SendFocus(!e->hidden);
    Application::SendPause(e->hidden);
    if (e->hidden) WebPlatform::SyncFiles();
    return false;
}

void FrameCallback(void* self) {
    if (!static_cast<WebPlatform*>(self)->Frame()) emscripten_cancel_main_loop();
}

}  // namespace

// clang-format off
EM_JS(void, SkyhopSyncFiles, (), {
    if (typeof FS === "undefined" || !FS.syncfs) return;
    if (Module.skyhopSyncing) { Module.skyhopSyncAgain = true; return; }
    Module.skyhopSyncing = true;
    FS.syncfs(false, function(err) {
        Module.skyhopSyncing = false;
        if (err) console.warn("skyhop: saving the data folder failed: " + err);
        if (Module.skyhopSyncAgain) { Module.skyhopSyncAgain = false; _SkyhopSyncFilesAgain(); }
    });
});

EM_JS(void, SkyhopOpenTab, (const char* url), {
    window.open(UTF8ToString(url), "_blank", "noopener");
});

// The page's safe area insets (CSS pixels: top, right, bottom, left), from the custom properties its
// style sheet sets from env(safe-area-inset-*).
EM_JS(void, SkyhopSafeInsets, (double* out), {
    var style = getComputedStyle(document.documentElement);
    ["--sat", "--sar", "--sab", "--sal"].forEach(function(name, i) {
        HEAPF64[(out >> 3) + i] = parseFloat(style.getPropertyValue(name)) || 0;
    });
});

EM_JS(int, SkyhopFilesWritten, (), {
    var n = Module.skyhopWrites || 0;
    Module.skyhopWrites = 0;
    return n;
});
// clang-format on

extern "C" EMSCRIPTEN_KEEPALIVE void SkyhopSyncFilesAgain() {
    SkyhopSyncFiles();
}

WebPlatform::WebPlatform(Runtime& app, std::string canvas) : mApp(app), mCanvas(std::move(canvas)) {
    Current() = this;
    EmscriptenWebGLContextAttributes attrs;
    emscripten_webgl_init_context_attributes(&attrs);
    attrs.majorVersion = 2;
    attrs.minorVersion = 0;
    attrs.alpha = false;
    attrs.depth = true;
    attrs.stencil = false;
    attrs.antialias = false;
    // Kept so a test or a screenshot can read the canvas between frames.
    attrs.preserveDrawingBuffer = true;
    mContext = emscripten_webgl_create_context(mCanvas.c_str(), &attrs);
    if (mContext > 0 && emscripten_webgl_make_context_current(mContext) == EMSCRIPTEN_RESULT_SUCCESS) {
        mDevice = GlesDevice::Create();
        if (!mDevice)
            Log::Warning("WebPlatform: the GLES device did not start on WebGL 2, using the null device");
    } else {
        Log::Warning("WebPlatform: this browser gives no WebGL 2 context, using the null device");
    }
    if (!mDevice) mDevice = std::make_unique<NullDevice>();
    ScreenCapture::SetDevice(mDevice.get());

    mInput = std::make_unique<WebInput>(mCanvas);
    Input::SetBackend(mInput.get());
    emscripten_set_visibilitychange_callback(nullptr, false, VisibilityEvent);
    UpdateSize();

    mHooks.push_back(mApp.AddFrameHook(FramePhase::Input, [this] { UpdateSize(); }));
    mHooks.push_back(InstallInputFrameHook(mApp));
    mHooks.push_back(mApp.AddFrameHook(FramePhase::Render, [this] {
        mDrawList.Clear();
        SceneRenderer::Fill(SceneManager::activeScene(), mDrawList);
    }));
    UiSystem::Install(mApp);
    mHooks.push_back(mApp.AddFrameHook(FramePhase::Draw, [this] { DrawFrame(); }));
    Log::Info("WebPlatform: running in " + Describe());
}

WebPlatform::~WebPlatform() {
    for (int token : mHooks) mApp.RemoveFrameHook(token);
    emscripten_set_visibilitychange_callback(nullptr, false, nullptr);
    if (Input::backend() == mInput.get()) Input::SetBackend(nullptr);
    if (ScreenCapture::Device() == mDevice.get()) ScreenCapture::SetDevice(nullptr);
    mDevice.reset();
    mInput.reset();
    if (mContext > 0) emscripten_webgl_destroy_context(mContext);
    if (Current() == this) Current() = nullptr;
}

std::string WebPlatform::Describe() const {
    const char ratio[] = {char('0' + std::clamp(int(std::lround(mRatio)), 0, 9)), 'x', '\0'};
    std::string gl = dynamic_cast<const GlesDevice*>(mDevice.get())
                         ? std::string(reinterpret_cast<const char*>(glGetString(GL_VERSION)))
                         : std::string("null device, no pixels");
    return "a page " + std::to_string(mWidth) + "x" + std::to_string(mHeight) + " at " + ratio + " (" + gl +
           ")";
}

void WebPlatform::UpdateSize() {
    // The page sizes the canvas in CSS pixels; its drawing buffer follows at the device's pixel ratio, so
    // a phone's text is sharp.
    double cssWidth = 0, cssHeight = 0;
    emscripten_get_element_css_size(mCanvas.c_str(), &cssWidth, &cssHeight);
    mRatio = std::max(0.5, emscripten_get_device_pixel_ratio());
    const int width = std::max(1, int(std::lround(cssWidth * mRatio)));
    const int height = std::max(1, int(std::lround(cssHeight * mRatio)));
    if (width != mWidth || height != mHeight || ++mFramesSinceInsets >= InsetsEveryFrames) {
        if (width != mWidth || height != mHeight)
            emscripten_set_canvas_element_size(mCanvas.c_str(), width, height);
        mWidth = width, mHeight = height;
        mFramesSinceInsets = 0;
        // A phone's notch and home bar: the game lays its UI out inside what is left.
        double insets[4] = {0, 0, 0, 0};
        SkyhopSafeInsets(insets);
        const float top = float(insets[0] * mRatio), right = float(insets[1] * mRatio);
        const float bottom = float(insets[2] * mRatio), left = float(insets[3] * mRatio);
        if (top > 0 || right > 0 || bottom > 0 || left > 0)
            Screen::SetSafeArea(Rect{left, bottom, std::max(1.0f, float(mWidth) - left - right),
                                     std::max(1.0f, float(mHeight) - top - bottom)});
        else
            Screen::SetSafeArea(std::nullopt);
    }
    Screen::SetSize(mWidth, mHeight);
    Screen::SetDpi(float(96.0 * mRatio));
    mInput->SetFrame(mWidth, mHeight, mRatio);
}

void WebPlatform::DrawFrame() {
    mDevice->BeginFrame(mWidth, mHeight);
    mDevice->Draw(mDrawList);
    UiDrawList& canvases = UiSystem::drawList();
    if (!canvases.empty()) {
        mUiPass.draw3D = false;
        std::swap(mUiPass.ui, canvases);
        mDevice->Draw(mUiPass);
        std::swap(mUiPass.ui, canvases);
    }
    mDevice->EndFrame();
}

bool WebPlatform::Frame() {
    const bool more = mApp.Step();
    ThreadPool& pool = ThreadPool::Shared();
    if (pool.Size() == 0) pool.RunQueued(PoolBudgetSeconds);
    if (SkyhopFilesWritten() > 0) SyncFiles();
    return more;
}

void WebPlatform::Run() {
    emscripten_set_main_loop_arg(FrameCallback, this, 0, false);
}

bool WebPlatform::OpenUrl(const std::string& url) {
    if (!IsOpenableUrl(url)) {
        Log::Warning("WebPlatform: refused to open '" + url + "'");
        Application::ReportUrlNotOpened(url);
        return false;
    }
    SkyhopOpenTab(url.c_str());
    return true;
}

void WebPlatform::SyncFiles() {
    SkyhopSyncFiles();
}

}  // namespace engine
