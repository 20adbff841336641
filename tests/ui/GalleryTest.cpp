// The UiGallery scene end to end, the way other screens' tests will drive theirs.
#include <gtest/gtest.h>

#include "app/AppScenes.h"
#include "app/UiGalleryScene.h"
#include "tests/ui/UiFixture.h"

namespace uitest {
namespace {

namespace ui = engine::ui;

// Every test gets a new fixture from gtest, so each one starts with its own engine and a newly
// loaded gallery. The driver is built from the harness, so `h` has to stay declared before `ui`.
class GalleryTest : public ::testing::Test {
protected:
    engine::TestHarness h;
    ui::UiTestDriver ui{h};

    void SetUp() override {
        Skyhop::Cli::RegisterAppScenes();
        ASSERT_TRUE(h.LoadScene(Skyhop::Cli::AppScenes::UiGallery));
        h.StepSeconds(0.5);  // the cover fades away first
    }
    // A missing label reads as "?", so a comparison fails with a visible value instead of reading
    // an empty optional.
    std::string Status() { return ui.TextOf("Canvas/SafeArea/Side/Status").value_or("?"); }
};

TEST_F(GalleryTest, OpensUncoveredWithEveryWidget) {
    EXPECT_FALSE(h.Find("Canvas/SceneTransition")->activeSelf());
    for (const char* path : {"Widgets/Viewport/Content/Paragraph", "MessageButton", "QuestionButton",
                             "TransitionButton", "DisabledButton", "SliderRow/Slider", "NameInput",
                             "Grid/Picture", "Grid/SlicedPanel", "Side/LoadingIndicator", "Side/FPS"}) {
        SCOPED_TRACE(path);
        EXPECT_TRUE(ui::FindWidget(path));
    }
    h.StepSeconds(1);
    EXPECT_NE(ui.TextOf("Side/FPS").value_or(""), "");
    EXPECT_TRUE(h.errors().empty());
}

TEST_F(GalleryTest, MessageAndQuestionAlertsComeAndGo) {
    ASSERT_TRUE(ui.Click("MessageButton"));
    engine::SceneObject* alert = h.Find("Canvas/MessageAlert");
    ASSERT_TRUE(alert);
    // Below the cover, above the screen's panels.
    engine::SceneObject* canvas = h.Find("Canvas");
    // The last of n children has index n - 1 and is the cover, so the alert belongs at n - 2: with
    // five children the cover is 4 and the alert 3.
    EXPECT_EQ(alert->transform().GetSiblingIndex(), canvas->childCount() - 2);
    // The backdrop swallows presses meant for the screen.
    ASSERT_TRUE(ui.Click("QuestionButton"));
    // Click returns true even when the backdrop takes the press, so the missing YesNoAlert is the
    // real proof.
    EXPECT_FALSE(h.Find("Canvas/YesNoAlert"));
    ASSERT_TRUE(ui.Click("Canvas/MessageAlert/Panel/OkButton"));
    EXPECT_FALSE(h.Find("Canvas/MessageAlert"));
    EXPECT_EQ(Status(), "Message closed");

    ASSERT_TRUE(ui.Click("QuestionButton"));
    ASSERT_TRUE(ui.Click("Canvas/YesNoAlert/Panel/YesButton"));
    EXPECT_EQ(Status(), "Answered yes");
    EXPECT_FALSE(h.Find("Canvas/YesNoAlert"));
}

TEST_F(GalleryTest, TransitionButtonCoversAndUncovers) {
    // The cover is switched on and off, not recreated, so this pointer serves for the whole test.
    engine::SceneObject* cover = h.Find("Canvas/SceneTransition");
    engine::SceneObject* button = ui::FindWidget("TransitionButton");
    ASSERT_TRUE(ui::ScrollIntoView(button));  // it may sit below the fold
    ASSERT_TRUE(ui.Click(button));
    EXPECT_TRUE(cover->activeSelf());
    // The first 0.35 s ends after the screen is fully covered, the second after the cover has gone
    // again.
    h.StepSeconds(0.35);
    EXPECT_EQ(Status(), "Covered, uncovering");
    h.StepSeconds(0.35);
    EXPECT_FALSE(cover->activeSelf());
}

TEST_F(GalleryTest, SliderAndNameFieldReport) {
    auto* slider = ui::FindWidget("SliderRow/Slider")->GetComponent<engine::Slider>();
    // 3.25 is exact in binary, so the label can be compared as text without a tolerance.
    slider->SetValue(3.25f);
    EXPECT_EQ(ui.TextOf("SliderRow/Value"), "3.25");
    ASSERT_TRUE(ui::ScrollIntoView(ui::FindWidget("NameInput")));
    ASSERT_TRUE(ui.Click("NameInput"));
    ui.Type("Аня");
    ui.TapKey(engine::KeyCode::Return);
    EXPECT_EQ(Status(), "Name: Аня");
}

}  // namespace
}  // namespace uitest
