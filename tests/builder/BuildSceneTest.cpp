// The building scene: opening a level, the UI states and their panels, the two game modes, the fail
// transition, the start marker, leaving with and without saving, and the load and save errors.
#include <sys/stat.h>

#include "builder/BlocksPanelController.h"
#include "builder/BuildingGameHelpController.h"
#include "engine/kit/TouchControlsGate.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Slider.h"
#include "engine/ui/UiFactory.h"
#include "game/BlockCatalogue.h"
#include "game/StringsManager.h"
#include "tests/builder/BuilderFixture.h"
#include "ui/SettingsUtils.h"
#include "voxel/PlayerTeleportationController.h"

namespace {

using namespace buildertest;
using engine::KitButton;
using engine::Vector3;

// Looks the expected text up by key at the moment of the check, so the tests compare against the
// string table and not against wording written here.
std::string Str(const char* key) {
    return Skyhop::StringsManager::Instance().GetString(key);
}

// Checks everything a player meets on first opening a level: state, mode, place, start marker,
// which controls show and which stay hidden. Player and marker are both expected at x 4.5 and z
// 1.5, the middle of cell (4, 1).
TEST_F(BuilderScene, ANewLevelOpensInBuildingAtTheMapStart) {
    Open(NewLevel(Course()));
    EXPECT_EQ(controller->State(), UiState::GamePlay);
    EXPECT_EQ(controller->GameMode(), Mode::Building);
    EXPECT_NEAR(PlayerPosition().x, 4.5f, 1e-4f);
    EXPECT_NEAR(PlayerPosition().z, 1.5f, 1e-4f);
    EXPECT_EQ(h.Find("StartPositionArrow")->transform().position(), (Vector3{4.5f, 2, 1.5f}));
    // In building mode the movement component is off and the edit controller is on;
    // AHurtBlockLeadsThroughOneFailBackToTheStart checks the reverse for passing mode.
    EXPECT_FALSE(movement->enabled());
    EXPECT_TRUE(controller->editController()->enabled());
    for (const char* shown :
         {"PauseButton", "CurrentBlockButton", "CrossImage", "GameModeText", "UndoButton"})
        EXPECT_TRUE(ui.Shown(shown)) << shown;
    for (const char* hidden : {"PausePanel", "BlocksPanel", "HelpPanel", "SettingsPanel", "RunButton",
                               "JumpButton", "Camera/Hand"})
        EXPECT_FALSE(ui.Shown(hidden)) << hidden;
    EXPECT_EQ(ui.TextAt("GameModeText"), Str("building_mode"));
    EXPECT_EQ(ui.TextAt("ToggleGameModeButton"), Str("building_mode"));
    // This hurt block lies in the same column as the start, x cell 4, and further along z, so
    // walking straight ahead in passing mode runs into it. The fail test depends on that.
    EXPECT_EQ(Terrain().GetBlockID(4, 1, 7, Cubist::ChunkType::Hurt), 18);
}

// A phone player builds with the on-screen controls; a desktop player with mouse and keys, and the
// joystick and buttons would only cover the view. A touch on a desktop brings them back.
TEST_F(BuilderScene, TheTouchControlsAreForTouchPlayersOnly) {
    const struct {
        bool phone, touch;
        bool controls, hints;
    } cases[] = {{true, false, true, false}, {false, false, false, true}, {false, true, true, true}};
    // Each case opens the scene afresh, with the platform override set before Open so that the
    // scene is built under it.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.phone ? "phone" : "desktop") + (c.touch ? " touched" : ""));
        // The taps at the end of each case are touches too. If one were still remembered, the
        // untouched desktop case would start with the controls showing.
        engine::TouchControlsGate::ForgetTouch();
        engine::Application::SetPlatformOverride(c.phone ? std::optional(engine::RuntimePlatform::Android)
                                                         : std::nullopt);
        Open(NewLevel(Course()));
        if (c.touch) {
            // Press and release get a frame each, so the touch has been through running frames
            // before the controls are checked.
            ui.input().TouchDown(0, {1000, 300});
            h.Step();
            ui.input().TouchUp(0);
            h.Step();
        }
        for (const char* control : {"PlaceBlockButton", "DestroyBlockButton", "UpButton", "DownButton"})
            EXPECT_EQ(ui.Shown(control), c.controls) << control;
        EXPECT_EQ(ui.Shown("KeyHints"), c.hints);
        // A held mouse button builds a row; a phone's Place button places one block a press.
        EXPECT_EQ(controller->editController()->repeatInterval > 0, !c.phone);
        ASSERT_TRUE(ui.Tap("PauseButton"));
        ASSERT_TRUE(ui.Tap("HelpButton"));
        // The wording follows the platform alone: a desktop that has been touched shows the touch
        // controls but still expects the desktop help text.
        const char* key = c.phone ? "builder_help_move" : "builder_help_move_desktop";
        EXPECT_EQ(ui.TextAt("HelpPanel/Panel/Slides/Slide1/Text"), Str(key));
        auto* picture =
            engine::ui::FindWidget("HelpPanel/Panel/Slides/Slide1/Picture")->GetComponent<engine::RawImage>();
        EXPECT_TRUE(picture->texture);
    }
    // The last case ended with taps, so the remembered touch is cleared once more before the test
    // ends.
    engine::TouchControlsGate::ForgetTouch();
}

TEST_F(BuilderScene, ASavedLevelReopensWhereThePlayerStoodWithTheMarkerAtTheStart) {
    std::shared_ptr<MyLevelInfo> level = NewLevel(Course());
    // The four numbers are x, y, z and the turn about the y axis. The player is then expected at x
    // 7.5 and z 6.5, turned by 90 degrees, while the arrow keeps showing the map's own start.
    level->LastPositionInfo = {7.5f, 3, 6.5f, 90};
    Open(level);
    EXPECT_NEAR(PlayerPosition().x, 7.5f, 1e-4f);
    EXPECT_NEAR(PlayerPosition().z, 6.5f, 1e-4f);
    EXPECT_NEAR(player->transform().eulerAngles().y, 90, 1e-3f);
    EXPECT_EQ(h.Find("StartPositionArrow")->transform().position(), (Vector3{4.5f, 2, 1.5f}));
    // Back to start leads to the map's start, not the saved place.
    ASSERT_TRUE(ui.Tap("PauseButton"));
    ASSERT_TRUE(ui.Tap("ToStartingPositionButton"));
    EXPECT_NEAR(PlayerPosition().z, 1.5f, 1e-4f);
}

