// Every "Build your level" button of the game opens the my-levels screen.
#include "tests/mylevels/MyLevelsFixture.h"

namespace {

using namespace mylevelstest;

// Clicks through from three different scenes on one harness, each loaded afresh.
TEST_F(MyLevelsTest, EveryBuildYourLevelButtonOpensTheMyLevelsScreen) {
    struct Case {
        const char* scene;
        const char* button;
    };
    for (const Case& c : {Case{"MainScene", "Menu/BuildingGameButton"},
                          Case{"CommunityLevelsScene", "Canvas/SafeArea/BuildYourLevelButton"},
                          Case{"CompletePassingLevelScene", "Canvas/SafeArea/Panel/BuildYourLevelButton"}}) {
        ASSERT_TRUE(harness.LoadScene(c.scene)) << c.scene;
        harness.StepSeconds(0.5);
        ASSERT_TRUE(ui.Click(c.button)) << c.scene;
        // Leaves time for the scene change that the click starts. Checked any sooner, the old
        // scene might still be the current one.
        harness.StepSeconds(0.6);
        // Fatal, because the next line reads the scene's name.
        ASSERT_NE(harness.scene(), nullptr);
        EXPECT_EQ(harness.scene()->name(), "BuildingGameMyLevelsScene") << c.scene;
        EXPECT_NE(Screen(), nullptr) << c.scene;
    }
}

}  // namespace
