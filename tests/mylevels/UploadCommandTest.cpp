// `skyhop mylevels upload`: the screen's checks and upload from the command line.
#include <sstream>

#include "builder/LevelValidationUtils.h"
#include "builder/MyLevelUploadCommand.h"
#include "engine/data/Format.h"
#include "tests/mylevels/MyLevelsFixture.h"

namespace {

using namespace mylevelstest;
using Skyhop::BuildingGame::MyLevelUploadOptions;
using Skyhop::BuildingGame::RunMyLevelUpload;

// Runs the upload command inside the test process against two local HTTP servers. One serves a
// remote configuration whose upload address points to the other, which records what it receives
// and answers with a status the test sets. The command is given only the configuration's URL, so
// an upload that arrives proves the configuration was fetched and used.
class UploadCommandTest : public MyLevelsTest {
protected:
    UploadCommandTest() {
        config.server.Get("/remote-config.json", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content(
                R"({"LevelUploadFolderName": "3.0.0", "LevelUploadUrl": ")" + upload.Url() + "\"}",
                "application/json");
        });
    }
    int Run(int number, const std::string& name, const std::string& nick) {
        MyLevelUploadOptions o;
        o.levelNumber = number;
        o.levelName = name;
        o.nickName = nick;
        o.description = "From the shell";
        o.remoteConfigUrl = config.Url("/remote-config.json");
        o.configTimeout = std::chrono::seconds(2);
        // Both streams are emptied on each run, or a message from an earlier case could satisfy a
        // later search in err.
        out.str("");
        err.str("");
        return RunMyLevelUpload(o, out, err);
    }
    bool Uploaded(int number) {
        for (const MyLevelInfo& l : OnDisk())
            if (l.LevelNumber == number) return l.Uploaded;
        return false;
    }

    std::ostringstream out, err;
    servicestest::LocalHttpServer config;
};

TEST_F(UploadCommandTest, ALevelBigEnoughGoesUpAndIsMarked) {
    MyLevelInfo level = MakeLevel(3);
    std::string map = BuildBlocks(level, 420);
    EXPECT_EQ(Run(3, "Tower", "Maker"), 0) << err.str();
    auto seen = upload.Seen();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].map, map);
    EXPECT_EQ(seen[0].levelName, "Tower");
    EXPECT_EQ(seen[0].nickName, "Maker");
    EXPECT_EQ(seen[0].description, "From the shell");
    EXPECT_EQ(seen[0].folder, "3.0.0_Linux") << "the folder from remote configuration";
    EXPECT_TRUE(Uploaded(3));
    EXPECT_EQ(engine::PlayerPrefs::GetString("last_nick_name"), "Maker");
    // The exit code shows the refusal, and the unchanged count below shows that nothing was sent.
    EXPECT_EQ(Run(3, "Tower", "Maker"), 1) << "not twice";
    EXPECT_EQ(upload.Seen().size(), 1u);
}

TEST_F(UploadCommandTest, RefusalsExitOneWithTheScreensMessage) {
    MyLevelInfo small = MakeLevel(1);
    MyLevelInfo big = MakeLevel(2);
    BuildBlocks(big, 420);
    struct Case {
        int number;
        std::string name, nick, message;
        // The upload server's answer, 201 unless a case says otherwise; only the last case sets
        // 500.
        int status = 201;
    };
    // Each row breaks one condition: a level with no blocks built, an empty nickname, an empty
    // level name, an unknown number and a server error. The first message includes the map's size,
    // so it is computed from the same file.
    for (const Case& c : {
             Case{1, "Tower", "Maker",
                  engine::FormatPattern(
                      "{0}. {1} {2}", L("can_not_load_a_level"), L("level_small"),
                      Skyhop::BuildingGame::LevelValidationUtils::UploadSizeText(
                          Skyhop::BuildingGame::LevelValidationUtils::MapFileSize(small).value_or(0)))},
             Case{2, "Tower", "", L("your_nickname_is_empty")},
             Case{2, "", "Maker", L("level_name_is_empty")},
             Case{9, "Tower", "Maker", "there is no level 9"},
             Case{2, "Tower", "Maker", L("error_has_occurred"), 500},
         }) {
        upload.status = c.status;
        EXPECT_EQ(Run(c.number, c.name, c.nick), 1) << c.message;
        EXPECT_NE(err.str().find(c.message), std::string::npos) << err.str();
    }
    // Level 2 is the one whose upload met the 500, and a failed answer must not mark it.
    EXPECT_FALSE(Uploaded(2));
    EXPECT_FALSE(engine::PlayerPrefs::HasKey("last_nick_name"));
}

}  // namespace
