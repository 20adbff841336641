/*
 * Drives SharePanelController through a real scene load, with fake buttons for its view and fake
 * native plugins for the platform. Loading the scene builds the panel and wires its buttons; by
 * the end of the first frame it has asked the share plugin which social apps are installed and has
 * shown or hidden their buttons. Clicks then travel back through the plugin's Share method, which
 * records text and target. A test must set the installed apps and the failing package before
 * opening the panel, because the answers are kept in statics and are not asked for again.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "ServicesFixture.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "services/bridge/NativeBridge.h"
#include "services/common/ServiceStrings.h"
#include "services/share/SharePanelController.h"

namespace {

using Skyhop::NativeArgs;
using Skyhop::NativeValue;
using Skyhop::SharePanelController;

class FakeButton : public Skyhop::IButtonView {
public:
    void SetActive(bool on) override { active = on; }
    void AddListener(std::function<void()> f) override { listeners.push_back(std::move(f)); }
    void RemoveAllListeners() override { listeners.clear(); }
    // Runs a copy of the list, so a handler that adds or removes listeners during the click cannot
    // invalidate the loop.
    void Click() {
        auto copy = listeners;
        for (auto& f : copy) f();
    }
    // Starts true, so a false seen later means the panel itself hid the button.
    bool active = true;
    std::vector<std::function<void()>> listeners;
};

class SharePanelTest : public servicestest::ServicesTest {
protected:
    // The plugin names must match PlayerClass and SharePluginClass in TestSettings, and all of
    // this must be registered before a scene is loaded.
    SharePanelTest() {
        auto player = std::make_shared<Skyhop::NativePlugin>("test.Player");
        player->AddField("currentActivity",
                         Skyhop::NativeObjectPtr(std::make_shared<Skyhop::PlatformObject>("TestActivity")));
        Skyhop::NativeBridge::Register(player);
        auto share = std::make_shared<Skyhop::NativePlugin>("test.Share");
        share->AddMethod("isSocialAvailable", [this](const NativeArgs& args) -> NativeValue {
            std::string package = std::get<std::string>(args[1]);
            // Noted before the possible throw, so a probe that fails is still counted.
            probes.push_back(package);
            if (package == failingPackage) throw Skyhop::NativeBridgeError("probe broke");
            for (const auto& p : installed)
                if (p == package) return true;
            return false;
        });
        share->AddMethod("Share", [this](const NativeArgs& args) -> NativeValue {
            // Throws before anything is recorded, so shares lists only the calls that succeeded.
            if (shareFails) throw Skyhop::NativeBridgeError("share broke");
            // The target is a string only when a particular app is meant. Anything else in that
            // argument is written down as "system".
            const auto* package = std::get_if<std::string>(&args[2]);
            shares.push_back(std::get<std::string>(args[1]) + " -> " + (package ? *package : "system"));
            return std::monostate{};
        });
        Skyhop::NativeBridge::Register(share);
        // Only share_text has a translation; other keys come back unchanged.
        Skyhop::ServiceStrings::SetLookup(
            [](const std::string& key) { return key == "share_text" ? std::string("Climb with me!") : key; });
        // The buttons are wired inside the scene builder, so they are in place before the panel's
        // first frame.
        engine::SceneManager::RegisterScene("ShareScene", [this](engine::Scene& scene) {
            panel = scene.CreateObject("SharePanel")->AddComponent<SharePanelController>();
            Wire(*panel);
        });
    }
    // Fresh buttons for each panel, as each screen has its own.
    void Wire(SharePanelController& p) {
        // The order here is what the accessors below rely on. Each new panel replaces the whole
        // set, so the accessors refer to the panel built last.
        buttons = {std::make_shared<FakeButton>(), std::make_shared<FakeButton>(),
                   std::make_shared<FakeButton>(), std::make_shared<FakeButton>(),
                   std::make_shared<FakeButton>()};
        p.BackButton = buttons[0];
        p.ShareButton = buttons[1];
        p.SharefacebookButton = buttons[2];
        p.ShareVKButton = buttons[3];
        p.ShareOdnoklassnikiButton = buttons[4];
    }
    FakeButton& back() { return *buttons[0]; }
    FakeButton& general() { return *buttons[1]; }
    FakeButton& facebook() { return *buttons[2]; }
    FakeButton& vk() { return *buttons[3]; }
    FakeButton& ok() { return *buttons[4]; }
    // Loads the panel's scene and runs its first frame.
    void OpenPanel() {
        ASSERT_TRUE(harness.LoadScene("ShareScene"));
        harness.Step();
    }

    std::vector<std::string> installed, probes, shares;
    std::string failingPackage;
    bool shareFails = false;
    // Owned by its scene, so it is valid only while that scene is loaded.
    SharePanelController* panel = nullptr;
    std::vector<std::shared_ptr<FakeButton>> buttons;
};

// StorePagePattern from TestSettings with {0} replaced by AppPackage.
const std::string kLink = "https://store.test/apps?id=test.skyhop.app";

TEST_F(SharePanelTest, WithoutSocialAppsOnlyTheGeneralShareShows) {
    OpenPanel();
    // Comparing the whole vector pins the order of the probes as well as their number; the
    // failed-probe test depends on that order.
    EXPECT_EQ(probes,
              (std::vector<std::string>{"com.vkontakte.android", "com.facebook.katana", "ru.ok.android"}));
    EXPECT_FALSE(facebook().active);
    EXPECT_FALSE(vk().active);
    EXPECT_FALSE(ok().active);
    // A hidden button is also left without a handler.
    EXPECT_TRUE(facebook().listeners.empty());
    general().Click();
    EXPECT_EQ(shares, (std::vector<std::string>{"Climb with me! " + kLink + " -> system"}));
}

TEST_F(SharePanelTest, FacebookSharesTheLinkAloneAndTheOthersTheText) {
    installed = {"com.vkontakte.android", "com.facebook.katana", "ru.ok.android"};
    OpenPanel();
    EXPECT_TRUE(facebook().active);
    EXPECT_TRUE(vk().active);
    EXPECT_TRUE(ok().active);
    facebook().Click();
    vk().Click();
    ok().Click();
    // Facebook gets the bare link, while the other two get the translated text, a space and then
    // the link.
    EXPECT_EQ(shares, (std::vector<std::string>{kLink + " -> com.facebook.katana",
                                                "Climb with me! " + kLink + " -> com.vkontakte.android",
                                                "Climb with me! " + kLink + " -> ru.ok.android"}));
}

TEST_F(SharePanelTest, TheProbeRunsOncePerProcessAndLaterPanelsShowTheSame) {
    installed = {"ru.ok.android"};
    OpenPanel();
    EXPECT_EQ(probes.size(), 3u);
    // Changes what the plugin would answer, so a second probe would show up both as six entries in
    // probes and as two more visible buttons.
    installed = {"com.vkontakte.android", "com.facebook.katana", "ru.ok.android"};
    // Another screen's panel: no new probe, and an app installed meanwhile does not appear.
    engine::SceneManager::LoadScene("ShareScene");
    harness.Step(2);
    EXPECT_EQ(probes.size(), 3u);
    EXPECT_TRUE(ok().active);
    EXPECT_FALSE(vk().active);
    EXPECT_FALSE(facebook().active);
}

TEST_F(SharePanelTest, AFailedProbeMakesAllThreeUnavailable) {
    installed = {"com.vkontakte.android", "ru.ok.android"};
    // VK is asked first and answers true before this one throws, yet it must still end up
    // unavailable: one failure discards the answers already received.
    failingPackage = "com.facebook.katana";
    OpenPanel();
    // An optional holding false, not an empty one: the question counts as settled.
    EXPECT_EQ(SharePanelController::IsVkAvailable, std::optional<bool>(false));
    EXPECT_EQ(SharePanelController::IsFacebookAvailable, std::optional<bool>(false));
    EXPECT_EQ(SharePanelController::IsOkAvailable, std::optional<bool>(false));
    EXPECT_FALSE(vk().active);
    EXPECT_FALSE(ok().active);
    general().Click();
    EXPECT_EQ(shares.size(), 1u) << "the general share still works";
}

TEST_F(SharePanelTest, AFailingShareEndsTheClickOnlyAndIsLogged) {
    OpenPanel();
    // Set only after the panel has opened, so the click is the step that fails and not the probe.
    shareFails = true;
    EXPECT_NO_THROW(general().Click());
    EXPECT_TRUE(harness.HasError("share broke"));
    shareFails = false;
    general().Click();
    // One entry and not two, because the failed attempt threw before it was recorded. It also
    // shows that the button still works after an error.
    EXPECT_EQ(shares.size(), 1u);
}

TEST_F(SharePanelTest, DestructionRemovesEveryButtonsListeners) {
    installed = {"com.vkontakte.android", "com.facebook.katana", "ru.ok.android"};
    OpenPanel();
    // Gives the back button a listener of the test's own, so its list is certain to be non-empty
    // before the panel goes.
    back().AddListener([] {});
    // Shared pointers to this panel's five buttons, which keep them readable after the scene is
    // unloaded.
    auto held = buttons;
    engine::SceneManager::UnloadActiveScene();
    for (const auto& b : held) EXPECT_TRUE(b->listeners.empty());
}

}  // namespace
