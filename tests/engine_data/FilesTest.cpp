/*
 * Checks file access against a real temporary folder: atomic writes, reads, listing, glob
 * matching, deletion and the choice of the app's data and cache folders. Failures are expected as
 * return values or error results with a logged or returned message, not as exceptions. Write
 * failures are armed through a testing hook, and the fixture disarms it after each test.
 * Environment variables and folder overrides are shared by the whole process, so the test that
 * changes them also puts them back.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>

#include "engine/data/Files.h"
#include "testing/TempFolder.h"
#include "tests/engine_data/LogCapture.h"

namespace {

namespace Files = engine::Files;
namespace fs = std::filesystem;

// Keeps only the last part of each path and preserves the order, so comparisons don't depend on
// where the temporary folder lies.
std::vector<std::string> Names(const std::vector<fs::path>& paths) {
    std::vector<std::string> names;
    for (const auto& p : paths) names.push_back(p.filename().string());
    return names;
}

class FilesTest : public ::testing::Test {
protected:
    // Runs even when an assertion ends the test early, so an armed failure that was not used up
    // can't hit the next test's first write.
    void TearDown() override { Files::Testing::ClearWriteFailure(); }
    engine::TempFolder dir;
};

TEST_F(FilesTest, AtomicWriteReplacesAndReadsBack) {
    // Neither parent folder exists yet, so the first write has to create them.
    fs::path file = dir.path() / "nested" / "deeper" / "level.json";
    ASSERT_TRUE(Files::WriteFileAtomic(file, "first"));
    // The explicit length keeps the zero byte: 6 letters, the zero and 8 more characters make 15.
    // Built from the bare literal, the view would end after "second".
    ASSERT_TRUE(Files::WriteFileAtomic(file, std::string_view("second\0with nul", 15)));
    auto text = Files::ReadText(file);
    ASSERT_TRUE(text.ok()) << text.error();
    EXPECT_EQ(text.value(), std::string("second\0with nul", 15));

    const std::vector<uint8_t> bytes = {0, 255, 10, 13, 0x80};
    ASSERT_TRUE(Files::WriteFileAtomic(dir.path() / "blob.bin", std::span<const uint8_t>(bytes)));
    auto back = Files::ReadBytes(dir.path() / "blob.bin");
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(back.value(), bytes);
    // No temp files are left behind.
    EXPECT_EQ(Names(Files::ListFiles(file.parent_path(), "*")), std::vector<std::string>{"level.json"});
}

TEST_F(FilesTest, FailedWriteKeepsOldContent) {
    fs::path file = dir.path() / "progress.info";
    ASSERT_TRUE(Files::WriteFileAtomic(file, "old content"));
    // Failing at the start, in the middle and after the last byte of the new content.
    for (std::size_t failAt : {std::size_t(0), std::size_t(5), std::size_t(1000)}) {
        // A new capture on each pass, so messages from an earlier failure can't satisfy the checks
        // for this one.
        LogCapture log;
        Files::Testing::FailNextWriteAfter(failAt);
        EXPECT_FALSE(Files::WriteFileAtomic(file, "brand new content that is longer"));
        EXPECT_TRUE(log.Contains("cannot write")) << failAt;
        EXPECT_TRUE(log.Contains("No space left")) << failAt;
        EXPECT_EQ(Files::ReadText(file).value(), "old content") << failAt;
        // The folder holds just the old file, so the failed attempt has also removed its temporary
        // file.
        EXPECT_EQ(Names(Files::ListFiles(dir.path())), std::vector<std::string>{"progress.info"}) << failAt;
    }
    // The failure was armed once: the next write goes through.
    EXPECT_TRUE(Files::WriteFileAtomic(file, "new"));
    EXPECT_EQ(Files::ReadText(file).value(), "new");
}

// A folder can't be replaced by a file, so the write fails only at the final rename. The folder's
// content must survive that.
TEST_F(FilesTest, WriteOverAFolderFailsCleanly) {
    fs::path target = dir.path() / "Data";
    ASSERT_TRUE(Files::CreateDirectories(target / "inside"));
    LogCapture log;
    EXPECT_FALSE(Files::WriteFileAtomic(target, "x"));
    EXPECT_TRUE(log.Contains("rename failed"));
    EXPECT_TRUE(fs::is_directory(target / "inside"));
    // ListFiles leaves folders out, so an empty list means that no temporary file remains next to
    // Data.
    EXPECT_TRUE(Files::ListFiles(dir.path()).empty());
}

TEST_F(FilesTest, ReadErrorsAreValues) {
    auto missing = Files::ReadText(dir.path() / "nope.txt");
    ASSERT_FALSE(missing.ok());
    EXPECT_NE(missing.error().find("nope.txt"), std::string::npos);
    EXPECT_NE(missing.error().find("No such file"), std::string::npos);
    // A folder exists and yet can't be read as a file, so it must give an error and not an empty
    // result.
    auto folder = Files::ReadBytes(dir.path());
    ASSERT_FALSE(folder.ok());
    EXPECT_NE(folder.error().find("Is a directory"), std::string::npos) << folder.error();
}

TEST_F(FilesTest, ListFilesMatchesPatternSortedByName) {
    for (const char* name :
         {"b.info", "a.info", "c.json", "a.info.bak", "10.info", "2.info", ".hidden.info"}) {
        ASSERT_TRUE(Files::WriteFileAtomic(dir.path() / name, "x"));
    }
    // Its name fits the pattern, but it is a folder, so neither the list nor the count of 7 below
    // includes it.
    ASSERT_TRUE(Files::CreateDirectories(dir.path() / "folder.info"));
    // Names sort by character and not by number, so "10.info" comes before "2.info". The pattern
    // has to cover the whole name, which rules out "a.info.bak", and a leading dot hides nothing.
    EXPECT_EQ(Names(Files::ListFiles(dir.path(), "*.info")),
              (std::vector<std::string>{".hidden.info", "10.info", "2.info", "a.info", "b.info"}));
    EXPECT_EQ(Names(Files::ListFiles(dir.path(), "?.json")), std::vector<std::string>{"c.json"});
    EXPECT_EQ(Files::ListFiles(dir.path(), "*").size(), 7u);
    // A missing folder gives an empty list, the same as a folder without matches.
    EXPECT_TRUE(Files::ListFiles(dir.path() / "missing", "*").empty());
}

TEST(FilesGlob, Patterns) {
    const std::tuple<const char*, const char*, bool> cases[] = {
        {"*.info", "level.info", true},
        {"*.info", "level.info2", false},
        {"*", "", true},
        {"a*b*c", "axxbyyc", true},
        {"a*b*c", "axxbyy", false},
        {"?", "", false},
        {"*a", "banana", true},
        {"level_?.json", "level_1.json", true},
        {"level_?.json", "level_12.json", false},
    };
    // A star may match nothing, while a question mark needs exactly one character. For "*a" and
    // "banana" the star has to stretch to "banan", since stopping at the first "a" would leave
    // "nana" unmatched.
    for (auto [pattern, name, want] : cases)
        EXPECT_EQ(Files::MatchGlob(pattern, name), want) << pattern << " " << name;
}

TEST_F(FilesTest, ExistsDeleteCreate) {
    fs::path tree = dir.path() / "pack" / "Data";
    EXPECT_FALSE(Files::Exists(tree));
    ASSERT_TRUE(Files::CreateDirectories(tree));
    ASSERT_TRUE(Files::WriteFileAtomic(tree / "1.json", "{}"));
    EXPECT_TRUE(Files::Exists(tree / "1.json"));
    // Removes the folder with everything below it, although it isn't empty.
    EXPECT_TRUE(Files::Delete(dir.path() / "pack"));
    EXPECT_FALSE(Files::Exists(tree));
    // Deleting something that doesn't exist counts as success, so callers need no check
    // beforehand.
    EXPECT_TRUE(Files::Delete(dir.path() / "never-was"));
    ASSERT_TRUE(Files::WriteFileAtomic(dir.path() / "file", "x"));
    LogCapture log;
    // A file already has this name, so no folder can be made there. The call returns false and
    // logs the reason.
    EXPECT_FALSE(Files::CreateDirectories(dir.path() / "file"));
    EXPECT_FALSE(log.lines.empty());
}

// Restores an environment variable when the test ends.
class EnvGuard {
public:
    // Copies the value, because a later setenv may invalidate the pointer that getenv returned.
    // The name is kept as a bare pointer and must outlive the guard, as a literal does.
    explicit EnvGuard(const char* name) : _name(name) {
        if (const char* v = std::getenv(name)) _old = v;
    }
    ~EnvGuard() {
        if (_old) {
            setenv(_name, _old->c_str(), 1);
        } else {
            // A variable that was unset before is removed again, since one that is set but empty
            // is a different state.
            unsetenv(_name);
        }
    }

private:
    const char* _name;
    std::optional<std::string> _old;
};

TEST_F(FilesTest, AppFolders) {
    EnvGuard home("HOME"), data("XDG_DATA_HOME"), cache("XDG_CACHE_HOME");
    // An empty path drops an override, so the folders are worked out from the environment again.
    Files::SetDataDir({});
    Files::SetCacheDir({});
    setenv("HOME", (dir.path() / "home").c_str(), 1);
    unsetenv("XDG_DATA_HOME");
    unsetenv("XDG_CACHE_HOME");
    EXPECT_EQ(Files::DataDir(), dir.path() / "home/.local/share/skyhop");
    EXPECT_EQ(Files::CacheDir(), dir.path() / "home/.cache/skyhop");
    // Nothing else in the test made this folder, so asking for the data folder creates it.
    EXPECT_TRUE(fs::is_directory(dir.path() / "home/.local/share/skyhop"));

    setenv("XDG_DATA_HOME", (dir.path() / "xdg-data").c_str(), 1);
    // A relative path in this variable is ignored, so the cache folder falls back to the one under
    // HOME.
    setenv("XDG_CACHE_HOME", "relative/ignored", 1);
    EXPECT_EQ(Files::DataDir(), dir.path() / "xdg-data/skyhop");
    EXPECT_EQ(Files::CacheDir(), dir.path() / "home/.cache/skyhop");

    // An override wins over the environment and is used exactly as given, with no app name added
    // to it.
    Files::SetDataDir(dir.path() / "override-data");
    Files::SetCacheDir(dir.path() / "override-cache");
    EXPECT_EQ(Files::DataDir(), dir.path() / "override-data");
    EXPECT_EQ(Files::CacheDir(), dir.path() / "override-cache");
    EXPECT_TRUE(fs::is_directory(dir.path() / "override-cache"));
    Files::SetDataDir({});
    Files::SetCacheDir({});
}

}  // namespace