// Walks once through the pause, help, settings and blocks screens by tapping, and checks after
// each tap the state, the visible widgets and whether editing is on.
TEST_F(BuilderScene, EachButtonLeadsToItsState) {
    Open(NewLevel(Course()));
    struct Step {
        const char* tap;
        UiState state;
        std::vector<const char*> shown;
    };
    // The rows form one route and their order matters: each tap is made on the screen the row
    // above has left open. Settings has no state of its own, so opening and closing it both expect
    // Pause. A new row has to start where the one before it ends, and the last must end in play
    // for the taps after the loop.
    const Step steps[] = {
        {"PauseButton", UiState::Pause,
         {"PausePanel", "ResumeButton", "ExitButton", "ExitAndSaveButton", "BuildingMenuPanel", "GameMenuPanel",
          "SettingsButton"}},
        {"HelpButton", UiState::Help, {"HelpPanel"}},
        {"HelpPanel/Panel/BackButton", UiState::Pause, {"PausePanel"}},
        {"SettingsButton", UiState::Pause, {"SettingsPanel"}},
        {"SettingsPanel/Panel/BackButton", UiState::Pause, {"PausePanel", "ResumeButton"}},
        {"ResumeButton", UiState::GamePlay, {"PauseButton", "PlayerControlsPanel"}},
        {"CurrentBlockButton", UiState::Blocks, {"BlocksPanel"}},
        {"BlocksPanel/Panel/BackButton", UiState::GamePlay, {"CrossImage"}},
    };
    for (const Step& s : steps) {
        ASSERT_TRUE(ui.Tap(s.tap)) << s.tap;
        EXPECT_EQ(controller->State(), s.state) << s.tap;
        for (const char* w : s.shown) EXPECT_TRUE(ui.Shown(w)) << s.tap << " shows " << w;
        // Nothing moves or edits while a panel is up.
        EXPECT_EQ(controller->editController()->enabled(), s.state == UiState::GamePlay) << s.tap;
    }
    // Opening settings hides the pause menu without a change of state.
    ASSERT_TRUE(ui.Tap("PauseButton"));
    ASSERT_TRUE(ui.Tap("SettingsButton"));
    // The table can only list what must show, so the pause menu being hidden behind the settings
    // is checked here.
    EXPECT_FALSE(ui.Shown("PausePanel"));
}

TEST_F(BuilderScene, ChoosingABlockShowsItsPictureAndReturnsToPlayEvenForTheSameKind) {
    Open(NewLevel(Course()));
    auto* icon = h.Find("Canvas/SafeArea/CurrentBlockButton/Icon")->GetComponent<engine::RawImage>();
    // The second pass taps the kind that is already current. A palette that reported only a change
    // of kind would leave the panel open, and the state check would fail with pass 1.
    for (int pass = 0; pass < 2; ++pass) {
        ASSERT_TRUE(ui.Tap("CurrentBlockButton"));
        ASSERT_EQ(controller->State(), UiState::Blocks);
        ASSERT_TRUE(ui.Tap("BlockItem9"));
        EXPECT_EQ(controller->State(), UiState::GamePlay) << pass;
        // The same rectangle that AnItemReportsItsKindAndRectangle expects on the palette item
        // itself, so the button shows the piece of the sheet that was tapped.
        EXPECT_EQ(icon->uvRect, (engine::Rect{0.125f, -0.25f, 0.125f, 0.125f}));
        EXPECT_EQ(controller->editController()->CurrentBlock->id, 9);
    }
    // The panel is hidden again by now, hence the search with includeInactive. One item is
    // expected for each kind in the terrain's dictionary.
    EXPECT_EQ(h.FindObjectOfType<Skyhop::BuildingGame::BlocksPanelController>(true)->ScrollRect->content->sceneObject()
                  ->childCount(),
              int(Terrain().blockDictionary->size()));
}

// Sends the app to the background from four situations in turn: the palette, play, the pause menu
// and help. Only the trip from play may change the state.
TEST_F(BuilderScene, GoingToTheBackgroundPausesOnlyFromPlay) {
    Open(NewLevel(Course()));
    // A frame runs after each of the two signals, so the controller has had its turn before the
    // state is read. The state checked is therefore the one the player comes back to.
    auto background = [&] {
        engine::Application::SendPause(true);
        h.Step();
        engine::Application::SendPause(false);
        h.Step();
    };
    ASSERT_TRUE(ui.Tap("CurrentBlockButton"));
    background();
    EXPECT_EQ(controller->State(), UiState::Blocks);
    ASSERT_TRUE(ui.Tap("BlocksPanel/Panel/BackButton"));
    background();
    EXPECT_EQ(controller->State(), UiState::Pause);
    // A second trip while already paused must leave the menu up; a handler that toggled would
    // resume play here.
    background();
    EXPECT_EQ(controller->State(), UiState::Pause);
    ASSERT_TRUE(ui.Tap("HelpButton"));
    background();
    EXPECT_EQ(controller->State(), UiState::Help);
}

// Moves two sliders, then checks that the camera takes its new value only once Back closes the
// panel.
TEST_F(BuilderScene, SettingsApplyWhenThePanelCloses) {
    Open(NewLevel(Course()));
    ASSERT_TRUE(ui.Tap("PauseButton"));
    ASSERT_TRUE(ui.Tap("SettingsButton"));
    h.Step();  // the panel reads the stored values when it first shows
    h.Find("Canvas/SafeArea/SettingsPanel/Panel/PagesScroll/Viewport/Pages/Camera/CameraSensitivitySlider")
        ->GetComponent<engine::Slider>()
        ->SetValue(4.5f);
    h.Find("Canvas/SafeArea/SettingsPanel/Panel/PagesScroll/Viewport/Pages/Controls/JumpButtonSizeSlider")
        ->GetComponent<engine::Slider>()
        ->SetValue(1.5f);
    // Moving the slider alone must not reach the camera yet. Without this check, a panel that
    // applied values at once would pass as well.
    EXPECT_NE(look->sensitivity, 4.5f);
    ASSERT_TRUE(ui.Tap("SettingsPanel/Panel/BackButton"));
    EXPECT_FLOAT_EQ(look->sensitivity, 4.5f);
    // The slider's value is used directly as the button's scale, so 1.5 on the slider means a
    // local scale of 1.5.
    EXPECT_FLOAT_EQ(h.Find("Canvas/SafeArea/PlayerControlsPanel/PlayerControls/JumpButton")->transform().localScale().x,
                    1.5f);
    // The value has to be stored as well as applied to the camera in this scene.
    EXPECT_FLOAT_EQ(Skyhop::SettingsUtils::GetCameraSensitivity(), 4.5f);
    EXPECT_TRUE(ui.Shown("PausePanel"));
}

// The builder fixture with two helpers for tests that play the level instead of editing it. A test
// starts in building mode all the same until it calls SwitchToPassing.
struct Passing : BuilderScene {
    // Goes through the pause menu as a player does, so the scene must be open and in play. A
    // failing ASSERT here returns from this helper only, and the calling test carries on.
    void SwitchToPassing() {
        ASSERT_TRUE(ui.Tap("PauseButton"));
        ASSERT_TRUE(ui.Tap("ToggleGameModeButton"));
        ASSERT_TRUE(ui.Tap("ResumeButton"));
        ASSERT_EQ(controller->GameMode(), Mode::Passing);
        h.StepSeconds(0.3);  // settle on the floor
    }
    // Walks forward until `done` or the time is up.
    template <class F>
    bool WalkUntil(F done, double seconds) {
        // The stick is held for the whole walk and let go afterwards whether or not the goal was
        // reached, so no movement leaks into the steps that follow.
        input->SetJoystick({0, 1});
        // Counts 60 frames to the second, the harness's default: 5 seconds allow at most 300
        // steps. A changed frame time would change how much clock time this covers.
        for (int i = 0; i < int(seconds * 60) && !done(); ++i) h.Step();
        input->SetJoystick({0, 0});
        // Asked once more after the loop, so a goal reached in the very last frame still counts.
        return done();
    }
};

// Never switches the mode. The hurt block and the drop, which lead to a fail in the next two
// tests, must leave the state alone here.
TEST_F(Passing, BuildingIgnoresHazardsAndFalls) {
    Open(NewLevel(Course()));
    // Fly through the hurt block and down below the world: nothing happens in building.
    player->transform().SetPosition({4.5f, 1.5f, 7.5f});
    h.StepSeconds(0.2);
    player->transform().SetPosition({4.5f, -150, 7.5f});
    h.StepSeconds(0.2);
    EXPECT_EQ(controller->State(), UiState::GamePlay);
    // The list of recorded state changes catches more than the current state does: a short Fail
    // that had already gone back to play would still be in it.
    EXPECT_TRUE(states.empty());
}

