/*
 * Checks the strings resource that ships with the game: each listed language needs its own section
 * with the same keys and placeholders as English, and chosen sentences must differ from the
 * English ones. SetUp loads the raw XML for each test, and the first two tests parse it language
 * by language with ParseStrings. The last test goes through the StringsManager singleton instead,
 * with a stub plug-in that reports the device language.
 */
#include <gtest/gtest.h>

#include <map>
#include <pugixml.hpp>
#include <regex>
#include <set>
#include <string>

#include "engine/data/Resources.h"
#include "game/StringsManager.h"
#include "services/bridge/NativeBridge.h"
#include "services/common/PlatformSettings.h"
#include "tests/game/GameFixture.h"

namespace {

using Skyhop::StringsManager;

// The keys the game's code looks up itself; the scenes' own keys come on top.
const char* const kCodeKeys[] = {
    "pause",
    "level_passed",
    "level_not_passed",
    "error_has_occurred",
    "rewarded_video_unavailable",
    "levels",
    "level",
    "available",
    "not_available",
    "level_name_short",
    "creator",
    "loading",
    "levels_not_available",
    "error_during_zip_operation",
    "building_mode",
    "passing_mode",
    "exit_without_save",
    "exit_with_save",
    "starting_position_was_changed",
    "can_not_load_a_level",
    "level_small",
    "my_level",
    "level_name_is_empty",
    "your_nickname_is_empty",
    "level_verify_probability",
    "succesfull_uploading",
    "share_text",
};
// A section for a language not listed here goes unchecked. The copy test below has its own list
// without English, so a new language belongs in both.
const char* const kLanguages[] = {"en", "ru", "de", "es", "fr", "pt"};

// Collects tokens such as {0} or {0:F1} exactly as written, format part included. Being a set, it
// ignores order and repeats, so a translation may move a placeholder but not drop, add or reformat
// one.
std::set<std::string> Placeholders(const std::string& text) {
    static const std::regex placeholder(R"(\{[0-9]+(:[^}]*)?\})");
    std::set<std::string> found;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), placeholder); it != std::sregex_iterator();
         ++it)
        found.insert(it->str());
    return found;
}

class ShippedStringsTest : public gametest::ShippedTest {
protected:
    void SetUp() override {
        auto text = engine::Resources::LoadText(StringsManager::ResourcePath);
        // A fatal failure in SetUp keeps the test body from running, so the bodies can rely on xml
        // being loaded.
        ASSERT_TRUE(text) << "no strings resource under " << engine::Resources::Root();
        xml = *text;
    }
    std::string xml;
};

TEST_F(ShippedStringsTest, EverySectionHasTheSameKeysAsEnglish) {
    // The sections are looked up in the document itself, because ParseStrings falls back to
    // English for a missing one and the comparison below would then pass unnoticed.
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(xml.c_str()));
    pugi::xml_node resources = doc.child("resources");
    for (const char* language : kLanguages)
        EXPECT_TRUE(resources.child(language)) << "no section " << language;

    const StringsManager::StringMap english = StringsManager::ParseStrings(xml, "en", "en");
    for (const char* key : kCodeKeys) EXPECT_TRUE(english.count(key)) << "en lacks " << key;

    for (const char* language : kLanguages) {
        StringsManager::StringMap strings;
        // ParseStrings throws on a repeated key, an empty value or an entry without a name. As
        // empty values never get past this line, front() and back() below have a character to
        // read.
        ASSERT_NO_THROW(strings = StringsManager::ParseStrings(xml, language, "en")) << language;
        for (const auto& [key, text] : english) {
            auto it = strings.find(key);
            // A missing key is recorded and skipped, so that one run reports all the gaps.
            if (it == strings.end()) {
                ADD_FAILURE() << language << " lacks " << key;
                continue;
            }
            EXPECT_EQ(Placeholders(it->second), Placeholders(text)) << language << "/" << key;
            EXPECT_NE(it->second, key) << language << "/" << key << " still holds its key";
            const std::string& t = it->second;
            EXPECT_TRUE(t.front() != ' ' && t.front() != '\n' && t.back() != ' ' && t.back() != '\n')
                << language << "/" << key << " has white space at an end";
        }
        // The loop above finds keys the translation lacks; this one finds keys that only the
        // translation has.
        for (const auto& [key, text] : strings)
            EXPECT_TRUE(english.count(key)) << language << " has " << key << ", which en lacks";
    }
}

TEST_F(ShippedStringsTest, TranslationsAreNotEnglishCopies) {
    const StringsManager::StringMap english = StringsManager::ParseStrings(xml, "en", "en");
    for (const char* language : {"ru", "de", "es", "fr", "pt"}) {
        const StringsManager::StringMap strings = StringsManager::ParseStrings(xml, language, "en");
        // Short words such as "OK" or "Pause" may well be the same; whole sentences may not.
        for (const char* key : {"error_has_occurred", "rewarded_video_unavailable", "levels_not_available",
                                "exit_without_save", "share_text", "level_verify_probability"}) {
            // at() throws when either table lacks the key, so a missing sentence fails the test
            // too.
            EXPECT_NE(strings.at(key), english.at(key)) << language << "/" << key;
        }
    }
}

TEST_F(ShippedStringsTest, ARussianDeviceReadsRussian) {
    // The settings name the plug-in class and the stub is registered under that same name. Both
    // must happen before the first Instance() call, which is when the language is asked for.
    Skyhop::PlatformSettings settings;
    settings.UtilsPluginClass = "test.Utils";
    Skyhop::PlatformSettings::Set(settings);
    auto plugin = std::make_shared<Skyhop::NativePlugin>("test.Utils");
    plugin->AddMethod("getLanguage",
                      [](const Skyhop::NativeArgs&) { return Skyhop::NativeValue(std::string("ru")); });
    Skyhop::NativeBridge::Register(plugin);
    EXPECT_EQ(StringsManager::Instance().GetString("level"), "Уровень");
    EXPECT_EQ(StringsManager::Instance().Loading(), "Загрузка…");
}

}  // namespace
