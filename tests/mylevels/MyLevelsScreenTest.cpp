// The my-levels screen: the list with its previews, creating, opening and deleting levels, help and terms.
#include "builder/BuildLevelContoller.h"
#include "builder/MyLevelNumbers.h"
#include "tests/mylevels/MyLevelsFixture.h"

namespace {

using namespace mylevelstest;
using Skyhop::BuildingGame::MyLevelNumbers;

// Path of the panel for the selected level; tests append a child's name to reach its texts and
// buttons.
constexpr const char* Actions = "Canvas/SafeArea/LevelActions";

// Walks one level from creation to deletion and compares the screen with the disk at each stage,
// so neither can change without the other.
TEST_F(MyLevelsTest, EmptyFolderShowsTheHintCreatingHidesItAndDeletingTheLastShowsItAgain) {
    Open();
    EXPECT_TRUE(ui.Shown("Canvas/SafeArea/EmplyLevelsHelpText"));
    EXPECT_TRUE(Items().empty());

    Click("Canvas/SafeArea/CreateLevelButton");
    EXPECT_EQ(Titles(), std::vector<std::string>{L("my_level") + " 1"});
    EXPECT_FALSE(ui.Shown("Canvas/SafeArea/EmplyLevelsHelpText"));
    ASSERT_EQ(OnDisk().size(), 1u);

    ClickItem(0);
    ASSERT_TRUE(ui.Shown(Actions));
    EXPECT_EQ(ui.TextAt(std::string(Actions) + "/LevelNameText"), L("my_level") + " 1");
    Click(std::string(Actions) + "/DeleteLevelButton");
    EXPECT_TRUE(Items().empty());
    EXPECT_TRUE(OnDisk().empty());
    EXPECT_FALSE(ui.Shown(Actions));
    EXPECT_TRUE(ui.Shown("Canvas/SafeArea/EmplyLevelsHelpText")) << "shown again at the end of that frame";
}

// Level numbers are not reused: with 1 and 2 made and 2 deleted, the next level is 3.
TEST_F(MyLevelsTest, NumbersKeepRisingAfterDeletesAndDeleteTakesMapInfoAndPreview) {
    Open();
    Click("Canvas/SafeArea/CreateLevelButton");
    Click("Canvas/SafeArea/CreateLevelButton");
    ASSERT_EQ(Titles(), (std::vector<std::string>{L("my_level") + " 1", L("my_level") + " 2"}));
    MyLevelInfo second;
    // Searches by number, so the test does not depend on the order in which the storage lists its
    // levels.
    for (const MyLevelInfo& l : OnDisk())
        if (l.LevelNumber == 2) second = l;
    // Without a preview on disk the check that deleting removes it would pass for nothing.
    MakePreview(second, {200, 40, 40, 255});

    ClickItem(1);
    Click(std::string(Actions) + "/DeleteLevelButton");
    EXPECT_FALSE(fs::exists(MyLevels() / second.LevelFileName));
    EXPECT_FALSE(fs::exists(MyLevels() / (second.LevelFileName + ".info")));
    EXPECT_FALSE(fs::exists(Previews() / (second.LevelFileName + ".jpg")));

    Click("Canvas/SafeArea/CreateLevelButton");
    EXPECT_EQ(Titles(), (std::vector<std::string>{L("my_level") + " 1", L("my_level") + " 3"}));
    // The key holds the next number to hand out. Three creations move it from 1 to 4, and the
    // delete in between does not lower it.
    EXPECT_EQ(engine::PlayerPrefs::GetInt(MyLevelNumbers::LevelIncrementKey), 4);
}

TEST_F(MyLevelsTest, TheEleventhLevelIsRefusedWithTheFixedText) {
    // Makes the ten levels directly through the storage, without pressing the screen's button ten
    // times.
    for (int n = 1; n <= 10; ++n) MakeLevel(n);
    // Sets the counter to the value that follows ten levels, so the check below can tell whether
    // the refused attempt used up a number.
    engine::PlayerPrefs::SetInt(MyLevelNumbers::LevelIncrementKey, 11);
    Open();
    ASSERT_EQ(Items().size(), 10u);
    Click("Canvas/SafeArea/CreateLevelButton");
    // Compared with a literal, not with a looked-up string: this text is the same in every
    // language.
    EXPECT_EQ(Alert(), "Max 10");
    EXPECT_EQ(OnDisk().size(), 10u);
    EXPECT_EQ(engine::PlayerPrefs::GetInt(MyLevelNumbers::LevelIncrementKey), 11);
    CloseAlert();
    EXPECT_EQ(Alert(), "<none>");
}

TEST_F(MyLevelsTest, ItemsShowTheirPreviewOrTheTemplatesLookAndTheUploadedMark) {
    MyLevelInfo withPreview = MakeLevel(1);
    MakeLevel(2, /*uploaded=*/true);
    MakePreview(withPreview, {40, 90, 200, 255});
    Open();
    ASSERT_EQ(Items().size(), 2u);
    for (auto* item : Items()) {
        // Tells the items apart by title, so the checks hold in whatever order they come.
        const bool first = item->TitleText->text() == L("my_level") + " 1";
        engine::Image* image = item->Image();
        ASSERT_NE(image, nullptr);
        if (first) {
            ASSERT_NE(image->sprite, nullptr);
            // 200 is the width MakePreview gives its picture, which shows that the sprite comes
            // from that file.
            EXPECT_EQ(image->sprite->texture()->width(), 200);
            // A white tint leaves the colours of the picture unchanged.
            EXPECT_EQ(image->color, engine::Color::white());
        } else {
            EXPECT_NE(image->color, engine::Color::white()) << "no preview: the template's look";
        }
        EXPECT_EQ(item->UploadedMark->activeSelf(), !first);
    }
}

TEST_F(MyLevelsTest, AnUploadedLevelsActionsHaveNoUploadButton) {
    MakeLevel(1);
    MakeLevel(2, /*uploaded=*/true);
    Open();
    for (int i = 0; i < 2; ++i) {
        ClickItem(i);
        // The panel's own title says which level was opened, so the loop needs no fixed order of
        // items.
        const bool uploaded = ui.TextAt(std::string(Actions) + "/LevelNameText") == L("my_level") + " 2";
        EXPECT_EQ(ui.Shown(std::string(Actions) + "/UploadToServerButton"), !uploaded);
        // Closes the panel before the next round clicks another item in the list.
        Click(std::string(Actions) + "/CancelButton");
        EXPECT_FALSE(ui.Shown(Actions));
        EXPECT_TRUE(ui.Shown("Canvas/SafeArea/Levels")) << "cancel keeps the list";
    }
}

TEST_F(MyLevelsTest, ALevelWhoseMapIsMissingShowsAsDamagedWithOnlyDelete) {
    MakeLevel(1);
    MyLevelInfo broken = MakeLevel(2);
    // The info file stays behind, so the level is still listed although it has no map to open.
    fs::remove(MyLevels() / broken.LevelFileName);  // a save killed before its map was written
    Open();
    const std::string damaged = L("my_level") + " 2 (" + L("my_level_damaged") + ")";
    EXPECT_EQ(Titles(), (std::vector<std::string>{L("my_level") + " 1", damaged}));
    // Chosen by its full title, which also proves that the marked item can still be selected.
    ClickItemTitled(damaged);
    EXPECT_EQ(ui.TextAt(std::string(Actions) + "/LevelNameText"), damaged);
    EXPECT_FALSE(ui.Shown(std::string(Actions) + "/PlayButton"));
    EXPECT_FALSE(ui.Shown(std::string(Actions) + "/UploadToServerButton"));
    ASSERT_TRUE(ui.Shown(std::string(Actions) + "/DeleteLevelButton"));
    Click(std::string(Actions) + "/DeleteLevelButton");
    // An extra frame after the one in Click, before the list is compared.
    harness.Step();
    EXPECT_EQ(Titles(), std::vector<std::string>{L("my_level") + " 1"});
    EXPECT_EQ(OnDisk().size(), 1u) << "the slot is free again";
    // A sound level still offers Play.
    ClickItemTitled(L("my_level") + " 1");
    EXPECT_TRUE(ui.Shown(std::string(Actions) + "/PlayButton"));
}

TEST_F(MyLevelsTest, LevelsAreListedByTheirNumber) {
    // Made out of order, so a list that merely kept the order of creation would fail.
    for (int n : {4, 1, 3, 2, 6, 5}) MakeLevel(n);
    Open();
    std::vector<std::string> expected;
    for (int n = 1; n <= 6; ++n) expected.push_back(L("my_level") + " " + std::to_string(n));
    EXPECT_EQ(Titles(), expected);
}

TEST_F(MyLevelsTest, HelpAndBackRestoreTheMainState) {
    MakeLevel(1);
    Open();
    // Opens the actions panel first; otherwise finding it hidden behind the help would prove
    // nothing.
    ClickItem(0);
    Click("Canvas/SafeArea/HelpButton");
    EXPECT_TRUE(ui.Shown("Canvas/SafeArea/HelpPanel"));
    for (const char* hidden : {"BackButton", "CreateLevelButton", "Levels", "LevelActions"})
        EXPECT_FALSE(ui.Shown(std::string("Canvas/SafeArea/") + hidden)) << hidden;
    EXPECT_EQ(ui.TextAt("HelpPanel/Panel/HelpText"), L("my_levels_help_text"));
    Click("HelpPanel/Panel/BackButton");
    EXPECT_FALSE(ui.Shown("Canvas/SafeArea/HelpPanel"));
    // LevelActions is missing from this list on purpose: going back drops the selection, as the
    // last check confirms.
    for (const char* shown : {"BackButton", "HelpButton", "CreateLevelButton", "Levels"})
        EXPECT_TRUE(ui.Shown(std::string("Canvas/SafeArea/") + shown)) << shown;
    EXPECT_EQ(Screen()->selectedLevel(), nullptr);
}

TEST_F(MyLevelsTest, PlayOpensTheChosenLevelInTheBuilder) {
    MakeLevel(1);
    MyLevelInfo second = MakeLevel(2);
    Open();
    // Picks the second level, so a builder that simply opened the first one would be caught.
    ClickItemTitled(L("my_level") + " 2");
    Click(std::string(Actions) + "/PlayButton");
    // Gives the requested scene time to load before the harness is asked for it.
    harness.StepSeconds(0.5);
    EXPECT_EQ(requested, std::vector<std::string>{"BuildLevelScene"});
    ASSERT_NE(harness.scene(), nullptr);
    EXPECT_EQ(harness.scene()->name(), "BuildLevelScene");
    auto* builder = harness.FindObjectOfType<Skyhop::BuildingGame::BuildLevelContoller>();
    ASSERT_NE(builder, nullptr);
    ASSERT_NE(builder->levelInfo(), nullptr);
    // The file name identifies the level, so this shows that the choice made on one screen reached
    // the other.
    EXPECT_EQ(builder->levelInfo()->LevelFileName, second.LevelFileName);
}

TEST_F(MyLevelsTest, BackLeavesForTheMainMenu) {
    Open();
    Click("Canvas/SafeArea/BackButton");
    // Leaves room for the scene request to be raised and carried out.
    harness.StepSeconds(0.5);
    EXPECT_EQ(requested, std::vector<std::string>{"MainScene"});
}

TEST_F(MyLevelsTest, AListingThatFailsShowsTheErrorAndNoHint) {
    // The my-levels folder's place is taken by a file: it can't be listed.
    fs::create_directories(harness.dataDir());
    // Only the parent folder was created above, so the name is still free for this file.
    ASSERT_TRUE(engine::Files::WriteFileAtomic(MyLevels(), std::string_view("not a folder")));
    Open();
    EXPECT_EQ(Alert(), L("error_has_occurred"));
    // A failed listing must not pass for an empty one, which would invite the player to create a
    // first level.
    EXPECT_FALSE(ui.Shown("Canvas/SafeArea/EmplyLevelsHelpText"));
    CloseAlert();
    Click("Canvas/SafeArea/CreateLevelButton");
    EXPECT_EQ(Alert(), L("error_has_occurred")) << "creating fails the same way";
    // The default of 1 makes an unset key and an untouched counter read alike: the failed creation
    // used up no number.
    EXPECT_EQ(engine::PlayerPrefs::GetInt(MyLevelNumbers::LevelIncrementKey, 1), 1);
}

}  // namespace
