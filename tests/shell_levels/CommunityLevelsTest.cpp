/*
 * Drives the community level screens by clicking their widgets, from the pack list through a paged
 * level list and a level's detail panel to the level scene. A pack reaches the list screen through
 * the static currentLevels, which has to be set before the scene opens and is cleared when the
 * screen is unloaded. Checks read the shown texts together with what the fixture records:
 * requested scenes, written preference keys, videos and analytics events. A second, smaller
 * fixture fills a bare scroll view to test the list filler without any screen around it.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture2D.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiFactory.h"
#include "game/CommunityLevelsSceneController.h"
#include "game/ConfigAssets.h"
#include "game/LevelController.h"
#include "game/LevelsList.h"
#include "game/LevelsListUtils.h"
#include "game/LevelsManagerUtils.h"
#include "packs/LocalPackItem.h"
#include "game/BestTimes.h"
#include "scenes/CommonTemplates.h"
#include "scenes/LevelScreenParts.h"
#include "tests/shell_levels/ShellLevelsFixture.h"

namespace {

using Skyhop::CommunityLevelsSceneController;
using Skyhop::ShowResult;

constexpr const char* Detail = "Canvas/SafeArea/DetailCommunityLevel";
constexpr const char* Watch = "Canvas/SafeArea/WatchVideoPanel";

// Both ends are included, so Titles(10, 10) holds one title, the whole second page of a ten-level
// pack.
std::vector<std::string> Titles(int first, int last) {
    std::vector<std::string> titles;
    for (int n = first; n <= last; ++n) titles.push_back(shelltest::LevelTitle(n));
    return titles;
}

// Two built-in packs: "Sunny Isles" with 10 levels (sunny_1 open) and "Lava Caves" with 9.
class CommunityLevelsTest : public shelltest::ShellLevelsTest {
protected:
    // The order in Packs.json matters: tests take the first pack item to be "Sunny Isles". The
    // sizes matter too, since at nine levels a page ten levels spill onto a second page and nine
    // fill exactly one.
    CommunityLevelsTest() {
        const std::string sunny = PutPack("sunny", 10);
        const std::string lava = PutPack("lava", 9);
        Put("Levels/Community/Packs.json", R"({"Packs": [{"Name": "Sunny Isles", "Levels": ")" + sunny +
                                               R"("}, {"Name": "Lava Caves", "Levels": ")" + lava +
                                               R"("}]})");
        // With this one level open, sunny_2 and sunny_3 stay locked for the tests that need the
        // video offer.
        Skyhop::LevelsManagerUtils::UnlockLevel("sunny_1");
    }
    // Opens the community levels screen on a pack's list, as the pack screens hand it over.
    void OpenPack(const std::string& series) {
        // The hand-over has to be in place before the scene opens, as the screen shows its error
        // text when there is no pack.
        CommunityLevelsSceneController::currentLevels =
            Skyhop::ConfigAssets::Load<Skyhop::LevelsList>("Levels/Community/Lists/" + series);
        // A failed ASSERT leaves just this helper; the calling test runs on and will then fail in
        // less obvious places.
        ASSERT_NE(CommunityLevelsSceneController::currentLevels, nullptr);
        Open("CommunityLevelsScene");
        // Drops the keys written by the constructor and by opening, so a test can compare
        // prefsWrites with exactly what its own clicks caused.
        prefsWrites.clear();
    }
    CommunityLevelsSceneController* Screen() {
        return harness.FindObjectOfType<CommunityLevelsSceneController>();
    }
    std::string DetailText(const char* widget) { return ui.TextAt(std::string(Detail) + "/Panel/" + widget); }
    engine::Color DetailStatusColor() {
        return engine::ui::FindWidget(std::string(Detail) + "/Panel/AvailableStatusText")
            ->GetComponent<engine::Text>()
            ->color;
    }
    // The live item showing level `number`.
    Skyhop::LevelInfoPanel* ItemOf(int number) {
        // Searches the items of the current page, so the result is null for a level on another
        // page: ItemOf(10) works after turning to page two. A page change makes the items anew, so
        // don't keep the pointer across one.
        for (Skyhop::LevelInfoPanel* item : Items())
            if (item->LevelInfo && item->LevelInfo->number() == number) return item;
        return nullptr;
    }
};

// Follows one path through three scenes. The state builds up step by step, so a failed ASSERT
// early on stops the test before later lines use widgets that are not there.
TEST_F(CommunityLevelsTest, BuiltInPackToItsSecondPageToALevelsDetailToPlay) {
    // Opened beforehand so that the play button leads straight to the level and not to the video
    // question.
    Skyhop::LevelsManagerUtils::UnlockLevel("sunny_10");
    // The level's preview picture, as a shipped logo would give it.
    auto texture = std::make_shared<engine::Texture2D>(8, 8, engine::Color32{200, 80, 40, 255});
    // The rectangle covers the whole 8 by 8 texture and the pivot lies in its middle.
    std::shared_ptr<engine::Sprite> preview = engine::Sprite::Create(texture, {0, 0, 8, 8}, {0.5f, 0.5f});
    // The picture is set on the loaded info itself. The logo check further down relies on the
    // screen later getting this same info for sunny_10.
    Skyhop::ConfigAssets::Load<Skyhop::CommunityLevelInfo>("Levels/Community/Info/sunny_10")
        ->LogoSprite.Set(preview);

    Open("CommunityLevelsPacksScene");
    std::vector<std::string> packs;
    for (Skyhop::LocalPackItem* item : harness.scene()->FindObjectsOfType<Skyhop::LocalPackItem>())
        packs.push_back(item->TitleText->text());
    ASSERT_EQ(packs, (std::vector<std::string>{"Sunny Isles", "Lava Caves"}));
    // The passed counts come from the best times; a video unlock is no pass.
    EXPECT_EQ(harness.scene()->FindObjectsOfType<Skyhop::LocalPackItem>()[0]->PassedText->text(),
              "0 / 10");  // this fixture's strings have no "passed_of_total"

    ClickAndSettle(harness.scene()->FindObjectsOfType<Skyhop::LocalPackItem>()[0]->sceneObject());
    // Gives the scene change time to finish before the new scene is looked at.
    harness.StepSeconds(0.5);
    ASSERT_EQ(harness.scene()->name(), "CommunityLevelsScene");
    // Opening the packs scene directly leaves no entry here; the click on the pack is what made
    // this one.
    EXPECT_EQ(requested, std::vector<std::string>{"CommunityLevelsScene"});
    // Ten levels at nine a page: levels 1 to 9 here, level 10 alone on the second page.
    EXPECT_EQ(ItemTitles(), Titles(1, 9));
    EXPECT_EQ(ui.TextAt("Canvas/SafeArea/PageText"), "1 / 2");
    EXPECT_EQ(ui.TextAt("Canvas/SafeArea/Title"), "Sunny Isles");

    ClickAndSettle("Canvas/SafeArea/NextButton");
    EXPECT_EQ(ItemTitles(), Titles(10, 10));
    EXPECT_EQ(ui.TextAt("Canvas/SafeArea/PageText"), "2 / 2");

    EXPECT_FALSE(ui.Shown(Detail));
    // The item has to be looked up after the page turn, because level 10 has none on the first
    // page.
    ClickAndSettle(ItemOf(10)->sceneObject());
    ASSERT_TRUE(ui.Shown(Detail));
    // With a picture the drawn stand-in under it is hidden.
    EXPECT_FALSE(ui.Shown(std::string(Detail) + "/Panel/Picture/Blocks"));
    EXPECT_EQ(DetailText("TitleText"), "Level 10");
    EXPECT_EQ(DetailText("LevelNameText"), "Name: Course 10");
    EXPECT_EQ(DetailText("CreatorNameText"), "Creator: Maker 10");
    EXPECT_EQ(DetailText("AvailableStatusText"), "Available");
    EXPECT_EQ(DetailStatusColor(), (engine::Color{0, 1, 0, 1}));
    auto* logo = engine::ui::FindWidget(std::string(Detail) + "/Panel/Picture/LogoImage")
                     ->GetComponent<engine::Image>();
    EXPECT_EQ(logo->sprite, preview);

    ClickAndSettle(std::string(Detail) + "/Panel/PlayButton");
    // The list was not cleared after the pack click, so the level scene comes as its second entry.
    EXPECT_EQ(requested, (std::vector<std::string>{"CommunityLevelsScene", "LevelScene"}));
    ASSERT_NE(Skyhop::Level::LevelController::CurrentLevelInfo, nullptr);
    EXPECT_EQ(Skyhop::Level::LevelController::CurrentLevelInfo->id(), "sunny_10");
    EXPECT_TRUE(ui.Shown("Canvas/LoadingText"));
}

// A finished level carries its mark and best time in the list; the pack screen counts it.
TEST_F(CommunityLevelsTest, PassedLevelsShowTheirBestTimeAndCount) {
    // Recorded before either screen opens, so both build their texts with the time already there.
    // The 12.4 seconds appear as "0:12.40", with minutes, seconds and hundredths.
    ASSERT_TRUE(Skyhop::BestTimes::Record("sunny_2", 12.4f));
    OpenPack("sunny");
    EXPECT_EQ(ItemOf(2)->PassedText->text(), "\u2713 0:12.40");
    EXPECT_TRUE(ItemOf(2)->PassedText->sceneObject()->activeInHierarchy());
    // Level 1 is open but not finished, so its mark stays switched off: being available and being
    // passed are separate states.
    EXPECT_FALSE(ItemOf(1)->PassedText->sceneObject()->activeInHierarchy());
    Open("CommunityLevelsPacksScene");
    EXPECT_EQ(harness.scene()->FindObjectsOfType<Skyhop::LocalPackItem>()[0]->PassedText->text(),
              "1 / 10");
}

// Slides count from 0 while the page text counts from 1. Going back from slide 0 of two wraps to
// slide 1, and going on from slide 1 wraps to slide 0.
TEST_F(CommunityLevelsTest, TenLevelsMakeTwoPagesThatWrapBothWays) {
    OpenPack("sunny");
    EXPECT_EQ(Screen()->pagesCount(), 2);
    EXPECT_EQ(ItemTitles(), Titles(1, 9));
    ClickAndSettle("Canvas/SafeArea/PreviousButton");
    EXPECT_EQ(Screen()->currentSlide(), 1);
    EXPECT_EQ(ItemTitles(), Titles(10, 10));
    ClickAndSettle("Canvas/SafeArea/NextButton");
    EXPECT_EQ(Screen()->currentSlide(), 0);
    EXPECT_EQ(ItemTitles(), Titles(1, 9));
}

// Nine levels are the edge case of one exactly full page, which must not bring an empty second
// one. Both buttons then wrap from slide 0 to itself and still rebuild the page.
TEST_F(CommunityLevelsTest, NineLevelsMakeOnePageThatBothButtonsReload) {
    OpenPack("lava");
    EXPECT_EQ(Screen()->pagesCount(), 1);
    for (const char* button : {"Canvas/SafeArea/PreviousButton", "Canvas/SafeArea/NextButton"}) {
        // The titles are the same before and after the reload, so they can't show that anything
        // happened. The reference can: it turns false once the old item is destroyed.
        const engine::Ref<Skyhop::LevelInfoPanel> old(Items().front());
        ClickAndSettle(button);
        EXPECT_FALSE(old) << button << " should make the page's items anew";
        EXPECT_EQ(Screen()->currentSlide(), 0);
        EXPECT_EQ(ItemTitles(), Titles(1, 9));
    }
}

// Covers the full unlock: the locked level's play button asks, the finished video updates the list
// item and the open detail panel together, and a second press on play starts the level.
TEST_F(CommunityLevelsTest, LockedLevelOffersTheVideoAndAFinishedOneUnlocksItemAndDetailThenPlayOpensIt) {
    OpenPack("sunny");
    // This pointer may be kept for the whole test because the page never changes; the unlock
    // changes the item's text and colour in place.
    Skyhop::LevelInfoPanel* item = ItemOf(2);
    ClickAndSettle(item->sceneObject());
    EXPECT_EQ(DetailText("AvailableStatusText"), "Locked");
    EXPECT_EQ(DetailStatusColor(), (engine::Color{1, 0, 0, 1}));

    ClickAndSettle(std::string(Detail) + "/Panel/PlayButton");
    // Play on a locked level must bring up the question without asking for a scene.
    EXPECT_TRUE(requested.empty());
    ASSERT_TRUE(ui.Shown(Watch));
    EXPECT_EQ(ui.TextAt(std::string(Watch) + "/Panel/WatchVideoQuestionText"), "Play it after a video?");
    ClickAndSettle(std::string(Watch) + "/Panel/YesButton");
    EXPECT_EQ(int(video->shown().size()), 1);

    video->Finish(ShowResult::Finished);
    harness.Step();
    EXPECT_EQ(item->AvailableStatusText->text(), "Available");
    EXPECT_EQ(item->AvailableStatusText->color, (engine::Color{0, 1, 0, 1}));
    EXPECT_EQ(DetailText("AvailableStatusText"), "Available");
    EXPECT_EQ(DetailStatusColor(), (engine::Color{0, 1, 0, 1}));
    // Exactly one key is written, made of "level_" and the level's id, so the unlock touches no
    // other level.
    EXPECT_EQ(prefsWrites, std::vector<std::string>{"level_sunny_2"});
    ASSERT_EQ(analytics->events().size(), 1u);
    EXPECT_EQ(analytics->events()[0].through, 3);
    EXPECT_TRUE(ui.Shown(std::string(Watch) + "/Panel/OkButton"));
    EXPECT_TRUE(requested.empty());  // the player presses play again

    ClickAndSettle(std::string(Watch) + "/Panel/OkButton");
    EXPECT_FALSE(ui.Shown(Watch));
    ClickAndSettle(std::string(Detail) + "/Panel/PlayButton");
    EXPECT_EQ(requested, std::vector<std::string>{"LevelScene"});
    EXPECT_EQ(Skyhop::Level::LevelController::CurrentLevelInfo->id(), "sunny_2");
}

// Two things are checked in turn: a missing video ends in an alert with nothing shown, and closing
// the detail panel clears the clicked level, so a video finishing later has nothing to unlock.
TEST_F(CommunityLevelsTest, NoVideoReadyShowsTheAlertAndTheDetailBackForgetsTheLevel) {
    video->ready = false;
    OpenPack("sunny");
    ClickAndSettle(ItemOf(3)->sceneObject());
    ClickAndSettle(std::string(Detail) + "/Panel/PlayButton");
    ClickAndSettle(std::string(Watch) + "/Panel/YesButton");
    EXPECT_EQ(int(video->shown().size()), 0);
    EXPECT_FALSE(ui.Shown(Watch));
    EXPECT_EQ(ui.TextAt("Canvas/MessageAlert/Panel/MessageText"), "No video right now.");
    // The alert is closed first so that the next click can go to the detail panel's back button.
    ClickAndSettle("Canvas/MessageAlert/Panel/OkButton");

    ClickAndSettle(std::string(Detail) + "/Panel/BackButton");
    EXPECT_FALSE(ui.Shown(Detail));
    EXPECT_EQ(Screen()->lastClickedLevelInfo(), nullptr);
    // Reported without a clicked level. The extra frame after it gives a delayed answer the chance
    // to act before the writes are checked.
    video->Finish(ShowResult::Finished);
    harness.Step();
    EXPECT_TRUE(prefsWrites.empty());
}

// The clicked level must be forgotten by the page change itself, not just by the detail panel's
// back button.
TEST_F(CommunityLevelsTest, AFinishedVideoAfterThePageChangedUnlocksNothing) {
    OpenPack("sunny");
    ClickAndSettle(ItemOf(2)->sceneObject());
    // The clicked item goes with its page (the detail panel is put away without its back button).
    engine::ui::FindWidget(Detail)->SetActive(false);
    ClickAndSettle("Canvas/SafeArea/NextButton");
    EXPECT_EQ(Screen()->lastClickedLevelInfo(), nullptr);
    video->Finish(ShowResult::Finished);
    harness.Step();
    EXPECT_TRUE(prefsWrites.empty());
    // Asks the stored state as well, so the result does not rest on the recorded writes alone.
    EXPECT_FALSE(Skyhop::LevelsManagerUtils::HasAvailable("sunny_2"));
}

// Opens the scene directly and not through OpenPack, so currentLevels is null and there are no
// pages to turn.
TEST_F(CommunityLevelsTest, WithoutAPackTheErrorShowsAndBackAndBuildStillLead) {
    Open("CommunityLevelsScene");
    EXPECT_TRUE(ui.Shown("Canvas/SafeArea/ErrorText"));
    EXPECT_FALSE(ui.Shown("Canvas/SafeArea/PreviousButton"));
    EXPECT_FALSE(ui.Shown("Canvas/SafeArea/NextButton"));
    EXPECT_TRUE(Items().empty());
    ClickAndSettle("Canvas/SafeArea/BuildYourLevelButton");
    // The builder's scene is not in this test: the change is refused with a warning and the screen
    // uncovers again (the cover used to stay up for good), so back still leads on from here.
    EXPECT_TRUE(requested.empty());
    bool warned = false;
    // Looks for the sentence inside each warning, so other warnings and extra words around it
    // don't matter.
    for (const std::string& w : harness.warnings())
        warned |= w.find("'BuildingGameMyLevelsScene' is not in this build") != std::string::npos;
    EXPECT_TRUE(warned);
    EXPECT_FALSE(ui.Shown("Canvas/LoadingText"));
    // A further second passes to show that neither the loading text nor the cover comes back after
    // the refused change.
    harness.StepSeconds(1.0);
    EXPECT_FALSE(ui.Shown("Canvas/LoadingText"));
    EXPECT_FALSE(ui.Shown("Canvas/SceneTransition"));
    // Back leads to the main menu; an empty stand-in is enough to arrive there.
    engine::SceneManager::RegisterScene(Skyhop::SceneUtils::MainScene, [](engine::Scene&) {});
    ClickAndSettle("Canvas/SafeArea/BackButton");
    // Scene registrations are static, so this one is taken out again once the change has been
    // made.
    engine::SceneManager::UnregisterScene(Skyhop::SceneUtils::MainScene);
    // The main menu is the sole entry, which also confirms that the refused builder scene was
    // never recorded.
    EXPECT_EQ(requested, (std::vector<std::string>{"MainScene"}));
    EXPECT_EQ(harness.scene()->name(), "MainScene");
}

// An empty list is a different case from a null one: the screen gets a pack, counts zero pages and
// must end in the same error state.
TEST_F(CommunityLevelsTest, APackWithoutLevelsListsNothingAndSaysSo) {
    CommunityLevelsSceneController::currentLevels = std::make_shared<Skyhop::LevelsList>();
    Open("CommunityLevelsScene");
    EXPECT_EQ(Screen()->pagesCount(), 0);
    EXPECT_TRUE(Items().empty());
    EXPECT_TRUE(ui.Shown("Canvas/SafeArea/ErrorText"));
    EXPECT_FALSE(ui.Shown("Canvas/SafeArea/NextButton"));
}

// Both the hand-over and the video events outlive the scene. A pack left behind would show up at
// the next opening, and a handler left behind could be called after its screen is gone.
TEST_F(CommunityLevelsTest, TheHandOverIsClearedAndTheVideoHandlersDroppedWhenTheScreenGoes) {
    OpenPack("sunny");
    EXPECT_NE(CommunityLevelsSceneController::currentLevels, nullptr);
    EXPECT_EQ(Skyhop::RewardedVideo::Instance().ShowResultFinishedEvent.Count(), 1u);
    engine::SceneManager::UnloadActiveScene();
    EXPECT_EQ(CommunityLevelsSceneController::currentLevels, nullptr);
    EXPECT_EQ(Skyhop::RewardedVideo::Instance().ShowResultFinishedEvent.Count(), 0u);
    EXPECT_EQ(Skyhop::RewardedVideo::Instance().ShowResultFailedEvent.Count(), 0u);
}

// A scroll view of level items built in the test, to see the list filler on its own.
class LevelsListUtilsTest : public shelltest::ShellLevelsTest {
protected:
    // Builds the infos in memory with no assets behind them. The number gives the title, so these
    // items can be compared with Titles, while the "list_" ids serve the click check.
    static std::vector<std::shared_ptr<Skyhop::ICommunityLevelInfo>> Levels(int first, int last) {
        std::vector<std::shared_ptr<Skyhop::ICommunityLevelInfo>> levels;
        for (int n = first; n <= last; ++n) {
            auto info = std::make_shared<Skyhop::CommunityLevelInfo>();
            info->Id = "list_" + std::to_string(n);
            info->Number = n;
            levels.push_back(info);
        }
        return levels;
    }
};

TEST_F(LevelsListUtilsTest, RefillReplacesTheItemsScrollsToTheTopAndReportsClicks) {
    engine::SceneManager::RegisterScene("ListScene", [](engine::Scene&) {
        Skyhop::CommonTemplates::ScreenCanvas screen = Skyhop::CommonTemplates::CreateScreenCanvas("Canvas");
        // Switched off so that no cover lies over the list when the test clicks an item.
        screen.transition->sceneObject()->SetActive(false);
        Skyhop::LevelScreenParts::GridScrollView(screen.safeArea->sceneObject(), "List", {224, 236}, 5,
                                                 {20, 20}, 24, 24, 24, 24);
    });
    ASSERT_TRUE(harness.LoadScene("ListScene"));
    harness.Step();
    auto* scroll = harness.FindObjectOfType<engine::ScrollRect>();
    const auto itemTemplate =
        Skyhop::LevelScreenParts::LevelItemTemplate(Skyhop::LevelScreenParts::LevelItemStyle::Card);
    std::vector<std::string> clicks;
    // Joins the id held by the item with the id handed to the callback, so a mix-up between the
    // two would show as unequal halves.
    auto onClick = [&clicks](Skyhop::LevelInfoPanel* item,
                             const std::shared_ptr<Skyhop::ICommunityLevelInfo>& level) {
        clicks.push_back(item->LevelInfo->id() + "=" + level->id());
    };

    // Forty items make the list taller than its view, which the scroll check needs.
    Skyhop::LevelsListUtils::CreateItemsAndFill(scroll, itemTemplate, Levels(1, 40), onClick);
    harness.Step();
    EXPECT_EQ(ItemTitles(), Titles(1, 40));
    scroll->SetVerticalNormalizedPosition(0);
    harness.Step();
    // Position 0 is the bottom and 1 the top. Without proof that the list really left the top, the
    // check after the refill would mean nothing.
    ASSERT_LT(scroll->verticalNormalizedPosition(), 0.01f);

    Skyhop::LevelsListUtils::CreateItemsAndFill(scroll, itemTemplate, Levels(41, 60), onClick);
    harness.Step();
    // Only the new twenty may remain; items added behind the old forty would give sixty titles.
    EXPECT_EQ(ItemTitles(), Titles(41, 60));
    EXPECT_FLOAT_EQ(scroll->verticalNormalizedPosition(), 1.0f);

    // The second item of the refilled list is level 42, since the fill began at 41.
    ASSERT_TRUE(ui.Click(Items()[1]->sceneObject()));
    EXPECT_EQ(clicks, std::vector<std::string>{"list_42=list_42"});
}

}  // namespace
