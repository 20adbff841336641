// What a successful upload writes: the level's info file as it is now, marked uploaded.
#include "builder/MyLevelUpload.h"
#include "tests/mylevels/MyLevelsFixture.h"

namespace {

using namespace mylevelstest;
using Skyhop::BuildingGame::MyLevelUpload::RecordSuccess;

TEST_F(MyLevelsTest, SuccessMarksTheInfoFileAsItIsNowAndLeavesADeletedLevelDeleted) {
    MyLevelInfo started = MakeLevel(1);
    // Saved in the builder while the upload ran: a newer last position.
    MyLevelInfo saved = started;
    saved.LastPositionInfo = {3, 4, 5, 90};
    ASSERT_TRUE(MyLevelsUtils::CreateLevelInfoFile(saved));
    EXPECT_TRUE(RecordSuccess(started, "Ann"));
    auto levels = OnDisk();
    ASSERT_EQ(levels.size(), 1u);
    EXPECT_TRUE(levels[0].Uploaded);
    EXPECT_EQ(levels[0].LastPositionInfo.posY, 4) << "the newer save is kept";
    EXPECT_EQ(engine::PlayerPrefs::GetString("last_nick_name"), "Ann");

    MyLevelInfo gone = MakeLevel(2);
    ASSERT_TRUE(MyLevelsUtils::DeleteLevel(gone));
    EXPECT_FALSE(RecordSuccess(gone, "Ann"));
    EXPECT_FALSE(fs::exists(MyLevels() / (gone.LevelFileName + ".info"))) << "not brought back";
    EXPECT_EQ(OnDisk().size(), 1u);
}

}  // namespace
