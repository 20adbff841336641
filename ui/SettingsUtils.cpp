#include "ui/SettingsUtils.h"

#include "engine/data/Prefs.h"

namespace Skyhop {

float SettingsUtils::GetCameraSensitivity() {
    return engine::PlayerPrefs::GetFloat(CameraSensitivityKey, DefaultCameraSensitivity);
}

void SettingsUtils::SetCameraSensitivity(float value) {
    engine::PlayerPrefs::SetFloat(CameraSensitivityKey, value);
}

float SettingsUtils::GetJumpButtonSize() {
    return engine::PlayerPrefs::GetFloat(JumpButtonSizeKey, DefaultJumpButtonSize);
}

void SettingsUtils::SetJumpButtonSize(float value) {
    engine::PlayerPrefs::SetFloat(JumpButtonSizeKey, value);
}

int SettingsUtils::StepPage(int current, int direction, int count) {
    if (count <= 0) return 0;
    int next = current + direction;
    if (next < 0) next = count - 1;
    if (next > count - 1) next = 0;
    return next;
}

}  // namespace Skyhop