// Follows one fail from beginning to end: walk into the hurt block, keep pushing while the screen
// is being covered, and come back in play at the start.
TEST_F(Passing, AHurtBlockLeadsThroughOneFailBackToTheStart) {
    Open(NewLevel(Course()));
    SwitchToPassing();
    EXPECT_TRUE(movement->enabled());
    EXPECT_FALSE(controller->editController()->enabled());
    EXPECT_TRUE(ui.Shown("Camera/Hand"));
    EXPECT_TRUE(ui.Shown("JumpButton"));
    EXPECT_FALSE(ui.Shown("PlaceBlockButton"));
    EXPECT_EQ(ui.TextAt("GameModeText"), Str("passing_mode"));
    // Stops in the first frame that reads Fail, so the steps below begin at the start of the
    // transition and not somewhere inside it.
    ASSERT_TRUE(WalkUntil([&] { return controller->State() == UiState::Fail; }, 5));
    // Another touch while the cover comes does not start a second transition.
    input->SetJoystick({0, 1});
    h.StepSeconds(0.1);
    input->SetJoystick({0, 0});
    // With the 0.1 s above, two spells of 0.4 s give the transition about 0.9 s of clock time to
    // finish before play is expected again.
    ui.StepTransition();
    ui.StepTransition();
    EXPECT_EQ(controller->State(), UiState::GamePlay);
    EXPECT_NEAR(PlayerPosition().z, 1.5f, 0.05f);
    // Counted over all recorded states, because the current state would not show a second fail
    // that had come and gone.
    EXPECT_EQ(std::count(states.begin(), states.end(), "Fail"), 1);
}

// Drops the player off the floor twice. The second round shows that the first fail left nothing
// behind that would swallow or double the next.
TEST_F(Passing, EachFallIsOneFail) {
    Open(NewLevel(Course()));
    SwitchToPassing();
    for (int fall = 1; fall <= 2; ++fall) {
        player->transform().SetPosition({20, 5, 20});  // off the floor
        // Waits at most 480 frames, 8 s at the default frame time, and stops at the first Fail.
        // The ASSERT below then tells a fall that was noticed from a wait that ran out.
        for (int i = 0; i < 60 * 8 && controller->State() != UiState::Fail; ++i) h.Step();
        ASSERT_EQ(controller->State(), UiState::Fail) << fall;
        h.StepSeconds(0.2);  // still falling while the cover comes
        ui.StepTransition();
        ui.StepTransition();
        EXPECT_EQ(controller->State(), UiState::GamePlay);
        EXPECT_FALSE(controller->triggered());
        // The count must equal the number of falls so far, 1 and then 2, so the further 0.2 s of
        // falling adds no fail of its own.
        EXPECT_EQ(std::count(states.begin(), states.end(), "Fail"), fall);
    }
}

// Moves and turns the player, makes that the start from the pause menu, and checks that the arrow
// follows in place and direction. The menu stays in Pause throughout, with the alert on top of it.
TEST_F(BuilderScene, TheStartMovesToThePlayer) {
    Open(NewLevel(Course()));
    player->transform().SetPosition({6.5f, 4, 3.5f});
    player->transform().SetEulerAngles({0, 270, 0});
    h.Step();
    ASSERT_TRUE(ui.Tap("PauseButton"));
    ASSERT_TRUE(ui.Tap("SetStartingPositionButton"));
    EXPECT_EQ(controller->State(), UiState::Pause);
    EXPECT_EQ(ui.TextAt("MessageAlert/Panel/MessageText"), Str("starting_position_was_changed"));
    engine::SceneObject* arrow = h.Find("StartPositionArrow");
    EXPECT_NEAR(arrow->transform().position().x, 6.5f, 1e-4f);
    EXPECT_NEAR(arrow->transform().eulerAngles().y, 270, 1e-3f);
    ASSERT_TRUE(ui.Tap("OkButton"));
    // After OK the alert must be gone from the scene, not just inactive, which is why this asks
    // for null instead of using Shown.
    EXPECT_EQ(engine::ui::FindWidget("MessageAlert"), nullptr);
}

// The start 300 cells beyond the course: further than the playable-map check allows from every block.
std::string CourseWithFarStart() {
    std::string map = Course();
    // Replaces ten characters, exactly the length of "posZ":1.5 with its quotes. The text must
    // occur in Course(): if it did not, find would return npos and replace would throw
    // std::out_of_range.
    map.replace(map.find("\"posZ\":1.5"), 10, "\"posZ\":301.0");
    return map;
}

// Tries a start that is too far off, then one that is near enough, in the same open level, and
// finally saves to see that the accepted one reaches the file.
TEST_F(BuilderScene, AStartFarFromEveryBlockIsRefusedSayingWhy) {
    std::shared_ptr<MyLevelInfo> level = NewLevel(Course());
    Open(level);
    // The last floor block in this direction is (4, 0, 8). At z 301 the player is about 293 cells
    // from it and is refused; at z 200, about 192 cells away, the start is taken. The limit lies
    // between the two.
    player->transform().SetPosition({4.5f, 4, 301});
    h.Step();
    ASSERT_TRUE(ui.Tap("PauseButton"));
    ASSERT_TRUE(ui.Tap("SetStartingPositionButton"));
    const std::string shown = ui.TextAt("MessageAlert/Panel/MessageText");
    // Searching backwards from position 0 can match only at the very beginning, so this is a
    // "starts with" test. The reason for the refusal comes later in the same message and is
    // checked next.
    EXPECT_EQ(shown.rfind(Str("start_too_far"), 0), 0u) << shown;
    EXPECT_NE(shown.find("far from every block"), std::string::npos) << shown;
    auto* teleport = controller->GetComponent<Skyhop::PlayerTeleportationController>();
    // A refusal must leave both the stored start and the arrow as they were; if only one of them
    // moved, the marker would no longer show where the level begins.
    EXPECT_EQ(teleport->StartPositionInfo().posZ, 1.5f) << "the start stays where it was";
    EXPECT_NEAR(h.Find("StartPositionArrow")->transform().position().z, 1.5f, 1e-4f);
    ASSERT_TRUE(ui.Tap("OkButton"));
    // Near the blocks again, the start is taken.
    player->transform().SetPosition({4.5f, 4, 200});
    h.Step();
    ASSERT_TRUE(ui.Tap("SetStartingPositionButton"));
    EXPECT_EQ(ui.TextAt("MessageAlert/Panel/MessageText"), Str("starting_position_was_changed"));
    EXPECT_EQ(teleport->StartPositionInfo().posZ, 200.0f);
    ASSERT_TRUE(ui.Tap("OkButton"));
    ASSERT_TRUE(ui.Tap("ExitAndSaveButton"));
    ASSERT_TRUE(ui.Tap("YesButton"));
    ui.StepTransition();
    // Read back from the file, so it is known that the accepted start was written and not only
    // kept in memory.
    EXPECT_EQ(Cubist::VoxelUtils::ReadPlayableMap(FileText(MapFile(*level))).StartPositionInfo.posZ, 200.0f);
}

