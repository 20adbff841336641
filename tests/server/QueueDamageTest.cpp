// A damaged, empty or locked review queue, an unwritable root and a catalogue or configuration with
// versions out of range: each is an error that says what is wrong, never a short list or a wrong archive.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>

#include "ServerFixture.h"
#include "engine/data/Json.h"
#include "testing/CommandRun.h"

namespace servertest {
namespace {

using Skyhop::Server::Publish;
using Skyhop::Server::UploadState;

// Runs the server program as a separate process, so the tests see the exit code and text a person
// at the terminal would. Arguments are put in single quotes for the shell and must not contain
// one.
engine::CommandRun Program(const std::vector<std::string>& args) {
    std::string command = SKYHOP_SERVER_BIN;
    for (const std::string& a : args) command += " '" + a + "'";
    return engine::RunCommand(command);
}

class QueueDamageTest : public ServerTest {
protected:
    // A queue file of n approved uploads, closed (checkpointed into the one file).
    fs::path MakeQueue(const std::string& name, int n) {
        const fs::path file = dir / name;
        auto opened = Skyhop::Server::SqliteReviewQueue::Open(file);
        EXPECT_TRUE(opened) << opened.error();
        // Each number gives a different map, so no upload is a duplicate. The tests count on the
        // ids being 1 to n in this order.
        for (int i = 1; i <= n; ++i) {
            Skyhop::Server::NewUpload u;
            u.map = SampleMap(i);
            u.fileName = FileName(i);
            u.nickName = "Ann";
            u.levelName = "Level " + std::to_string(i);
            u.folder = "2.1.0_Linux";
            auto added = opened.value()->Add(u, 1000 + i);
            EXPECT_TRUE(added);
            EXPECT_TRUE(opened.value()->SetState(added.value().id, UploadState::Approved, ""));
        }
        return file;
    }
    std::vector<std::string> With(const fs::path& db, std::vector<std::string> args) {
        args.insert(args.end(), {"--root", root.string(), "--db", db.string()});
        return args;
    }
    // Changes one JSON file under root in place. A failed ASSERT here leaves only this function,
    // with the file untouched, and the calling test goes on.
    void Edit(const std::string& file, const std::function<void(engine::json::Value&)>& change) {
        auto v = engine::json::Parse(Read(root / file));
        ASSERT_TRUE(v);
        change(v.value());
        std::ofstream(root / file, std::ios::trunc) << engine::json::Write(v.value(), true);
    }
};

TEST_F(QueueDamageTest, ADamagedQueueIsAnErrorNotAShortList) {
    // 266 uploads make the file larger than 64 KiB, so its middle is at least 32 KiB away from the
    // header and the damage falls among later pages.
    const fs::path file = MakeQueue("damaged.db", 266);
    const auto size = fs::file_size(file);
    ASSERT_GT(size, 64u * 1024);
    {
        // Opened for both reading and writing, because writing alone would empty the file. The 256
        // bytes replace what was there and the size stays the same.
        std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(static_cast<std::streamoff>(size / 2));
        const std::string junk(256, '\xa5');
        f.write(junk.data(), static_cast<std::streamsize>(junk.size()));
    }
    auto list = Program(With(file, {"review", "list"}));
    EXPECT_EQ(list.exitCode, 1) << list.out;
    EXPECT_NE(list.out.find("damaged"), std::string::npos) << list.out;
    // Not even the rows that could still be read are printed, since a partial list could be taken
    // for the whole queue.
    EXPECT_EQ(list.out.find("\tapproved\t"), std::string::npos) << list.out;
    // Publishing from the same file must stop too, or the pack would silently lack levels.
    auto publish = Program(With(file, {"publish", "--pack", "meadow", "--name", "Meadow"}));
    EXPECT_EQ(publish.exitCode, 1) << publish.out;
    EXPECT_NE(publish.out.find("damaged"), std::string::npos) << publish.out;
    EXPECT_FALSE(fs::exists(root / "packs/meadow-1.zip"));
}

TEST_F(QueueDamageTest, AnEmptyQueueFileIsNotTakenAsANewQueue) {
    const fs::path file = dir / "empty.db";
    // Creates a file of zero bytes. SQLite itself accepts such a file as a new, empty database, so
    // without a check of its own the command would report an empty queue.
    std::ofstream(file).close();
    auto list = Program(With(file, {"review", "list"}));
    EXPECT_EQ(list.exitCode, 1) << list.out;
    EXPECT_NE(list.out.find("empty file"), std::string::npos) << list.out;
    // The command must not have written tables into the file either.
    EXPECT_EQ(fs::file_size(file), 0u);
}

TEST_F(QueueDamageTest, AQueueLockedByAnotherWriterSaysSo) {
    const fs::path file = MakeQueue("locked.db", 3);
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
    // BEGIN IMMEDIATE takes the write lock at once, without changing any data, and this connection
    // holds it while the command runs in its own process.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    auto approve = Program(With(file, {"review", "approve", "3"}));
    EXPECT_EQ(approve.exitCode, 1) << approve.out;
    EXPECT_NE(approve.out.find("locked by another writer"), std::string::npos) << approve.out;
    // Upload 3 exists. A write that could not get the lock must not be reported as an unknown id.
    EXPECT_EQ(approve.out.find("there is no upload"), std::string::npos) << approve.out;
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    // The same command succeeds once the lock is gone, so the lock was the only obstacle. Id 4 is
    // one past the last upload and gets the message for a missing one.
    auto again = Program(With(file, {"review", "approve", "3"}));
    EXPECT_EQ(again.exitCode, 0) << again.out;
    auto missing = Program(With(file, {"review", "approve", "4"}));
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.out.find("there is no upload 4"), std::string::npos) << missing.out;
}

TEST_F(QueueDamageTest, AnUnwritableRootIsNotAnotherPublish) {
    MakeQueue("q.db", 1);
    // A plain file takes the name of the folder.
    std::ofstream(root / ".skyhop") << "in the way";  // the private folder cannot be made
    auto opened = Skyhop::Server::SqliteReviewQueue::Open(dir / "q.db");
    ASSERT_TRUE(opened);
    auto r = Publish(root, *opened.value(), {"meadow", "Meadow", {}, "", {}});
    ASSERT_FALSE(r);
    // Failing to create the lock and finding it held are different errors; the wrong one would
    // have the user wait for a publish that does not exist.
    EXPECT_EQ(r.error().find("another publish"), std::string::npos) << r.error();
    EXPECT_NE(r.error().find("publish lock"), std::string::npos) << r.error();
    fs::remove(root / ".skyhop");
}

TEST_F(QueueDamageTest, CatalogueVersionsOutOfRangeAreRefusedAndNoArchiveIsOverwritten) {
    auto opened = Skyhop::Server::SqliteReviewQueue::Open(MakeQueue("q.db", 4));
    ASSERT_TRUE(opened);
    auto& q = *opened.value();
    // Upload 1 becomes meadow-1.zip. Upload 2 stays approved and unpublished through the refusals
    // below, so each attempt has a valid level and fails only because of the version.
    ASSERT_TRUE(Publish(root, q, {"meadow", "Meadow", {1}, "", {}}));
    const std::string archive = Read(root / "packs/meadow-1.zip");
    ASSERT_FALSE(archive.empty());
    using engine::json::Value;
    // Puts the same version into every catalogue entry, replacing the one from the round before.
    auto setVersion = [&](Value v) {
        Edit("packs/catalogue.json", [&](Value& c) {
            for (auto& item : c["Items"].Items()) item.Set("version", v);
        });
    };
    const std::string good = Read(root / "packs/catalogue.json");
    // The first value is a valid int, but adding 1 to it would overflow. The others are text, a
    // number beyond any integer type, a negative number and a fraction.
    std::vector<std::pair<std::string, Value>> versions = {
        {"INT_MAX", Value(std::int64_t{2147483647})}, {"abc", Value(std::string("abc"))}, {"1e300", Value(1e300)},
        {"-7", Value(std::int64_t{-7})},               {"2.5", Value(2.5)}};
    for (auto& [what, v] : versions) {
        setVersion(v);
        // Taken after the edit, so it shows only what Publish itself changes.
        const auto before = RootListing();
        auto r = Publish(root, q, {"meadow", "Meadow", {2}, "", {}});
        ASSERT_FALSE(r) << what;
        // Out of range or no int at all, the refusal names the version and where to mend it.
        EXPECT_NE(r.error().find("version"), std::string::npos) << what << ": " << r.error();
        EXPECT_NE(r.error().find("fix packs/catalogue.json by hand"), std::string::npos)
            << what << ": " << r.error();
        EXPECT_EQ(RootListing(), before) << what;
    }
    // A version that went back would overwrite an archive players have cached as immutable.
    setVersion(Value(std::int64_t{0}));
    // Version 0 is in range, so the check above lets it through. The next version would be 1,
    // whose archive already exists, and that is what stops it.
    auto back = Publish(root, q, {"meadow", "Meadow", {2}, "", {}});
    ASSERT_FALSE(back);
    EXPECT_NE(back.error().find("never replaced"), std::string::npos) << back.error();
    EXPECT_EQ(Read(root / "packs/meadow-1.zip"), archive);

    // With the catalogue back in order, the refusals below can come only from remote-config.json.
    std::ofstream(root / "packs/catalogue.json", std::ios::trunc) << good;
    for (auto& [what, v] : std::vector<std::pair<std::string, Value>>{
             {"INT64_MAX", Value(std::int64_t{9223372036854775807})},
             {"INT_MAX", Value(std::int64_t{2147483647})},
             {"abc", Value(std::string("abc"))},
             {"-1", Value(std::int64_t{-1})}}) {
        // Each round overwrites the bad value of the last one, so nothing has to be restored in
        // between.
        Edit("remote-config.json", [&](Value& c) { c.Set("ActualPacksVersion", v); });
        auto r = Publish(root, q, {"meadow", "Meadow", {2}, "", {}});
        ASSERT_FALSE(r) << what;
        EXPECT_NE(r.error().find("ActualPacksVersion"), std::string::npos) << what << ": " << r.error();
    }
    // 7 is valid though it does not match the pack's version 1. Each number rises from its own
    // value: the pack to 2, ActualPacksVersion to 8.
    Edit("remote-config.json", [&](Value& c) { c.Set("ActualPacksVersion", std::int64_t{7}); });
    auto next = Publish(root, q, {"meadow", "Meadow", {2}, "", {}});
    ASSERT_TRUE(next) << next.error();
    EXPECT_EQ(next.value().version, 2);
    EXPECT_EQ(next.value().actualPacksVersion, 8);
    // Version 2 went into a file of its own, and the first archive is still the same to the byte.
    EXPECT_EQ(Read(root / "packs/meadow-1.zip"), archive);
}

}  // namespace
}  // namespace servertest
