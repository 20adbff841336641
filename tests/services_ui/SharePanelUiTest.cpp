// The share panel template clicked like a player does, over a scripted share plug-in and over the
// desktop one with its clipboard toast.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ServicesUiFixture.h"
#include "app/AppScenes.h"
#include "engine/core/Time.h"
#include "scenes/SharePanelTemplate.h"
#include "services/bridge/DesktopPlugins.h"
#include "services/bridge/NativeBridge.h"
#include "services/common/ServiceStrings.h"
#include "services/ui/ShareToast.h"
#include "services/ui/UiAdPresenter.h"
#include "services/ui/UiButtonView.h"

namespace {

using Skyhop::NativeArgs;
using Skyhop::NativeValue;
using Skyhop::SharePanelController;
using Lines = std::vector<std::string>;

// The store page pattern from TestSettings with the app package put in place of {0}.
const std::string kLink = "https://store.test/apps?id=test.skyhop.app";
// The stubbed share_text, a space and the link: the form in which the panel joins them.
const std::string kText = "Climb with me! " + kLink;

// The click test presses these in order, so its expected shares follow the same order.
constexpr const char* kShareButtons[] = {"ShareButton", "SharefacebookButton", "ShareVKButton",
                                         "ShareOdnoklassnikiButton"};

// Opens the share panel in a screen scene and lets tests click it. A test first sets up the
// plug-ins, scripted or desktop, and then calls OpenPanel, because the panel's labels and its
// choice of visible buttons depend on them.
class SharePanelUiTest : public servicesui::ServicesUiTest {
protected:
    // Each share is kept as "text -> package", or "text -> system" when no package was given.
    Lines installed, shares;
    // Set by OpenPanel and null until then; opening the panel again replaces it.
    SharePanelController* panel = nullptr;