// A start can get past the button's check, so saving has to check it again and refuse before
// anything is written.
TEST_F(BuilderScene, SavingRefusesAStartTheLevelCouldNotOpenWith) {
    std::shared_ptr<MyLevelInfo> level = NewLevel(Course());
    const std::string map = FileText(MapFile(*level));
    Open(level);
    // The start as an older builder could leave it.
    controller->GetComponent<Skyhop::PlayerTeleportationController>()->UpdateStartPosition({4.5f, 2, 301, 0});
    // The direct call to UpdateStartPosition above skipped the check behind
    // SetStartingPositionButton, which leaves the save as the one place that can still refuse.
    ASSERT_TRUE(ui.Tap("PauseButton"));
    ASSERT_TRUE(ui.Tap("ExitAndSaveButton"));
    ASSERT_TRUE(ui.Tap("YesButton"));
    ui.StepTransition();
    const std::string shown = ui.TextAt("MessageAlert/Panel/MessageText");
    EXPECT_EQ(shown.rfind(Str("start_too_far"), 0), 0u) << shown;
    // The refusal comes before the first write: no file is reported as written, no scene is asked
    // for, and the map on disk still equals the copy taken before opening.
    EXPECT_TRUE(written.empty());
    EXPECT_TRUE(requested.empty());
    EXPECT_FALSE(controller->leaving());
    EXPECT_EQ(FileText(MapFile(*level)), map);
    ASSERT_TRUE(ui.Tap("OkButton"));
    EXPECT_TRUE(ui.Shown("PausePanel"));
}

// A file that already holds a far start must still open, with the start put back beside the blocks
// and a toast to say so, not an error alert.
TEST_F(BuilderScene, ALevelSavedWithAFarStartOpensWithTheStartOnTheNearestBlock) {
    std::shared_ptr<MyLevelInfo> level = NewLevel(CourseWithFarStart());
    Open(level);
    EXPECT_EQ(engine::ui::FindWidget("MessageAlert"), nullptr) << ui.TextAt("MessageAlert/Panel/MessageText");
    EXPECT_EQ(controller->GameMode(), Mode::Building);
    EXPECT_TRUE(controller->startPutBack());
    EXPECT_EQ(ui.TextAt("Toast/Panel/Text"), Str("start_moved_to_block"));
    const Cubist::StartPositionInfo start =
        controller->GetComponent<Skyhop::PlayerTeleportationController>()->StartPositionInfo();
    // The far start is at x 4.5 and z 301, so the nearest block is the one in column 4 of the last
    // row, 8. The middle of that cell gives x 4.5 and z 8.5.
    EXPECT_EQ(start.posX, 4.5f);
    EXPECT_EQ(start.posY, 2.0f);  // on the floor block (4, 0, 8), the nearest one
    EXPECT_EQ(start.posZ, 8.5f);
    // Saved now, it opens again as it is.
    ASSERT_TRUE(ui.Tap("PauseButton"));
    ASSERT_TRUE(ui.Tap("ExitAndSaveButton"));
    ASSERT_TRUE(ui.Tap("YesButton"));
    ui.StepTransition();
    // What gets saved is the moved start, so the file itself now passes the playable check and
    // needs no second correction.
    EXPECT_FALSE(Cubist::PlayableProblem(Cubist::VoxelUtils::ReadMapFileObject(FileText(MapFile(*level)))));
}

// Guards the cost of a frame: code that runs every frame has to hold on to the objects it needs
// and not look them up in the scene each time.
TEST_F(BuilderScene, TheDesktopKeysSearchNoScenePerFrame) {
    Open(NewLevel(Course()));
    // Lets lookups made while the scene is starting up happen first, so that they are not counted
    // below.
    h.Step(5);
    // The counter keeps running, so only its difference over the next 30 frames matters. One
    // search in any of those frames fails the test.
    const std::uint64_t before = engine::Scene::searches();
    h.Step(30);
    EXPECT_EQ(engine::Scene::searches(), before);
}

// Leaves by way of "exit without saving", answering No the first time and Yes the second, and
// compares the files on disk with copies taken before the scene opened.
TEST_F(BuilderScene, LeavingWithoutSavingWritesNothing) {
    std::shared_ptr<MyLevelInfo> level = NewLevel(Course());
    const std::string map = FileText(MapFile(*level)), info = FileText(InfoFile(*level));
    Open(level);
    // Uses the destroy tool first, so the level in memory has had a chance to differ from the file
    // when the player leaves.
    Press(KitButton::DestroyBlock);
    ASSERT_TRUE(ui.Tap("PauseButton"));
    ASSERT_TRUE(ui.Tap("ExitButton"));
    EXPECT_EQ(ui.TextAt("YesNoAlert/Panel/MessageText"), Str("exit_without_save"));
    ASSERT_TRUE(ui.Tap("NoButton"));
    // No must only close the question. The second tap on ExitButton also shows that the pause menu
    // can still be used afterwards.
    EXPECT_TRUE(requested.empty());
    ASSERT_TRUE(ui.Tap("ExitButton"));
    ASSERT_TRUE(ui.Tap("YesButton"));
    ui.StepTransition();
    EXPECT_EQ(requested, std::vector<std::string>{"BuildingGameMyLevelsScene"});
    EXPECT_TRUE(written.empty());
    EXPECT_EQ(FileText(MapFile(*level)), map);
    EXPECT_EQ(FileText(InfoFile(*level)), info);
    // The preview picture is a file of its own beside the map and the info, so it is checked
    // separately.
    EXPECT_FALSE(fs::exists(Skyhop::BuildingGame::BuildingLevelUtils::GetSpriteFile(*level)));
    ASSERT_NE(h.scene(), nullptr);
    EXPECT_EQ(h.scene()->name(), "BuildingGameMyLevelsScene") << "back on the my-levels screen";
}

// Checks what a good save leaves behind: which files, in which order, and that the map keeps the
// start while the info keeps the player's place.
TEST_F(BuilderScene, SavingWritesTheMapThenTheInfoWithThePlayersPlace) {
    std::shared_ptr<MyLevelInfo> level = NewLevel(Course());
    Open(level);
    Terrain().SetBlockID(1, 1, 1, 5, Cubist::ChunkType::Common);
    // Stands the player away from the start, at z 2.5 and not 1.5, so that a mix-up of the two
    // positions would show in the saved files.
    player->transform().SetPosition({2.5f, 6, 2.5f});
    h.Step();
    ASSERT_TRUE(ui.Tap("PauseButton"));
    ASSERT_TRUE(ui.Tap("ExitAndSaveButton"));
    EXPECT_EQ(ui.TextAt("YesNoAlert/Panel/MessageText"), Str("exit_with_save"));
    ASSERT_TRUE(ui.Tap("YesButton"));
    ui.StepTransition();
    // No pixels here, so no preview: the map first, the info last.
    ASSERT_EQ(written.size(), 2u);
    EXPECT_EQ(written[0], "MyLevels/" + level->LevelFileName);
    EXPECT_EQ(written[1], "MyLevels/" + level->LevelFileName + ".info");
    EXPECT_EQ(requested, std::vector<std::string>{"BuildingGameMyLevelsScene"});
    Cubist::MapFileObject map = Cubist::VoxelUtils::ReadMapFileObject(FileText(MapFile(*level)));
    // The 81 common blocks of the course and the one set at (1, 1, 1) make 82.
    EXPECT_EQ(map.CommonBlocks.size(), 82u);
    EXPECT_EQ(map.StartPositionInfo.posZ, 1.5f);  // the start, not where the player stood
    engine::Result<MyLevelInfo> info = MyLevelsUtils::ReadInfo(FileText(InfoFile(*level)));
    // value() may be read only after ok() has been confirmed, so this check stops the test
    // otherwise.
    ASSERT_TRUE(info.ok());
    EXPECT_NEAR(info.value().LastPositionInfo.posX, 2.5f, 1e-4f);
    engine::SceneManager::UnloadActiveScene();
    EXPECT_EQ(BuildLevelContoller::CurrentLEvelInfo, nullptr);  // cleared once the scene went
}

