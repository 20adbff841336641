/*
 * Reads and writes the settings in PlayerPrefs and works out page steps. No value is cached, so
 * each getter asks the store again. Switches are kept as ints, and any non-zero value reads as
 * true. Volume and field of view are limited both on reading and on writing, so an out-of-range
 * value already in the store still comes out usable, while sensitivity and jump button size pass
 * through unchanged.
 */
#include "ui/SettingsUtils.h"

#include <algorithm>
#include <cmath>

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

namespace {

// A stored float kept in range; a value that is no number reads as the default.
float Clamped(const char* key, float fallback, float low, float high) {
    const float v = engine::PlayerPrefs::GetFloat(key, fallback);
    // The finite test comes first because NaN compares false with both bounds and std::clamp would
    // hand it back. Infinity also gives the fallback, not the nearer bound.
    return std::isfinite(v) ? std::clamp(v, low, high) : fallback;
}

}  // namespace

float SettingsUtils::GetMasterVolume() {
    return Clamped(MasterVolumeKey, DefaultMasterVolume, 0.0f, 1.0f);
}

void SettingsUtils::SetMasterVolume(float value) {
    // 1.3 is stored as 1.0 and -0.2 as 0.0; NaN or infinity stores the default.
    engine::PlayerPrefs::SetFloat(MasterVolumeKey, std::isfinite(value) ? std::clamp(value, 0.0f, 1.0f)
                                                                        : DefaultMasterVolume);
}

bool SettingsUtils::GetInvertMouseY() {
    return engine::PlayerPrefs::GetInt(InvertMouseYKey, 0) != 0;
}

void SettingsUtils::SetInvertMouseY(bool value) {
    engine::PlayerPrefs::SetInt(InvertMouseYKey, value ? 1 : 0);
}

float SettingsUtils::GetFieldOfView() {
    return Clamped(FieldOfViewKey, DefaultFieldOfView, MinFieldOfView, MaxFieldOfView);
}

void SettingsUtils::SetFieldOfView(float degrees) {
    // 130 is stored as 110 and 30 as 50, but infinity becomes the default 70, not 110.
    engine::PlayerPrefs::SetFloat(FieldOfViewKey, std::isfinite(degrees)
                                                      ? std::clamp(degrees, MinFieldOfView, MaxFieldOfView)
                                                      : DefaultFieldOfView);
}

bool SettingsUtils::GetFullscreen() {
    return engine::PlayerPrefs::GetInt(FullscreenKey, 0) != 0;
}

void SettingsUtils::SetFullscreen(bool value) {
    engine::PlayerPrefs::SetInt(FullscreenKey, value ? 1 : 0);
}

bool SettingsUtils::GetGhosts() {
    // The fallback is 1 here, unlike the other switches, so ghosts are on until a 0 is stored.
    return engine::PlayerPrefs::GetInt(GhostsKey, 1) != 0;
}

void SettingsUtils::SetGhosts(bool value) {
    engine::PlayerPrefs::SetInt(GhostsKey, value ? 1 : 0);
}

bool SettingsUtils::GetShareBestTimes() {
    return engine::PlayerPrefs::GetInt(ShareBestTimesKey, 0) != 0;
}

void SettingsUtils::SetShareBestTimes(bool value) {
    engine::PlayerPrefs::SetInt(ShareBestTimesKey, value ? 1 : 0);
}

std::string SettingsUtils::GetOnlineNick() {
    return engine::PlayerPrefs::GetString(OnlineNickKey, "");
}

void SettingsUtils::SetOnlineNick(const std::string& nick) {
    engine::PlayerPrefs::SetString(OnlineNickKey, nick);
}

// With 3 pages, 2 + 1 = 3 wraps to 0 and 0 - 1 = -1 wraps to 2. An overshoot lands on the end
// page, not on a remainder: with 5 pages, 3 + 4 = 7 gives 0, not 2. The early return matters for a
// step back with no pages, which would otherwise give -1.
int SettingsUtils::StepPage(int current, int direction, int count) {
    if (count <= 0) return 0;
    int next = current + direction;
    if (next < 0) next = count - 1;
    if (next > count - 1) next = 0;
    return next;
}

}  // namespace Skyhop
