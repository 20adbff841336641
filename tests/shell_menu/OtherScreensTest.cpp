// The other-games screen and the level-complete screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ShellFixture.h"
#include "engine/ui/Text.h"
#include "game/AnotherGamesSceneController.h"
#include "game/CompletePassingLevelSceneController.h"
#include "game/SceneUtils.h"
#include "scenes/AnotherGamesScene.h"
#include "scenes/CommonTemplates.h"
#include "services/anothergames/AnotherGameData.h"

namespace shelltest {
namespace {

// Opens two menu screens in the harness, clicks their widgets and compares the shared call log and
// the active scene with what is expected. Taking the log empties it, so a take before a click
// limits the next comparison to what that click caused. Scene changes happen behind an overlay
// animation, so tests step kTransition seconds after opening, before they click, and again after a
// click that should load a scene. The settings test at the end of the list tests needs no scene
// and calls the parser directly.
constexpr double kTransition = 0.35;

class AnotherGamesTest : public ShellTest {
protected:
    // The screen as shipped, with its entries replaced by `games`.
    void OpenWith(std::vector<Skyhop::AnotherGameData> games) {
        // The builder runs later, when Open loads the scene, so it holds its own copy of the
        // entries. They are swapped in after the layout is built and before the first frame runs.
        engine::SceneManager::RegisterScene("AnotherGamesTestScene", [games](engine::Scene& scene) {
            Skyhop::BuildAnotherGamesScene(scene);
            scene.FindObjectOfType<Skyhop::AnotherGamesSceneController>(true)->Games = games;
        });
        Open("AnotherGamesTestScene");
        h.StepSeconds(kTransition);
        log.Take();
    }
    // Names shown by the list's items, top to bottom.
    std::vector<std::string> ListedNames() {
        std::vector<std::string> names;
        engine::SceneObject* content = h.Find("Canvas/SafeArea/GamesFrame/Games/Viewport/Content");
        if (!content) return names;
        for (int i = 0; i < content->childCount(); ++i) {
            engine::SceneObject* child = content->GetChild(i);
            // An object destroyed this frame can still be among the children until the frame ends,
            // so it must not count as listed.
            if (child->IsDestroyed()) continue;
            auto* item = child->GetComponent<Skyhop::AnotherGameItem>();
            // A child without an item component or name text becomes "?", so a stray object breaks
            // the comparison instead of going unnoticed.
            names.push_back(item && item->GameNameText ? item->GameNameText->text() : "?");
        }
        return names;
    }
    // Every entry has a picture and an iOS id, so an empty package is the only thing that can get
    // one skipped.
    static Skyhop::AnotherGameData Game(std::string name, std::string package) {
        return {std::move(name), Skyhop::PaintGameBadge({0.5f, 0.4f, 0.3f}, 32), std::move(package),
                "ios-id"};
    }
};

TEST_F(AnotherGamesTest, EntriesWithoutAnAndroidPackageAreSkippedAndTheRestKeepTheirOrder) {
    OpenWith({Game("First", "org.test.first"), Game("Only on phones of the other kind", ""),
              Game("Second", "org.test.second"), Game("Third", "org.test.third")});
    EXPECT_EQ(ListedNames(), (std::vector<std::string>{"First", "Second", "Third"}));
    const auto items = h.scene()->FindObjectsOfType<Skyhop::AnotherGameItem>();
    ASSERT_EQ(items.size(), 3u);
    for (auto* item : items) EXPECT_NE(item->LogoImage->sprite, nullptr);
}

TEST_F(AnotherGamesTest, TappingAnEntryOpensItsStorePage) {
    OpenWith({Game("First", "org.test.first"), Game("Second", "org.test.second")});
    auto items = h.scene()->FindObjectsOfType<Skyhop::AnotherGameItem>();
    ASSERT_EQ(items.size(), 2u);
    // Clicked in reverse order, so the log shows that each item passes its own package: second,
    // then first.
    ASSERT_TRUE(ui.Click(items[1]->sceneObject()));
    ASSERT_TRUE(ui.Click(items[0]->sceneObject()));
    EXPECT_EQ(log.Take(),
              (Calls{"utils.openInGooglePlay org.test.second", "utils.openInGooglePlay org.test.first"}));
    EXPECT_EQ(ActiveScene(), "AnotherGamesTestScene");
}

TEST_F(AnotherGamesTest, TheAuthoredItemsInTheLayoutAreReplaced) {
    engine::SceneManager::RegisterScene("AnotherGamesTestScene", [](engine::Scene& scene) {
        Skyhop::BuildAnotherGamesScene(scene);
        auto* c = scene.FindObjectOfType<Skyhop::AnotherGamesSceneController>(true);
        c->Games = {Game("Kept", "org.test.kept")};
        // Puts an item into the content before the first frame, which OpenWith has no way to do.
        // If it survived, the list would hold "Authored" as well as "Kept".
        c->ItemTemplate.Instantiate(c->ScrollRect->content->sceneObject())->GameNameText->SetText("Authored");
    });
    Open("AnotherGamesTestScene");
    h.Step();
    EXPECT_EQ(ListedNames(), std::vector<std::string>{"Kept"});
}

TEST_F(AnotherGamesTest, BackLeadsToTheMainMenuBehindTheTransition) {
    // The stub takes the real menu's place, so nothing that menu does can add to the single
    // expected load call.
    RegisterStub(Skyhop::SceneUtils::MainScene);
    OpenWith({});
    ASSERT_TRUE(ui.Click("Canvas/SafeArea/BackButton"));
    EXPECT_EQ(ActiveScene(), "AnotherGamesTestScene");
    h.StepSeconds(kTransition);
    EXPECT_EQ(log.Take(), Calls{"load MainScene"});
    EXPECT_EQ(ActiveScene(), "MainScene");
}

// What the makers ship: every entry with an Android id, in the file's order.
TEST_F(AnotherGamesTest, TheShippedListShowsItsAndroidEntries) {
    const std::vector<Skyhop::AnotherGameData> shipped = Skyhop::AnotherGamesSettings::Load();
    ASSERT_FALSE(shipped.empty());
    std::vector<std::string> expected;
    for (const auto& g : shipped)
        if (!g.AndroidPackage.empty()) expected.push_back(g.GameName);
    // Strictly fewer, so the shipped list must hold at least one entry without an Android package;
    // otherwise this test would not exercise the skip.
    EXPECT_LT(expected.size(), shipped.size()) << "the shipped list should show the skip too";
    Open("AnotherGamesScene");
    EXPECT_EQ(ListedNames(), expected);
    EXPECT_TRUE(h.errors().empty());
}

TEST(AnotherGamesSettingsTest, BrokenTextIsRefusedAndAMissingPictureGetsABadge) {
    // Well-formed JSON with a number as the name fails just as the cut-off text below does.
    EXPECT_FALSE(Skyhop::AnotherGamesSettings::Parse(R"({"Games": [{"GameName": 3}]})").ok());
    EXPECT_FALSE(Skyhop::AnotherGamesSettings::Parse("{\"Games\": [").ok());
    auto parsed = Skyhop::AnotherGamesSettings::Parse(
        R"({"Games": [{"GameName": "A", "GameLogo": "Nowhere/logo", "LogoColor": [1, 0, 0], "AndroidPackage": "a.b"}]})");
    ASSERT_TRUE(parsed.ok());
    ASSERT_EQ(parsed.value().Games.size(), 1u);
    const Skyhop::AnotherGameData data = Skyhop::AnotherGamesSettings::ToData(parsed.value().Games[0]);
    EXPECT_EQ(data.GameName, "A");
    EXPECT_EQ(data.AndroidPackage, "a.b");
    ASSERT_NE(data.GameLogo, nullptr);
    // The badge is the entry's colour: a red block on a darker red tile, clear in the corners.
    const engine::Texture2D& picture = *data.GameLogo->texture();
    const engine::Color corner = picture.GetPixel(0, 0);
    const engine::Color middle = picture.GetPixel(picture.width() / 2 - 10, picture.height() / 2 - 4);
    EXPECT_EQ(corner.a, 0);
    // Loose bounds: they tell a red block from another colour without fixing its exact shade.
    EXPECT_GT(middle.r, 0.5f);
    EXPECT_LT(middle.g, 0.1f);
}

// The button is an object name under the panel and also names the test case; the scene is where
// its click must lead.
struct CompleteRoute {
    const char* button;
    const char* scene;
};

class LevelCompleteTest : public ShellTest, public ::testing::WithParamInterface<CompleteRoute> {};

TEST_P(LevelCompleteTest, ButtonLeadsOnBehindTheTransition) {
    RegisterStub(GetParam().scene);
    Open(Skyhop::SceneUtils::CompletePassingLevelScene);
    h.StepSeconds(kTransition);
    // The overlay must be gone first, or its showing after the click would prove nothing.
    EXPECT_FALSE(ui.Shown("Canvas/SceneTransition"));
    log.Take();
    ASSERT_TRUE(ui.Click(std::string("Canvas/SafeArea/Panel/") + GetParam().button));
    EXPECT_TRUE(ui.Shown("Canvas/SceneTransition"));
    // The click only starts the overlay; the load request is logged once the animation has run.
    EXPECT_TRUE(log.Take().empty());
    h.StepSeconds(kTransition);
    EXPECT_EQ(log.Take(), Calls{std::string("load ") + GetParam().scene});
    EXPECT_EQ(ActiveScene(), GetParam().scene);
}

// GoogleTest accepts only letters, digits and underscores in these names, and they must be unique,
// so a new route needs a button name that fits.
INSTANTIATE_TEST_SUITE_P(
    Buttons, LevelCompleteTest,
    ::testing::Values(CompleteRoute{"ContinueButton", "MainScene"},
                      CompleteRoute{"BuildYourLevelButton", "BuildingGameMyLevelsScene"}),
    [](const ::testing::TestParamInfo<CompleteRoute>& info) { return std::string(info.param.button); });

}  // namespace
}  // namespace shelltest