// Makes the first write of a save fail, checks that neither file nor scene has changed, then saves
// again from the same open menu.
TEST_F(BuilderScene, AFailedSaveKeepsTheSceneOpenAndBringsThePauseMenuBack) {
    std::shared_ptr<MyLevelInfo> level = NewLevel(Course());
    const std::string map = FileText(MapFile(*level)), info = FileText(InfoFile(*level));
    Open(level);
    Press(KitButton::PlaceBlock);
    ASSERT_TRUE(ui.Tap("PauseButton"));
    ASSERT_TRUE(ui.Tap("ExitAndSaveButton"));
    // Set just before Yes, so that the next write is the save's own. Set any earlier, it could be
    // used up by some other write.
    engine::Files::Testing::FailNextWriteAfter(10);
    ASSERT_TRUE(ui.Tap("YesButton"));
    h.StepSeconds(0.5);
    const std::string shown = ui.TextAt("MessageAlert/Panel/MessageText");
    EXPECT_NE(shown.find("No space left on device"), std::string::npos) << shown;
    // The pause menu stays away while the error is up and comes back only with OK; the two checks
    // on either side of the tap show the order.
    EXPECT_FALSE(ui.Shown("PausePanel"));
    ASSERT_TRUE(ui.Tap("OkButton"));
    EXPECT_TRUE(ui.Shown("PausePanel"));
    EXPECT_TRUE(ui.Shown("ResumeButton"));
    EXPECT_EQ(controller->State(), UiState::Pause);
    EXPECT_TRUE(requested.empty());
    EXPECT_TRUE(written.empty());
    // A write that breaks off part-way must not harm the level: both files still hold exactly what
    // they held before the scene opened.
    EXPECT_EQ(FileText(MapFile(*level)), map);
    EXPECT_EQ(FileText(InfoFile(*level)), info);
    // The scene is still there to retry.
    ASSERT_TRUE(ui.Tap("ExitAndSaveButton"));
    ASSERT_TRUE(ui.Tap("YesButton"));
    ui.StepTransition();
    // The failure was set for one write only, so the second attempt goes through and writes both
    // files, map and info.
    EXPECT_EQ(written.size(), 2u);
}

// A null level and a file that is not a map must end the same way: one error message whose OK
// leads back to the my-levels screen.
TEST_F(BuilderScene, AMissingOrBrokenLevelShowsTheErrorAndLeads) {
    const struct {
        const char* name;
        bool withLevel;
        const char* map;
    } cases[] = {{"no level", false, ""}, {"not a map", true, "{ this is no map"}};
    for (const auto& c : cases) {
        // The list lives as long as the test, so without clearing it the second case would find
        // the first one's entry in front of its own.
        requested.clear();
        std::shared_ptr<MyLevelInfo> level = c.withLevel ? NewLevel(c.map) : nullptr;
        Open(level);
        EXPECT_EQ(ui.TextAt("MessageAlert/Panel/MessageText"), Str("error_has_occurred")) << c.name;
        ASSERT_TRUE(ui.Tap("OkButton")) << c.name;
        ui.StepTransition();
        EXPECT_EQ(requested, std::vector<std::string>{"BuildingGameMyLevelsScene"}) << c.name;
    }
}

// The map path may name something that is not an ordinary file. Opening it must end in the usual
// error message and must not hang the scene.
TEST_F(BuilderScene, AMapThatIsAFifoOrADeviceShowsTheErrorAtOnce) {
    for (const char* kind : {"fifo", "device"}) {
        requested.clear();
        std::shared_ptr<MyLevelInfo> level = NewLevel(Course());
        // NewLevel has already put a real map at this path, so it is removed before the special
        // file takes its place. A plain open of a FIFO for reading waits for a writer, and
        // /dev/zero never ends, so a loader that simply read to the end would not come back from
        // either.
        fs::remove(MapFile(*level));
        if (std::string(kind) == "fifo")
            ASSERT_EQ(::mkfifo(MapFile(*level).c_str(), 0600), 0);
        else
            fs::create_symlink("/dev/zero", MapFile(*level));
        Open(level);
        EXPECT_EQ(ui.TextAt("MessageAlert/Panel/MessageText"), Str("error_has_occurred")) << kind;
        ASSERT_TRUE(ui.Tap("OkButton")) << kind;
        ui.StepTransition();
        EXPECT_EQ(requested, std::vector<std::string>{"BuildingGameMyLevelsScene"}) << kind;
    }
}

// Places one block, then takes it away and brings it back with the buttons, and takes it away once
// more with the keyboard.
TEST_F(BuilderScene, UndoRedoButtonsAndKeys) {
    Open(NewLevel(Course()));
    // Turns the view steeply to the floor just ahead. From the start at z 1.5 the new block then
    // lands in cell (4, 1, 2), the cell that all the checks below read.
    look->SetVerticalAngle(-60);
    h.Step();
    EXPECT_FALSE(h.Find("Canvas/SafeArea/UndoButton")->GetComponent<engine::Button>()->interactable());
    Press(KitButton::PlaceBlock);
    // Remembers the kind and not merely that something is there: -1 means an empty cell, and redo
    // has to bring back this same kind.
    const int placed = Terrain().GetBlockID(4, 1, 2, Cubist::ChunkType::Common);
    EXPECT_NE(placed, -1);
    ASSERT_TRUE(ui.Tap("UndoButton"));
    EXPECT_EQ(Terrain().GetBlockID(4, 1, 2, Cubist::ChunkType::Common), -1);
    ASSERT_TRUE(ui.Tap("RedoButton"));
    EXPECT_EQ(Terrain().GetBlockID(4, 1, 2, Cubist::ChunkType::Common), placed);
    // Ctrl+Z on the desktop.
    ui.input().PressKey(engine::KeyCode::LeftControl);
    // Control stays down over both frames of the tap and is released after it, so Z is read
    // together with it.
    ui.TapKey(engine::KeyCode::Z);
    ui.input().ReleaseKey(engine::KeyCode::LeftControl);
    h.Step();
    EXPECT_EQ(Terrain().GetBlockID(4, 1, 2, Cubist::ChunkType::Common), -1);
}