    SharePanelUiTest() {
        // Any other key comes back as itself, so only the share text has a fixed wording.
        Skyhop::ServiceStrings::SetLookup(
            [](const std::string& key) { return key == "share_text" ? std::string("Climb with me!") : key; });
    }
    // The makers' share plug-in as the bridge reaches it, with the apps in `installed`.
    void ScriptPlugins() {
        // The plug-ins are registered under the class names in TestSettings, which is how the
        // services find them; a name that differs from the settings would not be reached.
        auto player = std::make_shared<Skyhop::NativePlugin>("test.Player");
        player->AddField("currentActivity",
                         Skyhop::NativeObjectPtr(std::make_shared<Skyhop::PlatformObject>("TestActivity")));
        Skyhop::NativeBridge::Register(player);
        // The template's labels ask the strings table, which asks the device language.
        auto utils = std::make_shared<Skyhop::NativePlugin>("test.Utils");
        utils->AddMethod("getLanguage", [](const NativeArgs&) -> NativeValue { return std::string("en"); });
        Skyhop::NativeBridge::Register(utils);
        auto share = std::make_shared<Skyhop::NativePlugin>("test.Share");
        // Reads installed at the time of the call, through this, so a test may fill the list after
        // ScriptPlugins as long as the panel is not yet open.
        share->AddMethod("isSocialAvailable", [this](const NativeArgs& args) -> NativeValue {
            const std::string package = std::get<std::string>(args[1]);
            for (const auto& p : installed)
                if (p == package) return true;
            return false;
        });
        share->AddMethod("Share", [this](const NativeArgs& args) -> NativeValue {
            // The third argument holds a string only when the share is aimed at one app. For any
            // other kind of value get_if gives null, and the share is noted as system.
            const auto* package = std::get_if<std::string>(&args[2]);
            shares.push_back(std::get<std::string>(args[1]) + " -> " + (package ? *package : "system"));
            return std::monostate{};
        });
        Skyhop::NativeBridge::Register(share);
    }
    // Can be called again within a test: the scene is registered and loaded anew, with a new panel
    // in it. The transition cover is switched off because it would take the clicks.
    void OpenPanel() {
        LoadScreen("ShareScreen", [this](Skyhop::CommonTemplates::ScreenCanvas& s) {
            s.transition->sceneObject()->SetActive(false);
            panel =
                Skyhop::CommonTemplates::InstantiateBelowOverlay(Skyhop::SharePanelTemplate::SharePanel(), s);
        });
        h.Step();
    }
    // False both when the button does not exist and when it, or a parent of it, is inactive.
    bool Shown(const char* name) {
        engine::SceneObject* o = engine::ui::FindWidget(std::string("SharePanel/Panel/") + name);
        return o && o->activeInHierarchy();
    }
};

TEST_F(SharePanelUiTest, TheButtonsShareWhatTheirAppGets) {
    ScriptPlugins();
    installed = {"com.vkontakte.android", "com.facebook.katana", "ru.ok.android"};
    OpenPanel();
    for (const char* name : kShareButtons) EXPECT_TRUE(Shown(name)) << name;
    for (const char* name : kShareButtons) ASSERT_TRUE(ui.Click(name)) << name;
    // Facebook gets the bare link, while the other targets get the text with the link. The plain
    // share button names no app, so the system chooser handles it.
    EXPECT_EQ(shares, (Lines{kText + " -> system", kLink + " -> com.facebook.katana",
                             kText + " -> com.vkontakte.android", kText + " -> ru.ok.android"}));
}

TEST_F(SharePanelUiTest, WithoutTheAppsOnlyShareAndBackShowAndBackIsTheOwners) {
    ScriptPlugins();
    // Nothing is in installed here, so no app counts as available and their three buttons stay
    // hidden.
    OpenPanel();
    EXPECT_TRUE(Shown("ShareButton"));
    EXPECT_TRUE(Shown("BackButton"));
    EXPECT_FALSE(Shown("SharefacebookButton"));
    EXPECT_FALSE(Shown("ShareVKButton"));
    EXPECT_FALSE(Shown("ShareOdnoklassnikiButton"));
    ASSERT_TRUE(ui.Click("ShareButton"));
    EXPECT_EQ(shares, (Lines{kText + " -> system"}));

    // The panel does nothing on Back by itself; the owner screen wires it through the field.
    ASSERT_TRUE(panel->BackButton);
    int back = 0;
    panel->BackButton->AddListener([&] { ++back; });
    ASSERT_TRUE(ui.Click("SharePanel/Panel/BackButton"));
    EXPECT_EQ(back, 1);
    // Still the one share from before: Back told its listener and shared nothing.
    EXPECT_EQ(shares.size(), 1u);
    // The fields are the template's own buttons.
    auto* view = dynamic_cast<Skyhop::UiButtonView*>(panel->ShareButton.get());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->button()->sceneObject(), engine::ui::FindWidget("SharePanel/Panel/ShareButton"));
}

TEST_F(SharePanelUiTest, DesktopShareCopiesAndTheToastSaysSoThenGoes) {
    // The desktop plug-ins under the test settings' class names.
    Skyhop::InstallDesktopPlugins();
    Skyhop::InstallShareToast();
    struct Case {
        const char* name;
        bool clipboardWorks;
        std::string message;
    };
    const Case cases[] = {
        {"copied", true, "Share text copied to the clipboard"},
        {"no clipboard", false, "Could not copy to the clipboard"},
    };
    OpenPanel();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Lines clipboard;
        // The writer refers to this round's clipboard and case, so each round installs its own
        // before it clicks.
        Skyhop::DesktopShare::SetClipboardWriter([&](const std::string& text) {
            clipboard.push_back(text);
            return c.clipboardWorks;
        });
        ASSERT_TRUE(ui.Click("ShareButton"));
        // The text reaches the writer in both cases; only the writer's answer decides which
        // message the toast shows.
        EXPECT_EQ(clipboard, (Lines{kText}));
        ASSERT_NE(Skyhop::ShareToast::Current(), nullptr);
        EXPECT_EQ(ui.TextOf("ServiceOverlay/Toast/ShareToast/Text"), c.message);
        // The toast lets presses through to the screen: Share works again while it shows.
        ASSERT_TRUE(ui.Click("ShareButton"));
        EXPECT_EQ(clipboard.size(), 2u);
        // Real time clears it, even in a paused game.
        engine::Time::SetTimeScale(0);
        // Covers the full showing and fading time plus 0.1 s. With the time scale at 0, a toast
        // that ran on game time would still be there.
        h.StepSeconds(Skyhop::ShareToast::ShowSeconds + Skyhop::ShareToast::FadeSeconds + 0.1);
        EXPECT_EQ(Skyhop::ShareToast::Current(), nullptr);
        // Put back so that the next case starts at normal speed.
        engine::Time::SetTimeScale(1);
    }
}

