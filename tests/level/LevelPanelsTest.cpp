// The level scene's overlays: the rewarded pass, the load-error alert, the level label, settings, sharing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "engine/data/Prefs.h"
#include "engine/data/Resources.h"
#include "engine/input/Input.h"
#include "engine/ui/Slider.h"
#include "services/share/SharePanelController.h"
#include "tests/level/LevelFixture.h"
#include "ui/MessageAlertController.h"
#include "ui/SettingsUtils.h"

namespace leveltest {
namespace {

// A failed attempt on a walkway with lava ahead, the next level linked.
class FailedLevel : public LevelScene {
protected:
    // Gives each test the same start: the level is lost and its panel is up. It returns void
    // because the ASSERT macros, here and inside PlayMap, can only leave a void function.
    void FailOnLava() {
        // Must come before PlayMap, since the scene picks touch controls while it starts. The
        // fixture's destructor takes the override away again.
        engine::Application::SetPlatformOverride(engine::RuntimePlatform::Android);
        // The linked level's id matters: passing 2018_12 stores the key "level_2018_13", which the
        // tests below look for.
        next = std::make_shared<Skyhop::TextLevelInfo>("2018_13", 13, Walkway(5));
        // The hurt block {1,1,4} stands on the floor layer in column x 1. The start at x 1.5, z
        // 1.5 faces +z, so walking straight on meets it after about 2.5 units.
        PlayMap(Walkway(12, {}, {{1, 1, 4}}), "2018_12", 12, next);
        // WalkUntil runs at most 4 * 60 = 240 frames and returns what the condition says at the
        // end, so a walk that times out fails here.
        ASSERT_TRUE(WalkUntil([&] { return State() == LevelUiState::Fail; }, 4));
        // Drops what loading and failing recorded, so later counts cover only what the test itself
        // does.
        timeline.Clear();
    }
    // Searches the scene on each call instead of keeping pointers, because an alert is gone once
    // its OK is tapped.
    std::vector<Skyhop::MessageAlertController*> Alerts() const {
        return h.scene()->FindObjectsOfType<Skyhop::MessageAlertController>();
    }
    std::shared_ptr<Skyhop::ILevelInfo> next;
};

// The pass comes in two steps: the finished video stores the unlock and sends the event, while the
// state stays Fail until OK is tapped.
TEST_F(FailedLevel, AWatchedVideoPassesTheLevelAndOkLeadsToFinishWithoutAnInterstitial) {
    FailOnLava();
    ASSERT_TRUE(ui.Tap("CanNotPassLevelButton"));
    EXPECT_EQ(State(), LevelUiState::Fail);
    h.Step();  // the panel fills its texts before its first frame
    EXPECT_TRUE(ui.Shown("PausePanel") && ui.Shown("WatchVideoPanel"));
    EXPECT_TRUE(ui.Shown("WatchVideoQuestionText") && ui.Shown("YesButton") && ui.Shown("NoButton"));
    EXPECT_FALSE(ui.Shown("OkButton") || ui.Shown("VideoHasBeenWatched"));
    EXPECT_FALSE(ui.Shown("StateText") || ui.Shown("RestartButton") || ui.Shown("CanNotPassLevelButton"));
    EXPECT_EQ(ui.TextAt("WatchVideoQuestionText"), "Watch a short video to pass this level?");

    ASSERT_TRUE(ui.Tap("WatchVideoPanel/Panel/YesButton"));
    EXPECT_EQ(int(video->shown().size()), 1);
    // Asking for the video reports nothing yet; the event belongs to a finished one.
    EXPECT_TRUE(analytics->events().empty());
    video->Finish(Skyhop::ShowResult::Finished);
    // The answer is taken in the next frame, so the panel changes only after this step.
    h.Step();
    EXPECT_EQ(State(), LevelUiState::Fail);
    EXPECT_TRUE(ui.Shown("VideoHasBeenWatched") && ui.Shown("WatchVideoPanel/Panel/OkButton"));
    EXPECT_FALSE(ui.Shown("WatchVideoQuestionText") || ui.Shown("YesButton"));
    EXPECT_EQ(ui.TextAt("VideoHasBeenWatched"), "Thanks for watching! This level counts as passed.");
    ASSERT_EQ(analytics->events().size(), 1u);
    EXPECT_EQ(analytics->events()[0].through, 2);
    EXPECT_TRUE(engine::PlayerPrefs::HasKey("level_2018_13"));

    ASSERT_TRUE(ui.Tap("WatchVideoPanel/Panel/OkButton"));
    EXPECT_EQ(State(), LevelUiState::Finish);
    EXPECT_TRUE(ui.Shown("NextLevelButton"));
    EXPECT_FALSE(ui.Shown("WatchVideoPanel"));
    // The fixture's interstitials fill at once, so a zero here is not for want of an ad. The count
    // starts at the Clear in FailOnLava.
    EXPECT_EQ(timeline.Count("interstitial", "shown"), 0);
    // Still the one event from the video: OK does not report the pass a second time.
    EXPECT_EQ(analytics->events().size(), 1u);
}

// The video service reports on its own thread: the level takes the answer on the main thread, in the next
// frame, never on the service's thread.
TEST_F(FailedLevel, AVideoAnswerFromAnotherThreadIsHandledOnTheMainThread) {
    FailOnLava();
    ASSERT_TRUE(ui.Tap("CanNotPassLevelButton"));
    h.Step();
    ASSERT_TRUE(ui.Tap("WatchVideoPanel/Panel/YesButton"));
    // Joining first means Finish has fully returned before the checks, so they do not race with
    // the thread. No frame has run in between, so the unlock must still be absent.
    std::thread([this] { video->Finish(Skyhop::ShowResult::Finished); }).join();
    EXPECT_FALSE(engine::PlayerPrefs::HasKey("level_2018_13")) << "nothing is done on the service's thread";
    EXPECT_FALSE(ui.Shown("VideoHasBeenWatched"));
    h.Step();
    EXPECT_TRUE(ui.Shown("VideoHasBeenWatched"));
    EXPECT_TRUE(engine::PlayerPrefs::HasKey("level_2018_13"));
}

TEST_F(FailedLevel, NoVideoReadyShowsTheAlertAndItsOkGoesBackToTheFailWidgets) {
    FailOnLava();
    // Set after the level has failed and before Yes is tapped; the offer itself still opens
    // without a ready video.
    video->ready = false;
    ASSERT_TRUE(ui.Tap("CanNotPassLevelButton"));
    ASSERT_TRUE(ui.Tap("WatchVideoPanel/Panel/YesButton"));
    EXPECT_EQ(int(video->shown().size()), 0);
    EXPECT_FALSE(ui.Shown("WatchVideoPanel"));
    ASSERT_EQ(Alerts().size(), 1u);
    EXPECT_EQ(Alerts()[0]->MessageText->text(), "No video is available right now. Please try again later.");
    // Above every panel, below the transition overlay.
    const int alertIndex = Alerts()[0]->transform().GetSiblingIndex();
    // An index exactly one higher means no other panel can lie between the alert and the overlay.
    EXPECT_EQ(Overlay()->transform().GetSiblingIndex(), alertIndex + 1);

    ASSERT_TRUE(ui.Tap("MessageAlert/Panel/OkButton"));
    EXPECT_TRUE(Alerts().empty());
    EXPECT_EQ(State(), LevelUiState::Fail);
    EXPECT_TRUE(ui.Shown("CanNotPassLevelButton") && ui.Shown("RestartButton") && ui.Shown("StateText"));
    EXPECT_TRUE(analytics->events().empty());
    EXPECT_FALSE(engine::PlayerPrefs::HasKey("level_2018_13"));
}

// A skipped video leaves the question standing, so the player may choose again; nothing is stored
// or reported.
TEST_F(FailedLevel, ASkippedVideoGrantsNothingAndNoGoesBack) {
    FailOnLava();
    ASSERT_TRUE(ui.Tap("CanNotPassLevelButton"));
    ASSERT_TRUE(ui.Tap("WatchVideoPanel/Panel/YesButton"));
    video->Finish(Skyhop::ShowResult::Skipped);
    h.Step();
    EXPECT_TRUE(ui.Shown("WatchVideoQuestionText"));
    EXPECT_FALSE(ui.Shown("VideoHasBeenWatched"));
    EXPECT_TRUE(analytics->events().empty());
    EXPECT_FALSE(engine::PlayerPrefs::HasKey("level_2018_13"));

    ASSERT_TRUE(ui.Tap("WatchVideoPanel/Panel/NoButton"));
    EXPECT_FALSE(ui.Shown("WatchVideoPanel"));
    EXPECT_EQ(State(), LevelUiState::Fail);
    EXPECT_TRUE(ui.Shown("CanNotPassLevelButton") && ui.Shown("StateText"));
}

TEST_F(LevelScene, TheLevelLabelShowsTheNumberSign) {
    PlayMap(Walkway(5), "2018_12", 12);
    EXPECT_EQ(ui.TextAt("LevelNameText"), "№: 12");
    ASSERT_TRUE(ui.Tap("PauseButton"));
    EXPECT_TRUE(ui.Shown("LevelNameText"));
}

// One way for a level to be unloadable. With `level` false, Play gets a null pointer and `map` is
// not used; with it true and `map` empty, the level exists but has no text.
struct BrokenLevel {
    // Becomes the end of the test's name, so it must be unique in the list and made of letters,
    // digits or underscores.
    const char* name;
    bool level;                      // a level is set at all
    std::optional<std::string> map;  // its map text
};

// WithParamInterface adds the parameter to the existing fixture; the whole scene set-up is built
// anew for each broken level.
class LoadError : public LevelScene, public ::testing::WithParamInterface<BrokenLevel> {};

TEST_P(LoadError, ShowsTheErrorAlertWhoseOkLeadsToTheMainScene) {
    const BrokenLevel& c = GetParam();
    // Play itself asserts that the load ends, so a broken level must finish loading and not hang.
    Play(c.level ? std::make_shared<Skyhop::TextLevelInfo>("2018_12", 12, c.map) : nullptr);
    std::vector<Skyhop::MessageAlertController*> alerts =
        h.scene()->FindObjectsOfType<Skyhop::MessageAlertController>();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0]->MessageText->text(), "Something went wrong. Please try again.");
    EXPECT_FALSE(movement->enabled());
    EXPECT_FALSE(ui.Shown("PauseButton") || ui.Shown("PlayerControlsPanel") || ui.Shown("PausePanel"));
    // The state is left as it was.
    EXPECT_EQ(State(), LevelUiState::GamePlay);
    // Yet the cursor is free, so a desktop player can click the alert.
    h.Step();
    EXPECT_EQ(engine::Cursor::lockState(), engine::CursorLockMode::None);