// Runs through the desktop keys in one sitting, so each check relies on the mode and state that
// the keys before it have left.
TEST_F(BuilderScene, DesktopKeysChooseKindsAndSwitchModes) {
    Open(NewLevel(Course()));
    // Space and C fly while building; Space jumps again once testing.
    ui.input().PressKey(engine::KeyCode::Space);
    h.Step();
    EXPECT_TRUE(input->held(KitButton::Up));
    EXPECT_FALSE(input->held(KitButton::Jump));
    ui.input().ReleaseKey(engine::KeyCode::Space);
    ui.input().PressKey(engine::KeyCode::C);
    h.Step();
    EXPECT_TRUE(input->held(KitButton::Down));
    ui.input().ReleaseKey(engine::KeyCode::C);
    h.Step();
    ui.TapKey(engine::KeyCode::Alpha3);
    // The number keys count from 1 and the kinds from 0, so Alpha3 chooses index 2.
    EXPECT_EQ(controller->CurrentBlockIndex(), 2);
    ui.TapKey(engine::KeyCode::B);
    EXPECT_EQ(controller->State(), UiState::Blocks);
    // Escape goes one step back or opens the menu, depending on the state: Blocks to play here,
    // and further down play to Pause and Pause to play.
    ui.TapKey(engine::KeyCode::Escape);
    EXPECT_EQ(controller->State(), UiState::GamePlay);
    ui.TapKey(engine::KeyCode::F);
    EXPECT_EQ(controller->GameMode(), Mode::Passing);
    // The same key as at the beginning, now in passing mode: it must count as Jump and no longer
    // as Up.
    ui.input().PressKey(engine::KeyCode::Space);
    h.Step();
    EXPECT_TRUE(input->held(KitButton::Jump));
    EXPECT_FALSE(input->held(KitButton::Up));
    ui.input().ReleaseKey(engine::KeyCode::Space);
    h.Step();
    ui.TapKey(engine::KeyCode::Escape);
    EXPECT_EQ(controller->State(), UiState::Pause);
    ui.TapKey(engine::KeyCode::Escape);
    EXPECT_EQ(controller->State(), UiState::GamePlay);
}

// The palette's walk over the icon sheet, on a scene of its own.
struct Palette : ::testing::Test {
    engine::TestHarness h;
    // Set by the scene builder inside Items. It belongs to the scene loaded last, so a pointer
    // kept from an earlier call must not be used.
    Skyhop::BuildingGame::BlocksPanelController* palette = nullptr;

    // Builds a scene with 64 kinds and a palette with the given settings, loads it and returns how
    // many items the palette made. The builder captures tiling and count by reference, so the
    // scene has to be loaded within this call, as it is below.
    int Items(int tiling, int count) {
        engine::SceneManager::RegisterScene("PaletteTest", [&](engine::Scene& s) {
            auto* terrain = s.CreateObject("Terrain")->AddComponent<Cubist::VoxelTerrain>();
            terrain->blockDictionary = std::make_shared<Cubist::BlockDictionary>();
            for (int i = 0; i < 64; ++i) {
                Cubist::BlockInfo b;
                // Each id equals its index, which lets the tests name an item by its place: child
                // 9 is kind 9.
                b.id = std::int16_t(i);
                terrain->blockDictionary->blocksInfo.push_back(b);
            }
            auto* canvas = engine::ui::CreateCanvas("Canvas");
            engine::ScrollRect* scroll = engine::ui::CreateScrollView(canvas->sceneObject(), "Scroll");
            palette = canvas->sceneObject()->AddComponent<Skyhop::BuildingGame::BlocksPanelController>();
            palette->Terrain = terrain;
            palette->ScrollRect = scroll;
            palette->Tiling = tiling;
            palette->BlocksCount = count;
            // The smallest item the tests need: a picture whose rectangle can be read and a button
            // that can be pressed.
            palette->BlockItemView = engine::Template<Skyhop::BuildingGame::BlockItem>([](engine::SceneObject* parent) {
                engine::SceneObject* root = parent->CreateChild("Item");
                engine::EnsureRectTransform(root);
                root->AddComponent<engine::RawImage>();
                engine::ui::CreateButton(root, "Button", "");
                return root->AddComponent<Skyhop::BuildingGame::BlockItem>();
            });
        });
        EXPECT_TRUE(h.LoadScene("PaletteTest"));
        // One frame runs before the items are counted, so the palette has had its start-up.
        h.Step();
        return palette->ScrollRect->content->sceneObject()->childCount();
    }
};

TEST_F(Palette, TheWalkStopsOneBeforeTheCount) {
    const struct {
        // A positive count stops the walk one short: 23 gives 22, 1 gives none, and 65 gives all
        // 64. A count of 0 or less sets no limit, so the whole 8 by 8 sheet is used. The sheet can
        // end first: a tiling of 2 has only 4 places, and a tiling of 0 has none.
        int tiling, count, items;
    } cases[] = {{8, 23, 22}, {8, 1, 0}, {8, 65, 64}, {8, 0, 64}, {8, -3, 64}, {0, 23, 0}, {2, 23, 4}};
    for (const auto& c : cases) EXPECT_EQ(Items(c.tiling, c.count), c.items) << c.tiling << "/" << c.count;
}

TEST_F(Palette, AnItemReportsItsKindAndRectangle) {
    Items(8, 23);
    engine::SceneObject* item9 = palette->ScrollRect->content->sceneObject()->GetChild(9);
    // With 8 tiles to a row, kind 9 is row 1, column 1, both counted from 0. A tile is 1/8 = 0.125
    // wide and high, so x is 1 × 0.125, and y is -0.25, two tiles down from the top of the sheet.
    EXPECT_EQ(item9->GetComponent<engine::RawImage>()->uvRect, (engine::Rect{0.125f, -0.25f, 0.125f, 0.125f}));
    auto* button = item9->GetComponentInChildren<engine::Button>();
    button->onClick.Invoke();  // nobody listens: nothing happens
    std::vector<int> got;
    palette->BlockSelectionEvent.Subscribe(
        [&](const Skyhop::BuildingGame::SelectedBlock& b) { got.push_back(b.BlockInfo.id); });
    button->onClick.Invoke();
    // Only the second press is in the list: the one made before anyone subscribed is not delivered
    // later.
    EXPECT_EQ(got, std::vector<int>{9});
}

// Steps through the help slides in both directions, past either end, and checks that hiding and
// showing the panel keeps the place.
TEST(HelpSlides, StepRoundAtBothEndsAndRememberTheLastOne) {
    engine::TestHarness h;
    Skyhop::BuildingGame::BuildingGameHelpController* help = nullptr;
    const struct {
        int slides;
        std::vector<int> directions, shown;
    } cases[] = {{3, {-1, 1, 1, 1}, {2, 0, 1, 2}}, {1, {-1, 1}, {0, 0}}};
    // With 3 slides, starting at 0, a step back goes round to 2, and three steps forward give 0, 1
    // and 2. With a single slide both directions stay on 0.
    for (const auto& c : cases) {
        engine::SceneManager::RegisterScene("HelpTest", [&](engine::Scene& s) {
            engine::SceneObject* root = s.CreateObject("Help");
            help = root->AddComponent<Skyhop::BuildingGame::BuildingGameHelpController>();
            for (int i = 0; i < c.slides; ++i) help->Slides.emplace_back(root->CreateChild("S" + std::to_string(i)));
        });
        ASSERT_TRUE(h.LoadScene("HelpTest"));
        h.Step();
        EXPECT_TRUE(help->Slides[0]->activeSelf());
        for (std::size_t i = 0; i < c.directions.size(); ++i) {
            help->ChangeSlide(c.directions[i]);
            EXPECT_EQ(help->currentSlide(), c.shown[i]);
            // Goes over all the slides, so it also catches an old slide that was left showing
            // beside the new one.
            for (int k = 0; k < c.slides; ++k) EXPECT_EQ(help->Slides[std::size_t(k)]->activeSelf(), k == c.shown[i]);
        }
        // Hidden and shown again, as the help state does: the same slide.
        help->sceneObject()->SetActive(false);
        help->sceneObject()->SetActive(true);
        // For three slides this is the last one, 2, so a panel that began at the first slide each
        // time it was shown would fail here.
        EXPECT_EQ(help->currentSlide(), c.shown.back());
    }
}

}  // namespace