TEST_F(SharePanelUiTest, AGivenLinkIsSharedInPlaceOfTheStorePage) {
    ScriptPlugins();
    // With VK available, each case can check one share through the system and one aimed at an app.
    installed = {SharePanelController::VkPackage};
    struct Case {
        std::string given;
        std::string shared;
    };
    // The page shares its own address; an empty answer falls back to the store page.
    const Case cases[] = {
        {"http://play.test/play/?level=2018_1", "Climb with me! http://play.test/play/?level=2018_1"},
        {"", kText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        // Set before the panel opens and shares. It refers to the current case, so every round
        // sets it again.
        SharePanelController::SetLinkSource([&] { return c.given; });
        shares.clear();
        OpenPanel();
        ASSERT_TRUE(ui.Click("ShareButton"));
        ASSERT_TRUE(ui.Click("ShareVKButton"));
        // Both targets must get the same link. For the empty answer that is the store page, so the
        // shared text equals kText.
        EXPECT_EQ(shares, (Lines{c.shared + " -> system", c.shared + " -> " + SharePanelController::VkPackage}));
    }
}

TEST_F(SharePanelUiTest, ControlsGalleryShowsTheControlsThePanelAndTheBanner) {
    Skyhop::PlatformSettings settings = servicestest::TestSettings();
    // Points the house ads at the shipped list of creatives, which is why the banner title below
    // is not Creative A. Set before the scene loads, since the gallery starts its banner from
    // these settings.
    settings.HouseAds.Creatives = "Ads/HouseAds";
    Skyhop::PlatformSettings::Set(settings);
    Skyhop::Cli::RegisterAppScenes();
    ASSERT_TRUE(h.LoadScene(Skyhop::Cli::AppScenes::ControlsGallery));
    h.StepSeconds(0.5);
    EXPECT_NE(engine::ui::FindWidget("Canvas/SafeArea/PlayerControls/Joystick"), nullptr);
    for (const char* b :
         {"RunButton", "JumpButton", "UpButton", "DownButton", "PlaceBlockButton", "DestroyBlockButton"}) {
        engine::SceneObject* o = engine::ui::FindWidget(std::string("PlayerControls/") + b);
        ASSERT_NE(o, nullptr) << b;
        EXPECT_TRUE(o->activeInHierarchy()) << b;
    }
    EXPECT_NE(engine::ui::FindWidget("Canvas/SafeArea/SharePanel/Panel/ShareButton"), nullptr);
    EXPECT_NE(engine::ui::FindWidget("ServiceOverlay/Banner/AdBanner"), nullptr);
    EXPECT_EQ(ui.TextOf("AdBanner/Title"), "Build your own levels");  // the first shipped creative

    // A finger on Jump shows in the readout; the card opens and closes.
    ui.input().TouchDown(
        0, *engine::ui::WidgetInputPosition(engine::ui::FindWidget("PlayerControls/JumpButton")));
    h.Step(2);
    // Only the part about held controls is compared, so the readout may contain other text as
    // well.
    EXPECT_NE(ui.TextOf("Canvas/SafeArea/Readout")->find("Held: Jump"), std::string::npos);
    // Lifts the finger before the clicks that follow, so that Jump is no longer held.
    ui.input().TouchUp(0);
    h.Step();
    ASSERT_TRUE(ui.Click("InterstitialButton"));
    ASSERT_NE(engine::ui::FindWidget("AdInterstitial"), nullptr);
    ASSERT_TRUE(ui.Click("AdInterstitial/CloseButton"));
    EXPECT_EQ(engine::ui::FindWidget("AdInterstitial"), nullptr);
    // The share panel's back button hides it.
    ASSERT_TRUE(ui.Click("SharePanel/Panel/BackButton"));
    // The panel is switched off, not destroyed: FindWidget still returns it, unlike the closed
    // card above, for which it gives null.
    EXPECT_FALSE(engine::ui::FindWidget("Canvas/SafeArea/SharePanel")->activeSelf());
}

}  // namespace
