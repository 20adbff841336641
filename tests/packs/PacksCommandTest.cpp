/*
 * Drives the pack commands in process against a loopback content server and checks exit codes,
 * printed text and the folders left on disk. A test publishes archives first, then calls Serve,
 * which writes the catalogue and the remote configuration pointing at it; the commands start from
 * that configuration's address in options. List and Download empty out and reset the static
 * services before they run, so only what lies on disk or in the preferences carries over between
 * them. Text in err piles up until a test clears it.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "engine/core/StaticReset.h"
#include "engine/data/Prefs.h"
#include "game/LevelsManagerUtils.h"
#include "packs/PacksCommandLine.h"
#include "tests/packs/PacksFixture.h"

namespace {

class PacksCommandTest : public packstest::PacksTest {
protected:
    PacksCommandTest() {
        options.timeout = std::chrono::seconds(5);
        options.remoteConfigUrl = server.Url("/remote-config.json");
    }
    // Publishes the packs and a remote configuration naming their catalogue at `version`.
    void Serve(const std::vector<Skyhop::PackInfo>& packs, int version) {
        const std::string catalogue = packstest::PutCatalogue(server, packs);
        server.Put("remote-config.json", R"({"LevelPacksPath": ")" + catalogue +
                                             R"(", "ActualPacksVersion": )" + std::to_string(version) + "}");
    }
    // Each command runs in a process of its own: the services start clean (the folders stay).
    int List() {
        out.str("");
        engine::StaticReset::ResetAll();
        return Skyhop::RunPacksList(options, out, err);
    }
    int Download(const std::string& id) {
        out.str("");
        engine::StaticReset::ResetAll();
        return Skyhop::RunPacksDownload(options, id, out, err);
    }

    Skyhop::PacksCommandOptions options;
    std::ostringstream out, err;
};

TEST_F(PacksCommandTest, ListDownloadUpdateAndDelete) {
    Skyhop::PackInfo hills = Publish(packstest::MakePack("hills", 3), 1, "Green Hills");
    Serve({hills, Publish(packstest::MakePack("caves", 1), 1, "Deep Caves")}, 1);
    ASSERT_EQ(List(), 0) << err.str();
    EXPECT_EQ(out.str(), "hills\tv1\tnot stored\tGreen Hills\ncaves\tv1\tnot stored\tDeep Caves\n");

    ASSERT_EQ(Download("hills"), 0) << err.str();
    // Three levels give three steps, with the percentage rounded down: 1/3 is 33, 2/3 is 66, 3/3
    // is 100.
    EXPECT_NE(out.str().find("storing 33%\nstoring 66%\nstoring 100%\nstored hills v1"), std::string::npos)
        << out.str();
    EXPECT_TRUE(Skyhop::LevelsManagerUtils::HasAvailable("hills_1"));
    ASSERT_EQ(List(), 0);
    EXPECT_NE(out.str().find("hills\tv1\tstored v1\tGreen Hills"), std::string::npos);

    hills = Publish(packstest::MakePack("hills", 2), 2, "Green Hills");
    Serve({hills}, 2);
    ASSERT_EQ(List(), 0);
    EXPECT_EQ(out.str(), "hills\tv2\tstored v1, update to v2\tGreen Hills\n");
    ASSERT_EQ(Download("hills"), 0) << err.str();
    // Version 2 has only two levels, so hills_3 from version 1 must be gone: an update replaces
    // the folder instead of merging into it.
    EXPECT_FALSE(std::filesystem::exists(PacksRoot() / "hills/Info/hills_3.json"));

    out.str("");
    EXPECT_EQ(Skyhop::RunPacksDelete("hills", out, err), 0);
    EXPECT_EQ(out.str(), "deleted hills\n");
    EXPECT_FALSE(std::filesystem::exists(PacksRoot() / "hills"));
    // An id that climbs out of the packs folder is refused with exit code 1.
    EXPECT_EQ(Skyhop::RunPacksDelete("../data", out, err), 1);
}

TEST_F(PacksCommandTest, ListEscapesEveryControlCodePointOfTheCatalogue) {
    // The literal is split before "31m" because a hex escape takes every hex digit after it and
    // would swallow the 3 and the 1. The bytes c2 9b are U+009B in UTF-8, and e2 80 ae are U+202E.
    Skyhop::PackInfo evil = Publish(packstest::MakePack("evil", 1), 1,
                                    "Evil\x1b]0;owned\x07\x1b[2J \xc2\x9b" "31m \xe2\x80\xaeright\nline");
    Serve({evil}, 1);
    ASSERT_EQ(List(), 0) << err.str();
    const std::string shown = out.str();
    EXPECT_EQ(shown, "evil\tv1\tnot stored\tEvil\\x1b]0;owned\\x07\\x1b[2J \\u009b31m \\u202eright\\nline\n");
    // Leaves out the last character, the newline that ends the row. The cast keeps UTF-8 bytes
    // from counting as negative where char is signed.
    for (char c : shown.substr(0, shown.size() - 1))
        EXPECT_TRUE(c == '\t' || (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f)) << int(c);
    EXPECT_EQ(shown.find("\xc2\x9b"), std::string::npos);
    EXPECT_EQ(shown.find("\xe2\x80\xae"), std::string::npos);
}

TEST_F(PacksCommandTest, FailuresExitOne) {
    Serve({Publish(packstest::MakePack("ok", 1), 1)}, 1);
    EXPECT_EQ(Download("absent"), 1);
    EXPECT_NE(err.str().find("no pack absent in the catalogue"), std::string::npos);
    // The catalogue entry still points here, so the download itself succeeds and the failure comes
    // from opening the archive.
    server.Put("packs/ok-1.zip", "truncated");
    err.str("");
    EXPECT_EQ(Download("ok"), 1);
    EXPECT_NE(err.str().find("not a pack archive"), std::string::npos) << err.str();
    EXPECT_FALSE(std::filesystem::exists(PacksRoot() / "ok"));

    // No catalogue ever fetched and none reachable.
    engine::PlayerPrefs::DeleteAll();
    options.remoteConfigUrl = server.Url("/missing.json");
    std::filesystem::remove(DataDir() / "remote_config.json");
    EXPECT_EQ(List(), 1);
    EXPECT_NE(err.str().find("no pack catalogue"), std::string::npos);
}

}  // namespace