namespace {

using namespace buildertest;

// Looks at the real help panel in the builder scene, where HelpSlides above tests the stepping on
// bare objects.
TEST_F(BuilderScene, TheHelpShowsFourPicturedSlidesWithTheirTexts) {
    Open(NewLevel(Course()));
    ASSERT_TRUE(ui.Tap("PauseButton"));
    ASSERT_TRUE(ui.Tap("HelpButton"));
    // Each pass checks the slide that is showing and then taps Next, so the names, the "1 / 4"
    // text and the taps move on together. The fourth tap goes past the last slide, which the check
    // after the loop relies on.
    for (int i = 1; i <= 4; ++i) {
        const std::string slide = "HelpPanel/Panel/Slides/Slide" + std::to_string(i);
        EXPECT_TRUE(ui.Shown(slide.c_str())) << slide;
        auto* picture = engine::ui::FindWidget(slide + "/Picture")->GetComponent<engine::RawImage>();
        // Has to stop the test when there is no texture, because the next line reads its width.
        ASSERT_TRUE(picture->texture) << "no picture for " << slide << " (the build draws Help/BuilderHelp" << i << ")";
        EXPECT_EQ(picture->texture->width(), 640);
        EXPECT_FALSE(ui.TextAt((slide + "/Text").c_str()).empty());
        EXPECT_EQ(ui.TextAt("HelpPanel/Panel/SlideNumberText"), std::to_string(i) + " / 4");
        ASSERT_TRUE(ui.Tap("HelpPanel/Panel/NextButton"));
    }
    EXPECT_TRUE(ui.Shown("HelpPanel/Panel/Slides/Slide1"));  // round again
}

}  // namespace

namespace {

using namespace buildertest;

// The map is safe by then; a lost info file is still said, and the player stays to try again.
TEST_F(BuilderScene, AnInfoFileThatCannotBeWrittenIsReportedNotPassedOver) {
    std::shared_ptr<MyLevelInfo> level = NewLevel(Course());
    const std::string info = FileText(InfoFile(*level));
    Open(level);
    // The failure is set from the event that reports the .map file, so the map is already written
    // in full and the very next write, the info, is the one that fails. The length is tested first
    // because substr needs at least four characters to take.
    auto token = Skyhop::BuildingGame::BuildingLevelUtils::FileWritten().Subscribe([](const std::string& f) {
        if (f.size() > 4 && f.substr(f.size() - 4) == ".map") engine::Files::Testing::FailNextWriteAfter(0);
    });
    ASSERT_TRUE(ui.Tap("PauseButton"));
    ASSERT_TRUE(ui.Tap("ExitAndSaveButton"));
    ASSERT_TRUE(ui.Tap("YesButton"));
    ui.StepTransition();
    // Taken off again so that a later save does not set off the same failure.
    Skyhop::BuildingGame::BuildingLevelUtils::FileWritten().Unsubscribe(token);
    // Only the map counts as written, and without the info the save is not complete, so no change
    // of scene is asked for.
    EXPECT_EQ(written.size(), 1u);
    EXPECT_TRUE(requested.empty());
    EXPECT_EQ(FileText(InfoFile(*level)), info);
    EXPECT_EQ(ui.TextAt("MessageAlert/Panel/MessageText"),
              Skyhop::StringsManager::Instance().GetString("error_has_occurred"));
    ui.StepTransition();  // the cover goes again
    ASSERT_TRUE(ui.Tap("OkButton"));
    EXPECT_TRUE(ui.Shown("PausePanel"));
}

}  // namespace

namespace {

using namespace buildertest;

// The builder's alerts take Esc and Enter as every other screen's do: Esc closes a message or says No,
// Enter closes a message or says Yes.
TEST_F(BuilderScene, AlertsAnswerEscAndEnter) {
    const struct {
        const char* opener;
        engine::KeyCode key;
        bool left;  // the alert's answer led out of the builder
    } cases[] = {{"SetStartingPositionButton", engine::KeyCode::Escape, false},
                 {"SetStartingPositionButton", engine::KeyCode::Return, false},
                 {"ExitButton", engine::KeyCode::Escape, false},
                 {"ExitButton", engine::KeyCode::Return, true}};
    // Each case opens a new level, since answering Yes in the last one leaves the builder.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.opener) + (c.key == engine::KeyCode::Escape ? " Esc" : " Enter"));
        requested.clear();
        Open(NewLevel(Course()));
        ASSERT_TRUE(ui.Tap("PauseButton"));
        ASSERT_TRUE(ui.Tap(c.opener));
        // The opener decides whether a message or a question comes up, so it is enough that one of
        // the two lists has an entry. Without this check, an alert that never opened would pass
        // the empty-list checks below.
        ASSERT_FALSE(Skyhop::MessageAlertController::Listed().empty() &&
                     Skyhop::YesNoAlertController::Listed().empty());
        ui.TapKey(c.key);
        h.Step();
        EXPECT_TRUE(Skyhop::MessageAlertController::Listed().empty());
        EXPECT_TRUE(Skyhop::YesNoAlertController::Listed().empty());
        // The key went to the alert, not to the pause menu behind it.
        EXPECT_EQ(controller->State(), UiState::Pause);
        ui.StepTransition();
        ui.StepTransition();
        // About 0.8 s have gone by since the answer, so a change of scene that came late would
        // also be noticed in the cases that must stay.
        EXPECT_EQ(!requested.empty(), c.left);
    }
}

}  // namespace

namespace {

using namespace buildertest;

// The pause menu shows the map's way to the upload minimum, measured as saving would write it, and
// follows the blocks placed since.
TEST_F(BuilderScene, ThePauseMenuShowsHowFarTheLevelIsFromTheUploadMinimum) {
    Open(NewLevel(Course()));
    // Checks the fixed words around the number and then reads it: atoi starts after the prefix and
    // stops at the first character that is not a digit, so "Upload size: 3" followed by a blank
    // gives 3.
    auto kb = [&] {
        const std::string text = ui.TextAt("UploadSizeText");
        EXPECT_EQ(text.rfind("Upload size: ", 0), 0u) << text;
        EXPECT_NE(text.find(" of 21 KB"), std::string::npos) << text;
        return std::atoi(text.c_str() + std::string("Upload size: ").size());
    };
    // The bar is drawn by moving the right anchor of its fill, so anchorMax.x is the filled share,
    // from 0 to 1.
    auto fill = [&] {
        return engine::ui::FindWidget("UploadSizeBar/Fill")
            ->GetComponent<engine::RectTransform>()
            ->anchorMax.x;
    };
    ASSERT_TRUE(ui.Tap("PauseButton"));
    // Builds the expected size the way a save would: the terrain and the current start go into a
    // map, and its JSON text is measured in bytes.
    const std::size_t saved =
        Skyhop::BuildingGame::BuildingLevelUtils::MapOf(
            Terrain(), h.FindObjectOfType<Skyhop::PlayerTeleportationController>()->StartPositionInfo())
            .ToJson()
            .size();
    // Whole kilobytes, rounded down: 3000 bytes would show as 2.
    EXPECT_EQ(kb(), int(saved / 1024));
    // 21504 is 21 × 1024, the same minimum of 21 KB that the text names.
    EXPECT_NEAR(fill(), float(saved) / 21504.0f, 1e-4f);
    const float before = fill();
    ASSERT_TRUE(ui.Tap("ResumeButton"));
    // Adds 30 × 30 = 900 blocks in an empty area beyond the course, enough to take the map past
    // the minimum.
    for (int x = 0; x < 30; ++x)
        for (int z = 0; z < 30; ++z) Terrain().SetBlockID(x, 5, z + 20, 2, Cubist::ChunkType::Common);
    ASSERT_TRUE(ui.Tap("PauseButton"));
    EXPECT_GE(kb(), 21);
    EXPECT_GT(fill(), before);
    EXPECT_EQ(fill(), 1.0f);  // full, never past the bar's end
}

}  // namespace

