// The transition overlay: its two clips, their end events and the remembered done callback.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ui/Animator.h"
#include "scenes/CommonTemplates.h"
#include "tests/ui/UiFixture.h"

namespace uitest {
namespace {

namespace ui = engine::ui;
namespace templates = Skyhop::CommonTemplates;

// Follows the cover over a screen as its appearing and disappearing clips run, then checks the
// animator's own rules for events and state ends. The fixture builds a screen with an active cover
// and a button beneath it; callbacks made by Note append to ran, which shows which of them ran and
// in what order. Tests move time with StepSeconds or Advance. The appearing clip is expected to
// end between 0.25 and 0.35 s and the disappearing one within 0.35 s, so steps of 0.4 or 0.5 s
// carry either past its end.
class TransitionTest : public UiTest {
protected:
    templates::ScreenCanvas screen;
    Skyhop::SceneTransitionController* overlay = nullptr;
    engine::Button* button = nullptr;
    std::vector<std::string> ran;

    void SetUp() override {
        Load([this](engine::Scene&) {
            screen = templates::CreateScreenCanvas("Canvas");
            overlay = screen.transition;
            button = ui::CreateButton(screen.safeArea->sceneObject(), "Button", "Go");
        });
    }
    float Alpha() { return overlay->sceneObject()->GetComponent<engine::CanvasGroup>()->alpha; }
    // Tells whether the overlay object is active, not whether it can be seen: at the start of the
    // appearing clip it is shown with alpha 0.
    bool Shown() { return overlay->sceneObject()->activeSelf(); }
    Skyhop::DoneCallback Note(std::string what) {
        // The text is copied into the callback, which outlives this call; ran is reached through
        // the fixture.
        return [this, what] { ran.push_back(what); };
    }
};

TEST_F(TransitionTest, AuthoredCoveringAndDisappearUncovers) {
    EXPECT_TRUE(Shown());
    EXPECT_EQ(Alpha(), 1);
    int clicks = 0;
    button->onClick.AddListener([&] { ++clicks; });
    // Click reports true even when the cover takes the press, so the listener's count is what
    // tells.
    ASSERT_TRUE(ui.Click(button->sceneObject()));
    EXPECT_EQ(clicks, 0);  // the cover swallows presses

    overlay->PlayDisappearAnimation(Note("uncovered"));
    h.StepSeconds(0.15);
    EXPECT_TRUE(Shown());
    EXPECT_GT(Alpha(), 0.05f);
    EXPECT_LT(Alpha(), 0.95f);
    EXPECT_TRUE(ran.empty());
    h.StepSeconds(0.2);
    EXPECT_EQ(ran, (std::vector<std::string>{"uncovered"}));
    EXPECT_FALSE(Shown());
    EXPECT_FALSE(overlay->hasDoneCallback());
    // The hidden cover no longer catches pointers, so the same click now reaches the button.
    ASSERT_TRUE(ui.Click(button->sceneObject()));
    EXPECT_EQ(clicks, 1);
}

TEST_F(TransitionTest, AppearRunsItsCallbackOnceAndKeepsCovering) {
    overlay->PlayDisappearAnimation();
    h.StepSeconds(0.5);
    ASSERT_FALSE(Shown());

    overlay->PlayAppearAnimation(Note("covered"));
    EXPECT_TRUE(Shown());
    EXPECT_EQ(Alpha(), 0);  // from its start at once
    h.StepSeconds(0.25);
    EXPECT_TRUE(ran.empty());
    h.StepSeconds(0.1);
    EXPECT_EQ(ran, (std::vector<std::string>{"covered"}));
    // The extra second would reveal a callback that runs again or a cover that hides itself.
    h.StepSeconds(1);
    EXPECT_EQ(ran.size(), 1u);
    EXPECT_TRUE(Shown());
    EXPECT_EQ(Alpha(), 1);
}

TEST_F(TransitionTest, SecondAppearReplacesTheRememberedCallback) {
    overlay->PlayDisappearAnimation();
    h.StepSeconds(0.5);
    overlay->PlayAppearAnimation(Note("first"));
    h.StepSeconds(0.2);
    const float midway = Alpha();
    overlay->PlayAppearAnimation(Note("second"));  // restarts from the beginning
    // Alpha rises from 0 while covering, so a lower value shows that the clip restarted.
    EXPECT_LT(Alpha(), midway);
    h.StepSeconds(0.2);
    EXPECT_TRUE(ran.empty());  // the first one's time has passed: it was replaced, not run
    h.StepSeconds(0.2);
    EXPECT_EQ(ran, (std::vector<std::string>{"second"}));
    h.StepSeconds(1);
    EXPECT_EQ(ran.size(), 1u);
}

TEST_F(TransitionTest, NoCallbackEndsHiddenOrCovering) {
    overlay->PlayDisappearAnimation(nullptr);
    h.StepSeconds(0.5);
    EXPECT_FALSE(Shown());
    overlay->PlayAppearAnimation(nullptr);
    h.StepSeconds(0.5);
    EXPECT_TRUE(Shown());
    EXPECT_EQ(Alpha(), 1);
    // Playing without a callback is allowed and must not log an error.
    EXPECT_TRUE(h.errors().empty());
}

// The in-scene restart: cover, do the work while covered, uncover from the callback.
TEST_F(TransitionTest, CallbackThatUncoversAgainFinishesHidden) {
    overlay->PlayDisappearAnimation();
    h.StepSeconds(0.5);
    overlay->PlayAppearAnimation([this] {
        ran.push_back("covered");
        overlay->PlayDisappearAnimation(Note("uncovered"));
    });
    // About 0.3 s of this goes to covering, so uncovering has begun but not ended.
    h.StepSeconds(0.4);
    EXPECT_EQ(ran, (std::vector<std::string>{"covered"}));
    // The overlay has to let go of a callback before running it: clearing it afterwards would drop
    // the one the callback has just set.
    EXPECT_TRUE(overlay->hasDoneCallback());  // the new one, kept
    h.StepSeconds(0.4);
    EXPECT_EQ(ran, (std::vector<std::string>{"covered", "uncovered"}));
    EXPECT_FALSE(Shown());
}

TEST_F(TransitionTest, ScreenChangeLoadsTheNextSceneBehindTheCover) {
    overlay->PlayDisappearAnimation();
    h.StepSeconds(0.5);
    engine::SceneManager::RegisterScene("TransitionNext", [](engine::Scene&) {
        templates::ScreenCanvas next = templates::CreateScreenCanvas("NextCanvas");
        next.transition->PlayDisappearAnimation();  // as a screen's Start would
    });
    overlay->PlayAppearAnimation([] { engine::SceneManager::LoadScene("TransitionNext"); });
    h.StepSeconds(0.4);
    ASSERT_EQ(h.scene()->name(), "TransitionNext");
    // The overlay field belongs to the scene that was left, so the new cover is looked up by path.
    engine::SceneObject* cover = h.Find("NextCanvas/SceneTransition");
    ASSERT_TRUE(cover);
    EXPECT_TRUE(cover->activeSelf());
    h.StepSeconds(0.4);
    EXPECT_FALSE(cover->activeSelf());
}

TEST(Animator, EventsRunInOrderAndEndsAreReported) {
    engine::TestHarness h;
    struct Receiver : engine::Behaviour, engine::IAnimationEventReceiver {
        std::vector<std::string> got;
        bool OnAnimationEvent(std::string_view name) override {
            // Returning false tells the animator that nobody took the event, which it logs as an
            // error.
            if (name == "Unknown") return false;
            got.emplace_back(name);
            return true;
        }
    };
    engine::SceneManager::RegisterScene("AnimatorTest", [](engine::Scene& s) {
        engine::SceneObject* o = s.CreateObject("Thing");
        o->AddComponent<Receiver>();
        o->AddComponent<engine::Animator>();
    });
    ASSERT_TRUE(h.LoadScene("AnimatorTest"));
    auto* animator = h.FindObjectOfType<engine::Animator>();
    auto* receiver = h.FindObjectOfType<Receiver>();
    auto clip = std::make_shared<engine::AnimationClip>();
    clip->duration = 1;
    // The curve runs from 1 at 0 s to 3 at 1 s, so half way the scale is 2.
    clip->bindings.push_back(
        engine::AnimationBinding::UniformScale(engine::AnimationCurve::Linear(0, 1, 1, 3)));
    // Listed out of time order, yet they fire by time.
    clip->events = {{1.0f, "End"}, {0.0f, "Begin"}, {0.5f, "Middle"}, {0.75f, "Unknown"}};
    animator->AddState("Grow", clip);
    std::vector<std::string> ended;
    animator->onStateEnd.Subscribe([&](const std::string& s) { ended.push_back(s); });

    animator->Play("Grow");
    EXPECT_EQ(animator->transform().localScale().x, 1);
    // Both ends of the advanced span count: the events at 0 and at exactly 0.5 fire here.
    animator->Advance(0.5f);
    EXPECT_EQ(receiver->got, (std::vector<std::string>{"Begin", "Middle"}));
    EXPECT_NEAR(animator->transform().localScale().x, 2, 1e-5f);
    // This reaches 1.1 s, past the duration of 1: the remaining events fire, the scale stops at 3
    // and the state ends once.
    animator->Advance(0.6f);
    EXPECT_EQ(receiver->got, (std::vector<std::string>{"Begin", "Middle", "End"}));
    EXPECT_TRUE(h.HasError("no receiver for event 'Unknown'"));
    EXPECT_EQ(animator->transform().localScale().x, 3);
    EXPECT_FALSE(animator->isPlaying());
    EXPECT_EQ(ended, (std::vector<std::string>{"Grow"}));
    animator->Advance(1);  // stopped: nothing more
    EXPECT_EQ(receiver->got.size(), 3u);

    h.ClearLog();
    animator->Play("Missing");
    EXPECT_TRUE(h.HasError("no state 'Missing'"));
    // A failed Play leaves the last state in place.
    EXPECT_EQ(animator->currentState(), "Grow");
}

}  // namespace
}  // namespace uitest
