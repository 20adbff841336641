#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>

#include "engine/core/Scene.h"
#include "engine/ui/UiFactory.h"
#include "scenes/CommonTemplates.h"
#include "services/ads/HouseAdSdk.h"
#include "testing/TestHarness.h"
#include "testing/UiTesting.h"
#include "tests/services/ServicesFixture.h"

namespace servicesui {

// A headless engine with the UI and scripted input, the services' test settings, and a screen scene as
// the game builds them (canvas, safe area, transition cover). The providers' timers run on the frame
// clock, so stepping frames moves them on.
class ServicesUiTest : public ::testing::Test {
protected:
    engine::TestHarness h;
    engine::ui::UiTestDriver ui{h};
    Skyhop::CommonTemplates::ScreenCanvas screen;

    ServicesUiTest() { Skyhop::PlatformSettings::Set(servicestest::TestSettings()); }

    // Loads a screen scene named `name`; `extra` adds to it. Runs its first frame.
    void LoadScreen(const std::string& name = "ServicesUiScreen",
                    std::function<void(Skyhop::CommonTemplates::ScreenCanvas&)> extra = {}) {
        engine::SceneManager::RegisterScene(name, [this, extra = std::move(extra)](engine::Scene&) {
            screen = Skyhop::CommonTemplates::CreateScreenCanvas("Canvas");
            if (extra) extra(screen);
        });
        ASSERT_TRUE(h.LoadScene(name));
        h.Step();
    }

    // House-ad config with two known creatives, full fill and no dice.
    static Skyhop::HouseAds::HouseAdConfig Config(std::function<void(const std::string&)> open = {}) {
        Skyhop::HouseAds::HouseAdConfig c;
        c.timing = servicestest::TestSettings().HouseAds;
        c.creatives = {Skyhop::HouseAds::HouseCreative{"a", "Creative A", "Text of A", "#2E7D5B", "pkg.a"},
                       Skyhop::HouseAds::HouseCreative{"b", "Creative B", "Text of B", "#3A5BA0", ""}};
        c.random = [] { return 0.5; };
        c.openStorePage = std::move(open);
        return c;
    }
};

}  // namespace servicesui
