#pragma once

#include <string>

#include "services/bridge/NativeBridge.h"

namespace Skyhop {

// The platform's "current activity": the static field "currentActivity" of the engine's player class.
NativeObjectPtr CurrentActivity();

// Calls into the makers' utilities plug-in. A missing plug-in or method raises NativeBridgeError here.
class AndroidUtils {
public:
    // True when an application with that id is installed.
    static bool IsInstalledApplication(const std::string& package);
    // Opens the store page of that application.
    static void OpenInGooglePlay(const std::string& package);
    // Sends the cross-promotion request to that address and forgets it.
    static void StartAdsMyAppsRequest(const std::string& url);
    // The device's language code ("en", "ru", ...).
    static std::string GetLanguage();
};

// The platform-neutral face of the two device calls the game needs.
class CompatUtils {
public:
    // The device's language code.
    static std::string GetLanguage();
    // Opens the game's own store page.
    static void RateApp();
};

}  // namespace Skyhop
