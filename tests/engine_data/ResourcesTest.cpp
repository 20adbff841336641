/*
 * Checks how Resources turns a name into a file under its root, how LoadXmlDocument reports
 * errors, and how missing files are fetched. The fixture writes a small tree and makes it the
 * process-wide root, which it clears again afterwards. Lookups end in one of three ways: content,
 * a silent nullopt for something absent, or a nullopt with a logged line for a refused path or a
 * malformed record. In the fetch test the fetcher only stores its callbacks, so the test decides
 * when each download ends and how.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "engine/data/Files.h"
#include "engine/data/Resources.h"
#include "engine/data/Xml.h"
#include "testing/TempFolder.h"
#include "tests/engine_data/LogCapture.h"

namespace {

using engine::Resources;
namespace fs = std::filesystem;

struct Config {
    int version = 0;
    std::string name;
    // Ties each JSON name to a member for LoadRecord. The member's type sets what is accepted, so
    // "three" for version is an error and not a 0.
    static constexpr auto JsonFields() {
        return std::make_tuple(engine::json::Field("version", &Config::version),
                               engine::json::Field("name", &Config::name));
    }
};

class ResourcesTest : public ::testing::Test {
protected:
    // Each file serves a lookup rule: MainConfig exists twice to show which extension wins, README
    // has no extension, and Broken.json is valid JSON with a wrong type. The root is set last,
    // once the tree is complete.
    void SetUp() override {
        Put("MainConfig.json", R"({"version": 3, "name": "main"})");
        Put("MainConfig.txt", "the txt loses to the json");
        Put("strings.xml", "<strings><s id=\"a\">A</s></strings>");
        Put("notes.txt", "plain");
        Put("Levels/2018/1.json", "{}");
        Put("Broken.json", R"({"version": "three"})");
        // Six bytes with a NUL at index 4; the explicit length keeps that NUL and the byte after
        // it.
        Put("icon.png", std::string("\x89PNG\0\1", 6));
        Put("README", "no extension");
        Resources::SetRoot(dir.path() / "root");
    }
    // The root is static and would otherwise go on naming this test's folder in later tests.
    void TearDown() override { Resources::SetRoot({}); }
    // A failed ASSERT leaves only this helper, not the calling test, though the test is still
    // marked as failed.
    void Put(const std::string& name, const std::string& content) {
        ASSERT_TRUE(engine::Files::WriteFileAtomic(dir.path() / "root" / name, content));
    }
    engine::TempFolder dir;
};

TEST_F(ResourcesTest, TextLookupOrder) {
    EXPECT_EQ(Resources::LoadText("MainConfig").value_or(""), R"({"version": 3, "name": "main"})");
    EXPECT_EQ(Resources::LoadText("notes").value_or(""), "plain");
    EXPECT_EQ(Resources::LoadText("strings").value_or("").substr(0, 9), "<strings>");
    EXPECT_EQ(Resources::LoadText("README").value_or(""), "no extension");
    // A name that already carries its extension is found as it stands.
    EXPECT_EQ(Resources::LoadText("notes.txt").value_or(""), "plain");
    EXPECT_EQ(Resources::LoadText("Levels/2018/1").value_or(""), "{}");
    // A leading "./" changes nothing about which file is meant.
    EXPECT_EQ(Resources::LoadText("./Levels/2018/1").value_or(""), "{}");
    EXPECT_EQ(Resources::FindText("MainConfig"), dir.path() / "root" / "MainConfig.json");
    EXPECT_TRUE(Resources::Exists("Levels/2018/1"));
    EXPECT_EQ(Resources::FullPath("Levels/2018"), dir.path() / "root" / "Levels/2018");
}

TEST_F(ResourcesTest, MissingIsNoneWithoutError) {
    LogCapture log;
    EXPECT_EQ(Resources::LoadText("Levels/2018/999"), std::nullopt);
    EXPECT_EQ(Resources::LoadText("Levels/2018"), std::nullopt);  // a folder is not a resource
    EXPECT_EQ(Resources::LoadRecord<Config>("Nope"), std::nullopt);
    EXPECT_EQ(Resources::LoadBytes("icon", "jpg"), std::nullopt);
    EXPECT_FALSE(Resources::Exists("Nope"));
    // Absence is an ordinary answer, so callers may probe for optional files without filling the
    // log.
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(ResourcesTest, RecordsAndBytes) {
    auto config = Resources::LoadRecord<Config>("MainConfig");
    ASSERT_TRUE(config.has_value());
    EXPECT_EQ(config->version, 3);
    EXPECT_EQ(config->name, "main");

    LogCapture log;
    EXPECT_EQ(Resources::LoadRecord<Config>("Broken"), std::nullopt);
    // The message names the resource and the field, so a bad file can be mended without a
    // debugger.
    EXPECT_TRUE(log.Contains("Broken is not valid: at version: expected an integer"));

    auto png = Resources::LoadBytes("icon", "png");
    ASSERT_TRUE(png.has_value());
    EXPECT_EQ(png->size(), 6u);
    EXPECT_EQ((*png)[4], 0);
    // The extension may be given with or without its dot, or as part of the name; all three forms
    // reach the same bytes.
    EXPECT_EQ(Resources::LoadBytes("icon", ".png"), png);
    EXPECT_EQ(Resources::LoadBytes("icon.png"), png);
}

TEST_F(ResourcesTest, PathsLeavingTheRootAreRefused) {
    // A file just outside the root, which a careless join would reach.
    ASSERT_TRUE(engine::Files::WriteFileAtomic(dir.path() / "secret.txt", "secret"));
    // Some climb only in sum: "Levels/../../secret" goes one down and two up, and the last goes
    // two down and three up. Backslashes count as separators too, though on Linux they are
    // ordinary characters in a file name. The absolute and the empty path are refused as well.
    const char* bad[] = {"../secret",  "Levels/../../secret",           "..", "/etc/hostname", "",
                         "..\\secret", "Levels/2018/..\\..\\..\\secret"};
    for (const char* path : bad) {
        // A new capture for each path, so a "refused" logged for an earlier one can't satisfy this
        // check.
        LogCapture log;
        EXPECT_EQ(Resources::LoadText(path), std::nullopt) << path;
        EXPECT_EQ(Resources::LoadBytes(path, "txt"), std::nullopt) << path;
        EXPECT_FALSE(Resources::Exists(path)) << path;
        EXPECT_TRUE(log.Contains("refused")) << path;
    }
    // A step named like ".." but longer is an ordinary name.
    Put("..notes.txt", "dots");
    EXPECT_EQ(Resources::LoadText("..notes").value_or(""), "dots");
}

TEST(ResourcesRoot, DefaultLookup) {
    Resources::SetRoot({});
    fs::path root = Resources::Root();
    std::error_code ec;
    // On Linux this link names the running executable. An assets folder beside it wins over the
    // one in the source tree.
    fs::path exeAssets = fs::read_symlink("/proc/self/exe", ec).parent_path() / "assets";
    if (fs::is_directory(exeAssets)) {
        EXPECT_EQ(root, exeAssets);
    } else {
        EXPECT_EQ(root, fs::path(SKYHOP_SOURCE_DIR) / "assets");
    }
}

TEST(Xml, ParsesOrSaysWhere) {
    auto doc = engine::LoadXmlDocument("<strings>\n  <s id=\"hello\">Привет</s>\n</strings>");
    ASSERT_TRUE(doc.ok()) << doc.error();
    // The node is only a handle into the document, so doc has to stay alive while s is used.
    pugi::xml_node s = doc.value()->child("strings").child("s");
    EXPECT_STREQ(s.attribute("id").value(), "hello");
    EXPECT_STREQ(s.text().get(), "Привет");

    auto bad = engine::LoadXmlDocument("<strings>\n  <s>one</t>\n</strings>");
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.error().substr(0, 7), "line 2,") << bad.error();
    EXPECT_FALSE(engine::LoadXmlDocument("").ok());
    // Text without a root element is an error too, not an empty document.
    EXPECT_FALSE(engine::LoadXmlDocument("just text").ok());
}

// A page keeps its level pictures on the server: a file missing from the root is fetched, once however
// many ask meanwhile, and each asker gets what then lies under the root.
TEST_F(ResourcesTest, AFileMissingFromTheRootIsFetchedOnceForEveryoneWaiting) {
    // Files requested so far, each with the callback that ends its fetch. Holding the callbacks
    // keeps the downloads pending for as long as the test likes.
    std::vector<std::pair<std::string, std::function<void(bool)>>> asked;
    Resources::SetFetcher([&](const std::string& file, std::function<void(bool)> done) {
        asked.emplace_back(file, std::move(done));
    });
    using Bytes = std::optional<std::vector<uint8_t>>;
    std::vector<Bytes> got;
    // Collects answers in order of arrival; nullopt stands for a file that could not be had.
    auto keep = [&](Bytes bytes) { got.push_back(std::move(bytes)); };

    Resources::LoadBytesWhenReady("icon", "png", keep);  // at hand: answered at once, nothing fetched
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0]->size(), 6u);
    EXPECT_TRUE(asked.empty());

    got.clear();
    Resources::LoadBytesWhenReady("Levels/Logos/2018_1", "png", keep);
    Resources::LoadBytesWhenReady("Levels/Logos/2018_1", ".png", keep);
    Resources::LoadBytesWhenReady("Levels/Logos/2018_2", "png", keep);
    // Three requests make two fetches, because "png" and ".png" lead to the same file and the
    // second asker joins the first.
    ASSERT_EQ(asked.size(), 2u) << "a file on its way is not asked for again";
    EXPECT_EQ(asked[0].first, "Levels/Logos/2018_1.png");
    EXPECT_EQ(asked[1].first, "Levels/Logos/2018_2.png");
    EXPECT_TRUE(got.empty()) << "nothing can be answered before the fetch";

    // The file has to be in place before done(true), which carries no bytes: the waiting askers
    // are answered with what is read under the root.
    Put("Levels/Logos/2018_1.png", "picture");
    asked[0].second(true);
    ASSERT_EQ(got.size(), 2u);
    for (const Bytes& bytes : got)
        EXPECT_EQ(bytes, Bytes(std::vector<uint8_t>{'p', 'i', 'c', 't', 'u', 'r', 'e'}));
    // A failed fetch still answers its asker, so nobody is left waiting.
    asked[1].second(false);  // the server has none
    ASSERT_EQ(got.size(), 3u);
    EXPECT_FALSE(got[2].has_value());

    // Fetched once, it is at hand from then on; a refused path is never fetched.
    asked.clear();
    Resources::LoadBytesWhenReady("Levels/Logos/2018_1", "png", keep);
    Resources::LoadBytesWhenReady("../outside", "png", keep);
    EXPECT_TRUE(asked.empty());
    ASSERT_EQ(got.size(), 5u);
    EXPECT_TRUE(got[3].has_value());
    EXPECT_FALSE(got[4].has_value());
    // The fetcher refers to the local asked and is kept statically, so it must be gone before this
    // function returns.
    Resources::SetFetcher(nullptr);
}

}  // namespace
