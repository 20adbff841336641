#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <fstream>

#include "engine/core/Services.h"
#include "engine/data/Files.h"
#include "engine/data/Prefs.h"
#include "tests/engine_data/LogCapture.h"
#include "tests/engine_data/TempDir.h"

namespace {

using engine::PlayerPrefs;
namespace fs = std::filesystem;

class PrefsTest : public ::testing::Test {
protected:
    void SetUp() override {
        PlayerPrefs::ResetForTests();
        engine::Files::SetDataDir(dir.path() / "data");
    }
    void TearDown() override {
        PlayerPrefs::ResetForTests();
        engine::Files::SetDataDir({});
    }
    fs::path DbFile() const { return dir.path() / "data" / PlayerPrefs::FileName; }
    std::vector<std::string> AsideFiles() const {
        std::vector<std::string> names;
        for (const auto& p : engine::Files::ListFiles(dir.path() / "data", "prefs.sqlite.corrupt-*")) {
            names.push_back(p.filename().string());
        }
        return names;
    }
    TempDir dir;
};

TEST_F(PrefsTest, ValuesSurviveReopen) {
    // First use opens the store in the data folder by itself.
    PlayerPrefs::SetInt("LevelsUnlocked", 42);
    PlayerPrefs::SetInt("Negative", -2147483647 - 1);
    PlayerPrefs::SetFloat("Sensitivity", 0.1f);
    PlayerPrefs::SetFloat("NegZero", -0.0f);
    PlayerPrefs::SetFloat("Nan", std::nanf(""));
    PlayerPrefs::SetString("Nickname", std::string("Игрок №1 \0 ✓", 17));
    PlayerPrefs::SetString("Empty", "");
    PlayerPrefs::SetInt("Replaced", 1);
    PlayerPrefs::SetString("Replaced", "now a string");
    PlayerPrefs::SetInt("Gone", 5);
    PlayerPrefs::DeleteKey("Gone");
    EXPECT_EQ(PlayerPrefs::FilePath(), DbFile());

    PlayerPrefs::Close();
    EXPECT_FALSE(PlayerPrefs::IsOpen());
    ASSERT_TRUE(PlayerPrefs::Open(dir.path() / "data"));

    EXPECT_EQ(PlayerPrefs::GetInt("LevelsUnlocked"), 42);
    EXPECT_EQ(PlayerPrefs::GetInt("Negative"), -2147483647 - 1);
    EXPECT_EQ(std::bit_cast<uint32_t>(PlayerPrefs::GetFloat("Sensitivity")), std::bit_cast<uint32_t>(0.1f));
    EXPECT_TRUE(std::signbit(PlayerPrefs::GetFloat("NegZero", 1.0f)));
    EXPECT_TRUE(std::isnan(PlayerPrefs::GetFloat("Nan")));
    EXPECT_EQ(PlayerPrefs::GetString("Nickname"), std::string("Игрок №1 \0 ✓", 17));
    EXPECT_TRUE(PlayerPrefs::HasKey("Empty"));
    EXPECT_EQ(PlayerPrefs::GetString("Empty", "default"), "");
    EXPECT_EQ(PlayerPrefs::GetString("Replaced"), "now a string");
    EXPECT_FALSE(PlayerPrefs::HasKey("Gone"));

    PlayerPrefs::DeleteAll();
    PlayerPrefs::Close();
    EXPECT_FALSE(PlayerPrefs::HasKey("LevelsUnlocked"));
    EXPECT_EQ(PlayerPrefs::GetInt("LevelsUnlocked", -1), -1);
}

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
    const std::string nasty = "x'); DROP TABLE prefs; --";
    PlayerPrefs::SetString(nasty, "v");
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
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(engine::Files::ReadText(dir.path() / "data" / aside[0]).value(), garbage);

    // The fresh store works and keeps what is written.
    PlayerPrefs::SetInt("LevelsUnlocked", 3);
    PlayerPrefs::Close();
    ASSERT_TRUE(PlayerPrefs::Open(dir.path() / "data"));
    EXPECT_EQ(PlayerPrefs::GetInt("LevelsUnlocked"), 3);
    EXPECT_EQ(AsideFiles().size(), 1u);
}

TEST_F(PrefsTest, DamagedPagesAreDetectedOnOpen) {
    // A real database whose header is fine but whose pages are overwritten.
    for (int i = 0; i < 100; ++i) PlayerPrefs::SetString("key" + std::to_string(i), std::string(400, 'v'));
    PlayerPrefs::Close();
    auto bytes = engine::Files::ReadBytes(DbFile());
    ASSERT_TRUE(bytes.ok());
    ASSERT_GT(bytes.value().size(), 8192u);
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

TEST_F(PrefsTest, UnusableFolderFallsBackToMemory) {
    ASSERT_TRUE(engine::Files::WriteFileAtomic(dir.path() / "not-a-folder", "x"));
    LogCapture log;
    EXPECT_FALSE(PlayerPrefs::Open(dir.path() / "not-a-folder"));
    EXPECT_TRUE(log.Contains("in memory"));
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
            EXPECT_TRUE(PlayerPrefs::HasKey(key));
        }
    });
    PlayerPrefs::SetInt("a", 1);
    PlayerPrefs::SetFloat("b", 2);
    PlayerPrefs::SetString("c", "3");
    PlayerPrefs::DeleteKey("a");
    PlayerPrefs::DeleteAll();
    PlayerPrefs::RemoveListener(token);
    PlayerPrefs::SetInt("after", 1);
    using C = engine::PrefsChange;
    const std::vector<std::pair<C, std::string>> want = {
        {C::Set, "a"}, {C::Set, "b"}, {C::Set, "c"}, {C::Delete, "a"}, {C::DeleteAll, ""}};
    EXPECT_EQ(seen, want);
}

TEST_F(PrefsTest, ServicesResetClosesTheStore) {
    PlayerPrefs::SetInt("k", 1);
    int calls = 0;
    PlayerPrefs::AddListener([&](engine::PrefsChange, const std::string&) { ++calls; });
    engine::Services::ResetAll();
    EXPECT_FALSE(PlayerPrefs::IsOpen());
    // The next test's folder is used from then on, and old listeners are gone.
    engine::Files::SetDataDir(dir.path() / "next");
    PlayerPrefs::SetInt("k", 2);
    EXPECT_EQ(PlayerPrefs::FilePath(), dir.path() / "next" / PlayerPrefs::FileName);
    EXPECT_EQ(calls, 0);
}

}  // namespace