namespace {

using namespace buildertest;

// A place the tool refuses turns the crosshair red for a moment; a second one in that moment keeps it red.
TEST_F(BuilderScene, ARefusedPlaceFlashesTheCrosshair) {
    Open(NewLevel(Course()));
    auto color = [&] {
        return engine::ui::FindWidget("CrossImage/Horizontal")->GetComponent<engine::Image>()->color;
    };
    EXPECT_EQ(color(), BuildLevelContoller::CrosshairColor);
    // Raises the event directly, so the test needs no spot where the tool would really refuse a
    // block.
    controller->editController()->PlaceRefused.Invoke();
    h.Step();
    EXPECT_EQ(color(), BuildLevelContoller::RefusedCrosshairColor);
    h.StepSeconds(0.2);
    // The second refusal starts the time anew: 0.2 s after it the crosshair must still be red, and
    // 0.4 s after it the normal colour must be back. The flash therefore has to last somewhere
    // between these two.
    controller->editController()->PlaceRefused.Invoke();
    h.StepSeconds(0.2);
    EXPECT_EQ(color(), BuildLevelContoller::RefusedCrosshairColor);
    h.StepSeconds(0.2);
    EXPECT_EQ(color(), BuildLevelContoller::CrosshairColor);
}

}  // namespace

namespace {

using namespace buildertest;

// The pictures alone do not say what a kind is: the palette names the kind under the pointer, and the
// current kind's name stands under its picture, whichever way it was chosen.
TEST_F(BuilderScene, ThePaletteAndTheCurrentBlockNameTheirKinds) {
    Open(NewLevel(Course()));
    const Cubist::BlockDictionary& kinds = *Terrain().blockDictionary;
    const std::string current = "CurrentBlockButton/BlockNameText";
    // Before anything is chosen the current kind is the first in the dictionary, and its name must
    // already be shown.
    EXPECT_EQ(ui.TextAt(current.c_str()), kinds.blocksInfo[0].blockName);
    ASSERT_TRUE(ui.Tap("CurrentBlockButton"));
    ASSERT_EQ(controller->State(), UiState::Blocks);
    const std::string label = "BlocksPanel/Panel/BlockNameText";
    EXPECT_EQ(ui.TextAt(label.c_str()), "");
    for (int k : {3, 18}) {
        // Hovering goes through the mouse, so the item must really lie under the pointer; 3 and 18
        // are two different places in the list.
        ASSERT_TRUE(ui.Hover(engine::ui::FindWidget("BlockItem" + std::to_string(k))));
        EXPECT_EQ(ui.TextAt(label.c_str()), kinds.blocksInfo[std::size_t(k)].blockName) << k;
    }
    ASSERT_TRUE(ui.Hover(engine::ui::FindWidget("BlocksPanel/Panel/BackButton")));
    EXPECT_EQ(ui.TextAt(label.c_str()), "");  // off the items: no name
    ASSERT_TRUE(ui.Tap("BlockItem18"));
    EXPECT_EQ(ui.TextAt(current.c_str()), kinds.blocksInfo[18].blockName);
    ui.TapKey(engine::KeyCode::Alpha5);
    // Alpha5 is index 4. This choice does not pass through the palette, so the name must follow
    // the current kind and not the tapped item.
    EXPECT_EQ(ui.TextAt(current.c_str()), kinds.blocksInfo[4].blockName);
    // If both kinds had the same name, the check above could pass with the old text still standing
    // there.
    EXPECT_NE(kinds.blocksInfo[4].blockName, kinds.blocksInfo[18].blockName);
}

}  // namespace

namespace {

using namespace buildertest;

// A desktop lists every settings page in one scroll, with no arrows to take for value steppers; a phone
// turns one page at a time.
TEST_F(BuilderScene, SettingsAreOneListOnTheDesktopAndPagesOnAPhone) {
    for (bool phone : {false, true}) {
        SCOPED_TRACE(phone ? "phone" : "desktop");
        // Must be set before Open, since the settings panel is laid out for one platform or the
        // other. The desktop case clears the override.
        engine::Application::SetPlatformOverride(phone ? std::optional(engine::RuntimePlatform::Android)
                                                       : std::nullopt);
        Open(NewLevel(Course()));
        ASSERT_TRUE(ui.Tap("PauseButton"));
        ASSERT_TRUE(ui.Tap("SettingsButton"));
        h.Step();
        auto* settings = h.FindObjectOfType<Skyhop::SettingsController>();
        ASSERT_TRUE(settings);
        ASSERT_EQ(settings->Slides.size(), 6u);
        // Counts the pages visible in the hierarchy: both platforms have the same six, but a phone
        // shows one at a time and a desktop shows them all.
        int shown = 0;
        for (const auto& page : settings->Slides) shown += page->activeInHierarchy() ? 1 : 0;
        EXPECT_EQ(shown, phone ? 1 : 6);
        EXPECT_EQ(ui.Shown("SettingsPanel/Panel/NextButton"), phone);
        EXPECT_EQ(ui.Shown("SettingsPanel/Panel/PreviousButton"), phone);
        EXPECT_EQ(ui.Shown("SettingsPanel/Panel/PagesScroll"), !phone);
    }
}

}  // namespace

namespace {

using namespace buildertest;

// Block names follow the player's language: on a Russian device every shipped kind has its own name, none
// left in the catalogue's English.
TEST_F(BuilderScene, EveryShippedKindIsNamedInThePlayersLanguage) {
    // Answers the question for the device's language with "ru". It is registered before any name
    // is asked for, so the lookups below run as on a Russian device.
    auto utils = std::make_shared<Skyhop::NativePlugin>("test.Utils");
    utils->AddMethod("getLanguage",
                     [](const Skyhop::NativeArgs&) { return Skyhop::NativeValue(std::string("ru")); });
    Skyhop::NativeBridge::Register(utils);
    // Reads the shipped catalogue directly and opens no scene. The check that it is not empty
    // matters, because the loop below would pass without testing anything.
    engine::Result<Cubist::BlockDictionary> kinds = Skyhop::BlockCatalogue::LoadDefault();
    ASSERT_TRUE(kinds.ok());
    ASSERT_FALSE(kinds.value().blocksInfo.empty());
    for (const Cubist::BlockInfo& kind : kinds.value().blocksInfo) {
        const std::string name = Skyhop::BuildingGame::BlocksPanelController::DisplayName(kind);
        EXPECT_FALSE(name.empty()) << kind.blockName;
        // A kind without a text of its own falls back to its catalogue name, as the last check
        // shows, so a name equal to blockName means that the translation is absent.
        EXPECT_NE(name, kind.blockName);
    }
    // A kind the texts do not know keeps its catalogue name.
    Cubist::BlockInfo unknown;
    unknown.blockName = "Moon Rock";
    EXPECT_EQ(Skyhop::BuildingGame::BlocksPanelController::DisplayName(unknown), "Moon Rock");
}

}  // namespace
