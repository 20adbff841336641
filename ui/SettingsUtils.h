#pragma once

namespace Skyhop {

// The player's two settings in the preferences store.
class SettingsUtils {
public:
    static constexpr const char* CameraSensitivityKey = "CameraSensitivity";
    static constexpr const char* JumpButtonSizeKey = "JumpButtonSize";
    static constexpr float DefaultCameraSensitivity = 2.0f;
    static constexpr float DefaultJumpButtonSize = 1.0f;

    // The stored camera sensitivity, or 2.0.
    static float GetCameraSensitivity();
    // Stores the camera sensitivity.
    static void SetCameraSensitivity(float value);
    // The stored jump button size (a uniform scale of the button), or 1.0.
    static float GetJumpButtonSize();
    // Stores the jump button size.
    static void SetJumpButtonSize(float value);

    // The page shown after stepping `direction` from `current` among `count` pages: past the last page
    // comes the first, before the first the last (0 when there are no pages).
    static int StepPage(int current, int direction, int count);
};

}  // namespace Skyhop
