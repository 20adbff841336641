/*
 * Holds application-wide settings and the link between game code and the platform layer, all in
 * one static state. Requests such as opening a URL or going fullscreen pass out through hooks the
 * platform installs, and have a fallback when none is set. News comes back through the Report and
 * Send functions, which call the game's hooks or store a flag and pass it to the active scene.
 */
#include "engine/core/Application.h"

#if defined(__APPLE__)
#include <TargetConditionals.h>
#endif

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Threads.h"

namespace engine {

namespace {
struct AppState {
    std::optional<RuntimePlatform> platformOverride;
    int targetFrameRate = -1;
    std::string dataPath;
    std::string cachePath;
    std::function<void(const std::string&)> openUrl;
    std::function<void(const std::string&)> urlNotOpened;
    std::function<bool(bool)> setFullscreen;
    std::function<bool()> isFullscreen;
    std::function<void(bool)> fullscreenChanged;
    bool focused = true;
    bool paused = false;
};

// Built on first use, so it is ready even when another file's static initialiser calls in.
AppState& S() {
    static AppState s;
    return s;
}

// The real platform is fixed at compile time. Apple's systems share one macro, so TARGET_OS_IPHONE
// separates phones from desktops, and whatever matches no branch counts as Linux.
constexpr RuntimePlatform BuildPlatform() {
#if defined(__ANDROID__)
    return RuntimePlatform::Android;
#elif defined(__APPLE__)
#if TARGET_OS_IPHONE
    return RuntimePlatform::IPhonePlayer;
#else
    return RuntimePlatform::OSXPlayer;
#endif
#elif defined(_WIN32)
    return RuntimePlatform::WindowsPlayer;
#elif defined(__EMSCRIPTEN__)
    return RuntimePlatform::WebGLPlayer;
#else
    return RuntimePlatform::LinuxPlayer;
#endif
}
}  // namespace

const std::string& Application::version() {
    // Kept equal to the project version in the root CMakeLists.txt (a test compares them).
    static const std::string v = "2.1.0";
    return v;
}

// The name and the mobile test both ask here, so an override changes them as well.
RuntimePlatform Application::platform() { return S().platformOverride.value_or(BuildPlatform()); }

std::string Application::platformName() {
    switch (platform()) {
        case RuntimePlatform::LinuxPlayer: return "Linux";
        case RuntimePlatform::WindowsPlayer: return "Windows";
        case RuntimePlatform::OSXPlayer: return "macOS";
        case RuntimePlatform::Android: return "Android";
        case RuntimePlatform::IPhonePlayer: return "iOS";
        case RuntimePlatform::WebGLPlayer: return "WebGL";
    }
    return "Unknown";
}

bool Application::isMobilePlatform() {
    RuntimePlatform p = platform();
    return p == RuntimePlatform::Android || p == RuntimePlatform::IPhonePlayer;
}

void Application::SetPlatformOverride(std::optional<RuntimePlatform> platform) { S().platformOverride = platform; }

int Application::targetFrameRate() { return S().targetFrameRate; }
// Zero and negative rates are stored as -1, so readers have one value to check for "no limit"; 60
// stays 60.
void Application::SetTargetFrameRate(int fps) { S().targetFrameRate = fps <= 0 ? -1 : fps; }

const std::string& Application::persistentDataPath() { return S().dataPath; }
void Application::SetPersistentDataPath(std::string path) { S().dataPath = std::move(path); }
const std::string& Application::temporaryCachePath() { return S().cachePath; }
void Application::SetTemporaryCachePath(std::string path) { S().cachePath = std::move(path); }

void Application::OpenURL(const std::string& url) {
    // The hook returns nothing, so a failure inside it is not seen here; the hook has to call
    // ReportUrlNotOpened itself.
    if (S().openUrl) S().openUrl(url);
    else {
        Log::Warning("OpenURL: no way to open '" + url + "' on this platform");
        ReportUrlNotOpened(url);
    }
}

bool Application::SetFullscreen(bool on) {
    if (!S().setFullscreen) return false;
    const bool done = S().setFullscreen(on);
    // Reported only after the platform accepted, so a refused switch does not reach the changed
    // hook. A switch begun outside this function must be reported by whoever notices it.
    if (done) ReportFullscreenChanged(on);
    return done;
}

bool Application::isFullscreen() {
    // With no query installed the answer is false.
    return S().isFullscreen && S().isFullscreen();
}

bool Application::canSwitchFullscreen() {
    return bool(S().setFullscreen);
}

void Application::SetFullscreenHooks(std::function<bool(bool)> set, std::function<bool()> query) {
    S().setFullscreen = std::move(set);
    S().isFullscreen = std::move(query);
}

void Application::SetFullscreenChangedHook(std::function<void(bool)> hook) {
    S().fullscreenChanged = std::move(hook);
}

void Application::ReportFullscreenChanged(bool on) {
    if (S().fullscreenChanged) S().fullscreenChanged(on);
}

void Application::SetUrlNotOpenedHook(std::function<void(const std::string&)> hook) {
    S().urlNotOpened = std::move(hook);
}

void Application::ReportUrlNotOpened(const std::string& url) {
    // The URL is captured by value because the job may run after the caller's string is gone. The
    // hook is looked up inside the job, so it is read on the main thread and a hook replaced in
    // the meantime is respected.
    MainThreadQueue::RunOrPost([url] {
        if (S().urlNotOpened) S().urlNotOpened(url);
    });
}

void Application::SetOpenUrlHook(std::function<void(const std::string&)> hook) { S().openUrl = std::move(hook); }

bool Application::isFocused() { return S().focused; }
bool Application::isPaused() { return S().paused; }

void Application::SendPause(bool paused) {
    // The flag changes before the scene is told, so a component asking isPaused in its callback
    // gets the new value. With no active scene only the flag changes.
    S().paused = paused;
    if (Scene* scene = SceneManager::activeScene()) scene->SendApplicationPause(paused);
}

void Application::SendFocus(bool focused) {
    S().focused = focused;
    if (Scene* scene = SceneManager::activeScene()) scene->SendApplicationFocus(focused);
}

// Fields are set back one by one, so a new field in AppState needs its own line here unless it
// should survive a reset, as the two paths do.
void Application::Reset() {
    AppState& s = S();
    s.platformOverride.reset();
    s.targetFrameRate = -1;
    s.openUrl = nullptr;
    s.urlNotOpened = nullptr;
    s.setFullscreen = nullptr;
    s.isFullscreen = nullptr;
    s.fullscreenChanged = nullptr;
    s.focused = true;
    s.paused = false;
}

}  // namespace engine
