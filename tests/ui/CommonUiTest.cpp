// The shared screen components: safe-area fitting, the FPS readout, the alerts, the loading indicator
// and button-listener cleanup.
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/Time.h"
#include "scenes/CommonTemplates.h"
#include "tests/ui/UiFixture.h"
#include "ui/ButtonExtentions.h"
#include "ui/FPSCounter.h"
#include "ui/LoadingIndicatorController.h"
#include "ui/Toast.h"
#include "engine/core/Application.h"
#include "engine/platform/OpenUrl.h"

namespace uitest {
namespace {

using engine::Rect;
using engine::Vector2;
namespace ui = engine::ui;
namespace templates = Skyhop::CommonTemplates;

class ScreenTest : public UiTest {
protected:
    templates::ScreenCanvas screen;
    engine::CanvasScaler* scaler = nullptr;
    engine::RectTransform* panel = nullptr;

    void LoadScreen(std::function<void()> more = {}) {
        Load([this, more](engine::Scene&) {
            screen = templates::CreateScreenCanvas("Canvas");
            scaler = screen.canvas->sceneObject()->GetComponent<engine::CanvasScaler>();
            scaler->matchWidthOrHeight = 0.5f;
            // Straight under the canvas, so its fitted anchors are fractions of the whole screen.
            panel = ui::CreateRect(screen.canvas->sceneObject(), "Panel");
            panel->transform().SetAsFirstSibling();  // the overlay stays the last child
            screen.safeAreaController->Rects.push_back(panel);
            if (more) more();
        });
    }
};

TEST_F(ScreenTest, FullScreenSafeAreaGivesWholeAnchorsAndMatchZeroOnce) {
    LoadScreen();
    EXPECT_EQ(panel->anchorMin, Vector2(0, 0));
    EXPECT_EQ(panel->anchorMax, Vector2(1, 1));
    EXPECT_EQ(scaler->matchWidthOrHeight, 0);
    EXPECT_EQ(screen.safeAreaController->currentSafeArea(), (Rect{0, 0, 1280, 720}));

    // With the safe area unchanged nothing is touched again.
    panel->SetAnchors({0.2f, 0.2f}, {0.4f, 0.4f});
    scaler->matchWidthOrHeight = 0.7f;
    h.Step(3);
    EXPECT_EQ(panel->anchorMin, Vector2(0.2f, 0.2f));
    EXPECT_EQ(scaler->matchWidthOrHeight, 0.7f);
}

TEST_F(ScreenTest, SafeAreaChangesRefitThePanels) {
    LoadScreen();
    struct Case {
        const char* name;
        int width, height;
        Rect safe;
        Vector2 anchorMin, anchorMax;
        float match;
    };
    const std::vector<Case> cases = {
        {"90% of the height", 1280, 720, {0, 36, 1280, 648}, {0, 0.05f}, {1, 0.95f}, 0.2f},
        {"a phone notch on the left", 2400, 1080, {120, 0, 2160, 1080}, {0.05f, 0}, {0.95f, 1}, 0.2f},
        {"whole screen again", 2400, 1080, {0, 0, 2400, 1080}, {0, 0}, {1, 1}, 0},
        // A minimised window has no size: the last fit stays (no NaN anchors), and is redone on return.
        {"zero-size screen", 0, 0, {0, 0, 0, 0}, {0, 0}, {1, 1}, 0},
        {"zero-size screen, stale safe area", 0, 0, {0, 36, 1280, 648}, {0, 0}, {1, 1}, 0},
        {"back from zero size", 1280, 720, {0, 36, 1280, 648}, {0, 0.05f}, {1, 0.95f}, 0.2f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui.SetScreenSize(c.width, c.height);
        engine::Screen::SetSafeArea(c.safe);
        h.Step();
        EXPECT_NEAR(panel->anchorMin.x, c.anchorMin.x, 1e-5f);
        EXPECT_NEAR(panel->anchorMin.y, c.anchorMin.y, 1e-5f);
        EXPECT_NEAR(panel->anchorMax.x, c.anchorMax.x, 1e-5f);
        EXPECT_NEAR(panel->anchorMax.y, c.anchorMax.y, 1e-5f);
        EXPECT_NEAR(screen.safeArea->anchorMax.y, c.anchorMax.y, 1e-5f);
        EXPECT_NEAR(scaler->matchWidthOrHeight, c.match, 1e-5f);
        // The fitted panel covers exactly the safe area on screen.
        if (c.width > 0) EXPECT_TRUE(RectNear(ScreenRect(panel->sceneObject()), c.safe, 0.05f));
    }
}

TEST_F(ScreenTest, FpsReadoutShowsAboutSixtyAtSixtyFramesPerSecond) {
    Skyhop::FPSCounter* counter = nullptr;
    engine::Text* text = nullptr;
    LoadScreen([&] {
        text = ui::CreateText(screen.safeArea->sceneObject(), "FPS", "placeholder");
        counter = text->sceneObject()->AddComponent<Skyhop::FPSCounter>();
    });
    EXPECT_EQ(text->text(), "");  // cleared before the first frame, nothing measured yet
    h.StepSeconds(0.4);
    EXPECT_EQ(text->text(), "");
    h.StepSeconds(0.7);  // past the second period: a whole half second of steady frames
    EXPECT_NEAR(counter->currentFps(), 60, 2);
    EXPECT_EQ(text->text(), std::to_string(counter->currentFps()) + " FPS");

    // At 30 frames per second it reads about 30.
    h.SetFrameTime(1.0 / 30);
    h.StepSeconds(1.1);
    EXPECT_NEAR(counter->currentFps(), 30, 2);
}

TEST_F(ScreenTest, LoadingIndicatorSpinsClockwiseAtNinetyDegreesASecond) {
    engine::Image* spinner = nullptr;
    LoadScreen([&] {
        spinner = ui::CreateSpriteImage(screen.safeArea->sceneObject(), "Spinner",
                                        engine::Theme::Get().spinnerSprite);
        spinner->rectTransform()->Place({0.5f, 0.5f}, {0, 0}, {100, 100});
        spinner->sceneObject()->AddComponent<Skyhop::LoadingIndicatorController>();
    });
    h.StepSeconds(0.5);
    const float turned = engine::Time::time() * 90;  // every frame so far, the loading one too
    // About its own back axis: the object's right vector turns towards screen-down.
    const engine::Vector3 right = spinner->transform().right();
    EXPECT_NEAR(right.x, std::cos(turned * engine::Deg2Rad), 1e-3f);
    EXPECT_NEAR(right.y, -std::sin(turned * engine::Deg2Rad), 1e-3f);
    EXPECT_NEAR(right.z, 0, 1e-5f);
    // What is drawn turns with it, about the centre of the screen.
    const engine::Rect box = ScreenRect(spinner->sceneObject());
    EXPECT_NEAR(box.x + box.width / 2, 640, 0.01f);
    EXPECT_GT(box.width, 100 + 10);  // a turned square's bounds are wider than the square
}

TEST_F(ScreenTest, AlertTemplatesWireTheirWidgetsAndSitUnderTheOverlay) {
    LoadScreen();
    Skyhop::MessageAlertController* alert =
        templates::InstantiateBelowOverlay(templates::MessageAlert(), screen);
    ASSERT_TRUE(alert);
    ASSERT_TRUE(alert->MessageText && alert->OkButton);
    alert->MessageText->SetText("Что-то пошло не так");
    engine::SceneObject* canvas = screen.canvas->sceneObject();
    EXPECT_EQ(screen.transition->transform().GetSiblingIndex(), canvas->childCount() - 1);
    EXPECT_EQ(alert->transform().GetSiblingIndex(), canvas->childCount() - 2);

    // The overlay still covers after the load; uncover it, then OK can be pressed by its path.
    screen.transition->PlayDisappearAnimation();
    h.StepSeconds(0.5);
    int pressed = 0;
    engine::Ref<engine::SceneObject> alertObject(alert->sceneObject());
    alert->OkButton->onClick.AddListener([&] {
        ++pressed;
        engine::Object::Destroy(alertObject.get());
    });
    ASSERT_TRUE(ui.Click("Canvas/MessageAlert/Panel/OkButton"));
    EXPECT_EQ(pressed, 1);
    EXPECT_FALSE(alertObject);

    // The yes/no alert puts its buttons side by side.
    Skyhop::YesNoAlertController* ask = templates::InstantiateBelowOverlay(templates::YesNoAlert(), screen);
    ASSERT_TRUE(ask->YesButton && ask->NoButton && ask->MessageText);
    h.Step();
    EXPECT_LT(ScreenRect(ask->YesButton->sceneObject()).x, ScreenRect(ask->NoButton->sceneObject()).x);
    int said = 0;
    ask->NoButton->onClick.AddListener([&] { said = 2; });
    ASSERT_TRUE(ui.Click("YesNoAlert/Panel/NoButton"));
    EXPECT_EQ(said, 2);
}

TEST_F(ScreenTest, AlertsRemoveTheirButtonListenersWhenTheyGo) {
    LoadScreen();
    Skyhop::YesNoAlertController* ask = templates::YesNoAlert().Instantiate(screen.canvas->sceneObject());
    auto owner = std::make_shared<int>(0);
    ask->YesButton->onClick.AddListener([owner] {});
    ask->NoButton->onClick.AddListener([owner] {});
    engine::Ref<engine::Button> yes = ask->YesButton, no = ask->NoButton;
    // Only the controller goes: its buttons stay, without the listeners.
    engine::Object::Destroy(ask);
    h.Step();
    ASSERT_TRUE(yes && no);
    EXPECT_EQ(yes->onClick.listenerCount(), 0u);
    EXPECT_EQ(no->onClick.listenerCount(), 0u);
    EXPECT_EQ(owner.use_count(), 1);

    Skyhop::MessageAlertController* alert =
        templates::MessageAlert().Instantiate(screen.canvas->sceneObject());
    engine::Ref<engine::Button> ok = alert->OkButton;
    ok->onClick.AddListener([] {});
    engine::Object::Destroy(alert);
    h.Step();
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->onClick.listenerCount(), 0u);
}

// A link that cannot open says so: the failure reaches the app's hook, which shows a toast that goes.
TEST_F(ScreenTest, AnAddressThatCannotOpenEndsInAToastThatGoes) {
    LoadScreen();
    std::vector<std::string> reported;
    engine::Application::SetUrlNotOpenedHook([&](const std::string& url) {
        reported.push_back(url);
        Skyhop::Toast::Show("No browser: " + url);
    });
    engine::Application::SetOpenUrlHook(nullptr);
    engine::Application::OpenURL("https://example.org/privacy");
    EXPECT_FALSE(engine::OpenUrlWithSystem("file:///etc/passwd"));
    h.Step();
    EXPECT_EQ(reported, (std::vector<std::string>{"https://example.org/privacy", "file:///etc/passwd"}));

    // The second replaced the first, and it draws over the screen without taking its clicks.
    std::vector<Skyhop::Toast*> toasts = h.scene()->FindObjectsOfType<Skyhop::Toast>();
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_EQ(toasts[0]->message(), "No browser: file:///etc/passwd");
    EXPECT_EQ(ui::FindWidget("Toast/Panel/Text")->GetComponent<engine::Text>()->text(),
              "No browser: file:///etc/passwd");
    EXPECT_GT(toasts[0]->GetComponent<engine::Canvas>()->sortingOrder, 0);
    h.StepSeconds(Skyhop::Toast::DefaultSeconds + 0.2);
    EXPECT_TRUE(h.scene()->FindObjectsOfType<Skyhop::Toast>().empty());
}

TEST_F(ScreenTest, DisposeOnClickLeavesMissingButtonsAlone) {
    LoadScreen();
    engine::Button* b = ui::CreateButton(screen.safeArea->sceneObject(), "B", "B");
    b->onClick.AddListener([] {});
    b->onClick.AddListener([] {});
    Skyhop::ButtonExtentions::DisposeOnClick(b);
    EXPECT_EQ(b->onClick.listenerCount(), 0u);

    // A button destroyed this frame reads as gone: its list is not touched.
    b->onClick.AddListener([] {});
    engine::Object::Destroy(b->sceneObject());
    Skyhop::ButtonExtentions::DisposeOnClick(b);
    EXPECT_EQ(b->onClick.listenerCount(), 1u);  // still in memory until the end of the frame
    Skyhop::ButtonExtentions::DisposeOnClick(nullptr);
    Skyhop::ButtonExtentions::DisposeOnClick(engine::Ref<engine::Button>());
    h.Step();
    EXPECT_TRUE(h.errors().empty());
}

}  // namespace
}  // namespace uitest
