#pragma once

#include <string>

#include "engine/core/SceneObject.h"

namespace Skyhop {

// A short message at the bottom of the screen on the service overlay ("ServiceOverlay/Toast/ShareToast"),
// fading out after a few seconds of real time (a paused game still clears it).
class ShareToast {
public:
    // What the desktop share says; English unless the game passes others.
    struct Texts {
        std::string copied = "Share text copied to the clipboard";
        std::string notCopied = "Could not copy to the clipboard";
    };

    // Seconds a toast stays fully shown, then fades for FadeSeconds.
    static constexpr float ShowSeconds = 2.5f;
    static constexpr float FadeSeconds = 0.4f;

    // Shows `message`, replacing a toast still on screen; null when no scene is active.
    static engine::SceneObject* Show(const std::string& message);
    // The toast on screen in the active scene, or null.
    static engine::SceneObject* Current();
};

// Makes the desktop share tell the player with a toast (DesktopShare::SetNotifier) from now on.
void InstallShareToast(ShareToast::Texts texts = {});

// Both of the services' UI hooks: the ad presenter and the share toast. The app calls this at start-up.
void InstallServiceUi();

}  // namespace Skyhop
