#pragma once

#include <functional>
#include <memory>
#include <string>

#include "services/bridge/NativeBridge.h"
#include "services/common/PlatformSettings.h"

// The desktop's own versions of the platform classes the bridges call: the player class with its
// current activity, and the makers' utilities, share and upload plug-ins.

namespace Skyhop {

// The desktop player class: only the static field "currentActivity".
std::shared_ptr<NativePlugin> MakeDesktopPlayerClass(const PlatformSettings& settings);
// getLanguage (system locale), openInGooglePlay (store page in the browser), isInstalledApplication
// (the DesktopInstalledApplications setting), startAdMyAppsRequest (a GET, forgotten).
std::shared_ptr<NativePlugin> MakeDesktopUtilsPlugin(const PlatformSettings& settings);
// isSocialAvailable (false: no social apps on a desktop), Share (the text goes to the clipboard).
std::shared_ptr<NativePlugin> MakeDesktopSharePlugin(const PlatformSettings& settings);
// init, and UploadLevel: its arguments checked, the level posted to the upload address on a network
// worker (DesktopUpload), then the success or the error runnable run on that worker.
std::shared_ptr<NativePlugin> MakeDesktopUploadPlugin(const PlatformSettings& settings);

// Registers the four desktop classes under their class-name settings (NativeBridge does this on its
// first lookup when nothing was registered).
void InstallDesktopPlugins();

// The device language from a locale text as the environment gives it ("ru_RU.UTF-8" -> "ru"); empty
// for "C", "POSIX" or nothing.
std::string LanguageFromLocale(std::string_view locale);
// The system's language: SDL's preferred locales, else LANGUAGE, LC_ALL, LC_MESSAGES, LANG; "en" when
// none names one.
std::string SystemLanguage();

// How the desktop share tells the player the text is on the clipboard; the UI sets a toast here. The
// default writes a log line. Called with the shared text and whether the clipboard took it.
class DesktopShare {
public:
    using Notifier = std::function<void(const std::string& text, bool copied)>;
    // Sets how the player is told; nullptr goes back to the log line.
    static void SetNotifier(Notifier notifier);
    // Replaces the clipboard writer (tests); nullptr restores SDL's clipboard.
    static void SetClipboardWriter(std::function<bool(const std::string& text)> writer);
    // Copies text to the clipboard and tells the player.
    static void CopyAndNotify(const std::string& text);
};

}  // namespace Skyhop
