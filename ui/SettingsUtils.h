#pragma once

#include <string>

namespace Skyhop {

// The player's settings in the preferences store: camera sensitivity and jump button size, and the
// desktop's master volume, inverted mouse look, field of view and fullscreen beside them.
class SettingsUtils {
public:
    static constexpr const char* CameraSensitivityKey = "CameraSensitivity";
    static constexpr const char* JumpButtonSizeKey = "JumpButtonSize";
    static constexpr const char* MasterVolumeKey = "MasterVolume";
    static constexpr const char* InvertMouseYKey = "InvertMouseY";
    static constexpr const char* FieldOfViewKey = "FieldOfView";
    static constexpr const char* FullscreenKey = "Fullscreen";
    static constexpr const char* GhostsKey = "Ghosts";
    static constexpr const char* ShareBestTimesKey = "ShareBestTimes";
    static constexpr const char* OnlineNickKey = "OnlineNick";
    static constexpr float DefaultCameraSensitivity = 2.0f;
    static constexpr float DefaultJumpButtonSize = 1.0f;
    static constexpr float DefaultMasterVolume = 1.0f;
    static constexpr float DefaultFieldOfView = 70.0f;
    static constexpr float MinFieldOfView = 50.0f;
    static constexpr float MaxFieldOfView = 110.0f;

    // The stored camera sensitivity, or 2.0.
    static float GetCameraSensitivity();
    // Stores the camera sensitivity.
    static void SetCameraSensitivity(float value);
    // The stored jump button size (a uniform scale of the button), or 1.0.
    static float GetJumpButtonSize();
    // Stores the jump button size.
    static void SetJumpButtonSize(float value);
    // The stored master volume in [0, 1], or 1.0 (a stored value outside is clamped).
    static float GetMasterVolume();
    // Stores the master volume, clamped to [0, 1].
    static void SetMasterVolume(float value);
    // True when moving the mouse up looks down (stored as an int 0/1), false by default.
    static bool GetInvertMouseY();
    // Stores inverted mouse look.
    static void SetInvertMouseY(bool value);
    // The stored vertical field of view in degrees, in [50, 110], or 70.
    static float GetFieldOfView();
    // Stores the field of view, clamped to [50, 110].
    static void SetFieldOfView(float degrees);
    // True when the desktop window runs fullscreen (stored as an int 0/1), false by default.
    static bool GetFullscreen();
    // Stores fullscreen.
    static void SetFullscreen(bool value);
    // True when a level shows the ghost of the player's best run (stored as an int 0/1), true by default.
    static bool GetGhosts();
    // Stores whether ghosts are shown.
    static void SetGhosts(bool value);
    // True when a new best time goes to the online board (stored as an int 0/1), false by default.
    static bool GetShareBestTimes();
    // Stores whether best times are shared.
    static void SetShareBestTimes(bool value);
    // The name the player's times go under on the boards, or "" before it was asked.
    static std::string GetOnlineNick();
    // Stores that name.
    static void SetOnlineNick(const std::string& nick);

    // The page shown after stepping `direction` from `current` among `count` pages: past the last page
    // comes the first, before the first the last (0 when there are no pages).
    static int StepPage(int current, int direction, int count);
};

}  // namespace Skyhop
