// Sending a level for review from the my-levels screen: validation, the form, the upload and its answer.
#include <gmock/gmock.h>

#include <chrono>
#include <thread>

#include "engine/data/Files.h"
#include "engine/data/Format.h"
#include "tests/mylevels/MyLevelsFixture.h"
#include "voxel/VoxelUtils.h"

namespace {

using namespace mylevelstest;

constexpr const char* Actions = "Canvas/SafeArea/LevelActions";
constexpr const char* Form = "Canvas/SafeArea/UploadLevelPanel";
// The overlay lies inside the form's panel, so it can be on screen only while the form is.
constexpr const char* Busy = "Canvas/SafeArea/UploadLevelPanel/LevelUploadingPanel";

// Adds the way to an open upload form and remembers which level and which map bytes it was opened
// with, for comparison with what the server and the disk hold afterwards.
class MyLevelsUploadTest : public MyLevelsTest {
protected:
    // Opens the screen with one level of `blocks` blocks and its upload form (validation passed).
    void OpenFormOn(int blocks) {
        level = MakeLevel(1);
        // Replaces the map that MakeLevel wrote, before the screen opens. The default one is too
        // small to pass the check behind the upload button.
        mapBytes = BuildBlocks(level, blocks);
        Open();
        ClickItemTitled(L("my_level") + " 1");
        Click(std::string(Actions) + "/UploadToServerButton");
        // On failure the alert's text is printed, which gives the reason for a refusal.
        ASSERT_TRUE(ui.Shown(Form)) << Alert();
    }
    std::string Probability() { return ui.TextAt(std::string(Form) + "/Panel/LevelVerifyProbabilityText"); }
    // Reads the disk anew on each call, so it can be polled. A level that is not found counts as
    // not uploaded.
    bool UploadedOnDisk() {
        for (const MyLevelInfo& l : OnDisk())
            if (l.LevelFileName == level.LevelFileName) return l.Uploaded;
        return false;
    }

