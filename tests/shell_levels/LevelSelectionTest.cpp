/*
 * Walks the main level selection: a chooser of eight groups, the list behind each, the video offer
 * on a locked level and links that lead straight to a level. Group 1 gets a small list of three
 * linked levels, while group 8 has none and is made from its numbers. Lists that were opened stay
 * alive behind the chooser, so several tests check that a video's answer reaches the right one.
 * Group numbers in paths start at 1, but shownList counts from 0 and is -1 while the chooser
 * shows.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Application.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"
#include "game/BestTimes.h"
#include "game/GroupsLevelsController.h"
#include "game/LevelController.h"
#include "game/LevelLink.h"
#include "game/Levels2018Navigation.h"
#include "game/LevelsManagerUtils.h"
#include "game/MainSeriesLists.h"
#include "game/PlayableLevels.h"
#include "game/SceneUtils.h"
#include "tests/shell_levels/ShellLevelsFixture.h"

namespace {

using Skyhop::LevelInfoPanel;
using Skyhop::ShowResult;

constexpr const char* ChooserPath = "Canvas/SafeArea/Chooser";
constexpr const char* List1Path = "Canvas/SafeArea/Levels_1_List";
// Each list has a video panel of its own; this one belongs to group 1, and group 8's sits under
// Levels_8_List.
constexpr const char* Panel1 = "Canvas/SafeArea/Levels_1_List/WatchVideoPanel";

std::string GroupButtonPath(int group) {
    return "Chooser/Groups/Viewport/Content/Levels_" + std::to_string(group) + "_Group_Button";
}

// The selection screen with a shipped list for group 1 (2018_1 … 2018_3, linked in order, 2018_1 open);
// the other groups have no list asset.
class LevelSelectionTest : public shelltest::ShellLevelsTest {
protected:
    // Each info names the path of the following one, so 2018_1 leads to 2018_2 and that to 2018_3.
    // The list is then stored under the path for group 1, where the screen looks for it.
    LevelSelectionTest() {
        std::vector<std::string> infos;
        for (int n = 1; n <= 3; ++n)
            infos.push_back(PutLevelInfo("2018", "2018_" + std::to_string(n), n,
                                         n < 3 ? "Levels/2018/Info/2018_" + std::to_string(n + 1) : ""));
        PutList(Skyhop::MainSeriesListPath(1), infos);
        // The one level open from the start; the items at index 1 and 2 are therefore locked.
        Skyhop::LevelsManagerUtils::UnlockLevel("2018_1");
    }
    // Takes the group number counted from 1. The writes are cleared last, so that opening the
    // screen and the list leaves no trace in what a test checks.
    void OpenGroup(int group) {
        Open(Skyhop::SceneUtils::Levels2018Scene);
        ClickAndSettle(GroupButtonPath(group));
        prefsWrites.clear();
    }
    Skyhop::Levels2018Navigation* Navigation() {
        return harness.FindObjectOfType<Skyhop::Levels2018Navigation>();
    }
    std::string StatusOf(int index) {
        const auto items = Items();
        return index < int(items.size()) && items[std::size_t(index)]->AvailableStatusText
                   ? items[std::size_t(index)]->AvailableStatusText->text()
                   : "<none>";
    }
    // Unlike StatusOf this has no range check, so the item has to exist; the tests ask for the
    // text first.
    engine::Color StatusColorOf(int index) { return Items()[std::size_t(index)]->AvailableStatusText->color; }
};

// The groups hold 99 levels each, so group g starts at 99 * (g - 1) + 1: group 3 starts at 199 and
// group 8 at 694. The last one is cut short at 722.
TEST_F(LevelSelectionTest, ChooserShowsTheEightGroupsByRange) {
    Open(Skyhop::SceneUtils::Levels2018Scene);
    const char* labels[] = {"Levels 1-99",    "Levels 100-198", "Levels 199-297", "Levels 298-396",
                            "Levels 397-495", "Levels 496-594", "Levels 595-693", "Levels 694-722"};
    // Groups count from 1 and the array from 0, hence the shift by one.
    for (int group = 1; group <= 8; ++group) EXPECT_EQ(ui.TextAt(GroupButtonPath(group)), labels[group - 1]);
    EXPECT_TRUE(ui.Shown(ChooserPath));
    EXPECT_TRUE(Items().empty());  // no list is woken before its group is opened
}

// The list's back button and the chooser's do different things: the first swaps panels inside the
// scene, the second leaves the scene.
TEST_F(LevelSelectionTest, GroupOpensItsListBackReturnsToTheChooserAndBackAgainLeavesForTheMainMenu) {
    OpenGroup(1);
    EXPECT_FALSE(ui.Shown(ChooserPath));
    EXPECT_TRUE(ui.Shown(List1Path));
    EXPECT_EQ(Navigation()->shownList(), 0);
    EXPECT_EQ(ItemTitles(), (std::vector<std::string>{"Level 1", "Level 2", "Level 3"}));
    EXPECT_EQ(ui.TextAt("Levels_1_List/Title"), "Levels 1-99");

    ClickAndSettle("Levels_1_List/BackButton");
    EXPECT_TRUE(ui.Shown(ChooserPath));
    EXPECT_FALSE(ui.Shown(List1Path));
    EXPECT_EQ(Navigation()->shownList(), -1);
    // Still the same scene, so no change may have been requested yet.
    EXPECT_TRUE(requested.empty());

    // An empty scene under this name is enough for the change to succeed and be checked by name.
    engine::SceneManager::RegisterScene("MainScene", [](engine::Scene&) {});
    ClickAndSettle("Chooser/BackButton");
    EXPECT_EQ(requested, std::vector<std::string>{"MainScene"});
    EXPECT_EQ(harness.scene()->name(), "MainScene");
}

// The screen uncovered once when it opened; the first showing of a group's list must not cover it again
// (the cover takes every click while it plays).
TEST_F(LevelSelectionTest, OpeningAGroupTheFirstTimeDoesNotUncoverAgain) {
    Open(Skyhop::SceneUtils::Levels2018Scene);
    // Lets the opening uncover run out; otherwise the cover would still be active and the frames
    // below would prove nothing.
    harness.StepSeconds(1.0);
    ASSERT_TRUE(Navigation()->SceneTransitionController);
    engine::SceneObject* cover = Navigation()->SceneTransitionController->sceneObject();
    ASSERT_FALSE(cover->activeSelf()) << "the opening uncover is over";

    // Clicked without settling, so that the frames right after it can be looked at one at a time.
    // A cover that came up and went away again while settling would be missed.
    ASSERT_TRUE(ui.Click(engine::ui::FindWidget(GroupButtonPath(1))));
    // Several frames are checked because the cover could also come up a frame or more after the
    // click.
    for (int frame = 0; frame < 3; ++frame) {
        harness.Step();
        EXPECT_FALSE(cover->activeSelf()) << "frame " << frame;
    }
    EXPECT_TRUE(ui.Shown(List1Path));
}

TEST_F(LevelSelectionTest, ListsItsOwnLevelsOnlyAndAGroupWithoutAListIsMadeFromItsNumbers) {
    OpenGroup(8);
    const std::vector<std::string> titles = ItemTitles();
    // 722 - 694 + 1 gives 29 levels, both ends included.
    ASSERT_EQ(titles.size(), 29u);
    EXPECT_EQ(titles.front(), "Level 694");
    EXPECT_EQ(titles.back(), "Level 722");
    EXPECT_EQ(Items().front()->LevelInfo->id(), "2018_694");
    // Level 722 ends the series, so the made list must not link it to a level that does not exist.
    EXPECT_EQ(Items().back()->LevelInfo->nextLevel(), nullptr);

    ClickAndSettle("Levels_8_List/BackButton");
    ClickAndSettle(GroupButtonPath(1));
    EXPECT_EQ(ItemTitles().size(), 3u);  // group 8's items are hidden with their list
}

TEST_F(LevelSelectionTest, ItemsShowAvailableInGreenAndLockedInRed) {
    OpenGroup(1);
    EXPECT_EQ(StatusOf(0), "Available");
    EXPECT_EQ(StatusColorOf(0), (engine::Color{0, 1, 0, 1}));
    // Indexes count from 0, so these are 2018_2 and 2018_3.
    for (int locked : {1, 2}) {
        EXPECT_EQ(StatusOf(locked), "Locked");
        EXPECT_EQ(StatusColorOf(locked), (engine::Color{1, 0, 0, 1}));
    }
}

// An open level goes straight to its scene: the level is handed over in CurrentLevelInfo and the
// video panel never comes up.
TEST_F(LevelSelectionTest, AnUnlockedLevelOpensTheLevelScene) {
    OpenGroup(1);
    ClickAndSettle(Items()[0]->sceneObject());
    EXPECT_EQ(requested, std::vector<std::string>{"LevelScene"});
    ASSERT_NE(Skyhop::Level::LevelController::CurrentLevelInfo, nullptr);
    EXPECT_EQ(Skyhop::Level::LevelController::CurrentLevelInfo->id(), "2018_1");
    EXPECT_TRUE(ui.Shown("Canvas/LoadingText"));
    EXPECT_FALSE(ui.Shown(Panel1));
}

TEST_F(LevelSelectionTest, NoVideoReadyShowsTheAlertAndUnlocksNothing) {
    // Set before the screen opens, so the missing video holds for everything that follows.
    video->ready = false;
    OpenGroup(1);
    ClickAndSettle(Items()[1]->sceneObject());
    ASSERT_TRUE(ui.Shown(Panel1));
    EXPECT_TRUE(ui.Shown(std::string(Panel1) + "/Panel/WatchVideoQuestionText"));
    EXPECT_EQ(ui.TextAt(std::string(Panel1) + "/Panel/WatchVideoQuestionText"), "Unlock with a video?");
    EXPECT_TRUE(ui.Shown(std::string(Panel1) + "/Panel/NoButton"));
    // The panel has two states: the question with Yes and No, and the watched state with OK. The
    // OK button must stay hidden while the question stands.
    EXPECT_FALSE(ui.Shown(std::string(Panel1) + "/Panel/OkButton"));

    ClickAndSettle(std::string(Panel1) + "/Panel/YesButton");
    EXPECT_EQ(int(video->shown().size()), 0);
    EXPECT_FALSE(ui.Shown(Panel1));
    EXPECT_EQ(ui.TextAt("Canvas/MessageAlert/Panel/MessageText"), "No video right now.");
    ClickAndSettle("Canvas/MessageAlert/Panel/OkButton");
    EXPECT_EQ(engine::ui::FindWidget("Canvas/MessageAlert"), nullptr);
    EXPECT_EQ(StatusOf(1), "Locked");
    EXPECT_TRUE(prefsWrites.empty());
    EXPECT_TRUE(requested.empty());
}

// Runs the same offer through two answers. A skipped video leaves the level locked and the
// question open, and a finished one after it still unlocks the level.
TEST_F(LevelSelectionTest, AFinishedVideoUnlocksTheClickedLevelAtOnceAndASecondClickOpensIt) {
    OpenGroup(1);
    // Kept across the unlock and clicked again at the end, which works because the item is updated
    // in place and not made anew.
    LevelInfoPanel* second = Items()[1];
    ClickAndSettle(second->sceneObject());
    ClickAndSettle(std::string(Panel1) + "/Panel/YesButton");
    EXPECT_EQ(int(video->shown().size()), 1);

    video->Finish(ShowResult::Skipped);  // no reward: the question stays until the player closes it
    harness.Step();
    EXPECT_EQ(StatusOf(1), "Locked");
    EXPECT_TRUE(ui.Shown(std::string(Panel1) + "/Panel/YesButton"));
    EXPECT_TRUE(prefsWrites.empty());

    video->Finish(ShowResult::Finished);  // reported on the main thread: no frame needed
    EXPECT_EQ(StatusOf(1), "Available");
    EXPECT_EQ(StatusColorOf(1), (engine::Color{0, 1, 0, 1}));
    // One key for the clicked level and nothing for the skipped attempt before it.
    EXPECT_EQ(prefsWrites, std::vector<std::string>{"level_2018_2"});
    ASSERT_EQ(analytics->events().size(), 1u);
    EXPECT_EQ(analytics->events()[0].level, "2018_2");
    EXPECT_EQ(analytics->events()[0].through, 3);
    EXPECT_TRUE(ui.Shown(std::string(Panel1) + "/Panel/VideoHasBeenWatched"));
    EXPECT_EQ(ui.TextAt(std::string(Panel1) + "/Panel/VideoHasBeenWatched"), "Unlocked!");
    EXPECT_FALSE(ui.Shown(std::string(Panel1) + "/Panel/YesButton"));
    EXPECT_TRUE(requested.empty());  // unlocked, not opened

    ClickAndSettle(std::string(Panel1) + "/Panel/OkButton");
    EXPECT_FALSE(ui.Shown(Panel1));
    ClickAndSettle(second->sceneObject());
    EXPECT_EQ(requested, std::vector<std::string>{"LevelScene"});
    ASSERT_NE(Skyhop::Level::LevelController::CurrentLevelInfo, nullptr);
    EXPECT_EQ(Skyhop::Level::LevelController::CurrentLevelInfo->id(), "2018_2");
}

// Every list opened once stays awake behind the chooser: only the list whose Yes asked for the video takes
// its answer. One video, one unlock, one analytics event.
TEST_F(LevelSelectionTest, OneVideoUnlocksOneLevelOnlyInTheListThatAskedForIt) {
    OpenGroup(1);
    ClickAndSettle(Items()[1]->sceneObject());  // the question comes up for 2018_2, and is declined
    // Declining leaves list 1 alive with 2018_2 as the last level it was asked about, which is the
    // state that could wrongly take the next answer.
    ClickAndSettle(std::string(Panel1) + "/Panel/NoButton");
    ClickAndSettle("Levels_1_List/BackButton");
    ClickAndSettle(GroupButtonPath(8));
    // Cleared again because OpenGroup did so before the second list was opened.
    prefsWrites.clear();
    // The first item of group 8 is level 694, which is locked, so its own list puts the question.
    ClickAndSettle(Items()[0]->sceneObject());
    ClickAndSettle("Canvas/SafeArea/Levels_8_List/WatchVideoPanel/Panel/YesButton");
    ASSERT_EQ(int(video->shown().size()), 1);
    video->Finish(ShowResult::Finished);
    harness.Step();
    // Counts writes over all lists, so a second unlock in list 1 would make it two. The keys are
    // printed on failure to show which level was unlocked by mistake.
    EXPECT_EQ(prefsWrites.size(), 1u) << ::testing::PrintToString(prefsWrites);
    EXPECT_FALSE(Skyhop::LevelsManagerUtils::HasAvailable("2018_2"));
    EXPECT_EQ(analytics->events().size(), 1u);
}

// The answer may come from a foreign thread, but widgets and preferences belong to the main one.
// Such an answer has to wait for the next frame, unlike one reported on the main thread.
TEST_F(LevelSelectionTest, AVideoReportedOnAnSdkThreadReachesTheScreenOnTheMainThread) {
    OpenGroup(1);
    // Before any locked click a finished video only turns the panel to its passed state.
    video->Finish(ShowResult::Finished);
    harness.Step();
    EXPECT_TRUE(prefsWrites.empty());

    ClickAndSettle(Items()[2]->sceneObject());
    ClickAndSettle(std::string(Panel1) + "/Panel/YesButton");
    std::thread sdkThread([this] { video->Finish(ShowResult::Finished); });
    // Joined before the check, so the report has surely been made. The level being still locked
    // then shows that the answer is waiting, not that it is late.
    sdkThread.join();
    EXPECT_EQ(StatusOf(2), "Locked");  // nothing of the screen was touched from the SDK's thread
    // This frame is what hands the waiting answer to the screen.
    harness.Step();
    EXPECT_EQ(StatusOf(2), "Available");
    EXPECT_EQ(prefsWrites, std::vector<std::string>{"level_2018_3"});
}

TEST_F(LevelSelectionTest, LeavingTheScreenDropsItsVideoHandlers) {
    auto& rewarded = Skyhop::RewardedVideo::Instance();
    // The event object is shared and outlives the scene, so the count is taken before opening and
    // compared with, rather than assumed to be zero.
    const std::size_t before = rewarded.ShowResultFinishedEvent.Count();
    OpenGroup(1);
    EXPECT_EQ(rewarded.ShowResultFinishedEvent.Count(), before + 1);
    EXPECT_EQ(rewarded.ShowResultFailedEvent.Count(), before + 1);
    engine::SceneManager::UnloadActiveScene();
    EXPECT_EQ(rewarded.ShowResultFinishedEvent.Count(), before);
    EXPECT_EQ(rewarded.ShowResultFailedEvent.Count(), before);
}

}  // namespace

// A link to a level (a shared level's address) opens only as far as the player's progress goes.
TEST_F(LevelSelectionTest, ALevelLinkOpensAnOpenLevelAndShowsALockedOneLockedInItsGroup) {
    // A best time alone has to be enough for a link to open the level, since 2018_2 was never
    // unlocked.
    Skyhop::BestTimes::Record("2018_2", 12.5f);  // finished once, though its entry is not there
    struct Case {
        const char* id;
        bool opensLevel;
    };
    for (const Case c : {Case{"2018_1", true}, Case{"2018_2", true}, Case{"2018_3", false}}) {
        SCOPED_TRACE(c.id);
        // Both records are emptied for each case, so a level or scene left by the case before
        // can't satisfy this one.
        requested.clear();
        Skyhop::Level::LevelController::CurrentLevelInfo.reset();
        ASSERT_TRUE(Skyhop::LevelLink::Open(c.id));
        harness.StepSeconds(0.5);
        if (c.opensLevel) {
            // The level scene is the sole request: an open level's link does not pass through the
            // selection screen.
            EXPECT_EQ(requested, std::vector<std::string>{"LevelScene"});
            ASSERT_NE(Skyhop::Level::LevelController::CurrentLevelInfo, nullptr);
            EXPECT_EQ(Skyhop::Level::LevelController::CurrentLevelInfo->id(), c.id);
            continue;
        }
        // A locked level's link ends in the selection screen instead, with group 1 already open
        // and the offer showing, as if the player had clicked the item.
        EXPECT_EQ(requested, std::vector<std::string>{Skyhop::SceneUtils::Levels2018Scene});
        EXPECT_EQ(Skyhop::Level::LevelController::CurrentLevelInfo, nullptr) << "the level must not open";
        EXPECT_EQ(harness.scene()->name(), Skyhop::SceneUtils::Levels2018Scene);
        EXPECT_FALSE(ui.Shown(ChooserPath));
        EXPECT_EQ(Navigation()->shownList(), 0);
        EXPECT_EQ(StatusOf(2), "Locked");
        EXPECT_EQ(ui.TextAt(std::string(Panel1) + "/Panel/WatchVideoQuestionText"), "Unlock with a video?");
        // The offer is the linked level's: a watched video unlocks that one.
        ClickAndSettle(std::string(Panel1) + "/Panel/YesButton");
        video->Finish(ShowResult::Finished);
        EXPECT_TRUE(Skyhop::LevelsManagerUtils::HasAvailable("2018_3"));
        EXPECT_EQ(StatusOf(2), "Available");
    }
    EXPECT_FALSE(Skyhop::LevelLink::Open("nowhere_1"));
    // A link names levels, never files: a map in the data folder named as an open level is not opened.
    const std::string file = engine::Application::persistentDataPath() + "/2018_1.map";
    // The stream is a temporary that closes at the end of this statement, so the map is fully
    // written before the link is tried.
    std::ofstream(file) << Skyhop::PlayableLevels::DemoMap();
    requested.clear();
    EXPECT_FALSE(Skyhop::LevelLink::Open(file));
    // Time passes first, so that a scene change made with a delay would be seen too.
    harness.StepSeconds(0.5);
    EXPECT_TRUE(requested.empty());
}

TEST_F(LevelSelectionTest, ALinkToALockedLevelFarDownItsListScrollsItIntoView) {
    // Gets an entry but is not unlocked, so the link has to end at the offer in the list and not
    // in the level scene.
    PutLevelInfo("2018", "2018_722", 722);
    ASSERT_TRUE(Skyhop::LevelLink::Open("2018_722"));
    harness.StepSeconds(0.5);
    // Group 8 has index 7, as (722 - 1) / 99 is 7 in whole numbers.
    ASSERT_EQ(Navigation()->shownList(), 7);
    Skyhop::LevelInfoPanel* last = Items().back();
    ASSERT_EQ(last->LevelInfo->id(), "2018_722");
    engine::ScrollRect* scroll = last->GetComponentInParent<engine::ScrollRect>();
    ASSERT_NE(scroll, nullptr);
    // Uses the viewport where one is set and otherwise the scroll view's own rectangle, so the
    // item is measured against the area that really shows.
    const engine::Rect view =
        (scroll->viewport ? scroll->viewport.get() : scroll->rectTransform())->screenRect();
    const engine::Rect item = last->GetComponent<engine::RectTransform>()->screenRect();
    // The item must lie inside the view at both edges; half a unit is allowed for rounding in the
    // layout.
    EXPECT_GE(item.y, view.y - 0.5f);
    EXPECT_LE(item.y + item.height, view.y + view.height + 0.5f);
    // 1 is the top of the list and 0 its end, so the last of 29 items must bring the position into
    // the lower half.
    EXPECT_LT(scroll->verticalNormalizedPosition(), 0.5f) << "the list stayed at its top";
    EXPECT_TRUE(ui.Shown("Canvas/SafeArea/Levels_8_List/WatchVideoPanel/Panel/WatchVideoQuestionText"));
}
