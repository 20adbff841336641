// The level scene end to end on small maps: finish, hurt, falling out, restart, the background, leaving.
#include <gtest/gtest.h>

#include "engine/input/Input.h"
#include "game/BestTimes.h"
#include "tests/level/LevelFixture.h"

namespace leveltest {
namespace {

using engine::Vector3;

TEST_F(LevelScene, WalkingOntoAFinishBlockOffersTheInterstitialReportsAndUnlocksTheNextLevel) {
    // The finish report is sent only on a phone. The next test runs the same walk without this
    // override and expects no events at all.
    engine::Application::SetPlatformOverride(engine::RuntimePlatform::Android);
    auto next = std::make_shared<Skyhop::TextLevelInfo>("2018_13", 13, Walkway(5));
    // The finish block sits in cell 8 along z. Passing next gives the level a successor, so there
    // is something to unlock and NextLevelButton has somewhere to lead.
    PlayMap(Walkway(12, {{1, 1, 8}}), "2018_12", 12, next);
    EXPECT_EQ(State(), LevelUiState::GamePlay);
    EXPECT_TRUE(ui.Shown("PauseButton") && ui.Shown("PlayerControlsPanel"));
    EXPECT_TRUE(movement->enabled());
    // The start is the centre of cell 1 along z, hence 1.5.
    EXPECT_NEAR(PlayerPosition().z, 1.5f, 1e-3f);

    ASSERT_TRUE(WalkUntil([&] { return State() == LevelUiState::Finish; }, 5));
    // The ad comes first, then the report and the unlock, then the state.
    const int ad = timeline.IndexOf("interstitial", "shown");
    // The index is asserted first because the comparison below would also hold for a negative one,
    // so an ad that was missing could pass as an early one.
    ASSERT_GE(ad, 0);
    EXPECT_LT(ad, timeline.IndexOf("prefs", "level_2018_13"));
    EXPECT_LT(timeline.IndexOf("prefs", "level_2018_13"), timeline.IndexOf("state", "Finish"));
    EXPECT_EQ(timeline.Count("interstitial", "shown"), 1);
    ASSERT_EQ(analytics->events().size(), 1u);
    EXPECT_EQ(analytics->events()[0].level, "2018_12");
    EXPECT_EQ(analytics->events()[0].through, 1);
    EXPECT_TRUE(engine::PlayerPrefs::HasKey("level_2018_13"));
    EXPECT_EQ(engine::PlayerPrefs::GetString("level_2018_13"), "{}");

    EXPECT_TRUE(ui.Shown("NextLevelButton"));
    EXPECT_TRUE(ui.Shown("RestartButton") && ui.Shown("MainMenuButton") && ui.Shown("RateGameButton") &&
                ui.Shown("ShareButton"));
    EXPECT_TRUE(ui.Shown("PausePanel") && ui.Shown("LevelNameText"));
    EXPECT_FALSE(ui.Shown("ResumeButton") || ui.Shown("CanNotPassLevelButton") || ui.Shown("SettingsButton"));
    EXPECT_FALSE(ui.Shown("PauseButton") || ui.Shown("PlayerControlsPanel"));
    EXPECT_EQ(ui.TextAt("StateText"), "Level passed!");
    EXPECT_FALSE(movement->enabled());
    // The attempt's time is kept after the state is in, and only once.
    EXPECT_LT(timeline.IndexOf("state", "Finish"), timeline.IndexOf("prefs", "best_time_2018_12"));
    EXPECT_EQ(timeline.Count("banner", "hide"), 1);
    const std::optional<float> best = Skyhop::BestTimes::Get("2018_12");
    ASSERT_TRUE(best);
    // The upper bound matches the limit given to WalkUntil above; the lower one rules out a time
    // that was stored as zero or taken at the start.
    EXPECT_GT(*best, 1.0f);
    EXPECT_LT(*best, 5.0f);

    // Touching the finish again in Finish repeats the ad, the report and the unlock, not the widgets.
    ui.harness()
        .Find("Canvas/SafeArea/PausePanel/Frame/StateText")
        ->GetComponent<engine::Text>()
        ->SetText("kept");
    // Movement is off in Finish, so the test moves the player by hand: off the block to cell 5,
    // two steps, then back to 8.5, the centre of cell 8, which makes a fresh touch.
    player->transform().SetPosition({1.5f, 1.9f, 5.5f});
    h.Step(2);
    player->transform().SetPosition({1.5f, 1.9f, 8.5f});
    h.Step(2);
    EXPECT_EQ(timeline.Count("interstitial", "shown"), 2);
    EXPECT_EQ(analytics->events().size(), 2u);
    // The list of writes is counted because the key already exists with the same value, so HasKey
    // could not tell a second unlock from the first.
    EXPECT_EQ(std::count(prefsWritten.begin(), prefsWritten.end(), "level_2018_13"), 2);
    EXPECT_EQ(timeline.Count("state", "Finish"), 1);
    // The marker survives only if the second touch left the widgets alone; a refresh would have
    // put "Level passed!" back.
    EXPECT_EQ(ui.TextAt("StateText"), "kept");
    EXPECT_EQ(std::count(prefsWritten.begin(), prefsWritten.end(), "best_time_2018_12"), 1);
    // Together with the single write above, this shows that the second touch neither records a new
    // time nor disturbs the stored one.
    EXPECT_EQ(Skyhop::BestTimes::Get("2018_12"), best);
}

TEST_F(LevelScene, OffAPhoneNoAnalyticsEventIsSent) {
    // No platform is set and no next level is given, so the finish is reached just as above but
    // the event list has to stay empty.
    PlayMap(Walkway(6, {{1, 1, 3}}));
    ASSERT_TRUE(WalkUntil([&] { return State() == LevelUiState::Finish; }, 3));
    EXPECT_TRUE(analytics->events().empty());
}

TEST_F(LevelScene, AHurtBlockFailsWithTheFizzAndAgainInFailOnlyPlaysTheSound) {
    // The second list of Walkway holds the hurt blocks. With no finish block on the map, the walk
    // can end only in Fail.
    PlayMap(Walkway(12, {}, {{1, 1, 5}}));
    ASSERT_TRUE(WalkUntil([&] { return State() == LevelUiState::Fail; }, 4));
    EXPECT_EQ(HazardSounds(), std::vector<std::string>{"FizzSound"});
    EXPECT_EQ(timeline.Count("interstitial", "shown"), 0);
    EXPECT_EQ(ui.TextAt("StateText"), "Level not passed");
    EXPECT_TRUE(ui.Shown("CanNotPassLevelButton") && ui.Shown("RestartButton") && ui.Shown("MainMenuButton"));
    EXPECT_FALSE(ui.Shown("ResumeButton") || ui.Shown("NextLevelButton") || ui.Shown("SettingsButton"));
    EXPECT_FALSE(movement->enabled());

    // The player is taken off the hurt block and put back on it, since movement is off in Fail and
    // it could not walk there again.
    player->transform().SetPosition({1.5f, 1.9f, 2.5f});
    h.Step(2);
    player->transform().SetPosition({1.5f, 1.9f, 5.5f});
    h.Step(2);
    EXPECT_EQ(HazardSounds(), (std::vector<std::string>{"FizzSound", "FizzSound"}));
    // Two sounds but one state entry: the second touch is heard without entering Fail again, so
    // the panel is not rebuilt.
    EXPECT_EQ(timeline.Count("state", "Fail"), 1);
    EXPECT_EQ(State(), LevelUiState::Fail);
}

TEST_F(LevelScene, FallingOutCountsOnceHoweverLongTheFallAndAgainAfterRestart) {
    // Three cells with neither finish nor hurt block: walking off the end is the one way to fail
    // here, and the limit passed to WalkUntil has to cover the walk and the fall.
    PlayMap(Walkway(3));
    ASSERT_TRUE(WalkUntil([&] { return State() == LevelUiState::Fail; }, 6));
    EXPECT_LT(PlayerPosition().y, -100.0f);
    EXPECT_TRUE(controller->triggered());
    // Keep the body falling far past the limit: nothing more is counted.
    movement->SetEnabled(true);
    h.StepSeconds(2.0);
    // Two more seconds of falling take the body well below the limit, so the counts below would
    // grow if the height were judged afresh on each step.
    EXPECT_LT(PlayerPosition().y, -150.0f);
    EXPECT_EQ(HazardSounds(), std::vector<std::string>{"FallsSound"});
    EXPECT_EQ(timeline.Count("state", "Fail"), 1);

    ASSERT_TRUE(ui.Tap("RestartButton"));
    ui.StepTransition();
    EXPECT_EQ(State(), LevelUiState::GamePlay);
    // The flag that held the long fall to one count has to be down again after a restart, so that
    // the second fall is counted like the first.
    EXPECT_FALSE(controller->triggered());
    ASSERT_TRUE(WalkUntil([&] { return State() == LevelUiState::Fail; }, 6));
    EXPECT_EQ(HazardSounds(), (std::vector<std::string>{"FallsSound", "FallsSound"}));
    EXPECT_EQ(timeline.Count("state", "Fail"), 2);
}

// One row of the limit check: the height the player is put at, and whether that height has to
// count as falling out.
struct HeightCase {
    float y;
    bool counts;
};

class FallLimit : public LevelScene, public ::testing::WithParamInterface<HeightCase> {};

TEST_P(FallLimit, OnlyStrictlyBelowMinusOneHundredCounts) {
    PlayMap(Walkway(3));
    // Held still in the pause menu, where the fall is still watched.
    controller->SetState(LevelUiState::Pause);
    // Standing still matters most for the row at exactly -100: a body that kept falling would be
    // below the limit within the three steps, and the strict comparison could not be tested.
    player->transform().SetPosition({1.5f, GetParam().y, 1.5f});
    h.Step(3);
    EXPECT_EQ(controller->triggered(), GetParam().counts);
    // A fall that counts replaces the pause menu with Fail; one that does not leaves the pause as
    // it was.
    EXPECT_EQ(State(), GetParam().counts ? LevelUiState::Fail : LevelUiState::Pause);
    EXPECT_EQ(HazardSounds().size(), GetParam().counts ? 1u : 0u);
}

// Names are picked by position, so this array must keep the order and the length of the values
// below. A new height needs its name in the same place.
std::string HeightName(const ::testing::TestParamInfo<HeightCase>& info) {
    static const char* const names[] = {"JustAbove", "Exactly", "JustBelow", "FarBelow"};
    return names[info.index];
}

// The first three rows bracket the limit: -99.99 and -100 itself do not count, -100.01 does. The
// last shows that a height far beyond it counts the same way.
INSTANTIATE_TEST_SUITE_P(Heights, FallLimit,
                         ::testing::Values(HeightCase{-99.99f, false}, HeightCase{-100.0f, false},
                                           HeightCase{-100.01f, true}, HeightCase{-5000.0f, true}),
                         HeightName);

TEST_F(LevelScene, RestartPutsThePlayerAtTheStartBehindTheTransition) {
    PlayMap(Walkway(12, {}, {{1, 1, 6}}));
    // The view is tilted beforehand so that the zero angle expected after the restart proves a
    // reset and not an untouched default.
    look->SetVerticalAngle(30);
    ASSERT_TRUE(WalkUntil([&] { return State() == LevelUiState::Fail; }, 4));
    const Vector3 failedAt = PlayerPosition();
    // This makes sure the player failed far from the start at 1.5; otherwise the position checks
    // after the restart would prove nothing.
    ASSERT_GT(failedAt.z, 5.5f);

    // No overlay has an alpha of -1, so the comparison with 1 below also fails if GamePlay is
    // never announced.
    float alphaAtTeleport = -1;
    // The alpha is read inside the notification because by the time the test looks again the
    // overlay may have moved on. A value of 1 means the game restarted behind a full cover.
    controller->StateChanged.Subscribe([&](LevelUiState s) {
        if (s == LevelUiState::GamePlay) alphaAtTeleport = OverlayAlpha();
    });
    ASSERT_TRUE(ui.Tap("RestartButton"));
    // A single step leaves the overlay partly opaque, which is the moment to see that the state
    // and the player are still those of the failed attempt.
    h.Step();
    // Covering: nothing has moved yet.
    ASSERT_TRUE(Overlay()->activeSelf());
    EXPECT_GT(OverlayAlpha(), 0.0f);
    EXPECT_LT(OverlayAlpha(), 1.0f);
    EXPECT_EQ(State(), LevelUiState::Fail);
    EXPECT_NEAR(PlayerPosition().z, failedAt.z, 1e-4f);

    // The first call carries the transition to the covered point, where the restart happens; the
    // second one below lets it uncover.
    ui.StepTransition();
    EXPECT_EQ(alphaAtTeleport, 1.0f);
    EXPECT_EQ(State(), LevelUiState::GamePlay);
    EXPECT_NEAR(PlayerPosition().x, 1.5f, 1e-3f);
    EXPECT_NEAR(PlayerPosition().z, 1.5f, 1e-3f);
    // The player is put slightly above the floor and settles to 1.9, so the height is checked
    // loosely here and to a thousandth once the overlay has gone.
    EXPECT_NEAR(PlayerPosition().y, 2.0f, 0.15f);
    EXPECT_NEAR(player->transform().eulerAngles().y, 0.0f, 1e-3f);
    EXPECT_EQ(look->verticalAngle(), 0.0f);
    EXPECT_TRUE(movement->enabled());
    EXPECT_TRUE(ui.Shown("PauseButton"));
    // Then it uncovers.
    ui.StepTransition();
    EXPECT_FALSE(Overlay()->activeSelf());
    EXPECT_NEAR(PlayerPosition().y, 1.9f, 1e-3f);
}

// One row of the background check: the state when the app is sent away, and the state expected
// both while it is away and after it is back.
struct BackgroundCase {
    LevelUiState before;
    LevelUiState after;
};

class Background : public LevelScene, public ::testing::WithParamInterface<BackgroundCase> {};

TEST_P(Background, PausesOnlyAGameInPlayAndComingBackChangesNothing) {
    PlayMap(Walkway(5));
    controller->SetState(GetParam().before);
    // Sending true puts the app in the background and false brings it back. The state is checked
    // after both, so a return that resumed play by itself would be caught.
    engine::Application::SendPause(true);
    h.Step();
    EXPECT_EQ(State(), GetParam().after);
    engine::Application::SendPause(false);
    h.Step();
    EXPECT_EQ(State(), GetParam().after);
}

// GamePlay is the one row whose state changes; the other three have to come out as they went in.
INSTANTIATE_TEST_SUITE_P(States, Background,
                         ::testing::Values(BackgroundCase{LevelUiState::GamePlay, LevelUiState::Pause},
                                           BackgroundCase{LevelUiState::Pause, LevelUiState::Pause},
                                           BackgroundCase{LevelUiState::Finish, LevelUiState::Finish},
                                           BackgroundCase{LevelUiState::Fail, LevelUiState::Fail}),
                         [](const auto& info) {
                             // Tests are named after the starting state and gtest needs unique
                             // names, so a state can stand in the before column only once.
                             return std::string(Skyhop::Level::ToString(info.param.before));
                         });

TEST_F(LevelScene, PauseAndResumeSwitchTheWidgetsTheBannerAndTheControls) {
    PlayMap(Walkway(5));
    ASSERT_TRUE(ui.Tap("PauseButton"));
    EXPECT_EQ(State(), LevelUiState::Pause);
    EXPECT_EQ(ui.TextAt("StateText"), "Pause");
    EXPECT_TRUE(ui.Shown("ResumeButton") && ui.Shown("SettingsButton") && ui.Shown("CanNotPassLevelButton"));
    EXPECT_TRUE(ui.Shown("RestartButton") && ui.Shown("MainMenuButton") && ui.Shown("RateGameButton") &&
                ui.Shown("ShareButton"));
    EXPECT_FALSE(ui.Shown("NextLevelButton") || ui.Shown("PauseButton") || ui.Shown("PlayerControlsPanel"));
    EXPECT_FALSE(movement->enabled());
    // The state entry is the last one on the timeline, so the banner has already been hidden when
    // listeners hear of the new state.
    EXPECT_EQ(timeline.Lines().back(), "state Pause");
    EXPECT_EQ(timeline.Count("banner", "hide"), 1);

    ASSERT_TRUE(ui.Tap("ResumeButton"));
    EXPECT_EQ(State(), LevelUiState::GamePlay);
    EXPECT_TRUE(ui.Shown("PauseButton") && ui.Shown("PlayerControlsPanel"));
    EXPECT_FALSE(ui.Shown("PausePanel") || ui.Shown("ResumeButton") || ui.Shown("StateText"));
    EXPECT_TRUE(movement->enabled());
    // A lower bound, because starting the level may have shown the banner as well; what matters is
    // that it is shown in play.
    EXPECT_GE(timeline.Count("banner", "show"), 1);
    EXPECT_EQ(timeline.Lines().back(), "state GamePlay");
}

TEST_F(LevelScene, EscapePausesAndResumesAndTheCursorIsCapturedOnlyInPlay) {
    PlayMap(Walkway(5));
    EXPECT_EQ(engine::Cursor::lockState(), engine::CursorLockMode::Locked);
    ui.TapKey(engine::KeyCode::Escape);
    EXPECT_EQ(State(), LevelUiState::Pause);
    EXPECT_EQ(engine::Cursor::lockState(), engine::CursorLockMode::None);
    ui.TapKey(engine::KeyCode::Escape);
    EXPECT_EQ(State(), LevelUiState::GamePlay);
    EXPECT_EQ(engine::Cursor::lockState(), engine::CursorLockMode::Locked);

    // Over an open panel Esc is the panel's way out: the settings close, the pause menu stays.
    ui.TapKey(engine::KeyCode::Escape);
    ASSERT_TRUE(ui.Tap("SettingsButton"));
    ui.TapKey(engine::KeyCode::Escape);
    EXPECT_EQ(State(), LevelUiState::Pause);
    EXPECT_FALSE(ui.Shown("SettingsPanel"));
    EXPECT_TRUE(ui.Shown("ResumeButton"));
    // Enter presses the pause menu's default: resume.
    ui.TapKey(engine::KeyCode::Return);
    EXPECT_EQ(State(), LevelUiState::GamePlay);
    // In Fail, Esc does nothing.
    controller->SetState(LevelUiState::Fail);
    ui.TapKey(engine::KeyCode::Escape);
    EXPECT_EQ(State(), LevelUiState::Fail);
}

TEST_F(LevelScene, NextLevelLoadsTheNextOneBehindTheTransition) {
    auto next = std::make_shared<Skyhop::TextLevelInfo>("2018_13", 13, Walkway(5));
    // The next level is handed over with the map, and the same pointer is compared below in the
    // controller of the new scene.
    PlayMap(Walkway(6, {{1, 1, 3}}), "2018_12", 12, next);
    ASSERT_TRUE(WalkUntil([&] { return State() == LevelUiState::Finish; }, 3));
    bool loadingShown = false;
    // LoadingText is checked at the moment of the request, since the widgets of this scene are
    // gone once the next one is loaded.
    Skyhop::SceneUtils::SceneLoadRequested().Subscribe(
        [&](const std::string&) { loadingShown = ui.Shown("LoadingText"); });
    ASSERT_TRUE(ui.Tap("NextLevelButton"));
    EXPECT_TRUE(requested.empty());
    ui.StepTransition();
    EXPECT_EQ(requested, std::vector<std::string>{"LevelScene"});
    EXPECT_TRUE(loadingShown);
    // This static field carries the choice from one scene to the next: it is set before the load,
    // and the new controller takes its level from it.
    EXPECT_EQ(LevelController::CurrentLevelInfo, next);
    // The fixture's pointers were found in the scene that has just been left, so they are looked
    // up again before use.
    Refind();
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(controller->levelInfo(), next);
    // A little more than the loader's one-second wait, so the load has ended when it is checked.
    h.StepSeconds(1.2);
    EXPECT_TRUE(controller->loadEnded());
    EXPECT_EQ(ui.TextAt("LevelNameText"), "№: 13");
}

TEST_F(LevelScene, NextLevelAfterTheLastOneShowsTheSeriesCompleteScreen) {
    // With no next level passed, the same button leads to the closing screen instead of another
    // level.
    PlayMap(Walkway(6, {{1, 1, 3}}));
    ASSERT_TRUE(WalkUntil([&] { return State() == LevelUiState::Finish; }, 3));
    // The last level unlocks nothing; only its time is kept.
    EXPECT_EQ(prefsWritten, std::vector<std::string>{"best_time_2018_12"});
    ASSERT_TRUE(ui.Tap("NextLevelButton"));
    ui.StepTransition();
    EXPECT_EQ(requested, std::vector<std::string>{"CompletePassingLevelScene"});
}

TEST_F(LevelScene, MainMenuLeavesForTheMainSceneOnceCovered) {
    PlayMap(Walkway(5));
    ASSERT_TRUE(ui.Tap("PauseButton"));
    ASSERT_TRUE(ui.Tap("MainMenuButton"));
    EXPECT_TRUE(requested.empty());
    ui.StepTransition();
    EXPECT_EQ(requested, std::vector<std::string>{"MainScene"});
    // The request alone does not change the scene; one more step lets the load take place.
    h.Step();
    ASSERT_NE(h.scene(), nullptr);
    EXPECT_EQ(h.scene()->name(), "MainScene");
    // What the level scene leaves behind for the next one.
    EXPECT_NE(LevelController::CurrentLevelInfo, nullptr);
}

}  // namespace
}  // namespace leveltest

