// The screens' fixed labels in other languages: what a key a language lacks shows and logs, panels shown
// later, and every label of every screen against the shipped strings.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "ShellFixture.h"
#include "engine/core/Application.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/ui/Text.h"
#include "game/LocalizedText.h"
#include "game/StringsManager.h"

namespace shelltest {
namespace {

constexpr const char* kSafe = "Canvas/SafeArea/";

// A German section that lacks "levels" (and everything else the menu shows but these).
const char* kGermanWithoutLevels = R"(<resources>
  <en>
    <string name="levels">Levels</string>
    <string name="community_levels">Community levels</string>
    <string name="share">Share</string>
    <string name="choose_levels_source">Which levels would you like to play?</string>
    <string name="local_levels">Built-in packs</string>
    <string name="close">Close</string>
  </en>
  <de>
    <string name="community_levels">Community-Level</string>
    <string name="share">Teilen</string>
    <string name="choose_levels_source">Welche Level möchtest du spielen?</string>
    <string name="local_levels">Enthaltene Pakete</string>
    <string name="close">Schließen</string>
  </de>
</resources>)";

class LabelsTest : public ShellTest {
protected:
    bool Warned(const std::string& line) {
        for (const std::string& w : h.warnings())
            if (w.find(line) != std::string::npos) return true;
        return false;
    }
};

TEST_F(LabelsTest, AKeyTheLanguageLacksKeepsTheEnglishTextAndIsNamedInTheLog) {
    ScratchAssets assets("strings.xml", kGermanWithoutLevels);
    language = "de";
    Open("MainScene");

    struct Case {
        const char* path;
        const char* shown;
    };
    for (const Case& c :
         {Case{"Menu/LevelsButton", "Levels"}, Case{"Menu/CommunityLevelsButton", "Community-Level"},
          Case{"Corner/ShareButton", "Teilen"}})
        EXPECT_EQ(ui.TextOf(std::string(kSafe) + c.path), c.shown) << c.path;
    EXPECT_TRUE(Warned("Not found text for key: levels"));
    EXPECT_FALSE(Warned("Not found text for key: community_levels"));
    EXPECT_FALSE(Warned("Not found text for key: share"));
}

// The chooser is built hidden and shown by a click in the middle of a frame: the canvas must draw it in
// German from that very frame on.
TEST_F(LabelsTest, APanelShownLaterIsDrawnLocalisedFromItsFirstFrame) {
    ScratchAssets assets("strings.xml", kGermanWithoutLevels);
    language = "de";
    Open("MainScene");
    h.StepSeconds(0.35);  // the menu uncovers itself first

    const std::string panel = std::string(kSafe) + "LevelsAlert/Panel/";
    std::vector<std::string> drawn;
    const int hook = h.app().AddFrameHook(engine::FramePhase::Canvas, [&] {
        engine::SceneObject* alert = h.Find(std::string(kSafe) + "LevelsAlert");
        if (!alert || !alert->activeInHierarchy()) return;
        for (const char* widget : {"Title", "LocalLevelsButton", "CloseLevelsAlertButton"})
            drawn.push_back(ui.TextOf(panel + widget).value_or("(none)"));
    });
    ASSERT_TRUE(ui.Click(std::string(kSafe) + "Menu/CommunityLevelsButton"));
    h.app().RemoveFrameHook(hook);

    ASSERT_FALSE(drawn.empty()) << "the chooser was never drawn";
    for (std::size_t i = 0; i < drawn.size(); i += 3) {
        EXPECT_EQ(drawn[i], "Welche Level möchtest du spielen?");
        EXPECT_EQ(drawn[i + 1], "Enthaltene Pakete");
        EXPECT_EQ(drawn[i + 2], "Schließen");
    }
}

// A strings file that does not parse: the first lookup fails (logged), every label keeps its English text
// and the menu still leads on.
TEST_F(LabelsTest, ABrokenStringsFileLeavesTheEnglishLabelsAndAWorkingMenu) {
    ScratchAssets assets("strings.xml", "<resources><de><string name=\"levels\">Level</string></d");
    language = "de";
    RegisterStub("Levels2018Scene");
    Open("MainScene");
    EXPECT_TRUE(h.HasError("strings is not well-formed XML"));
    EXPECT_EQ(ui.TextOf(std::string(kSafe) + "Menu/LevelsButton"), "Levels");
    EXPECT_EQ(ui.TextOf(std::string(kSafe) + "Corner/ShareButton"), "Share");

    h.StepSeconds(0.35);
    ASSERT_TRUE(ui.Click(std::string(kSafe) + "Menu/LevelsButton"));
    h.StepSeconds(0.35);
    EXPECT_EQ(ActiveScene(), "Levels2018Scene");
}

// Every fixed label of a screen has its key in the shipped strings of a language, and shows that text once
// its panel is up; a misspelt key or one missing from a language shows here.
class ShippedLabelsTest : public ShellTest,
                          public ::testing::WithParamInterface<std::tuple<const char*, const char*>> {};

TEST_P(ShippedLabelsTest, EveryLabelShowsTheShippedTextOfTheLanguage) {
    const auto [scene, lang] = GetParam();
    Skyhop::StringsManager::StringMap strings = Skyhop::StringsManager::GetStringsOf(lang, "en");
    ASSERT_FALSE(strings.empty());
    language = lang;
    Open(scene);

    std::vector<Skyhop::LocalizedText*> labels = h.scene()->FindObjectsOfType<Skyhop::LocalizedText>(true);
    EXPECT_FALSE(labels.empty());
    int shown = 0;
    for (Skyhop::LocalizedText* label : labels) {
        const std::string where = label->sceneObject()->path() + " (" + label->WordKey + ")";
        ASSERT_TRUE(strings.count(label->WordKey)) << where;
        if (!label->sceneObject()->activeInHierarchy()) continue;
        ++shown;
        EXPECT_EQ(label->GetComponent<engine::Text>()->text(), strings[label->WordKey]) << where;
    }
    EXPECT_GT(shown, 0);
    for (const std::string& w : h.warnings())
        EXPECT_EQ(w.find("Not found text for key"), std::string::npos) << w;
}

INSTANTIATE_TEST_SUITE_P(
    Screens, ShippedLabelsTest,
    ::testing::Combine(::testing::Values("MainScene", "Levels2018Scene", "CommunityLevelsPacksScene",
                                         "CommunityLevelsScene", "ExternalCommunityLevelsManagerScene",
                                         "AnotherGamesScene", "CompletePassingLevelScene",
                                         "BuildingGameMyLevelsScene", "LevelScene", "BuildLevelScene"),
                       ::testing::Values("ru", "de")),
    [](const ::testing::TestParamInfo<std::tuple<const char*, const char*>>& info) {
        return std::string(std::get<0>(info.param)) + "_" + std::get<1>(info.param);
    });

}  // namespace
}  // namespace shelltest

namespace shelltest {
namespace {

// Where the wording is ours, a desktop player is told to click and a phone player to tap.
TEST_F(LabelsTest, TheEmptyMyLevelsHintSaysClickOnTheDesktopAndTapOnAPhone) {
    for (const bool phone : {false, true}) {
        if (phone) engine::Application::SetPlatformOverride(engine::RuntimePlatform::Android);
        Open("BuildingGameMyLevelsScene");
        const std::string hint = ui.TextOf(std::string(kSafe) + "EmplyLevelsHelpText").value_or("");
        EXPECT_NE(hint.find(phone ? "Tap" : "Click"), std::string::npos) << hint;
        EXPECT_EQ(hint.find(phone ? "Click" : "Tap"), std::string::npos) << hint;
    }
    engine::Application::SetPlatformOverride(std::nullopt);
}

}  // namespace
}  // namespace shelltest
