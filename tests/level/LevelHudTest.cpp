// The level scene's aids on the desktop: touch controls only for touch players, the key hints, the timer,
// the best time kept per level and shown on the level-passed panel.
#include <gtest/gtest.h>

#include "engine/kit/TouchControlsGate.h"
#include "game/BestTimes.h"
#include "game/LevelHud.h"
#include "game/LevelRunTimer.h"
#include "engine/audio/AudioSystem.h"
#include "engine/render/MeshComponents.h"
#include "engine/ui/Slider.h"
#include "engine/ui/InputField.h"
#include "ui/SettingsUtils.h"
#include "ui/Toast.h"
#include "tests/level/LevelFixture.h"

namespace leveltest {
namespace {

// The desktop lists every settings page in one scroll: turns the wheel over it until `name` is wholly in
// its window. False when the wheel never brings it there.
bool ScrollSettingsTo(engine::ui::UiTestDriver& ui, const char* name) {
    engine::SceneObject* view = engine::ui::FindWidget("SettingsPanel/Panel/PagesScroll/Viewport");
    engine::SceneObject* target = engine::ui::FindWidget(name);
    if (!view || !target) return false;
    for (int i = 0; i < 60; ++i) {
        const engine::Rect v = view->GetComponent<engine::RectTransform>()->screenRect();
        const engine::Rect t = target->GetComponent<engine::RectTransform>()->screenRect();
        if (t.x >= v.x && t.y >= v.y && t.x + t.width <= v.x + v.width && t.y + t.height <= v.y + v.height)
            return true;
        if (!ui.Scroll(view, -1)) return false;
        ui.Step(2);
    }
    return false;
}

// Clicks below are the mouse's: a finger's tap would make the player a touch player.
constexpr const char* Controls = "Canvas/SafeArea/PlayerControlsPanel/PlayerControls";

TEST_F(LevelScene, TheDesktopShowsNoTouchControlsUntilAFingerTouches) {
    PlayMap(Walkway(12));
    EXPECT_TRUE(ui.Shown("PlayerControlsPanel"));
    EXPECT_FALSE(ui.Shown(Controls));
    // Keys and mouse do not count as touch.
    ui.TapKey(engine::KeyCode::W);
    ui.input().Click({400, 300});
    h.Step(2);
    EXPECT_FALSE(ui.Shown(Controls));

    ui.input().TouchDown(3, {900, 400});
    h.Step(2);
    ui.input().TouchUp(3);
    h.Step(2);
    EXPECT_TRUE(ui.Shown(Controls));
    // Remembered for the next level scene.
    PlayMap(Walkway(5), "2018_13", 13);
    EXPECT_TRUE(ui.Shown(Controls));
}

TEST_F(LevelScene, APhoneShowsTheTouchControlsFromTheStartAndNoKeyHints) {
    engine::Application::SetPlatformOverride(engine::RuntimePlatform::Android);
    PlayMap(Walkway(12));
    EXPECT_TRUE(ui.Shown(Controls));
    EXPECT_TRUE(ui.Shown("Canvas/SafeArea/PlayerControlsPanel/PlayerControls/JumpButton"));
    EXPECT_FALSE(ui.Shown("KeyHints"));
}

TEST_F(LevelScene, KeyHintsShowForTheFirstSecondsAndInThePauseMenu) {
    PlayMap(Walkway(12));
    EXPECT_TRUE(ui.Shown("KeyHints"));
    EXPECT_NE(ui.TextAt("KeyHints").find("R restart"), std::string::npos);
    EXPECT_TRUE(ui.Shown("CenterDot"));
    h.StepSeconds(Skyhop::Level::LevelHud::HintSeconds);
    EXPECT_FALSE(ui.Shown("KeyHints"));
    EXPECT_TRUE(ui.Shown("CenterDot"));

    ui.TapKey(engine::KeyCode::Escape);  // the cursor is captured while playing
    EXPECT_TRUE(ui.Shown("KeyHints"));
    EXPECT_FALSE(ui.Shown("CenterDot") || ui.Shown("TimerText"));
    // Not over an overlay: the settings panel has the screen to itself.
    ASSERT_TRUE(ui.Click("SettingsButton"));
    h.Step();
    EXPECT_FALSE(ui.Shown("KeyHints"));
}

TEST_F(LevelScene, TheTimerWaitsForTheFirstMoveAndStopsWhilePaused) {
    PlayMap(Walkway(30));
    auto* timer = h.FindObjectOfType<Skyhop::Level::LevelRunTimer>();
    ASSERT_NE(timer, nullptr);
    h.StepSeconds(1.0);
    EXPECT_FALSE(timer->started());
    EXPECT_EQ(ui.TextAt("TimerText"), "0:00.00");

    WalkUntil([] { return false; }, 1.0);
    EXPECT_TRUE(timer->started());
    EXPECT_NEAR(timer->elapsed(), 1.0f, 0.05f);
    ui.TapKey(engine::KeyCode::Escape);
    const float paused = timer->elapsed();
    h.StepSeconds(2.0);
    EXPECT_EQ(timer->elapsed(), paused);
    ASSERT_TRUE(ui.Click("ResumeButton"));
    h.StepSeconds(0.5);
    EXPECT_NEAR(timer->elapsed(), paused + 0.5f, 0.05f);
    EXPECT_EQ(ui.TextAt("TimerText"), Skyhop::BestTimes::Format(timer->elapsed()));

    // A restart is a fresh attempt, waiting for a move again.
    ui.TapKey(engine::KeyCode::Escape);
    ASSERT_TRUE(ui.Click("RestartButton"));
    ui.StepTransition();
    EXPECT_FALSE(timer->started());
    EXPECT_EQ(timer->elapsed(), 0.0f);
}

TEST_F(LevelScene, ThePassedPanelShowsTheTimeTheBestAndANewBestOnlyWhenFaster) {
    const std::string map = Walkway(12, {{1, 1, 8}});
    PlayMap(map);
    ASSERT_TRUE(WalkUntil([&] { return State() == LevelUiState::Finish; }, 5));
    const std::optional<float> first = Skyhop::BestTimes::Get("2018_12");
    ASSERT_TRUE(first);
    const std::string firstText = Skyhop::BestTimes::Format(*first);
    h.Step();
    EXPECT_TRUE(ui.Shown("ResultText") && ui.Shown("NewBestText"));
    EXPECT_EQ(ui.TextAt("ResultText"), "Time: " + firstText + "   Best: " + firstText);
    EXPECT_EQ(ui.TextAt("NewBestText"), "New best!");
    // The share panel over it hides the line with the buttons.
    ASSERT_TRUE(ui.Click("ShareButton"));
    h.Step();
    EXPECT_FALSE(ui.Shown("ResultText"));

    // A slower attempt keeps the best and says no "new best".
    PlayMap(map);
    input->SetJoystick({0, 1});
    h.Step();  // the first move starts the clock, which runs on while the player stands
    input->SetJoystick({0, 0});
    h.StepSeconds(1.5);
    ASSERT_TRUE(WalkUntil([&] { return State() == LevelUiState::Finish; }, 5));
    h.StepSeconds(1.5);
    EXPECT_EQ(Skyhop::BestTimes::Get("2018_12"), first);
    EXPECT_EQ(std::count(prefsWritten.begin(), prefsWritten.end(), "best_time_2018_12"), 1);
    EXPECT_TRUE(ui.Shown("ResultText"));
    EXPECT_FALSE(ui.Shown("NewBestText"));
    EXPECT_NE(ui.TextAt("ResultText").find("   Best: " + firstText), std::string::npos);
    EXPECT_EQ(ui.TextAt("ResultText").find("Time: " + firstText), std::string::npos);
}

}  // namespace
}  // namespace leveltest

