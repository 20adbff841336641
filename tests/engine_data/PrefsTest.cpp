/*
 * Exercises the static PlayerPrefs store against real files: round trips, type mismatches, odd
 * keys, damaged databases, places without rights, the fallback to memory and change listeners. The
 * store and the data folder setting are process-wide, so the fixture resets both around each test
 * and points them into a temporary folder. Tests that need to see the disk close the store and
 * open it again, since reads from a store that stayed open would not show what was saved. Damage
 * is made by rewriting the closed file's bytes, and LogCapture then shows which problem Open
 * reported.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <bit>
#include <cmath>
#include <fstream>
#include <functional>

#include "engine/core/StaticReset.h"
#include "engine/data/Files.h"
#include "engine/data/Prefs.h"
#include "testing/TempFolder.h"
#include "tests/engine_data/LogCapture.h"

namespace {

using engine::PlayerPrefs;
namespace fs = std::filesystem;

// Googletest builds a new fixture for each test, so each gets its own dir, while PlayerPrefs and
// Files keep static state that has to be reset by hand.
class PrefsTest : public ::testing::Test {
protected:
    // The reset comes before the new data folder is set, so a store left open by an earlier test
    // can't carry on into this one.
    void SetUp() override {
        PlayerPrefs::ResetForTests();
        engine::Files::SetDataDir(dir.path() / "data");
    }
    // Runs before dir is destroyed, so the store is reset while its folder still exists.
    void TearDown() override {
        PlayerPrefs::ResetForTests();
        engine::Files::SetDataDir({});
    }
    fs::path DbFile() const { return dir.path() / "data" / PlayerPrefs::FileName; }
    // Names of the files that Open has put aside as damaged. The count tells whether a start moved
    // a file: 0 for none, 1 after one damaged start, and still 1 if the next start found a good
    // file.
    std::vector<std::string> AsideFiles() const {
        std::vector<std::string> names;
        for (const auto& p : engine::Files::ListFiles(dir.path() / "data", "prefs.sqlite.corrupt-*")) {
            names.push_back(p.filename().string());
        }
        return names;
    }
    engine::TempFolder dir;
};

TEST_F(PrefsTest, ValuesSurviveReopen) {
    // First use opens the store in the data folder by itself.
    PlayerPrefs::SetInt("LevelsUnlocked", 42);
    // INT_MIN, written as a subtraction because 2147483648 doesn't fit an int, so negating that
    // literal would give a wider type.
    PlayerPrefs::SetInt("Negative", -2147483647 - 1);
    PlayerPrefs::SetFloat("Sensitivity", 0.1f);
    // Negative zero compares equal to 0.0f, so only the sign bit, checked after the reopen, shows
    // whether it was kept.
    PlayerPrefs::SetFloat("NegZero", -0.0f);
    PlayerPrefs::SetFloat("Nan", std::nanf(""));
    // The length is given because the literal holds a NUL that would otherwise end it. The 17
    // bytes are 10 for the five Cyrillic letters, 1 space, 3 for the number sign, 1 digit, 1 space
    // and the NUL, so the value ends in the NUL.
    PlayerPrefs::SetString("Nickname", std::string("Игрок №1 \0 ✓", 17));
    PlayerPrefs::SetString("Empty", "");
    PlayerPrefs::SetInt("Replaced", 1);
    // Writing a key again replaces its type along with its value: the int 1 gives way to a string.
    PlayerPrefs::SetString("Replaced", "now a string");
    PlayerPrefs::SetInt("Gone", 5);
    PlayerPrefs::DeleteKey("Gone");
    EXPECT_EQ(PlayerPrefs::FilePath(), DbFile());

    // Closing drops the open store, so the reads further down have to come from the file.
    PlayerPrefs::Close();
    EXPECT_FALSE(PlayerPrefs::IsOpen());
    ASSERT_TRUE(PlayerPrefs::Open(dir.path() / "data"));

    EXPECT_EQ(PlayerPrefs::GetInt("LevelsUnlocked"), 42);
    EXPECT_EQ(PlayerPrefs::GetInt("Negative"), -2147483647 - 1);
    // Comparing bits demands the exact float back; a trip through rounded decimal text could
    // change the last bits of 0.1f.
    EXPECT_EQ(std::bit_cast<uint32_t>(PlayerPrefs::GetFloat("Sensitivity")), std::bit_cast<uint32_t>(0.1f));
    // The default is positive, so a lost key fails here just as a lost sign does.
    EXPECT_TRUE(std::signbit(PlayerPrefs::GetFloat("NegZero", 1.0f)));
    // NaN is unequal even to itself, so EXPECT_EQ could not check it.
    EXPECT_TRUE(std::isnan(PlayerPrefs::GetFloat("Nan")));
    EXPECT_EQ(PlayerPrefs::GetString("Nickname"), std::string("Игрок №1 \0 ✓", 17));
    EXPECT_TRUE(PlayerPrefs::HasKey("Empty"));
    // A stored empty string counts as a value: the default is for missing keys and wrong types
    // only.
    EXPECT_EQ(PlayerPrefs::GetString("Empty", "default"), "");
    EXPECT_EQ(PlayerPrefs::GetString("Replaced"), "now a string");
    EXPECT_FALSE(PlayerPrefs::HasKey("Gone"));

    PlayerPrefs::DeleteAll();
    PlayerPrefs::Close();
    // The store was closed just before, so this first use opens it again and shows that DeleteAll
    // reached the file.
    EXPECT_FALSE(PlayerPrefs::HasKey("LevelsUnlocked"));
    EXPECT_EQ(PlayerPrefs::GetInt("LevelsUnlocked", -1), -1);
}

// Getters don't convert between types. The string "12" is not parsed as an int, the int 12 is not
// widened to a float, and 1.5f is not cut to 1; each gives the caller's default, or 0, 0.0f and ""
// when none is passed.
TEST_F(PrefsTest, WrongTypeOrMissingGivesDefault) {
    PlayerPrefs::SetString("s", "12");
    PlayerPrefs::SetInt("i", 12);
    PlayerPrefs::SetFloat("f", 1.5f);
    EXPECT_EQ(PlayerPrefs::GetInt("s", 7), 7);
    EXPECT_EQ(PlayerPrefs::GetFloat("s", 7.5f), 7.5f);
    EXPECT_EQ(PlayerPrefs::GetFloat("i", 2.5f), 2.5f);
    EXPECT_EQ(PlayerPrefs::GetString("i", "d"), "d");
    EXPECT_EQ(PlayerPrefs::GetInt("f", 3), 3);
    EXPECT_EQ(PlayerPrefs::GetString("f", "d"), "d");
    EXPECT_EQ(PlayerPrefs::GetInt("missing", 9), 9);
    EXPECT_EQ(PlayerPrefs::GetInt("missing"), 0);
    EXPECT_EQ(PlayerPrefs::GetString("missing"), "");
    EXPECT_EQ(PlayerPrefs::GetFloat("i"), 0.0f);
}

TEST_F(PrefsTest, KeysAreDataNotSql) {
    PlayerPrefs::SetInt("keep", 1);
    // Pasted into a statement, the quote would end the key at x and the rest would run as SQL. The
    // checks below want the whole text back as one key, the other row intact and no key named x.
    const std::string nasty = "x'); DROP TABLE prefs; --";
    PlayerPrefs::SetString(nasty, "v");
    // In a LIKE pattern, % matches any text and _ any one character. So a lookup of "_" would find
    // this one-character key, and deleting "%" would take "keep" with it.
    PlayerPrefs::SetInt("%", 3);
    EXPECT_EQ(PlayerPrefs::GetString(nasty), "v");
    EXPECT_EQ(PlayerPrefs::GetInt("keep"), 1);
    EXPECT_FALSE(PlayerPrefs::HasKey("x"));
    EXPECT_FALSE(PlayerPrefs::HasKey("_"));  // no LIKE-style matching either
    PlayerPrefs::DeleteKey("%");
    EXPECT_EQ(PlayerPrefs::GetInt("keep"), 1);
}

TEST_F(PrefsTest, GarbageFileIsMovedAsideAndReplaced) {
    const std::string garbage = "this is not a database at all, just bytes \x01\x02\x03";
    ASSERT_TRUE(engine::Files::WriteFileAtomic(DbFile(), garbage));
    LogCapture log;
    ASSERT_TRUE(PlayerPrefs::Open(dir.path() / "data"));
    EXPECT_TRUE(log.Contains("damaged")) << (log.lines.empty() ? "" : log.lines[0]);
    auto aside = AsideFiles();
    // Fatal on purpose, as aside[0] is read next.
    ASSERT_EQ(aside.size(), 1u);
    // The file is moved byte for byte, so nothing the player had is destroyed even when no row can
    // be read.
    EXPECT_EQ(engine::Files::ReadText(dir.path() / "data" / aside[0]).value(), garbage);

    // The fresh store works and keeps what is written.
    PlayerPrefs::SetInt("LevelsUnlocked", 3);
    PlayerPrefs::Close();
    ASSERT_TRUE(PlayerPrefs::Open(dir.path() / "data"));
    EXPECT_EQ(PlayerPrefs::GetInt("LevelsUnlocked"), 3);
    // Still the one file from the first start: the fresh store must not be taken for damaged when
    // it is opened again.
    EXPECT_EQ(AsideFiles().size(), 1u);
}

TEST_F(PrefsTest, DamagedPagesAreDetectedOnOpen) {
    // A real database whose header is fine but whose pages are overwritten.
    for (int i = 0; i < 100; ++i) PlayerPrefs::SetString("key" + std::to_string(i), std::string(400, 'v'));
    // The store has to let go of the file before its bytes are read and replaced underneath it.
    PlayerPrefs::Close();
    auto bytes = engine::Files::ReadBytes(DbFile());
    ASSERT_TRUE(bytes.ok());
    // 100 values of 400 bytes make at least 40000 bytes, so there is plenty past the first 4096 to
    // overwrite.
    ASSERT_GT(bytes.value().size(), 8192u);
    // The first 4096 bytes stay, header included, so a check of the header alone would accept the
    // file. The rest becomes a running pattern: offset 4096 gives 0, the next ones 7, 14 and so
    // on, modulo 256.
    for (std::size_t i = 4096; i < bytes.value().size(); ++i) bytes.value()[i] = static_cast<uint8_t>(i * 7);
    ASSERT_TRUE(engine::Files::WriteFileAtomic(DbFile(), std::span<const uint8_t>(bytes.value())));

    LogCapture log;
    PlayerPrefs::Open(dir.path() / "data");
    EXPECT_TRUE(log.Contains("damaged"));
    EXPECT_EQ(AsideFiles().size(), 1u);
    EXPECT_FALSE(PlayerPrefs::HasKey("key1"));
    PlayerPrefs::SetInt("after", 1);
    EXPECT_EQ(PlayerPrefs::GetInt("after"), 1);
}

// Root passes every permission check; the cases about rights run with an ordinary user's.
class OrdinaryUser {
public:
    // Does nothing unless the process runs as root. Otherwise it gives the tree to the other user
    // first, since that takes root's rights, and then switches; without the new owner, the
    // ordinary user would be refused even where a case expects reading to work.
    explicit OrdinaryUser(const fs::path& tree) {
        if (geteuid() != 0) return;
        std::error_code ec;
        EXPECT_EQ(::chown(tree.c_str(), 65534, 65534), 0);
        // lchown changes a symbolic link itself, not the file it points to, so nothing outside the
        // tree changes hands.
        for (const auto& e : fs::recursive_directory_iterator(tree, ec))
            EXPECT_EQ(::lchown(e.path().c_str(), 65534, 65534), 0) << e.path();
        // The group goes first: once the user id is no longer root's, the process may not pick
        // another group.
        EXPECT_EQ(::setegid(65534), 0);
        EXPECT_EQ(::seteuid(65534), 0);
        _switched = true;
    }
    // Undoes the switch in reverse: the user id returns to 0 first, because setting the group back
    // needs root's rights. Only the effective ids were changed, which is why the way back is open.
    ~OrdinaryUser() {
        if (!_switched) return;
        EXPECT_EQ(::seteuid(0), 0);
        EXPECT_EQ(::setegid(0), 0);
    }

private:
    // Stays false when the constructor changed nothing, so the destructor won't try to become root
    // in an ordinary run.
    bool _switched = false;
};

// Only real damage moves the file aside: a place the game may not write (or read) keeps the player's file
// as it is, what can be read is read, and the log names the actual problem.
TEST_F(PrefsTest, UnwritablePlacesAreNotDamage) {
    // One way to spoil a healthy store: spoil gets the data folder, said is the text the log must
    // contain, and readable tells whether the saved 12 can still be read.
    struct Case {
        const char* name;
        std::function<void(const fs::path& folder)> spoil;
        const char* said;
        bool readable;
    };
    const Case cases[] = {
        {"read-only file",
         [](const fs::path& f) { fs::permissions(f / PlayerPrefs::FileName, fs::perms(0444)); }, "read-only",
         true},
        {"read-only folder", [](const fs::path& f) { fs::permissions(f, fs::perms(0555)); }, "read-only",
         true},
        {"unreadable file",
         [](const fs::path& f) { fs::permissions(f / PlayerPrefs::FileName, fs::perms(0)); }, "no permission",
         false},
        {"closed folder", [](const fs::path& f) { fs::permissions(f, fs::perms(0)); }, "no permission",
         false},
        {"WAL is a folder", [](const fs::path& f) { fs::create_directory(f / "prefs.sqlite-wal"); },
         "prefs.sqlite-wal is a folder", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case, so the rights or the stray folder left by one don't reach
        // the next.
        engine::TempFolder place;
        const fs::path folder = place.path() / "data";
        ASSERT_TRUE(PlayerPrefs::Open(folder));
        PlayerPrefs::SetInt("LevelsUnlocked", 12);
        EXPECT_TRUE(PlayerPrefs::LastSetSaved());
        PlayerPrefs::Close();
        // Taken after Close and before spoiling, as the reference for the byte comparison at the
        // end.
        const auto before = engine::Files::ReadBytes(folder / PlayerPrefs::FileName).value();
        c.spoil(folder);
        {
            // Declared before log and destroyed after it, at the end of this block. The store is
            // opened, used and closed with reduced rights, and the full rights are back for the
            // chmod calls that follow.
            OrdinaryUser user(place.path());
            LogCapture log;
            // False means changes can't be saved, even in the cases where the old values can be
            // read.
            EXPECT_FALSE(PlayerPrefs::Open(folder));
            EXPECT_TRUE(log.Contains(c.said)) << (log.lines.empty() ? "(nothing logged)" : log.lines[0]);
            EXPECT_FALSE(log.Contains("damaged")) << log.lines[0];
            // The -1 default tells "could not be read" from a stored value: a read-only file still
            // gives 12, an unreadable one gives -1.
            EXPECT_EQ(PlayerPrefs::GetInt("LevelsUnlocked", -1), c.readable ? 12 : -1);
            // The run goes on: changes hold until the end of it.
            PlayerPrefs::SetInt("LevelsUnlocked", 13);
            EXPECT_EQ(PlayerPrefs::GetInt("LevelsUnlocked"), 13);
            EXPECT_FALSE(PlayerPrefs::LastSetSaved()) << "the change lives only until the end of the run";
            PlayerPrefs::Close();
        }
        // The folder comes first: while it has no search permission, an ordinary user can't reach
        // the file inside to change its mode.
        fs::permissions(folder, fs::perms(0755));
        fs::permissions(folder / PlayerPrefs::FileName, fs::perms(0644));
        EXPECT_TRUE(engine::Files::ListFiles(folder, "prefs.sqlite.corrupt-*").empty());
        EXPECT_TRUE(engine::Files::ReadBytes(folder / PlayerPrefs::FileName).value() == before)
            << "the player's file is left as it was";
    }
}

TEST_F(PrefsTest, TooLongAPathIsSaidPlainly) {
    // One name of 300 bytes, over the 255 that common Linux file systems allow, so the folder
    // can't be created.
    const fs::path folder = dir.path() / std::string(300, 'x');
    LogCapture log;
    EXPECT_FALSE(PlayerPrefs::Open(folder));
    EXPECT_TRUE(log.Contains("too long")) << (log.lines.empty() ? "" : log.lines[0]);
    PlayerPrefs::SetInt("k", 5);
    EXPECT_EQ(PlayerPrefs::GetInt("k"), 5);
}

// A damaged file loses only what cannot be read any more: the rows that still read move into the fresh
// store before the damaged file is put aside.
TEST_F(PrefsTest, DamagedDatabaseKeepsTheRowsThatStillRead) {
    // Each value is 300 copies of one letter picked by the key's number, so key27 holds only 'b'.
    // A row salvaged with wrong or mixed bytes differs from what its number predicts.
    const int count = 200;
    for (int i = 0; i < count; ++i)
        PlayerPrefs::SetString("key" + std::to_string(i), std::string(300, 'a' + i % 26));
    PlayerPrefs::Close();
    auto bytes = engine::Files::ReadBytes(DbFile());
    ASSERT_TRUE(bytes.ok());
    const std::size_t pageSize = 4096;
    // Ensures the file has over ten pages, so the middle one is well clear of the header.
    ASSERT_GT(bytes.value().size(), 10 * pageSize);
    // Spoil one page in the middle of the table.
    const std::size_t page = bytes.value().size() / pageSize / 2;
    for (std::size_t i = page * pageSize; i < (page + 1) * pageSize; ++i) bytes.value()[i] = 0xee;
    ASSERT_TRUE(engine::Files::WriteFileAtomic(DbFile(), std::span<const uint8_t>(bytes.value())));

    LogCapture log;
    PlayerPrefs::Open(dir.path() / "data");
    EXPECT_TRUE(log.Contains("damaged"));
    EXPECT_TRUE(log.Contains("kept"));
    EXPECT_EQ(AsideFiles().size(), 1u) << ::testing::PrintToString(AsideFiles());
    int kept = 0;
    for (int i = 0; i < count; ++i) {
        std::string value = PlayerPrefs::GetString("key" + std::to_string(i), "");
        // No stored value is empty, so an empty result can only mean that the row was lost.
        if (value.empty()) continue;
        ++kept;
        EXPECT_EQ(value, std::string(300, 'a' + i % 26)) << i;
    }
    EXPECT_GT(kept, count / 2) << "one bad page must not cost most of the progress";
    // At least one row has to be missing, or the spoiled page held no rows and the test proved
    // nothing.
    EXPECT_LT(kept, count);
    // The salvage is a real file now: it survives the next start.
    PlayerPrefs::Close();
    PlayerPrefs::Open(dir.path() / "data");
    EXPECT_EQ(AsideFiles().size(), 1u);
    EXPECT_EQ(PlayerPrefs::GetString("key0", "gone").empty(), false);
}

TEST_F(PrefsTest, UnusableFolderFallsBackToMemory) {
    ASSERT_TRUE(engine::Files::WriteFileAtomic(dir.path() / "not-a-folder", "x"));
    LogCapture log;
    // The path names an ordinary file, so no folder can be opened or made there.
    EXPECT_FALSE(PlayerPrefs::Open(dir.path() / "not-a-folder"));
    EXPECT_TRUE(log.Contains("in memory"));
    // Open returned false, yet the store is open and usable in memory. The empty FilePath is what
    // tells the two states apart.
    EXPECT_TRUE(PlayerPrefs::IsOpen());
    EXPECT_TRUE(PlayerPrefs::FilePath().empty());
    PlayerPrefs::SetInt("k", 5);
    EXPECT_EQ(PlayerPrefs::GetInt("k"), 5);
    EXPECT_EQ(engine::Files::ReadText(dir.path() / "not-a-folder").value(), "x");
}

TEST_F(PrefsTest, ListenersSeeEveryChange) {
    std::vector<std::pair<engine::PrefsChange, std::string>> seen;
    int token = PlayerPrefs::AddListener([&](engine::PrefsChange c, const std::string& key) {
        seen.emplace_back(c, key);
        // A listener may read the store: it runs outside the lock.
        if (c == engine::PrefsChange::Set) {
            // Finding the key here shows that the change is applied before listeners are told.
            EXPECT_TRUE(PlayerPrefs::HasKey(key));
        }
    });
    PlayerPrefs::SetInt("a", 1);
    PlayerPrefs::SetFloat("b", 2);
    PlayerPrefs::SetString("c", "3");
    PlayerPrefs::DeleteKey("a");
    // Reported once with an empty key, not once for each key it removes.
    PlayerPrefs::DeleteAll();
    PlayerPrefs::RemoveListener(token);
    PlayerPrefs::SetInt("after", 1);
    using C = engine::PrefsChange;
    // The order matters as well as the content, and "after" is absent because the listener was
    // removed before that write.
    const std::vector<std::pair<C, std::string>> want = {
        {C::Set, "a"}, {C::Set, "b"}, {C::Set, "c"}, {C::Delete, "a"}, {C::DeleteAll, ""}};
    EXPECT_EQ(seen, want);
}

TEST_F(PrefsTest, ServicesResetClosesTheStore) {
    PlayerPrefs::SetInt("k", 1);
    int calls = 0;
    PlayerPrefs::AddListener([&](engine::PrefsChange, const std::string&) { ++calls; });
    engine::StaticReset::ResetAll();
    // Asking IsOpen does not open the store by itself, unlike the first read or write.
    EXPECT_FALSE(PlayerPrefs::IsOpen());
    // The next test's folder is used from then on, and old listeners are gone.
    engine::Files::SetDataDir(dir.path() / "next");
    PlayerPrefs::SetInt("k", 2);
    EXPECT_EQ(PlayerPrefs::FilePath(), dir.path() / "next" / PlayerPrefs::FileName);
    // The first write came before the listener was added and the second after the reset, so any
    // call means a listener outlived the reset.
    EXPECT_EQ(calls, 0);
}

}  // namespace
