#pragma once

#include <functional>
#include <optional>
#include <string>

namespace engine {

// The platforms the game knows about.
enum class RuntimePlatform { LinuxPlayer, WindowsPlayer, OSXPlayer, Android, IPhonePlayer, WebGLPlayer };

// Application information and hooks (static). Paths are set by the app at start-up.
class Application {
public:
    // The game's version, "2.1.0" (the project version).
    static const std::string& version();
    // The platform running (the override when set).
    static RuntimePlatform platform();
    // Its name: "Linux", "Android", "iOS", "Windows", "macOS", "WebGL".
    static std::string platformName();
    // True on Android and iOS.
    static bool isMobilePlatform();
    // Pretends to be another platform (tests); nullopt goes back to the real one.
    static void SetPlatformOverride(std::optional<RuntimePlatform> platform);
    // Frames per second the loop aims at; -1 means as fast as the platform goes.
    static int targetFrameRate();
    static void SetTargetFrameRate(int fps);
    // Folder for files that persist (preferences, player levels, packs, the log).
    static const std::string& persistentDataPath();
    static void SetPersistentDataPath(std::string path);
    // Folder for files that may be thrown away.
    static const std::string& temporaryCachePath();
    static void SetTemporaryCachePath(std::string path);
    // Opens `url` through the platform hook (logs a warning when none is set).
    static void OpenURL(const std::string& url);
    // The platform's way to open a URL (the desktop opens the browser; tests record it).
    static void SetOpenUrlHook(std::function<void(const std::string&)> hook);
    // What the game does when a URL could not be opened (no browser here): the app shows a toast.
    static void SetUrlNotOpenedHook(std::function<void(const std::string&)> hook);
    // Says that `url` could not be opened; from any thread (the hook runs on the main thread).
    static void ReportUrlNotOpened(const std::string& url);
    // Switches the window to fullscreen or back through the platform's hook; false with no window or
    // when it refused.
    static bool SetFullscreen(bool on);
    // True while the window is fullscreen.
    static bool isFullscreen();
    // True when there is a window that can switch (set by the platform).
    static bool canSwitchFullscreen();
    // The platform's switch (null: none) and its query.
    static void SetFullscreenHooks(std::function<bool(bool)> set, std::function<bool()> query);
    // Called with the new state whenever the window switched (F11 or SetFullscreen); the app stores it.
    static void SetFullscreenChangedHook(std::function<void(bool)> hook);
    // The platform reports a switch.
    static void ReportFullscreenChanged(bool on);
    // True while the application has focus.
    static bool isFocused();
    // True while the application is paused (in the background).
    static bool isPaused();
    // Pauses or resumes: OnApplicationPause(paused) reaches every active and enabled component.
    static void SendPause(bool paused);
    // Gains or loses focus: OnApplicationFocus(focused) reaches every active and enabled component.
    static void SendFocus(bool focused);
    // Back to defaults: real platform, -1 fps, no hook, focused, not paused (paths stay).
    static void Reset();
};

}  // namespace engine
