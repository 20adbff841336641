/*
 * Checks the way of a level pack from a zip on the local test server to files on disk and back
 * into a list of levels. The loader downloads and checks the archive, the saver writes one level
 * per drain of the main thread queue into a staging folder and then swaps it in, and the manager
 * reads the stored pack by following the links between levels. The tests share the packs folder,
 * the archive cache and the queue, so a save moves on only while something drains the queue.
 * Failed writes, killed processes and malformed archives must leave either the whole old pack or
 * nothing.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <thread>

#include <string>
#include <vector>

#include "builder/MyLevelsUtils.h"
#include "engine/data/Files.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture2D.h"
#include "packs/ExternalCommunityLevelUtils.h"
#include "packs/LevelPackLoader.h"
#include "packs/LevelPackSaver.h"
#include "packs/LocalLevelPacksManager.h"
#include "tests/packs/PacksFixture.h"

namespace {

namespace fs = std::filesystem;
using packstest::Await;
using packstest::Listing;
using packstest::MakePack;
using packstest::PackContent;
using Skyhop::ExternalCommunityLevelUtils;
using Skyhop::ILevelsList;
using Skyhop::LocalPackInfo;
using Skyhop::PackInfo;

class PackStorageTest : public packstest::PacksTest {
protected:
    PackStorageTest() { loader.SetTimeouts(std::chrono::seconds(5), std::chrono::seconds(10)); }

    // Downloads and stores the pack as the screen does; the error message, or "" when stored.
    std::string DownloadAndStore(const PackInfo& pack, std::vector<float>* progress = nullptr) {
        // An archive that is refused ends here, before the saver has touched the packs folder.
        auto list = Await(loader.Load(pack));
        if (list.error) return list.error->message;
        auto notifier = std::make_shared<Skyhop::ProgressNotifier>();
        engine::Subscription s;
        if (progress) {
            progress->clear();
            // Subscribed before the save starts, because the notifier hands over its current 0 at
            // once and the reports of the saver follow it.
            s = notifier->Subscribe([progress](const float& v) { progress->push_back(v); });
        }
        auto stored = Await(saver.SavePack(pack, *list.value, notifier));
        // The callback holds the caller's raw pointer, so the subscription must end before the
        // caller's vector can go away.
        s.Dispose();
        if (stored.error) return stored.error->message;
        EXPECT_EQ(stored.value->Version, pack.version);
        return "";
    }
    std::string Read(const std::filesystem::path& file) {
        auto text = engine::Files::ReadText(file);
        // The marker keeps an unreadable file apart from an empty one when a comparison fails.
        return text ? text.value() : "<missing>";
    }
    std::vector<std::string> LevelIds(const std::string& packId) {
        std::vector<std::string> ids;
        // The manager gives null for a pack that is not stored or has no levels, and both come out
        // as an empty list here.
        if (auto list = manager->GetPackLevels(packId))
            for (const auto& level : list->levels()) ids.push_back(level->id());
        return ids;
    }

    Skyhop::LevelPackLoader loader;
    std::shared_ptr<Skyhop::LocalLevelPacksManager> manager =
        std::make_shared<Skyhop::LocalLevelPacksManager>(nullptr);
    // Shares the manager with the tests, which read back through the same object the saver was
    // given. The manager has to be declared above for this initializer.
    Skyhop::LevelPackSaver saver{manager};
};

TEST_F(PackStorageTest, StoresThePackInItsLayout) {
    PackContent content = MakePack("hills", 4);
    PackInfo pack = Publish(content, 1, "Green Hills");
    std::vector<float> progress;
    ASSERT_EQ(DownloadAndStore(pack, &progress), "");
    // With four levels each one adds 100 / 4 = 25. The second 0 comes from the saver itself.
    EXPECT_EQ(progress, (std::vector<float>{0, 0, 25, 50, 75, 100}));  // the notifier's initial 0 first

    // The whole tree is compared, not single files, so a forgotten temporary file or staging
    // folder would fail the test too.
    EXPECT_EQ(Listing(PacksRoot()),
              (std::vector<std::string>{"hills/", "hills/Data/", "hills/Data/hills_1.json",
                                        "hills/Data/hills_2.json", "hills/Data/hills_3.json",
                                        "hills/Data/hills_4.json", "hills/Info/", "hills/Info/hills_1.json",
                                        "hills/Info/hills_2.json", "hills/Info/hills_3.json",
                                        "hills/Info/hills_4.json", "hills/info.json"}));
    EXPECT_EQ(Read(PacksRoot() / "hills/info.json"), R"({"Version":1,"InitialLevelId":"hills_1"})");
    EXPECT_EQ(Read(PacksRoot() / "hills/Info/hills_2.json"),
              "{\n    \"Id\": \"hills_2\",\n    \"Number\": 2,\n    \"NextLevelId\": \"hills_3\",\n"
              "    \"LevelName\": \"Course 2\",\n    \"CreatorName\": \"Maker 2\"\n}");
    // The last level ends the chain with an empty NextLevelId. Reading relies on that, as the
    // missing next level of list[3] below shows.
    EXPECT_NE(Read(PacksRoot() / "hills/Info/hills_4.json").find("\"NextLevelId\": \"\""), std::string::npos);
    EXPECT_EQ(Read(PacksRoot() / "hills/Data/hills_3.json"), content.maps[2]);

    auto levels = manager->GetPackLevels("hills");
    ASSERT_NE(levels, nullptr);
    auto list = levels->levels();
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[0]->levelName(), "Course 1");
    EXPECT_EQ(list[3]->creatorName(), "Maker 4");
    EXPECT_EQ(list[3]->nextLevel(), nullptr);
    EXPECT_EQ(list[1]->levelData().value_or(""), content.maps[1]);
    EXPECT_EQ(manager->GetLocalPackInfo("hills")->Version, 1);
}

TEST_F(PackStorageTest, WritesOneLevelPerFrameAndInfoLast) {
    PackInfo pack = Publish(MakePack("steps", 3), 1);
    auto list = Await(loader.Load(pack));
    ASSERT_TRUE(list.value);
    std::optional<LocalPackInfo> stored;
    // Subscribing already writes the first level, before any drain. That is why one map is
    // expected below and the loop starts at frame 2.
    engine::Subscription s =
        saver.SavePack(pack, *list.value, nullptr).Subscribe([&](LocalPackInfo i) { stored = i; });
    // The pack is written beside its folder and appears there whole at the end.
    auto staging = [&]() -> fs::path {
        // The rest of the name after the prefix is chosen by the saver, so the folder is found by
        // its beginning. An empty path means there is no staging folder.
        for (const auto& e : fs::directory_iterator(PacksRoot()))
            if (e.path().filename().string().rfind(".tmp-steps-", 0) == 0) return e.path();
        return {};
    };
    auto maps = [&] { return engine::Files::ListFiles(staging() / "Data", "*.json").size(); };
    EXPECT_EQ(maps(), 1u);
    for (std::size_t frame = 2; frame <= 3; ++frame) {
        // The final folder must not exist yet, or a reader could find a pack with some of its
        // levels missing.
        EXPECT_FALSE(engine::Files::Exists(PacksRoot() / "steps"));
        engine::MainThreadQueue::Instance().Drain();
        EXPECT_EQ(maps(), frame);
    }
    // All three maps are written by now, but the pack is reported only after one more drain, which
    // finishes it and moves it into place.
    EXPECT_FALSE(stored);
    engine::MainThreadQueue::Instance().Drain();
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->InitialLevelId, "steps_1");
    EXPECT_TRUE(staging().empty());
    EXPECT_EQ(engine::Files::ListFiles(PacksRoot() / "steps/Data", "*.json").size(), 3u);
}

TEST_F(PackStorageTest, AnUpdateKeepsTheOldPackWholeUntilTheNewOneIsSwappedIn) {
    PackInfo v1 = Publish(MakePack("swap", 3), 1);
    ASSERT_EQ(DownloadAndStore(v1), "");
    PackContent newer = MakePack("swap", 2);
    newer.manifest.PackId = "swap";
    PackInfo v2 = Publish(newer, 2);
    auto list = Await(loader.Load(v2));
    ASSERT_TRUE(list.value);
    std::optional<LocalPackInfo> stored;
    engine::Subscription s = saver.SavePack(v2, *list.value, nullptr).Subscribe([&](LocalPackInfo i) { stored = i; });
    // Subscribing wrote level 1 of 2. The first drain writes level 2 and the second swaps the
    // folders. The checks come before each drain, so the last ones still see version 1 with its 3
    // levels although the new copy has both of its own.
    for (int frame = 0; frame < 2; ++frame) {
        ASSERT_TRUE(manager->GetLocalPackInfo("swap"));
        EXPECT_EQ(manager->GetLocalPackInfo("swap")->Version, 1) << "the old pack is untouched while writing";
        ASSERT_TRUE(manager->GetPackLevels("swap"));
        EXPECT_EQ(manager->GetPackLevels("swap")->levels().size(), 3u);
        engine::MainThreadQueue::Instance().Drain();
    }
    ASSERT_TRUE(stored);
    EXPECT_EQ(manager->GetLocalPackInfo("swap")->Version, 2);
    EXPECT_EQ(manager->GetPackLevels("swap")->levels().size(), 2u);
    // The listing is sorted and a dot comes before letters, so a staging folder left behind would
    // be at the front instead of the pack.
    EXPECT_EQ(Listing(PacksRoot()).front(), "swap/") << "no copy left beside it";
}

TEST_F(PackStorageTest, AFailedUpdateLeavesTheOldPackPlayable) {
    PackInfo v1 = Publish(MakePack("keep", 3), 1);
    ASSERT_EQ(DownloadAndStore(v1), "");
    const std::vector<std::string> before = Listing(PacksRoot());
    PackInfo v2 = Publish(MakePack("keep", 4), 2);
    auto list = Await(loader.Load(v2));
    ASSERT_TRUE(list.value);
    // Armed after the load, so that the failure falls on a write of the save and not on anything
    // the download does.
    engine::Files::Testing::FailNextWriteAfter(10);
    auto stored = Await(saver.SavePack(v2, *list.value, nullptr));
    // Cleared before the assertion, because a failed ASSERT leaves the test at once and the
    // failure would stay armed for the tests that follow.
    engine::Files::Testing::ClearWriteFailure();
    ASSERT_TRUE(stored.error);
    // The same listing as before means two things: the 4-level update did not get into the folder,
    // and its half-written staging copy was removed.
    EXPECT_EQ(Listing(PacksRoot()), before);
    EXPECT_EQ(manager->GetLocalPackInfo("keep")->Version, 1);
    ASSERT_TRUE(manager->GetPackLevels("keep"));
    EXPECT_EQ(manager->GetPackLevels("keep")->levels().size(), 3u);
}

// Killed runs leave temp copies; the next start clears those older than a minute and nothing newer.
TEST_F(PackStorageTest, LeftoversOfKilledRunsGoAtTheNextStartButNeverLiveOnes) {
    PackInfo pack = Publish(MakePack("left", 2), 1);
    ASSERT_EQ(DownloadAndStore(pack), "");
    const auto old = fs::file_time_type::clock::now() - std::chrono::minutes(5);
    auto make = [&](const fs::path& p, bool stale, bool folder = false) {
        fs::create_directories(p.parent_path());
        if (folder)
            fs::create_directories(p / "Data");
        else
            ASSERT_TRUE(engine::Files::WriteFileAtomic(p, "x"));
        // The time is set last, because creating the folder's content renews the folder's own
        // modification time and would make it look fresh again.
        if (stale) fs::last_write_time(p, old);
    };
    const fs::path archives = fs::path(harness.cacheDir()) / "PackArchives";
    // Cached archives are named by a 32-character key, a dash and the pack version, and a download
    // in progress adds a .part- suffix. The same key with versions 1, 2 and 3 therefore stands for
    // one address.
    const std::string key(32, 'a');
    make(PacksRoot() / ".tmp-left-1-0", true, true);
    make(PacksRoot() / ".tmp-left-2-0", false, true);
    make(PacksRoot() / "left/Data/.left_1.json.tmp-9-1", true);
    make(archives / (key + "-1"), true);
    make(archives / (key + "-3"), true);
    make(archives / (key + "-2.part-AbC123"), true);
    make(archives / (key + "-3.part-live12"), false);
    make(archives / (std::string(32, 'b') + "-1"), true);
    make(fs::path(harness.dataDir()) / "MyLevels/.0123.map.tmp-9-2", true);
    make(fs::path(harness.dataDir()) / "MyLevels/.0124.map.tmp-9-3", false);
    // The four are the old staging folder, the old temporary level file, archive version 1 beside
    // version 3, and the old partial download of version 2. The level folder of the player is
    // cleared by its own call below.
    EXPECT_EQ(ExternalCommunityLevelUtils::RemoveLeftovers(), 4u);
    EXPECT_EQ(Skyhop::BuildingGame::MyLevelsUtils::RemoveLeftovers(), 1u);
    EXPECT_FALSE(fs::exists(PacksRoot() / ".tmp-left-1-0"));
    EXPECT_TRUE(fs::exists(PacksRoot() / ".tmp-left-2-0")) << "a live write is left alone";
    EXPECT_FALSE(fs::exists(PacksRoot() / "left/Data/.left_1.json.tmp-9-1"));
    EXPECT_FALSE(fs::exists(archives / (key + "-1"))) << "an older version beside a newer one";
    EXPECT_TRUE(fs::exists(archives / (key + "-3")));
    EXPECT_FALSE(fs::exists(archives / (key + "-2.part-AbC123")));
    EXPECT_TRUE(fs::exists(archives / (key + "-3.part-live12")));
    // Age alone does not make a finished archive a leftover: this one is five minutes old but is
    // the only version under its key.
    EXPECT_TRUE(fs::exists(archives / (std::string(32, 'b') + "-1")));
    EXPECT_FALSE(fs::exists(fs::path(harness.dataDir()) / "MyLevels/.0123.map.tmp-9-2"));
    EXPECT_TRUE(fs::exists(fs::path(harness.dataDir()) / "MyLevels/.0124.map.tmp-9-3"));
    ASSERT_TRUE(manager->GetPackLevels("left"));
    EXPECT_EQ(manager->GetPackLevels("left")->levels().size(), 2u);
}

// A kill at any moment of an update leaves a whole pack: the old one or the new one.
TEST_F(PackStorageTest, KilledUpdatesThirtyTimesNeverLoseThePack) {
    PackInfo v1 = Publish(MakePack("kill", 40), 1);
    ASSERT_EQ(DownloadAndStore(v1), "");
    PackInfo v2 = Publish(MakePack("kill", 30), 2);
    // Both archives are loaded before the fork, so the child needs nothing but the disk. A forked
    // child has only the thread that called fork, so it could not count on the threads of the test
    // server.
    auto list1 = Await(loader.Load(v1));
    auto list2 = Await(loader.Load(v2));
    ASSERT_TRUE(list1.value && list2.value);
    // The fixed seed repeats the same delays in each execution. Where in an update a kill lands
    // still depends on the machine.
    std::mt19937 random(12345);
    int whole = 0, sawOld = 0, sawNew = 0;
    for (int run = 0; run < 30; ++run) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        // The child must not leave this block, or it would go on through the test program as a
        // second process. The endless loop keeps it here until the parent kills it.
        if (child == 0) {
            // Updates back and forth for as long as it lives, one level per drain like the frames.
            for (int k = 0;; ++k) {
                // Even rounds store version 2 and odd ones version 1, so the child keeps replacing
                // one pack with the other and a kill can hit either direction.
                const bool second = k % 2 == 0;
                bool done = false;
                // Both callbacks set the flag, since a failed save would otherwise leave the child
                // draining an empty queue for the rest of its life.
                engine::Subscription s = saver.SavePack(second ? v2 : v1, second ? *list2.value : *list1.value, nullptr)
                                             .Subscribe([&](LocalPackInfo) { done = true; }, [&](engine::Error) { done = true; });
                while (!done) engine::MainThreadQueue::Instance().Drain();
            }
        }
        // The delay runs from 5 to 64 milliseconds, so that the kills are spread over different
        // moments of an update.
        std::this_thread::sleep_for(std::chrono::milliseconds(5 + random() % 60));
        // SIGKILL cannot be caught, so no destructor or cleanup code of the child gets to run, as
        // in a real crash.
        kill(child, SIGKILL);
        int status = 0;
        // Waits until the child is really gone. Without this the checks could race with its last
        // writes, and dead children would pile up.
        waitpid(child, &status, 0);
        std::optional<LocalPackInfo> info = manager->GetLocalPackInfo("kill");
        ASSERT_TRUE(info) << "run " << run << ": the pack is gone";
        std::shared_ptr<ILevelsList> levels = manager->GetPackLevels("kill");
        ASSERT_TRUE(levels) << "run " << run;
        // Version 1 has 40 levels and version 2 has 30, so a folder mixed from both would not
        // match the count its info.json calls for.
        const std::size_t expected = info->Version == 1 ? 40u : 30u;
        EXPECT_EQ(levels->levels().size(), expected) << "run " << run;
        // Counting the files as well catches maps that lie in the folder but are not reached by
        // the chain of levels.
        EXPECT_EQ(engine::Files::ListFiles(PacksRoot() / "kill/Data", "*.json").size(), expected) << "run " << run;
        if (levels->levels().size() == expected) ++whole;
        (info->Version == 1 ? sawOld : sawNew)++;
    }
    EXPECT_EQ(whole, 30);
    // The split between old and new is only printed, not checked, because it depends on timing.
    std::printf("kill loop (pack update): %d of 30 runs left a whole pack (%d old, %d new)\n", whole, sawOld, sawNew);
    // The next start clears the copies the kills left once they are old enough.
    for (const auto& e : fs::directory_iterator(PacksRoot()))
        if (e.path().filename().string().rfind(".tmp-", 0) == 0)
            fs::last_write_time(e.path(), fs::file_time_type::clock::now() - std::chrono::minutes(2));
    // The copies left by the kills were just dated two minutes back, past the limit of one minute,
    // so this call may remove them without waiting.
    ExternalCommunityLevelUtils::RemoveLeftovers();
    EXPECT_EQ(Listing(PacksRoot()).front(), "kill/");
}

TEST_F(PackStorageTest, ProgressOfOneLevelAndOfNone) {
    PackInfo one = Publish(MakePack("solo", 1), 1);
    std::vector<float> progress;
    ASSERT_EQ(DownloadAndStore(one, &progress), "");
    EXPECT_EQ(progress, (std::vector<float>{0, 0, 100}));
    PackInfo none = Publish(MakePack("empty", 0), 1);
    ASSERT_EQ(DownloadAndStore(none, &progress), "");
    // With no levels there is just the notifier's 0 and the closing 100. The saver's own 0 appears
    // only when there is a level to write.
    EXPECT_EQ(progress, (std::vector<float>{0, 100}));
    EXPECT_EQ(Listing(PacksRoot() / "empty"), (std::vector<std::string>{"Data/", "Info/", "info.json"}));
    // A pack without levels is stored with its folders and info.json, yet reading it gives null
    // and not an empty list. Callers have to check for that.
    EXPECT_EQ(manager->GetPackLevels("empty"), nullptr);
}

// A higher version at the same address must bring the new content, not the cached archive.
TEST_F(PackStorageTest, UpdateAtTheSameAddressStoresTheNewContent) {
    PackInfo v1 = Publish(MakePack("isle", 3), 1);
    ASSERT_EQ(DownloadAndStore(v1), "");
    PackContent newer = MakePack("isle", 2);
    newer.manifest.Levels[0].levelName = "Renamed";
    server.Put("packs/isle-1.zip", packstest::ZipBytes(newer));  // replaced in place
    // The copy keeps the address and changes the version alone, so a cache that looked only at the
    // address would hand out the old three levels.
    PackInfo v2 = v1;
    v2.version = 2;
    ASSERT_EQ(DownloadAndStore(v2), "");
    EXPECT_EQ(LevelIds("isle"), (std::vector<std::string>{"isle_1", "isle_2"}));
    // The update replaces the folder as a whole. If it were written over the old one, the third
    // level of version 1 would stay behind.
    EXPECT_FALSE(engine::Files::Exists(PacksRoot() / "isle/Info/isle_3.json"));
    EXPECT_EQ(manager->GetPackLevels("isle")->levels()[0]->levelName(), "Renamed");
    EXPECT_EQ(manager->GetLocalPackInfo("isle")->Version, 2);
    // The same version again comes from the cache: no second request.
    const int requests = server.Requests("/packs/isle-1.zip");
    ASSERT_EQ(DownloadAndStore(v2), "");
    EXPECT_EQ(server.Requests("/packs/isle-1.zip"), requests);
}

TEST_F(PackStorageTest, ChecksTheOptionalSha256) {
    PackInfo pack = Publish(MakePack("sum", 2), 1);
    auto actual = Skyhop::PackArchive::Sha256OfFile(server.root / "packs/sum-1.zip");
    ASSERT_TRUE(actual);
    ASSERT_EQ(actual->size(), 64u);
    // A digest of the right length that does not belong to this archive, so the comparison itself
    // must refuse it and not a check of its form.
    pack.sha256 = std::string(64, '0');
    EXPECT_NE(DownloadAndStore(pack).find("sha256"), std::string::npos);
    EXPECT_FALSE(engine::Files::Exists(PacksRoot() / "sum"));
    // The same pack at the same version must go through once the digest is right, so the refusal
    // before may not leave anything that blocks a second try.
    pack.sha256 = *actual;
    EXPECT_EQ(DownloadAndStore(pack), "");
}

// Each hostile input is refused with its reason, and nothing at all changes in the data folder.
TEST_F(PackStorageTest, AnUpperCaseSha256MatchesItsArchive) {
    PackInfo pack = Publish(MakePack("caps", 2), 1);
    auto actual = Skyhop::PackArchive::Sha256OfFile(server.root / "packs/caps-1.zip");
    ASSERT_TRUE(actual);
    std::string upper = *actual;
    // The cast is needed because toupper is undefined for negative values, which a plain char can
    // have.
    for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
    // A digest made of digits alone would look the same in capitals, and the test would then prove
    // nothing.
    ASSERT_NE(upper, *actual);
    pack.sha256 = upper;
    EXPECT_EQ(DownloadAndStore(pack), "") << "the same digest in capitals";
    EXPECT_TRUE(Skyhop::SameHex("00fF", "00Ff"));
    EXPECT_FALSE(Skyhop::SameHex("00ff", "00fe"));
    // The longer text begins with the shorter one, so this checks that lengths count and not just
    // the characters both have.
    EXPECT_FALSE(Skyhop::SameHex("00ff", "00ff0"));
}

TEST_F(PackStorageTest, ALevelsOwnPictureFromTheArchiveIsStoredAndShown) {
    PackContent pack = MakePack("pics", 3);
    engine::Texture2D picture(32, 20, engine::Color32{200, 40, 40, 255});
    const std::vector<std::uint8_t> png = picture.EncodeToPNG();
    ASSERT_FALSE(png.empty());
    pack.manifest.Levels[0].picture = "pictures/one.png";
    pack.manifest.Levels[1].picture = "pictures/huge.png";  // too large: left out
    // The archive is put together entry by entry because it needs pictures beside the manifest and
    // the maps. The large one is a real PNG followed by 300 KiB of filler, so its size is what is
    // wrong with it, not its beginning.
    std::vector<std::pair<std::string, std::string>> entries{
        {"manifest.json", engine::json::ToJson(pack.manifest, false)},
        {"pictures/one.png", std::string(png.begin(), png.end())},
        {"pictures/huge.png", std::string(png.begin(), png.end()) + std::string(300 * 1024, 'x')}};
    for (std::size_t i = 0; i < pack.maps.size(); ++i) entries.emplace_back(pack.manifest.Levels[i].map, pack.maps[i]);
    server.Put("packs/pics-1.zip", packstest::ZipOf(entries));
    PackInfo info;
    info.id = "pics";
    info.androidPath = info.iOSPath = server.Url("/packs/pics-1.zip");
    info.version = 1;
    info.initialLevelId = pack.manifest.Levels[0].id;
    ASSERT_EQ(DownloadAndStore(info), "");
    // The stored file is named after the level id and not after the archive entry, which was
    // pictures/one.png.
    EXPECT_TRUE(fs::exists(PacksRoot() / "pics/Pictures" / (pack.manifest.Levels[0].id + ".png")));
    EXPECT_FALSE(fs::exists(PacksRoot() / "pics/Pictures" / (pack.manifest.Levels[1].id + ".png")));
    auto fallback = engine::Sprite::Create(std::make_shared<engine::Texture2D>(4, 4), engine::Rect{0, 0, 4, 4}, {0.5f, 0.5f});
    std::shared_ptr<ILevelsList> levels = ExternalCommunityLevelUtils::GetPackLevels("pics", fallback);
    ASSERT_TRUE(levels);
    ASSERT_EQ(levels->levels().size(), 3u);
    std::shared_ptr<engine::Sprite> own = levels->levels()[0]->logoSprite();
    ASSERT_TRUE(own);
    // The fallback is 4 pixels wide and the picture from the archive 32, so the width tells which
    // of the two was loaded.
    EXPECT_EQ(own->texture()->width(), 32);
    EXPECT_EQ(own->texture()->GetPixel32(5, 5).r, 200);
    // The same sprite object is expected for a level whose picture was left out and for one that
    // never named a picture.
    EXPECT_EQ(levels->levels()[1]->logoSprite(), fallback);
    EXPECT_EQ(levels->levels()[2]->logoSprite(), fallback);
}

TEST_F(PackStorageTest, HostileArchivesWriteNothing) {
    const std::string good = packstest::ZipBytes(MakePack("bad", 2));
    // Starts from a valid pack of two levels and applies a single edit, so that the edit is the
    // one reason for a refusal.
    auto withLevels = [](std::function<void(PackContent&)> edit) {
        PackContent c = MakePack("bad", 2);
        edit(c);
        return packstest::ZipBytes(c);
    };
    // The body is a std::string because zip data contains zero bytes. The reason is a part of the
    // expected message, so a case cannot pass by failing for something else.
    struct Case {
        const char* name;
        std::string body;
        const char* reason;
    };
    // An entry name like ../../evil is just looked up inside the archive, so that case fails on
    // its content. The last case holds 64 MiB plus one byte of spaces, which compress to very
    // little: the download is small and the limit on unpacked size has to stop it.
    const std::vector<Case> cases = {
        {"not a zip", "<html>Not found</html>", "not a pack archive"},
        {"truncated zip", good.substr(0, good.size() / 2), "not a pack archive"},
        {"empty body", "", "not a pack archive"},
        {"no manifest", packstest::ZipOf({{"maps/0001.json", packstest::MapText()}}),
         "no entry \"manifest.json\""},
        {"malformed manifest", packstest::ZipOf({{"manifest.json", R"({"Format":1,"Levels":{}})"}}),
         "malformed"},
        {"level id escaping the folder",
         withLevels([](PackContent& c) { c.manifest.Levels[0].id = "../../evil"; }), "../../evil"},
        {"absolute level id", withLevels([](PackContent& c) { c.manifest.Levels[1].id = "/tmp/evil"; }),
         "/tmp/evil"},
        {"duplicate level id", withLevels([](PackContent& c) { c.manifest.Levels[1].id = "bad_1"; }),
         "twice"},
        {"map that is not a map", withLevels([](PackContent& c) { c.maps[1] = "hello"; }), "not a level map"},
        {"missing map entry",
         packstest::ZipOf(
             {{"manifest.json", R"({"Format":1,"PackId":"bad","Levels":[{"id":"bad_1","map":"m.json"}]})"}}),
         "no entry \"m.json\""},
        {"map entry escaping the archive",
         packstest::ZipOf({{"manifest.json",
                            R"({"Format":1,"PackId":"bad","Levels":[{"id":"bad_1","map":"../../evil"}]})"},
                           {"../../evil", "not a map"}}),
         "not a level map"},
        {"unknown format", withLevels([](PackContent& c) { c.manifest.Format = 7; }), "format 7"},
        {"too many levels", packstest::ZipBytes(MakePack("bad", 1001)), "more than 1000"},
        {"unpacks past 64 MiB",
         packstest::ZipOf(
             {{"manifest.json", R"({"Format":1,"PackId":"bad","Levels":[{"id":"bad_1","map":"big.json"}]})"},
              {"big.json", std::string((64u << 20) + 1, ' ')}}),
         "more than 64 MiB"},
    };
    const std::vector<std::string> before = Listing(DataDir());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        PackInfo pack;
        pack.id = "bad";
        pack.version = 1;
        pack.initialLevelId = "bad_1";
        // Each case gets an address of its own, so none of them can be answered with an archive
        // cached for another.
        const std::string path = "packs/bad-" + std::to_string(i) + ".zip";
        server.Put(path, c.body);
        pack.androidPath = server.Url("/" + path);
        const std::string error = DownloadAndStore(pack);
        EXPECT_NE(error, "");
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        // Checked after each case, so a stray file is reported under the case that wrote it.
        EXPECT_EQ(Listing(DataDir()), before);
    }
    // A refused archive is not kept in the download cache either.
    EXPECT_EQ(
        engine::Files::ListFiles(std::filesystem::path(harness.cacheDir()) / "PackArchives", "*-*").size(),
        0u);
}

// Here path-like entry names are accepted, unlike path-like level ids. Files are named after the
// ids, and the entry name serves only to find the map in the archive.
TEST_F(PackStorageTest, ZipEntryNamesAreNeverPaths) {
    PackContent content = MakePack("names", 2);
    content.manifest.Levels[0].map = "../../evil";
    content.manifest.Levels[1].map = "/etc/evil.json";
    PackInfo pack = Publish(content, 1);
    ASSERT_EQ(DownloadAndStore(pack), "");
    std::vector<std::string> expected = {"",
                                         "names/",
                                         "names/Data/",
                                         "names/Data/names_1.json",
                                         "names/Data/names_2.json",
                                         "names/Info/",
                                         "names/Info/names_1.json",
                                         "names/Info/names_2.json",
                                         "names/info.json"};
    // The first entry is empty on purpose: with the prefix added it becomes the line for the packs
    // folder itself.
    for (std::string& path : expected) path = "ExternalCommunityLevels/" + path;
    EXPECT_EQ(Listing(DataDir()), expected);
    EXPECT_FALSE(std::filesystem::exists(PacksRoot() / "names/../../evil"));
    EXPECT_EQ(manager->GetPackLevels("names")->levels()[0]->levelData().value_or(""), content.maps[0]);
}

TEST_F(PackStorageTest, HostilePackIdsAndOversizedBodies) {
    const std::vector<std::string> before = Listing(DataDir());
    PackInfo pack = Publish(MakePack("fine", 1), 1);
    // The length 3 is needed for the id with a zero character, since the constructor would
    // otherwise stop at the zero and give the harmless id "a".
    for (const std::string& id : {std::string("../x"), std::string("/abs"), std::string("a\0b", 3),
                                  std::string(), std::string(300, 'p')}) {
        PackInfo hostile = pack;
        hostile.id = id;
        EXPECT_NE(DownloadAndStore(hostile), "");
    }
    // Endless body: the download stops at the cap and nothing is kept.
    server.http.server.Get("/huge.zip", [](const httplib::Request&, httplib::Response& res) {
        // A chunked answer announces no length, so the limit can only be kept by counting the
        // bytes as they arrive. The provider goes on until the client hangs up and the write
        // fails.
        res.set_chunked_content_provider("application/zip", [](std::size_t, httplib::DataSink& sink) {
            static const std::string block(1 << 20, 'z');
            return sink.write(block.data(), block.size());
        });
    });
    pack.androidPath = server.Url("/huge.zip");
    EXPECT_NE(DownloadAndStore(pack).find("larger than the limit"), std::string::npos);
    // A body announced as too large is refused before it is fetched.
    server.http.server.Get("/announced.zip", [](const httplib::Request&, httplib::Response& res) {
        // One byte above 64 MiB, sent with its length in the header, which lets the client refuse
        // it early.
        res.set_content(std::string((64u << 20) + 1, 'z'), "application/zip");
    });
    pack.androidPath = server.Url("/announced.zip");
    EXPECT_NE(DownloadAndStore(pack).find("larger than the limit"), std::string::npos);
    EXPECT_EQ(Listing(DataDir()), before);
    // Without a name pattern this counts partial downloads too, so a transfer that was cut off
    // must also remove what it had written.
    EXPECT_EQ(engine::Files::ListFiles(std::filesystem::path(harness.cacheDir()) / "PackArchives").size(),
              0u);
}

TEST_F(PackStorageTest, ALoopingChainStopsAtTheFirstLevelSeen) {
    PackContent content = MakePack("ring", 3);
    content.manifest.Levels[2].nextLevel = "ring_1";  // 1 -> 2 -> 3 -> 1 ...
    ASSERT_EQ(DownloadAndStore(Publish(content, 1)), "");
    // Reading follows NextLevelId from the initial level, and the link from 3 back to 1 has to end
    // the walk, which would otherwise go round forever.
    EXPECT_EQ(LevelIds("ring"), (std::vector<std::string>{"ring_1", "ring_2", "ring_3"}));
    // A level that points at itself.
    engine::Files::WriteFileAtomic(PacksRoot() / "ring/Info/ring_2.json",
                                   R"({"Id":"ring_2","Number":2,"NextLevelId":"ring_2"})");
    // The file of ring_3 is still there, but no link leads to it any more, so it drops out of the
    // list.
    EXPECT_EQ(LevelIds("ring"), (std::vector<std::string>{"ring_1", "ring_2"}));
}

TEST_F(PackStorageTest, ReadingWhatIsMissing) {
    ASSERT_EQ(DownloadAndStore(Publish(MakePack("gone", 3), 1)), "");
    // A missing map file gives no level data, asked again each time.
    auto level = manager->GetPackLevels("gone")->levels()[1];
    std::filesystem::remove(PacksRoot() / "gone/Data/gone_2.json");
    EXPECT_FALSE(level->levelData().has_value());
    // The level object from before is used again: its map is read from disk at each call, and the
    // earlier miss is not remembered. The text comes back as it is, without a check that it is a
    // map.
    engine::Files::WriteFileAtomic(PacksRoot() / "gone/Data/gone_2.json", "{}");
    EXPECT_EQ(level->levelData().value_or(""), "{}");
    // A missing info file ends the chain.
    std::filesystem::remove(PacksRoot() / "gone/Info/gone_3.json");
    // The chain still names gone_3, so a link to a file that is not there counts as the end and
    // not as an error for the whole pack.
    EXPECT_EQ(LevelIds("gone"), (std::vector<std::string>{"gone_1", "gone_2"}));
    // Without info.json the pack is not stored, whatever else is there.
    std::filesystem::remove(PacksRoot() / "gone/info.json");
    EXPECT_EQ(manager->GetPackLevels("gone"), nullptr);
    EXPECT_FALSE(manager->GetLocalPackInfo("gone"));
    engine::Files::WriteFileAtomic(PacksRoot() / "gone/info.json", "not json");
    // A damaged info.json has the same effect as none: the pack counts as not stored.
    EXPECT_FALSE(manager->GetLocalPackInfo("gone"));
}

TEST_F(PackStorageTest, DeleteRemovesOnlyThePackFolder) {
    ASSERT_EQ(DownloadAndStore(Publish(MakePack("keep", 1), 1)), "");
    ASSERT_EQ(DownloadAndStore(Publish(MakePack("drop", 2), 1)), "");
    const std::vector<std::string> before = Listing(DataDir());
    // Joined to the packs folder unchecked, ".." would be the data folder and
    // "../ExternalCommunityLevels" the packs folder itself, so either would take every pack along.
    // An unknown id does nothing.
    for (const char* id : {"..", ".", "", "../ExternalCommunityLevels", "absent"}) manager->DeletePack(id);
    EXPECT_EQ(Listing(DataDir()), before);
    manager->DeletePack("drop");
    EXPECT_EQ(Listing(PacksRoot()).front(), "keep/");
    EXPECT_FALSE(engine::Files::Exists(PacksRoot() / "drop"));
    EXPECT_TRUE(manager->GetLocalPackInfo("keep"));
}

TEST_F(PackStorageTest, AFullDiskFailsTheSaveWithoutInfoJson) {
    PackInfo pack = Publish(MakePack("disk", 3), 1);
    auto list = Await(loader.Load(pack));
    ASSERT_TRUE(list.value);
    // Unlike the failed update above, there is no earlier pack here, so the failed save must not
    // leave an info.json that would make a partial pack count as stored.
    engine::Files::Testing::FailNextWriteAfter(10);
    auto stored = Await(saver.SavePack(pack, *list.value, nullptr));
    engine::Files::Testing::ClearWriteFailure();
    ASSERT_TRUE(stored.error);
    EXPECT_FALSE(engine::Files::Exists(PacksRoot() / "disk/info.json"));
    EXPECT_FALSE(manager->GetLocalPackInfo("disk"));
}

}  // namespace