namespace leveltest {
namespace {

// The desktop's pages of the settings panel: saved on back and applied to the player's camera and mouse.
TEST_F(LevelScene, DesktopSettingsAreSavedOnBackAndApplyToThePlayer) {
    PlayMap(Walkway(12));
    auto* camera = h.Find("Player/Camera")->GetComponent<engine::Camera>();
    EXPECT_EQ(camera->fieldOfView, 70.0f);
    EXPECT_FALSE(input->invertMouseY);
    ui.TapKey(engine::KeyCode::Escape);
    ASSERT_TRUE(ui.Click("SettingsButton"));
    h.Step();
    ASSERT_TRUE(ui.Shown("SettingsPanel"));
    auto* fov = engine::ui::FindWidget("FieldOfViewSlider")->GetComponent<engine::Slider>();
    auto* volume = engine::ui::FindWidget("MasterVolumeSlider")->GetComponent<engine::Slider>();
    EXPECT_EQ(fov->value(), 70.0f);
    EXPECT_EQ(volume->value(), 1.0f);
    fov->SetValue(95);
    volume->SetValue(0.25f);
    ASSERT_TRUE(ScrollSettingsTo(ui, "InvertMouseYButton"));
    EXPECT_TRUE(ui.Shown("InvertMouseYButton"));
    EXPECT_EQ(ui.TextAt("InvertMouseYButton"), "Off");
    ASSERT_TRUE(ui.Click("InvertMouseYButton"));
    EXPECT_EQ(ui.TextAt("InvertMouseYButton"), "On");
    // Nothing is stored before back.
    EXPECT_FALSE(engine::PlayerPrefs::HasKey("FieldOfView"));

    ASSERT_TRUE(ui.Click("SettingsPanel/Panel/BackButton"));
    EXPECT_EQ(Skyhop::SettingsUtils::GetFieldOfView(), 95.0f);
    EXPECT_EQ(Skyhop::SettingsUtils::GetMasterVolume(), 0.25f);
    EXPECT_TRUE(Skyhop::SettingsUtils::GetInvertMouseY());
    EXPECT_EQ(camera->fieldOfView, 95.0f);
    EXPECT_TRUE(input->invertMouseY);
    EXPECT_EQ(engine::AudioSystem::masterVolume(), 0.25f);
    EXPECT_TRUE(ui.Shown("ResumeButton"));

    // The next level starts with them.
    PlayMap(Walkway(5), "2018_13", 13);
    EXPECT_EQ(h.Find("Player/Camera")->GetComponent<engine::Camera>()->fieldOfView, 95.0f);
    EXPECT_TRUE(h.Find("Player")->GetComponent<engine::KitInput>()->invertMouseY);
}

// Sharing best times needs a name for the boards: turned on without one it stays off and says so.
TEST_F(LevelScene, SharingBestTimesIsOffUntilTurnedOnWithAName) {
    PlayMap(Walkway(12));
    EXPECT_FALSE(Skyhop::SettingsUtils::GetShareBestTimes());
    auto open = [&] {
        ui.TapKey(engine::KeyCode::Escape);
        ASSERT_TRUE(ui.Click("SettingsButton"));
        h.Step();
        ASSERT_TRUE(ScrollSettingsTo(ui, "ShareBestTimesButton"));
        ASSERT_TRUE(ui.Shown("ShareBestTimesButton"));
    };
    auto close = [&] {
        ASSERT_TRUE(ui.Click("SettingsPanel/Panel/BackButton"));
        h.Step();
        ui.TapKey(engine::KeyCode::Escape);
        h.Step();
    };
    open();
    EXPECT_EQ(ui.TextAt("ShareBestTimesButton"), "Off");
    ASSERT_TRUE(ui.Click("ShareBestTimesButton"));
    EXPECT_EQ(ui.TextAt("ShareBestTimesButton"), "On");
    close();
    EXPECT_FALSE(Skyhop::SettingsUtils::GetShareBestTimes()) << "no name yet";
    auto* toast = h.FindObjectOfType<Skyhop::Toast>();
    ASSERT_NE(toast, nullptr);
    EXPECT_EQ(ui.TextAt("ShareBestTimesButton"), "Off");

    open();
    ASSERT_TRUE(ui.Click("ShareBestTimesButton"));
    engine::ui::FindWidget("OnlineNickField")->GetComponent<engine::InputField>()->SetText("  Ann  ");
    close();
    EXPECT_TRUE(Skyhop::SettingsUtils::GetShareBestTimes());
    EXPECT_EQ(Skyhop::SettingsUtils::GetOnlineNick(), "Ann");
}

}  // namespace
}  // namespace leveltest
