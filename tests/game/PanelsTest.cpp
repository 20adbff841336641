/*
 * Builds small panels in code and checks their texts, buttons and sliders with German as the
 * device language. The base fixture supplies the strings and a plugin that reports the language;
 * Load then builds the scene and runs one frame, after which tests read widgets by their path. The
 * later tests build on this for the watch-video and settings panels. Anything a panel reads while
 * it loads, such as stored settings, has to be in place before Load is called.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/data/Prefs.h"
#include "engine/ui/Button.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiFactory.h"
#include "game/LocalizedText.h"
#include "game/WatchVideoPanelController.h"
#include "services/bridge/NativeBridge.h"
#include "services/common/PlatformSettings.h"
#include "testing/UiTesting.h"
#include "tests/game/GameFixture.h"
#include "ui/SettingsController.h"
#include "ui/SettingsUtils.h"

namespace {

namespace ui = engine::ui;
using engine::SceneObject;

// German has no "loading" entry although English has one; the tests use it as the key that cannot
// be found.
const char* kStrings = R"(<resources>
  <en>
    <string name="level">Level</string>
    <string name="loading">Loading…</string>
    <string name="unlock_q">Unlock it?</string>
    <string name="unlock_done">Unlocked!</string>
    <string name="pass_q">Pass it?</string>
    <string name="pass_done">Passed!</string>
  </en>
  <de>
    <string name="level">Stufe</string>
    <string name="unlock_q">Freischalten?</string>
    <string name="unlock_done">Freigeschaltet!</string>
    <string name="pass_q">Überspringen?</string>
    <string name="pass_done">Übersprungen!</string>
  </de>
</resources>)";

// Scenes built in the test, a German device and a small strings file.
class PanelsTest : public gametest::ResourcesTest {
protected:
    // The strings and the language must be ready before a scene loads, since labels look up their
    // texts then. The plugin is found by its name, so the name in the settings and the one given
    // to the plugin have to be the same.
    PanelsTest() {
        Put("strings.xml", kStrings);
        Skyhop::PlatformSettings settings;
        settings.UtilsPluginClass = "test.Utils";
        Skyhop::PlatformSettings::Set(settings);
        auto plugin = std::make_shared<Skyhop::NativePlugin>("test.Utils");
        plugin->AddMethod("getLanguage",
                          [](const Skyhop::NativeArgs&) { return Skyhop::NativeValue(std::string("de")); });
        Skyhop::NativeBridge::Register(plugin);
    }
    // Loads a scene whose objects `build` makes under a canvas, then runs the first frame.
    void Load(std::function<void(SceneObject* canvas)> build) {
        // The builder is captured by value, so the registered scene keeps its own copy after the
        // argument is gone.
        engine::SceneManager::RegisterScene(
            "PanelsTest", [build](engine::Scene&) { build(ui::CreateCanvas("Canvas")->sceneObject()); });
        // A fatal failure in a helper returns from the helper alone; the test that called it goes
        // on.
        ASSERT_TRUE(harness.LoadScene("PanelsTest"));
        harness.Step();
    }
    std::string TextAt(const char* path) {
        SceneObject* o = harness.Find(path);
        engine::Text* t = o ? o->GetComponent<engine::Text>() : nullptr;
        return t ? t->text() : "<none>";
    }
    bool WarningSays(const std::string& part) const {
        for (const std::string& line : harness.warnings())
            if (line.find(part) != std::string::npos) return true;
        return false;
    }
};

TEST_F(PanelsTest, LocalizedTextSetsItsKeyOnceOrWarnsAndKeepsTheAuthoredText) {
    Load([](SceneObject* canvas) {
        // The key is set after AddComponent. That works inside a scene build, where components
        // wake after the build has finished; outside one, the label has already woken.
        auto label = [&](const char* name, const char* key) {
            ui::CreateText(canvas, name, "authored")
                ->sceneObject()
                ->AddComponent<Skyhop::LocalizedText>()
                ->WordKey = key;
        };
        label("Known", "level");
        label("NotInGerman", "loading");
        label("NoKey", "");
        ui::CreateRect(canvas, "NoText")->sceneObject()->AddComponent<Skyhop::LocalizedText>()->WordKey =
            "level";
    });
    EXPECT_EQ(TextAt("Canvas/Known"), "Stufe");
    // English does have this key, but the label does not fall back to it: the authored text stays
    // and a warning is logged.
    EXPECT_EQ(TextAt("Canvas/NotInGerman"), "authored");
    EXPECT_TRUE(WarningSays("Not found text for key: loading"));
    EXPECT_EQ(TextAt("Canvas/NoKey"), "authored");
    EXPECT_TRUE(WarningSays("WordKey is empty!"));
    EXPECT_TRUE(WarningSays("Not found Text Component"));

    // Set once: a later change of the widget stays.
    harness.Find("Canvas/Known")->GetComponent<engine::Text>()->SetText("changed");
    // Several frames run, so a label that applied its text on each update would put "Stufe" back
    // and fail the check below.
    harness.Step(3);
    EXPECT_EQ(TextAt("Canvas/Known"), "changed");
}

// Hidden labels get their text the moment they are shown, not a frame later; the text is still set only
// once, and a key the language lacks warns once however often its panel is shown.
TEST_F(PanelsTest, LocalizedTextOnAHiddenPanelIsSetAsItIsShownAndOnlyOnce) {
    Load([](SceneObject* canvas) {
        SceneObject* panel = ui::CreateRect(canvas, "Panel")->sceneObject();
        for (auto [name, key] : {std::pair{"Known", "level"}, std::pair{"NotInGerman", "loading"}})
            ui::CreateText(panel, name, "authored")
                ->sceneObject()
                ->AddComponent<Skyhop::LocalizedText>()
                ->WordKey = key;
        // The panel is hidden while the scene is still being built, so its labels have not yet
        // woken or looked up their keys.
        panel->SetActive(false);
    });
    SceneObject* panel = harness.Find("Canvas/Panel");
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(TextAt("Canvas/Panel/Known"), "authored");
    EXPECT_FALSE(WarningSays("Not found text for key: loading")) << "nothing is looked up while hidden";

    panel->SetActive(true);
    // No Step comes between SetActive and this check; it would hide a label that waits for the
    // next frame.
    EXPECT_EQ(TextAt("Canvas/Panel/Known"), "Stufe") << "before any frame draws the panel";
    EXPECT_EQ(TextAt("Canvas/Panel/NotInGerman"), "authored");

    harness.Find("Canvas/Panel/Known")->GetComponent<engine::Text>()->SetText("changed");
    // Hiding and showing again must not repeat the lookup. It would overwrite "changed", and it
    // would log the missing key a second time, which the count below would show as 2.
    panel->SetActive(false);
    panel->SetActive(true);
    harness.Step(2);
    EXPECT_EQ(TextAt("Canvas/Panel/Known"), "changed");
    int warned = 0;
    for (const std::string& line : harness.warnings())
        warned += line.find("Not found text for key: loading") != std::string::npos;
    EXPECT_EQ(warned, 1);
}

// A label made outside a scene build wakes before its key is set: it takes its text at its Start.
TEST_F(PanelsTest, LocalizedTextWhoseKeyIsSetAfterItWokeAppliesAtItsStart) {
    // The scene is finished and running before the label is made, so AddComponent wakes the label
    // while its key is still empty.
    Load([](SceneObject*) {});
    SceneObject* canvas = harness.Find("Canvas");
    ASSERT_NE(canvas, nullptr);
    ui::CreateText(canvas, "Late", "authored")
        ->sceneObject()
        ->AddComponent<Skyhop::LocalizedText>()
        ->WordKey = "level";
    harness.Step();
    EXPECT_EQ(TextAt("Canvas/Late"), "Stufe");
    // An empty key at waking is not yet an error; the warning has to wait until Start, when the
    // key has been set.
    EXPECT_FALSE(WarningSays("WordKey is empty!"));
}

// Builds a watch-video panel under parent with the two keys; its buttons are siblings of the panel so
// they outlive it.
Skyhop::WatchVideoPanelController* MakePanel(SceneObject* parent, const std::string& name,
                                             const char* question, const char* done) {
    // Call this inside a scene build, as the tests do: the string keys are set after AddComponent
    // and must be there when the panel wakes. The button names join the panel's name and the
    // action, so for "Unlock" the test finds "Canvas/UnlockYes".
    SceneObject* root = ui::CreateRect(parent, name)->sceneObject();
    auto* panel = root->AddComponent<Skyhop::WatchVideoPanelController>();
    panel->WatchVideoQuestionText = ui::CreateText(root, "Question", "");
    panel->VideoHasBeenWatched = ui::CreateText(root, "Done", "");
    panel->YesButton = ui::CreateButton(parent, name + "Yes", "Yes");
    panel->NoButton = ui::CreateButton(parent, name + "No", "No");
    panel->OkButton = ui::CreateButton(parent, name + "Ok", "OK");
    panel->WatchVideoQuestionStringId = question;
    panel->VideoHasBeenWatchedStringId = done;
    return panel;
}

TEST_F(PanelsTest, WatchVideoPanelShowsItsScreensTextsAndSwitchesStates) {
    // The builder fills both references while Load runs, so they are set by the time it returns.
    // Two panels with different keys show that the texts belong to each panel.
    engine::Ref<Skyhop::WatchVideoPanelController> unlock, pass;
    Load([&](SceneObject* canvas) {
        unlock = MakePanel(canvas, "Unlock", "unlock_q", "unlock_done");
        pass = MakePanel(canvas, "Pass", "pass_q", "pass_done");
    });
    EXPECT_EQ(TextAt("Canvas/Unlock/Question"), "Freischalten?");
    EXPECT_EQ(TextAt("Canvas/Unlock/Done"), "Freigeschaltet!");
    EXPECT_EQ(TextAt("Canvas/Pass/Question"), "Überspringen?");
    EXPECT_EQ(TextAt("Canvas/Pass/Done"), "Übersprungen!");

    auto shown = [&](const char* path) { return harness.Find(path)->activeSelf(); };
    // The two states are opposites: the passed state shows the done text and OK, the question
    // state shows the question with Yes and No. Going from one to the other checks that each also
    // hides what the other showed.
    unlock->SetLevelPassedState();
    EXPECT_TRUE(shown("Canvas/Unlock/Done") && shown("Canvas/UnlockOk"));
    EXPECT_FALSE(shown("Canvas/Unlock/Question") || shown("Canvas/UnlockYes") || shown("Canvas/UnlockNo"));
    unlock->SetQuestionState();
    EXPECT_TRUE(shown("Canvas/Unlock/Question") && shown("Canvas/UnlockYes") && shown("Canvas/UnlockNo"));
    EXPECT_FALSE(shown("Canvas/Unlock/Done") || shown("Canvas/UnlockOk"));
    EXPECT_TRUE(shown("Canvas/Pass/Done"));  // the other panel is not touched

    // The owner's listeners go with the panel.
    engine::Ref<engine::Button> yes = unlock->YesButton;
    yes->onClick.AddListener([] {});
    unlock->OkButton->onClick.AddListener([] {});
    engine::Object::Destroy(unlock.get());
    harness.Step();
    ASSERT_TRUE(yes);
    // The listener added by the test is gone too, so the panel clears the whole list and not just
    // its own entries.
    EXPECT_EQ(yes->onClick.listenerCount(), 0u);
}

class SettingsPanelTest : public PanelsTest {
protected:
    // Loading is a separate call and not part of the constructor, so a test can store settings or
    // set the screen size before the panel reads them.
    void LoadPanel() {
        Load([this](SceneObject* canvas) {
            SceneObject* root = ui::CreatePanel(canvas, "Settings")->sceneObject();
            auto* c = root->AddComponent<Skyhop::SettingsController>();
            for (int i = 0; i < 3; ++i)
                c->Slides.push_back(ui::CreateRect(root, "Page" + std::to_string(i))->sceneObject());
            c->SensitivityValueText = ui::CreateText(root, "SensitivityValue", "");
            c->JumpButtonSizeValue = ui::CreateText(root, "JumpSizeValue", "");
            c->CameraSensitivitySlider = ui::CreateSlider(root, "Sensitivity", 0.5f, 5.0f, 0.5f);
            c->JumpButtonSizeSlider = ui::CreateSlider(root, "JumpSize", 0.5f, 2.0f, 0.5f);
            c->BackButton = ui::CreateButton(root, "BackButton", "Back");
            c->PreviousButton = ui::CreateButton(root, "PreviousButton", "<");
            c->NextButton = ui::CreateButton(root, "NextButton", ">");
            // The buttons sit at the bottom left, bottom right and top middle, with offsets
            // pointing inwards, so that none covers another when the driver clicks.
            c->PreviousButton->rectTransform()->Place({0, 0}, {120, 80}, {160, 80});
            c->NextButton->rectTransform()->Place({1, 0}, {-120, 80}, {160, 80});
            c->BackButton->rectTransform()->Place({0.5f, 1}, {0, -80}, {160, 80});
            controller = c;
        });
    }
    // Gives the index of the visible page, or -1 if none is shown. A second visible page is
    // reported as a failure, and the later index is returned.
    int PageShown() {
        int shown = -1;
        for (int i = 0; i < 3; ++i) {
            if (harness.Find("Canvas/Settings/Page" + std::to_string(i))->activeSelf()) {
                EXPECT_EQ(shown, -1) << "two pages shown";
                shown = i;
            }
        }
        return shown;
    }
    engine::Ref<Skyhop::SettingsController> controller;
};

TEST_F(SettingsPanelTest, ShowsTheDefaultsWhenNothingIsStored) {
    LoadPanel();
    EXPECT_EQ(TextAt("Canvas/Settings/SensitivityValue"), "2.00");
    EXPECT_EQ(TextAt("Canvas/Settings/JumpSizeValue"), "1.00");
    EXPECT_EQ(controller->CameraSensitivitySlider->value(), 2.0f);
    EXPECT_EQ(controller->JumpButtonSizeSlider->value(), 1.0f);
    EXPECT_EQ(PageShown(), 0);
}

TEST_F(SettingsPanelTest, StoredValuesAreShownAndClampedBySliders) {
    // Both values are stored before the panel loads, since it reads them at that point. The 9 lies
    // above the slider's limit of 5, so slider and text both show 5.
    Skyhop::SettingsUtils::SetCameraSensitivity(9.0f);
    Skyhop::SettingsUtils::SetJumpButtonSize(1.375f);
    LoadPanel();
    EXPECT_EQ(controller->CameraSensitivitySlider->value(), 5.0f);
    EXPECT_EQ(TextAt("Canvas/Settings/SensitivityValue"), "5.00");  // the slider moved it to its limit
    // 1.375 is within the slider's range and is kept; just the text is rounded to two decimals.
    EXPECT_EQ(TextAt("Canvas/Settings/JumpSizeValue"), "1.38");
}

TEST_F(SettingsPanelTest, PagesWrapAndSlidersOnlyChangeTheirText) {
    ui::UiTestDriver driver(harness);
    driver.SetScreenSize(1280, 720);
    LoadPanel();
    // From page 0, Previous wraps to 2 and Next wraps back to 0; two more clicks on Next pass page
    // 1 and end on 2.
    ASSERT_TRUE(driver.Click("Canvas/Settings/PreviousButton"));
    EXPECT_EQ(PageShown(), 2);
    ASSERT_TRUE(driver.Click("Canvas/Settings/NextButton"));
    EXPECT_EQ(PageShown(), 0);
    ASSERT_TRUE(driver.Click("Canvas/Settings/NextButton"));
    ASSERT_TRUE(driver.Click("Canvas/Settings/NextButton"));
    EXPECT_EQ(PageShown(), 2);
    EXPECT_EQ(controller->currentSlide(), 2);

    // Recording starts here, after loading and paging, so the list covers the slider moves alone.
    gametest::PrefsWrites writes;
    controller->CameraSensitivitySlider->SetValue(3.5f);
    controller->JumpButtonSizeSlider->SetValue(0.75f);
    EXPECT_EQ(TextAt("Canvas/Settings/SensitivityValue"), "3.50");
    EXPECT_EQ(TextAt("Canvas/Settings/JumpSizeValue"), "0.75");
    EXPECT_TRUE(writes.keys.empty());
    // The slider stands at 3.5 while the stored setting still reads as the default 2. Moving a
    // slider does not save, so code that needs the new value cannot rely on the store yet.
    EXPECT_EQ(Skyhop::SettingsUtils::GetCameraSensitivity(), 2.0f);

    engine::Ref<engine::Button> back = controller->BackButton;
    back->onClick.AddListener([] {});
    // This destroys the controller, not the button, so the button is still there to be asked for
    // its listeners. As with the watch-video panel, the test's own listener has to go as well.
    engine::Object::Destroy(controller.get());
    harness.Step();
    ASSERT_TRUE(back);
    EXPECT_EQ(back->onClick.listenerCount(), 0u);
}

}  // namespace
