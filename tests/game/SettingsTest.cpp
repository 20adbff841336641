/*
 * Pins how the settings getters and setters sit on top of the player prefs: a value set comes back
 * through its getter and from the store under its own key, while a missing or wrongly typed value
 * reads as the default. Several checks go behind the getters and delete, retype or overwrite the
 * stored value, so the key names and storage types are part of what is tested. The fixture tests
 * count on no setting being stored when they start. Page stepping needs no fixture, since its
 * result depends on its arguments alone.
 */
#include <gtest/gtest.h>

#include "engine/data/Prefs.h"
#include "tests/game/GameFixture.h"
#include "ui/SettingsUtils.h"

namespace {

using Skyhop::SettingsUtils;

class SettingsTest : public gametest::ResourcesTest {};

TEST_F(SettingsTest, DefaultsUntilAValueIsStored) {
    EXPECT_EQ(SettingsUtils::GetCameraSensitivity(), 2.0f);
    EXPECT_EQ(SettingsUtils::GetJumpButtonSize(), 1.0f);

    SettingsUtils::SetCameraSensitivity(3.25f);
    SettingsUtils::SetJumpButtonSize(0.6f);
    EXPECT_EQ(SettingsUtils::GetCameraSensitivity(), 3.25f);
    EXPECT_EQ(SettingsUtils::GetJumpButtonSize(), 0.6f);
    // Stored as floats under the two keys, each on its own.
    EXPECT_EQ(engine::PlayerPrefs::GetFloat("CameraSensitivity", -1), 3.25f);
    // The -1 passed as default is no value the test stores, so a missing key shows up as a
    // failure.
    EXPECT_EQ(engine::PlayerPrefs::GetFloat("JumpButtonSize", -1), 0.6f);

    // Deleting one key brings back that default alone: the button returns to 1.0 while the camera
    // stays at 3.25.
    engine::PlayerPrefs::DeleteKey("JumpButtonSize");
    EXPECT_EQ(SettingsUtils::GetJumpButtonSize(), 1.0f);
    EXPECT_EQ(SettingsUtils::GetCameraSensitivity(), 3.25f);
}

TEST_F(SettingsTest, AValueOfAnotherTypeReadsAsTheDefault) {
    // Text under a float key is neither parsed nor read as 0.
    engine::PlayerPrefs::SetString("CameraSensitivity", "fast");
    EXPECT_EQ(SettingsUtils::GetCameraSensitivity(), 2.0f);
}

TEST_F(SettingsTest, DesktopSettingsHaveDefaultsAndStayInRange) {
    EXPECT_EQ(SettingsUtils::GetMasterVolume(), 1.0f);
    EXPECT_FALSE(SettingsUtils::GetInvertMouseY());
    EXPECT_EQ(SettingsUtils::GetFieldOfView(), 70.0f);
    EXPECT_FALSE(SettingsUtils::GetFullscreen());

    SettingsUtils::SetMasterVolume(0.4f);
    SettingsUtils::SetInvertMouseY(true);
    SettingsUtils::SetFieldOfView(90);
    SettingsUtils::SetFullscreen(true);
    EXPECT_EQ(SettingsUtils::GetMasterVolume(), 0.4f);
    EXPECT_TRUE(SettingsUtils::GetInvertMouseY());
    EXPECT_EQ(SettingsUtils::GetFieldOfView(), 90.0f);
    EXPECT_TRUE(SettingsUtils::GetFullscreen());
    // Beside the other two, each under its own key; the older two keep their defaults.
    EXPECT_EQ(engine::PlayerPrefs::GetFloat("MasterVolume", -1), 0.4f);
    // Booleans are stored as ints, 1 for true, and -1 would mean that nothing was stored.
    EXPECT_EQ(engine::PlayerPrefs::GetInt("InvertMouseY", -1), 1);
    EXPECT_EQ(engine::PlayerPrefs::GetFloat("FieldOfView", -1), 90.0f);
    EXPECT_EQ(engine::PlayerPrefs::GetInt("Fullscreen", -1), 1);
    EXPECT_EQ(SettingsUtils::GetCameraSensitivity(), 2.0f);

    // Out of range on the way in, or edited in the store, comes back in range.
    SettingsUtils::SetMasterVolume(3);
    EXPECT_EQ(SettingsUtils::GetMasterVolume(), 1.0f);
    // The view angle is kept within 50 to 110. The 400 below is written past the setter, so the
    // getter has to clamp by itself.
    SettingsUtils::SetFieldOfView(10);
    EXPECT_EQ(SettingsUtils::GetFieldOfView(), 50.0f);
    engine::PlayerPrefs::SetFloat("FieldOfView", 400);
    EXPECT_EQ(SettingsUtils::GetFieldOfView(), 110.0f);
    engine::PlayerPrefs::SetFloat("MasterVolume", -1);
    EXPECT_EQ(SettingsUtils::GetMasterVolume(), 0.0f);
}

TEST(SettingsPages, StepsWrapAroundBothEnds) {
    struct Case {
        int current, direction, count, expected;
    };
    // The result wraps into 0 to count - 1: page 2 plus 1 of 3 gives 0, and page 0 minus 1 gives
    // 2, where a bare % would leave -1. A count of 0 must give 0, not a division by zero.
    const Case cases[] = {
        {0, 1, 3, 1}, {1, 1, 3, 2},  {2, 1, 3, 0}, {0, -1, 3, 2}, {2, -1, 3, 1},
        {0, 1, 1, 0}, {0, -1, 1, 0}, {0, 1, 0, 0}, {0, -1, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SettingsUtils::StepPage(c.current, c.direction, c.count), c.expected)
            << c.current << " + " << c.direction << " of " << c.count;
    }
}

}  // namespace