    // Set by OpenFormOn, or by a test that builds its own map; UploadedOnDisk looks for this
    // level's file name.
    MyLevelInfo level;
    std::string mapBytes;
};

TEST_F(MyLevelsUploadTest, ASmallLevelGetsTheSizeMessageAndTheActionsStayOpen) {
    // Keeps the map as the storage created it, which is below the minimum size.
    MakeLevel(1);
    Open();
    ClickItem(0);
    Click(std::string(Actions) + "/UploadToServerButton");
    // The refusal says how far the level is from the minimum.
    EXPECT_THAT(Alert(), ::testing::StartsWith(engine::FormatPattern("{0}. {1} ", L("can_not_load_a_level"),
                                                                     L("level_small"))));
    // Only the start and the end are compared, so the level's own size in between may change with
    // the map format.
    EXPECT_THAT(Alert(), ::testing::EndsWith(" of 21 KB"));
    EXPECT_TRUE(ui.Shown(Actions));
    EXPECT_FALSE(ui.Shown(Form));
}

TEST_F(MyLevelsUploadTest, TheFormShowsTheChanceToPassReview) {
    struct Case {
        int blocks;
        const char* percent;
    };
    // Two sizes with different results show that the chance depends on the map: 420 blocks give 50
    // percent, 600 give 80.
    for (const Case& c : {Case{420, "50"}, Case{600, "80"}}) {
        OpenFormOn(c.blocks);
        EXPECT_EQ(Probability(), L("level_verify_probability") + " : " + c.percent + "%") << c.blocks;
        // Each round makes level 1 again, so the earlier one is cleared away first and the list
        // holds a single item of that title.
        fs::remove_all(MyLevels());
    }
}

// The form says when the solver is sure no way leads to a finish, before the maker sends the level.
TEST_F(MyLevelsUploadTest, TheFormSaysWhenNoWayLeadsToAFinish) {
    level = MakeLevel(1);
    Cubist::MapFileObject map = Cubist::VoxelUtils::ReadMapFileObject(BuildBlocks(level, 420));
    // Removes only the finish and keeps the 420 blocks, so the map still passes the size check and
    // the form opens.
    map.FinishBlocks.clear();
    ASSERT_TRUE(engine::Files::WriteFileAtomic(MyLevelsUtils::MapFilePath(level).value(), map.ToJson()));
    Open();
    ClickItemTitled(L("my_level") + " 1");
    Click(std::string(Actions) + "/UploadToServerButton");
    ASSERT_TRUE(ui.Shown(Form)) << Alert();
    const std::string note = std::string(Form) + "/Panel/NoWayText";
    // The note can come later than the form, so frames are stepped until it shows. 2000 rounds of
    // at least 2 ms give it four seconds or more.
    for (int i = 0; i < 2000 && !ui.Shown(note.c_str()); ++i) {
        harness.Step();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_TRUE(ui.Shown(note.c_str()));
    EXPECT_EQ(ui.TextAt(note), L("no_way_to_finish"));
}

TEST_F(MyLevelsUploadTest, AnEmptyNicknameIsReportedBeforeAnEmptyLevelName) {
    OpenFormOn(420);
    struct Case {
        std::string levelName, nickName, alert;
    };
    // The first case has both names empty and so fixes the order of the checks; the other two
    // leave out one name each.
    for (const Case& c :
         {Case{"", "", L("your_nickname_is_empty")}, Case{"Tower", "", L("your_nickname_is_empty")},
          Case{"", "Max", L("level_name_is_empty")}}) {
        Fill(c.levelName, "", c.nickName);
        Click(std::string(Form) + "/Panel/UploadButton");
        EXPECT_EQ(Alert(), c.alert) << c.levelName << "/" << c.nickName;
        EXPECT_FALSE(ui.Shown(Busy));
        CloseAlert();
    }
    // Looked at after all three cases: not one of the refused forms reached the server.
    EXPECT_TRUE(upload.Seen().empty());
}

TEST_F(MyLevelsUploadTest, ASuccessfulUploadMarksTheLevelAndRemembersTheNickname) {
    // A second level that is not sent, to show that the mark goes to the right one.
    MakeLevel(2);
    OpenFormOn(420);
    // The nickname is two blanks, which must pass the check for emptiness and arrive untrimmed.
    Fill("Sky stairs", "", "  ");
    Click(std::string(Form) + "/Panel/UploadButton");
    EXPECT_TRUE(ui.Shown(Busy));
    ASSERT_TRUE(WaitForAnswer());
    auto seen = upload.Seen();
    ASSERT_EQ(seen.size(), 1u);
    // Compares with the string BuildBlocks wrote, so reading the map and writing it out anew
    // before sending would show up here.
    EXPECT_EQ(seen[0].map, mapBytes) << "the exact map bytes";
    EXPECT_EQ(seen[0].fileName, level.LevelFileName);
    EXPECT_EQ(seen[0].levelName, "Sky stairs");
    EXPECT_EQ(seen[0].nickName, "  ") << "blanks count as a nickname";
    EXPECT_EQ(seen[0].description, "");
    EXPECT_EQ(seen[0].folder, "2.1.0_Linux");

    EXPECT_EQ(Alert(), L("succesfull_uploading"));
    // Read from disk, so the mark will still be there when the screen is opened again.
    EXPECT_TRUE(UploadedOnDisk());
    EXPECT_EQ(engine::PlayerPrefs::GetString("last_nick_name"), "  ");
    CloseAlert();
    EXPECT_FALSE(ui.Shown(Form));
    EXPECT_TRUE(ui.Shown("Canvas/SafeArea/Levels"));

    for (auto* item : Items()) {
        const bool uploaded = item->TitleText->text() == L("my_level") + " 1";
        EXPECT_EQ(item->UploadedMark->activeSelf(), uploaded);
        // Selects one item after the other without cancelling, so the panel has to follow the new
        // selection.
        ASSERT_TRUE(ui.Click(item->sceneObject()));
        harness.Step();
        EXPECT_EQ(ui.Shown(std::string(Actions) + "/UploadToServerButton"), !uploaded);
    }
}

TEST_F(MyLevelsUploadTest, TheNextFormHasTheLastNicknameAndHidingClearsTheFields) {
    // Stored before the form opens, since the form fills in the nickname from there.
    engine::PlayerPrefs::SetString("last_nick_name", "Maker");
    OpenFormOn(420);
    EXPECT_EQ(Input("YourNameInputField")->text(), "Maker");
    EXPECT_EQ(Input("LevelNameInputField")->text(), "");
    // "Someone" is typed but not sent, so it must not replace the stored name.
    Fill("Tower", "Tall", "Someone");
    Click(std::string(Form) + "/Panel/BackButton");
    EXPECT_FALSE(ui.Shown(Form));
    for (const char* field : {"LevelNameInputField", "ShortDescriptionInputField", "YourNameInputField"})
        EXPECT_EQ(Input(field)->text(), "") << field;
    ClickItem(0);
    Click(std::string(Actions) + "/UploadToServerButton");
    EXPECT_EQ(Input("YourNameInputField")->text(), "Maker") << "only the stored nickname comes back";
}

TEST_F(MyLevelsUploadTest, EveryFailedUploadLeavesTheFormOpenAndTheLevelNotUploaded) {
    struct Case {
        const char* what;
        int status;
        int delayMs;
        bool refused;
    };
    // One second is less than the 1500 ms delay of the timeout case, while the cases without delay
    // are answered well within it.
    UploadTimeout(1);
    // The last two cases keep status 201, so their failure can come only from the late answer or
    // the refused connection.
    for (const Case& c : {Case{"server error", 500, 0, false}, Case{"too large", 413, 0, false},
                          Case{"timeout", 201, 1500, false}, Case{"connection refused", 201, 0, true}}) {
        upload.status = c.status;
        upload.delayMs = c.delayMs;
        // Set in each round, before the form opens, so a round does not inherit the address of the
        // one before.
        UseUploadAddress(c.refused ? servicestest::RefusedUrl("/api/uploads") : upload.Url());
        OpenFormOn(420);
        Fill("Tower", "Tall", "Maker");
        Click(std::string(Form) + "/Panel/UploadButton");
        ASSERT_TRUE(WaitForAnswer()) << c.what;
        EXPECT_EQ(Alert(), L("error_has_occurred")) << c.what;
        CloseAlert();
        EXPECT_TRUE(ui.Shown(Form)) << c.what << ": open for another try";
        // The typed text is still there, so another try does not start from an empty form.
        EXPECT_EQ(Input("LevelNameInputField")->text(), "Tower") << c.what;
        EXPECT_FALSE(UploadedOnDisk()) << c.what;
        // Asks for the key itself: a failed upload must not store a nickname at all.
        EXPECT_FALSE(engine::PlayerPrefs::HasKey("last_nick_name")) << c.what;
        fs::remove_all(MyLevels());
    }
}

TEST_F(MyLevelsUploadTest, WhileTheUploadRunsTheOverlayTakesEveryPress) {
    // Long enough to act while the upload runs, yet below the ten-second limit. Setting `released`
    // later saves the rest of the wait.
    upload.delayMs = 4000;
    OpenFormOn(420);
    Fill("Tower", "", "Maker");
    Click(std::string(Form) + "/Panel/UploadButton");
    // The second press comes one frame after the first, when the overlay already covers the
    // button.
    Click(std::string(Form) + "/Panel/UploadButton");
    // From here on the request is known to be with the server, so the next presses fall into the
    // running upload.
    ASSERT_TRUE(WaitForUploads(1));
    Click(std::string(Form) + "/Panel/BackButton");
    Click(std::string(Form) + "/Panel/TermsOfUseButton");
    EXPECT_TRUE(ui.Shown(Form));
    EXPECT_TRUE(ui.Shown(Busy));
    EXPECT_FALSE(ui.Shown("Canvas/SafeArea/TermsOfUsePanel"));
    upload.released = true;
    ASSERT_TRUE(WaitForAnswer());
    EXPECT_EQ(upload.Seen().size(), 1u) << "one upload for two presses";
    EXPECT_EQ(Alert(), L("succesfull_uploading"));
}

TEST_F(MyLevelsUploadTest, EscapeNeverPressesAButtonUnderTheBusyOverlay) {
    upload.delayMs = 4000;
    OpenFormOn(420);
    Fill("Tower", "", "Maker");
    Click(std::string(Form) + "/Panel/UploadButton");
    // Within the short wait before the upload starts, and while it runs: Esc reaches nothing under the
    // overlay, so the form stays and the Send goes on.
    ui.TapKey(engine::KeyCode::Escape);
    // One frame after the key, so that the screen has had the chance to react to it.
    harness.Step();
    EXPECT_TRUE(ui.Shown(Form));
    EXPECT_TRUE(ui.Shown(Busy));
    // Had the first Escape cancelled the waiting upload, nothing would arrive and this would run
    // out of time.
    ASSERT_TRUE(WaitForUploads(1)) << "the Send was not dropped";
    ui.TapKey(engine::KeyCode::Escape);
    harness.Step();
    EXPECT_TRUE(ui.Shown(Form));
    EXPECT_TRUE(ui.Shown(Busy));
    upload.released = true;
    ASSERT_TRUE(WaitForAnswer());
    // Neither key press started a second upload or broke off the first.
    EXPECT_EQ(upload.Seen().size(), 1u);
    EXPECT_EQ(Alert(), L("succesfull_uploading"));
}

TEST_F(MyLevelsUploadTest, TermsOfUseOpenOverTheFormAndCloseBackToIt) {
    OpenFormOn(420);
    Click(std::string(Form) + "/Panel/TermsOfUseButton");
    EXPECT_TRUE(ui.Shown("Canvas/SafeArea/TermsOfUsePanel"));
    Click("TermsOfUsePanel/Panel/BackButton");
    EXPECT_FALSE(ui.Shown("Canvas/SafeArea/TermsOfUsePanel"));
    // The form must still be open under the terms, so the maker can go on from there.
    EXPECT_TRUE(ui.Shown(Form));
}

TEST_F(MyLevelsUploadTest, AnAnswerAfterTheScreenIsGoneStillMarksThatLevelOnly) {
    // Stays on disk beside the sent level, so a mark set on the wrong one is noticed.
    MyLevelInfo other = MakeLevel(2);
    upload.delayMs = 4000;
    OpenFormOn(420);
    Fill("Tower", "", "Maker");
    Click(std::string(Form) + "/Panel/UploadButton");
    // The request has to be under way before the scene changes; otherwise the test would cover
    // leaving before the start.
    ASSERT_TRUE(WaitForUploads(1));
    // Takes the my-levels screen away while the server still holds back its answer.
    ASSERT_TRUE(harness.LoadScene("MainScene"));
    harness.Step();
    upload.released = true;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    // A loop of its own, because WaitForAnswer asks the screen, which no longer exists. It watches
    // the disk instead.
    while (!UploadedOnDisk() && std::chrono::steady_clock::now() < deadline) {
        harness.Step();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_TRUE(UploadedOnDisk());
    for (const MyLevelInfo& l : OnDisk())
        EXPECT_EQ(l.Uploaded, l.LevelFileName != other.LevelFileName) << l.LevelNumber;
    // The nickname is stored as well, although the form it was typed into has gone.
    EXPECT_EQ(engine::PlayerPrefs::GetString("last_nick_name"), "Maker");
}

}  // namespace
