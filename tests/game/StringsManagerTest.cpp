/*
 * Checks how the game's texts are read from strings.xml and looked up. ParseStrings picks one
 * language section and turns it into a table, and its tests call it directly with a language and a
 * default. StringsManager asks the utilities plug-in for the device language and keeps the
 * resulting table for later lookups. The fixture stands in for that plug-in, so a test has to set
 * the language before its first call to Instance.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "engine/core/StaticReset.h"
#include "game/StringsManager.h"
#include "services/bridge/NativeBridge.h"
#include "services/common/PlatformSettings.h"
#include "tests/game/GameFixture.h"

namespace {

using Skyhop::StringsManager;

// Each section serves certain cases: en holds entities, nested tags, CDATA and a lone space, de
// lacks most keys, ru repeats a key, fr has an empty text and pt an entry without a name. The amp
// entry uses another tag, since an entry is known by its name attribute and not by its element.
const char* kStrings = R"(<?xml version="1.0" encoding="utf-8"?>
<resources>
  <en>
    <string name="pause">Pause</string>
    <!-- a comment between entries is skipped -->
    <string name="level">Level</string>
    <string name="loading">Loading…</string>
    <string name="levels_not_available">No levels right now</string>
    <string name="error_during_zip_operation">The pack could not be stored</string>
    <text name="amp">Tom &amp; Jerry &lt;3</text>
    <string name="mixed">Press <b>Jump</b><![CDATA[ & fly]]></string>
    <string name="space"> </string>
    <string name="spaced">Press <b>Jump</b> <i>now</i></string>
  </en>
  <de>
    <string name="pause">Pause</string>
    <string name="level">Stufe</string>
  </de>
  <ru>
    <string name="level">Уровень</string>
    <string name="level">Уровень</string>
  </ru>
  <fr>
    <string name="level"></string>
  </fr>
  <pt>
    <string>Nível</string>
  </pt>
</resources>
)";

// A null text means that the key must be absent from the table.
struct ParseCase {
    const char* language;
    const char* key;
    const char* text;
};

TEST(StringsParse, ChoosesTheDeviceSectionElseEnglish) {
    const ParseCase cases[] = {
        {"en", "level", "Level"},
        {"en", "amp", "Tom & Jerry <3"},
        {"en", "mixed", "Press Jump & fly"},
        {"en", "space", " "},  // whitespace is text, not an empty entry
        {"en", "spaced", "Press Jump now"},
        {"de", "level", "Stufe"},
        {"de", "loading", nullptr},  // no per-key fallback
        {"xx", "level", "Level"},
        {"", "pause", "Pause"},
        {"EN", "level", "Level"},  // section names are compared exactly: "EN" has none, so "en" is used
    };
    for (const ParseCase& c : cases) {
        auto strings = StringsManager::ParseStrings(kStrings, c.language, "en");
        auto it = strings.find(c.key);
        if (c.text) {
            // Has to stop the test on a miss, because the next line reads through the iterator.
            ASSERT_NE(it, strings.end()) << c.language << "/" << c.key;
            EXPECT_EQ(it->second, c.text) << c.language << "/" << c.key;
        } else {
            EXPECT_EQ(it, strings.end()) << c.language << "/" << c.key;
        }
    }
    // Two entries, exactly those of the de section: nothing from en is merged in.
    EXPECT_EQ(StringsManager::ParseStrings(kStrings, "de", "en").size(), 2u);
}

// The chosen section is checked strictly and fails as a whole, so one bad entry leaves no partial
// table.
TEST(StringsParse, BrokenChosenSectionFailsWithItsMessage) {
    const std::pair<const char*, const char*> cases[] = {
        {"ru", "level exists in the dictionary. language: ru"},
        {"fr", "level value IsNullOrEmpty. language: fr"},
        {"pt", "has no name attribute. language: pt"},
    };
    for (const auto& [language, message] : cases) {
        try {
            StringsManager::ParseStrings(kStrings, language, "en");
            ADD_FAILURE() << language << ": no error";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
        }
    }
    // Faults in a section nobody chose go unnoticed.
    EXPECT_NO_THROW(StringsManager::ParseStrings(kStrings, "de", "en"));
    // Here the XML itself is malformed, with a string element that is never closed.
    EXPECT_THROW(
        StringsManager::ParseStrings("<resources><en><string name=\"a\">x</en></resources>", "en", "en"),
        std::runtime_error);
}

// The first text has the wrong root element; the second has neither the language asked for nor the
// default.
TEST(StringsParse, NoRootOrNoSectionGivesAnEmptyTable) {
    EXPECT_TRUE(
        StringsManager::ParseStrings("<strings><en><s name=\"a\">x</s></en></strings>", "en", "en").empty());
    EXPECT_TRUE(
        StringsManager::ParseStrings("<resources><de><s name=\"a\">x</s></de></resources>", "ru", "en")
            .empty());
}

// The device language comes from the utilities plug-in, which each test replaces with its own.
class StringsManagerTest : public gametest::ResourcesTest {
protected:
    // The settings name the plug-in class and the plug-in registers under that same name; if the
    // two differ, the language is not found.
    StringsManagerTest() {
        Skyhop::PlatformSettings settings;
        settings.UtilsPluginClass = "test.Utils";
        Skyhop::PlatformSettings::Set(settings);
        auto plugin = std::make_shared<Skyhop::NativePlugin>("test.Utils");
        // Reads the member at the time of the call, so a test can still change the language after
        // construction.
        plugin->AddMethod("getLanguage", [this](const Skyhop::NativeArgs&) {
            ++languageCalls;
            return Skyhop::NativeValue(language);
        });
        Skyhop::NativeBridge::Register(plugin);
        Put("strings.xml", kStrings);
    }
    std::string language = "en";
    int languageCalls = 0;
};

TEST_F(StringsManagerTest, DeviceLanguageIsAskedOnceAndLookupsFallBackToTheDefault) {
    language = "de";
    StringsManager& strings = StringsManager::Instance();
    EXPECT_EQ(&StringsManager::Instance(), &strings);
    EXPECT_EQ(languageCalls, 1);
    // A text that exists wins over the caller's fallback; a missing one gives the fallback, or an
    // empty string if none is passed.
    EXPECT_EQ(strings.GetString("level"), "Stufe");
    EXPECT_EQ(strings.GetString("loading"), "");
    EXPECT_EQ(strings.GetString("loading", "…"), "…");
    EXPECT_EQ(strings.GetString("level", "…"), "Stufe");
}

TEST_F(StringsManagerTest, ThePackScreensTexts) {
    const Skyhop::IStringsManager& strings = StringsManager::Instance();
    EXPECT_EQ(strings.Loading(), "Loading…");
    EXPECT_EQ(strings.LevelsNotAvailable(), "No levels right now");
    EXPECT_EQ(strings.ErrorDuringZipOperation(), "The pack could not be stored");
}

// The failed first call still counts as the one load: the second neither throws nor asks for the
// language again, and the game runs on with empty texts.
TEST_F(StringsManagerTest, ABrokenSectionFailsTheFirstCallOnlyAndLeavesAnEmptyTable) {
    language = "ru";
    try {
        StringsManager::Instance();
        FAIL() << "no error raised";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "level exists in the dictionary. language: ru");
    }
    EXPECT_EQ(StringsManager::Instance().GetString("level"), "");
    EXPECT_EQ(languageCalls, 1);
}

TEST_F(StringsManagerTest, MissingFileOrLanguageGivesEmptyOrEnglishTexts) {
    // Must come before the first Instance call, which reads the file.
    Remove("strings.xml");
    EXPECT_EQ(StringsManager::Instance().GetString("level", "fallback"), "fallback");

    // Drops the manager with its empty table, so that the next call loads again.
    engine::StaticReset::ResetAll();
    Skyhop::NativeBridge::MarkConfigured();  // no utilities plug-in at all: the language is unknown
    Put("strings.xml", kStrings);
    EXPECT_EQ(StringsManager::Instance().GetString("level"), "Level");
    EXPECT_TRUE(harness.HasError("no device language"));
}

}  // namespace