    ASSERT_TRUE(ui.Tap("MessageAlert/Panel/OkButton"));
    EXPECT_TRUE(h.scene()->FindObjectsOfType<Skyhop::MessageAlertController>().empty());
    EXPECT_TRUE(Overlay()->activeSelf());
    EXPECT_TRUE(requested.empty());
    // The overlay has to cover the screen first; only then is the scene asked for, which is why
    // `requested` is still empty above.
    ui.StepTransition();
    EXPECT_EQ(requested, std::vector<std::string>{"MainScene"});
    // The request is carried out a frame later. From then on the pointers stored by Refind belong
    // to the scene that was left.
    h.Step();
    EXPECT_EQ(h.scene()->name(), "MainScene");
}

// The third text lacks its closing brace and has a number where Walkway writes a list; the fourth
// is well-formed JSON whose root is an array, not an object.
INSTANTIATE_TEST_SUITE_P(Levels, LoadError,
                         ::testing::Values(BrokenLevel{"NoLevel", false, std::nullopt},
                                           BrokenLevel{"NoMapText", true, std::nullopt},
                                           BrokenLevel{"NotAMap", true, std::string("{\"CommonBlocks\": 3")},
                                           BrokenLevel{"AnArray", true, std::string("[1, 2, 3]")}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LevelScene, SettingsChangedInThePauseMenuApplyOnBack) {
    PlayMap(Walkway(5));
    EXPECT_EQ(look->sensitivity, Skyhop::SettingsUtils::DefaultCameraSensitivity);
    engine::SceneObject* jump = h.Find("Canvas/SafeArea/PlayerControlsPanel/PlayerControls/JumpButton");
    ASSERT_NE(jump, nullptr);
    EXPECT_EQ(jump->transform().localScale().x, 1.0f);

    ASSERT_TRUE(ui.Tap("PauseButton"));
    ASSERT_TRUE(ui.Tap("SettingsButton"));
    EXPECT_TRUE(ui.Shown("SettingsPanel"));
    EXPECT_FALSE(ui.Shown("PausePanel") || ui.Shown("ResumeButton") || ui.Shown("StateText"));
    h.Step();
    auto* sensitivity = engine::ui::FindWidget("CameraSensitivitySlider")->GetComponent<engine::Slider>();
    auto* size = engine::ui::FindWidget("JumpButtonSizeSlider")->GetComponent<engine::Slider>();
    EXPECT_EQ(sensitivity->value(), 2.0f);
    // Sets the slider directly, without a drag. 3.5 and 1.5 are exact in binary, so the float
    // comparisons below can use EXPECT_EQ.
    sensitivity->SetValue(3.5f);
    size->SetValue(1.5f);
    // Nothing is stored or applied while the panel is open.
    EXPECT_FALSE(engine::PlayerPrefs::HasKey("CameraSensitivity"));
    EXPECT_EQ(look->sensitivity, 2.0f);

    // Back does three things at once: it stores both values, applies them to the running scene and
    // returns to the pause widgets.
    ASSERT_TRUE(ui.Tap("SettingsPanel/Panel/BackButton"));
    EXPECT_EQ(Skyhop::SettingsUtils::GetCameraSensitivity(), 3.5f);
    EXPECT_EQ(Skyhop::SettingsUtils::GetJumpButtonSize(), 1.5f);
    EXPECT_EQ(look->sensitivity, 3.5f);
    // One slider value drives the three axes, so the button keeps its proportions.
    const engine::Vector3 scale = jump->transform().localScale();
    EXPECT_EQ(scale.x, 1.5f);
    EXPECT_EQ(scale.y, 1.5f);
    EXPECT_EQ(scale.z, 1.5f);
    EXPECT_FALSE(ui.Shown("SettingsPanel"));
    EXPECT_EQ(State(), LevelUiState::Pause);
    EXPECT_TRUE(ui.Shown("ResumeButton") && ui.Shown("SettingsButton") && ui.Shown("StateText"));
}

TEST_F(LevelScene, StoredSettingsApplyWhenTheLevelStarts) {
    // Stored before the scene loads and with no settings panel opened, so the values can only
    // reach the player through the level's own start.
    Skyhop::SettingsUtils::SetCameraSensitivity(4.25f);
    Skyhop::SettingsUtils::SetJumpButtonSize(0.75f);
    PlayMap(Walkway(5));
    EXPECT_EQ(look->sensitivity, 4.25f);
    EXPECT_EQ(
        h.Find("Canvas/SafeArea/PlayerControlsPanel/PlayerControls/JumpButton")->transform().localScale().y,
        0.75f);
}

TEST_F(LevelScene, ShareShowsThePanelOverThePauseBackdropAndBackRestoresTheState) {
    PlayMap(Walkway(5));
    ASSERT_TRUE(ui.Tap("PauseButton"));
    ASSERT_TRUE(ui.Tap("PausePanel/Frame/Buttons/ShareButton"));
    // Unlike settings, which hide PausePanel, sharing keeps it as a backdrop and hides only its
    // widgets.
    EXPECT_TRUE(ui.Shown("PausePanel") && ui.Shown("SharePanel"));
    EXPECT_FALSE(ui.Shown("ResumeButton") || ui.Shown("StateText"));
    EXPECT_EQ(State(), LevelUiState::Pause);
    ASSERT_TRUE(ui.Tap("SharePanel/Panel/BackButton"));
    EXPECT_FALSE(ui.Shown("SharePanel"));
    EXPECT_TRUE(ui.Shown("ResumeButton") && ui.Shown("StateText"));
}

// `skyhop play` and `demo` open the level scene without the start-up scene: the shared text is still the
// localised one, not its key.
TEST_F(LevelScene, ShareTextIsLocalisedWithoutTheStartUpScene) {
    PlayMap(Walkway(5));
    ASSERT_TRUE(ui.Tap("PauseButton"));
    ASSERT_TRUE(ui.Tap("PausePanel/Frame/Buttons/ShareButton"));
    h.Step();
    auto* share = h.FindObjectOfType<Skyhop::SharePanelController>();
    ASSERT_NE(share, nullptr);
    // rfind from position 0 can match only at the very start, so this is a "starts with" test;
    // what follows the sentence is left open.
    EXPECT_EQ(share->shareText().rfind("I'm jumping across floating block worlds in Skyhop!", 0), 0u)
        << share->shareText();
}

// A broken strings table is logged; the level scene still opens and plays, and its fixed labels keep their
// English texts.
TEST_F(LevelScene, ABrokenStringsTableDoesNotStopTheLevel) {
    namespace fs = std::filesystem;
    // Read before SetRoot below replaces it.
    const fs::path shipped = engine::Resources::Root();
    const fs::path root = fs::path(h.cacheDir()) / "assets";
    fs::create_directories(root);
    // Links every entry but the strings table, so the rest of the resources stay the shipped ones.
    // A link's target is resolved from the link's own folder, so this relies on the shipped root
    // being an absolute path.
    for (const auto& entry : fs::directory_iterator(shipped))
        if (entry.path().filename() != "strings.xml")
            fs::create_symlink(entry.path(), root / entry.path().filename());
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // level reads it.
    std::ofstream(root / "strings.xml") << "<resources><en><string name=\"pause\"></string></en></resources>";
    engine::Resources::SetRoot(root);
    PlayMap(Walkway(5));
    EXPECT_EQ(State(), LevelUiState::GamePlay);
    EXPECT_TRUE(h.HasError("pause value IsNullOrEmpty")) << "the broken table is said in the log";
    ASSERT_TRUE(ui.Tap("PauseButton"));
    EXPECT_EQ(State(), LevelUiState::Pause);
    EXPECT_EQ(ui.TextAt("PausePanel/Frame/Buttons/ResumeButton"), "Resume");
    EXPECT_EQ(ui.TextAt("PausePanel/Frame/Buttons/MainMenuButton"), "Main menu");
    // The root is shared by the whole process, so it goes back to the default. The fixture's
    // constructor does the same, which covers a test that ended early on an ASSERT.
    engine::Resources::SetRoot({});
}

TEST_F(LevelScene, RateOpensTheGamesStorePage) {
    PlayMap(Walkway(5));
    ASSERT_TRUE(ui.Tap("PauseButton"));
    ASSERT_TRUE(ui.Tap("RateGameButton"));
    // The fixture's fake plugin records the first argument of each call, so a one-element list
    // also proves the page was opened just once.
    EXPECT_EQ(storePages, std::vector<std::string>{Skyhop::PlatformSettings::Current().AppPackage});
    EXPECT_EQ(State(), LevelUiState::Pause);
}

}  // namespace
}  // namespace leveltest
