// The platform around the frame loop: a window, else headless GL, else the null device, with input,
// drawing, screenshots, swap and pacing plugged in as frame hooks. Easy to get wrong: screenshots are
// read after the draw and before the swap, and the device is freed while its GL context is still current.
#include "engine/platform/GameLoop.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "engine/audio/AudioSystem.h"
#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/input/Input.h"
#include "engine/input/InputFrameHook.h"
#include "engine/platform/sdl/SdlInputBackend.h"
#include "engine/render/gles/GlesDevice.h"
#include "engine/render/SceneRenderer.h"
#include "engine/render/Screen.h"
#include "engine/render/ScreenCapture.h"
#include "engine/ui/UiSystem.h"

namespace engine {

namespace {

GameLoop*& CurrentLoop() {
    static GameLoop* loop = nullptr;
    return loop;
}

bool HasDisplay() {
    // A variable that is set but empty counts as no display.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* v = std::getenv(name);
        if (v && *v) return true;
    }
    return false;
}

double SteadySeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// nullDevice and Headless win over everything else. An explicit Window answers true without
// looking for a display, so Open tries it and falls back if that fails; Auto depends on
// HasDisplay.
bool WantsWindow(const GameLoopConfig& c) {
    if (c.nullDevice || c.display == GameLoopConfig::Display::Headless) return false;
    return c.display == GameLoopConfig::Display::Window || HasDisplay();
}

// A minimised window still steps (tasks and timers keep their meaning) but need not burn a core.
constexpr int PausedFrameRate = 10;

}  // namespace

GameLoop::GameLoop(const GameLoopConfig& config) : mConfig(config) {
    const bool fixed = config.clock == GameLoopConfig::ClockMode::Fixed ||
                       (config.clock == GameLoopConfig::ClockMode::Auto && !WantsWindow(config));
    if (fixed) {
        mFixedClock = std::make_unique<ManualClock>();
        mOwnedApp = std::make_unique<Runtime>(*mFixedClock);
    } else {
        mOwnedApp = std::make_unique<Runtime>();
    }
    mApp = mOwnedApp.get();
    Open(config);
}

GameLoop::GameLoop(const GameLoopConfig& config, Runtime& app) : mConfig(config), mApp(&app) {
    Open(config);
}

void GameLoop::Open(const GameLoopConfig& config) {
    mPrevious = CurrentLoop();
    CurrentLoop() = this;

    WindowConfig wc;
    wc.title = config.title;
    wc.width = config.width;
    wc.height = config.height;
    wc.vsync = config.vsync;
    wc.fullscreenKey = true;
    if (!config.nullDevice) {
        std::string error;
        if (WantsWindow(config)) {
            mWindow = SdlWindow::Create(wc, &error);
            if (!mWindow) Log::Warning("GameLoop: no window (" + error + "), running headless");
        }
        // Reached both when no window was wanted and when making one failed; the same settings are
        // then tried offscreen.
        if (!mWindow) {
            wc.headless = true;
            mWindow = SdlWindow::Create(wc, &error);
            if (!mWindow)
                Log::Warning("GameLoop: no offscreen GL context (" + error + "), using the null device");
        }
        if (mWindow) {
            mDevice = GlesDevice::Create();
            if (!mDevice) Log::Warning("GameLoop: the GLES device did not start, using the null device");
        }
    }
    // From here until the destructor mDevice is not null, so the drawing code doesn't test it. A
    // window can still exist beside the null device when only GLES failed.
    if (!mDevice) mDevice = std::make_unique<NullDevice>();
    // The device is tested first because mWindow may be null; a GlesDevice is made only when there
    // is a window, so the later branches can dereference it.
    mMode = !dynamic_cast<GlesDevice*>(mDevice.get()) ? GameLoopMode::NullDevice
            : mWindow->IsHeadless()                   ? GameLoopMode::Headless
                                                      : GameLoopMode::Window;
    ScreenCapture::SetDevice(mDevice.get());

    if (mWindow) {
        if (!mWindow->IsHeadless())
            Application::SetFullscreenHooks([this](bool on) { return mWindow && mWindow->SetFullscreen(on); },
                                            [this] { return mWindow && mWindow->IsFullscreen(); });
        const bool controllers = config.gameControllers.value_or(!mWindow->IsHeadless());
        mInput = std::make_unique<SdlInputBackend>(mWindow->Handle(), controllers);
        Input::SetBackend(mInput.get());
        mRawHook = mWindow->AddRawEventHook([this](const SDL_Event& e) { mInput->HandleEvent(e); });
        if (const float dpi = mWindow->DisplayDpi(); dpi > 0) Screen::SetDpi(dpi);
    }

    // Follows the mode, not the window: a visible window that fell back to the null device has
    // sound off unless config.audio turns it on, though its input backend and fullscreen hooks are
    // still set.
    mAudio = config.audio.value_or(mMode == GameLoopMode::Window);
    AudioSystem::SetDeviceDisabled(!mAudio);
    if (config.safeArea) {
        Screen::SetSafeArea(config.safeArea);
        mSetSafeArea = true;
    }
    Screen::SetSize(frameWidth(), frameHeight());
    // Starts from the state Application already holds, so later events report only changes.
    mFocused = Application::isFocused();
    mPaused = Application::isPaused();
    InstallHooks();
    Log::Info("GameLoop: running in " + Describe());
}