namespace leveltest {
namespace {

// Paused while the map still loads: the end of the load must not free the player under the pause menu.
TEST_F(LevelScene, PausedDuringTheLoadTheLoadEndKeepsThePlayerStill) {
    // The scene is loaded by hand because PlayMap returns with the level already in play, and this
    // test has to step in during the load.
    LevelController::CurrentLevelInfo = std::make_shared<Skyhop::TextLevelInfo>("2018_12", 12, Walkway(5));
    ASSERT_TRUE(h.LoadScene("LevelScene"));
    Refind();
    h.Step(3);
    ASSERT_FALSE(controller->loadEnded());
    controller->SetState(LevelUiState::Pause);
    // The bound turns a load that never ends into a failed assertion below instead of a hang.
    for (int i = 0; i < 240 && !controller->loadEnded(); ++i) h.Step();
    ASSERT_TRUE(controller->loadEnded());
    EXPECT_EQ(State(), LevelUiState::Pause);
    EXPECT_FALSE(movement->enabled());
    // Resuming frees it.
    controller->SetState(LevelUiState::GamePlay);
    EXPECT_TRUE(movement->enabled());
}

}  // namespace
}  // namespace leveltest

namespace leveltest {
namespace {

// Chunk builds run off the main thread; until the floor under the start has its collider the load is not
// over for the player (it once fell through the start floor on a busy machine).
TEST_F(LevelScene, TheLoadEndsOnlyOnceTheStartFloorHasItsCollider) {
    std::vector<std::function<void()>> held;
    // Jobs are kept instead of run, so no chunk gets its collider until the test decides. The
    // runner writes to a local vector and must be replaced before that vector goes away.
    Cubist::Chunk::SetBuildRunner([&](std::function<void()> job) { held.push_back(std::move(job)); });
    LevelController::CurrentLevelInfo = std::make_shared<Skyhop::TextLevelInfo>("2018_12", 12, Walkway(5));
    ASSERT_TRUE(h.LoadScene("LevelScene"));
    Refind();
    h.StepSeconds(2.0);  // well past the loader's one-second wait
    EXPECT_FALSE(controller->loadEnded());
    EXPECT_FALSE(movement->enabled());
    ASSERT_FALSE(held.empty());
    while (!held.empty()) {
        // The batch is taken out before it runs, because a job or the following step may queue
        // further builds, and growing the vector during the loop would invalidate it. Going round
        // until nothing is held covers those later builds too.
        auto jobs = std::move(held);
        held.clear();
        for (auto& job : jobs) job();
        h.Step();
    }
    for (int i = 0; i < 10 && !controller->loadEnded(); ++i) h.Step();
    EXPECT_TRUE(controller->loadEnded());
    EXPECT_TRUE(movement->enabled());
    // Builds now run in place as soon as they are asked for, and nothing refers to the local
    // vector any more.
    Cubist::Chunk::SetBuildRunner([](std::function<void()> job) { job(); });
}

}  // namespace
}  // namespace leveltest