GameLoop::~GameLoop() {
    // The hooks capture this loop and an outside App can outlive it, so they go before the things
    // they use.
    for (int token : mHooks) mApp->RemoveFrameHook(token);
    if (mWindow && !mWindow->IsHeadless()) Application::SetFullscreenHooks(nullptr, nullptr);
    if (mWindow && mRawHook) mWindow->RemoveRawEventHook(mRawHook);
    // Cleared only while this loop's own backend is in place; one set by someone else since then
    // is left alone. The capture device below follows the same rule.
    if (Input::backend() == mInput.get()) Input::SetBackend(nullptr);
    if (ScreenCapture::Device() == mDevice.get()) ScreenCapture::SetDevice(nullptr);
    if (mSetSafeArea) Screen::SetSafeArea(std::nullopt);
    if (mAudio) AudioSystem::Shutdown();
    // Device copies of meshes and textures go while their context is still current; the input backend
    // before the window releases SDL.
    if (mWindow) mWindow->Context().MakeCurrent();
    mDevice.reset();
    mInput.reset();
    mWindow.reset();
    // Goes before mFixedClock, which the App was built on; that clock is released later with the
    // members.
    mOwnedApp.reset();
    if (CurrentLoop() == this) CurrentLoop() = mPrevious;
}

GameLoop* GameLoop::current() {
    return CurrentLoop();
}

std::string GameLoop::Describe() const {
    switch (mMode) {
        case GameLoopMode::Window:
        case GameLoopMode::Headless: {
            std::string gl = mWindow->Context().Version() + " on " + mWindow->Context().Renderer();
            std::string size = std::to_string(frameWidth()) + "x" + std::to_string(frameHeight());
            return (mMode == GameLoopMode::Window ? "a window " : "headless ") + size + " (" + gl + ")";
        }
        case GameLoopMode::NullDevice:
            return "headless " + std::to_string(frameWidth()) + "x" + std::to_string(frameHeight()) +
                   " (null device, no pixels)";
    }
    return "?";
}

int GameLoop::frameWidth() const {
    if (!mWindow) return std::max(1, mConfig.width);
    int w = 0, h = 0;
    mWindow->GetDrawableSize(w, h);
    return std::max(1, w);
}

int GameLoop::frameHeight() const {
    if (!mWindow) return std::max(1, mConfig.height);
    int w = 0, h = 0;
    mWindow->GetDrawableSize(w, h);
    return std::max(1, h);
}

double GameLoop::frameTime() const {
    // With fixedDeltaTime 0, a target of 30 gives 1/30 s and a target of 0 or less gives 1/60 s.
    // Step asks again each time, so a changed target rate changes the next step.
    if (!mFixedClock) return 0;
    if (mConfig.fixedDeltaTime > 0) return mConfig.fixedDeltaTime;
    const int fps = Application::targetFrameRate();
    return 1.0 / (fps > 0 ? fps : 60);
}

void GameLoop::InstallHooks() {
    // Events before input, so this frame's keys and the Screen size are seen by Input::Update.
    mHooks.push_back(mApp->AddFrameHook(FramePhase::Input, [this] { PumpEvents(); }));
    mHooks.push_back(InstallInputFrameHook(*mApp));
    mHooks.push_back(mApp->AddFrameHook(FramePhase::Render, [this] {
        mDrawList.Clear();
        SceneRenderer::Fill(SceneManager::activeScene(), mDrawList);
    }));
    // The canvases' own hook (a no-op when the app has it already); its list is drawn in DrawFrame. It
    // stays with the app after the loop goes: UiSystem remembers it installed itself there.
    UiSystem::Install(*mApp);
    mHooks.push_back(mApp->AddFrameHook(FramePhase::Draw, [this] { DrawFrame(); }));
    mHooks.push_back(mApp->AddFrameHook(FramePhase::FrameEnd, [this] { EndFrame(); }));
}

void GameLoop::PumpEvents() {
    if (mWindow)
        for (const WindowEvent& e : mWindow->PollEvents()) OnWindowEvent(e);
    // Read after the events, so a resize takes effect in the frame that received it.
    Screen::SetSize(frameWidth(), frameHeight());
}

void GameLoop::OnWindowEvent(const WindowEvent& event) {
    switch (event.type) {
        case WindowEventType::Quit:
            mApp->Quit();
            break;
        case WindowEventType::Resized:
            break;  // the drawable size is read each frame
        case WindowEventType::FocusGained:
            // A window that has the focus is not minimised, whatever order the window manager sent things.
            mMinimized = false;
            if (!mFocused) {
                mFocused = true;
                Application::SendFocus(true);
            }
            break;
        case WindowEventType::FocusLost:
            if (mFocused) {
                mFocused = false;
                Application::SendFocus(false);
            }
            break;
        case WindowEventType::Minimized:
            mMinimized = true;
            break;
        case WindowEventType::Restored:
            mMinimized = false;
            break;
    }
    UpdatePause();
}

// Two causes feed one pause state. Losing focus pauses, a Minimized after it changes nothing, and
// a Restored without focus leaves it paused until FocusGained clears both. Audio and Application
// are told only when the combined state changes.
void GameLoop::UpdatePause() {
    const bool paused = !mFocused || mMinimized;
    if (paused == mPaused) return;
    mPaused = paused;
    AudioSystem::SetPaused(paused);
    Application::SendPause(paused);
}

void GameLoop::DrawFrame() {
    mDevice->BeginFrame(frameWidth(), frameHeight());
    mDevice->Draw(mDrawList);
    // The canvases on top, borrowed for the draw rather than copied: the UI keeps its list for hit tests.
    UiDrawList& canvases = UiSystem::drawList();
    if (!canvases.empty()) {
        // mDrawList has just been drawn, 3D included, so this second pass must add only the
        // canvases.
        mUiPass.draw3D = false;
        std::swap(mUiPass.ui, canvases);
        mDevice->Draw(mUiPass);
        std::swap(mUiPass.ui, canvases);
    }
    mDevice->EndFrame();
}

void GameLoop::EndFrame() {
    if (!mScreenshots.empty()) {
        // Moved out first because a callback may call RequestScreenshot: that request lands in the
        // emptied member and waits for the next frame, instead of growing the vector being walked.
        // A callback still runs when the frame is null, so its caller learns of the failure.
        auto requests = std::move(mScreenshots);
        mScreenshots.clear();
        for (auto& done : requests) {
            std::shared_ptr<Texture2D> frame =
                mDevice->width() > 0 ? ScreenCapture::CaptureScreenshotAsTexture(*mDevice) : nullptr;
            if (!frame) Log::Error("GameLoop: no frame to take a screenshot of");
            if (done) done(std::move(frame));
        }
    }
    // Comes last because a window's back buffer need not keep its pixels once swapped.
    if (mWindow) mWindow->Swap();
}

void GameLoop::RequestScreenshot(std::function<void(std::shared_ptr<Texture2D>)> done) {
    mScreenshots.push_back(std::move(done));
}

bool GameLoop::Step() {
    mFrameStarted = SteadySeconds();
    // Moved ahead of App::Step, so the frame runs at its new time rather than the previous one.
    if (mFixedClock) mFixedClock->Advance(frameTime());
    const bool more = mApp->Step();
    Pace();
    return more;
}

void GameLoop::Pace() {
    // Headless on the fixed clock runs flat out: game time does not depend on wall time there. On an
    // outside Runtime only a window is paced; its owner knows what its clock is.
    const bool pace = mMode == GameLoopMode::Window || (mOwnedApp && !mFixedClock);
    if (!pace) return;
    int fps = Application::targetFrameRate();
    // Pausing can only lower the rate: a target of 60 becomes 10, 5 stays 5, and an unset target
    // becomes 10.
    if (mPaused) fps = fps > 0 ? std::min(fps, PausedFrameRate) : PausedFrameRate;
    if (fps <= 0) return;
    // At 60 frames per second, a frame that took 10 ms sleeps about 6.7 ms. One that took 20 ms
    // leaves a negative rest and doesn't sleep, and later frames don't make up the loss.
    const double left = 1.0 / fps - (SteadySeconds() - mFrameStarted);
    if (left > 0) std::this_thread::sleep_for(std::chrono::duration<double>(left));
}

long GameLoop::Run(long frames, const std::atomic<bool>* stop) {
    long ran = 0;
    // stop is read only between frames, so it doesn't cut a Step short; if it is already true the
    // result is 0. The frame in which quit is asked for is counted.
    while ((frames <= 0 || ran < frames) && !(stop && stop->load())) {
        const bool more = Step();
        ++ran;
        if (!more) break;
    }
    return ran;
}

}  // namespace engine
