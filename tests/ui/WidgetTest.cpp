// Widgets driven the way a player drives them: pointer input on the screen positions of widgets.
#include <gtest/gtest.h>

#include <vector>

#include "engine/input/Input.h"
#include "engine/ui/EventSystem.h"
#include "tests/ui/UiFixture.h"

namespace uitest {
namespace {

using engine::SceneObject;
using engine::Vector2;
namespace ui = engine::ui;

// Builds Canvas/Panel/OkButton with two listeners that append 1 and 2 to `calls`. One click
// therefore adds exactly the pair {1, 2}, which shows both how many clicks got through and in
// which order the listeners ran.
class ButtonTest : public UiTest {
protected:
    engine::Button* button = nullptr;
    engine::Image* panel = nullptr;
    std::vector<int> calls;

    void SetUp() override {
        // Load runs this builder while the scene loads and then steps one frame, so `button` and
        // `panel` are set and laid out by the time the listeners are attached below.
        Load([this](engine::Scene&) {
            engine::Canvas* canvas = ui::CreateCanvas("Canvas");
            panel = ui::CreatePanel(canvas->sceneObject(), "Panel");
            button = ui::CreateButton(panel->sceneObject(), "OkButton", "OK");
            button->rectTransform()->Place({0.5f, 0.5f}, {100, -50}, {300, 90});
        });
        button->onClick.AddListener([this] { calls.push_back(1); });
        button->onClick.AddListener([this] { calls.push_back(2); });
    }
};

TEST_F(ButtonTest, ClickByPathRunsListenersInOrder) {
    ASSERT_TRUE(ui.Click("Canvas/Panel/OkButton"));
    EXPECT_EQ(calls, (std::vector<int>{1, 2}));

    // A short path finds the widget too; a third listener removed again never runs.
    auto token = button->onClick.AddListener([this] { calls.push_back(3); });
    // The token from AddListener names just the third listener, so the first two stay attached and
    // keep their order.
    button->onClick.RemoveListener(token);
    ASSERT_TRUE(ui.Click("OkButton"));
    // `calls` is not cleared between the clicks, so the second pair follows the first.
    EXPECT_EQ(calls, (std::vector<int>{1, 2, 1, 2}));

    button->onClick.RemoveAllListeners();
    // Click still succeeds with no listeners left: it reports that the widget was found and
    // clicked, not that something reacted.
    ASSERT_TRUE(ui.Click("OkButton"));
    EXPECT_EQ(calls.size(), 4u);
    EXPECT_FALSE(ui.Click("Canvas/NoSuchButton"));
}

TEST_F(ButtonTest, ReleasingAwayFromTheButtonIsNoClick) {
    auto at = ui::WidgetInputPosition(button->sceneObject());
    // The position comes back in a form that can be empty, so it is checked before it is
    // dereferenced.
    ASSERT_TRUE(at);
    ui.input().MoveMouseTo(*at);
    ui.input().PressMouseButton();
    // A frame runs after the press, after the move and after the release, so the button meets them
    // as three separate stages of one gesture.
    ui.Step();
    EXPECT_TRUE(button->isPointerDown());
    ui.input().MoveMouseTo({5, 5});
    ui.Step();
    ui.input().ReleaseMouseButton();
    ui.Step();
    EXPECT_TRUE(calls.empty());

    // A finger tap is a click like the mouse's.
    ASSERT_TRUE(ui.Tap(button->sceneObject(), 3));
    // `calls` was empty until the tap, so this pair comes from the finger alone.
    EXPECT_EQ(calls, (std::vector<int>{1, 2}));
}

// Each case switches the button off in one way; the click at its place must do nothing, and once the
// case is undone the same click must work (so the position was right all along).
TEST_F(ButtonTest, HiddenOrNonInteractableButtonIgnoresClicks) {
    // Made by the last case on its first use and captured by reference, so undoing that case
    // reaches the same object.
    SceneObject* cover = nullptr;
    struct Case {
        const char* name;
        std::function<void(bool off)> set;
    };
    // The order of the cases matters: "group blocks no raycasts" uses the CanvasGroup that "group
    // not interactable" adds to the panel, and does not look for a missing one.
    const std::vector<Case> cases = {
        {"button hidden", [&](bool off) { button->sceneObject()->SetActive(!off); }},
        {"parent hidden", [&](bool off) { panel->sceneObject()->SetActive(!off); }},
        {"not interactable", [&](bool off) { button->SetInteractable(!off); }},
        {"button component disabled", [&](bool off) { button->SetEnabled(!off); }},
        {"group not interactable",
         [&](bool off) {
             auto* g = panel->sceneObject()->GetComponent<engine::CanvasGroup>();
             // Added on the first call only; the undoing call finds the same group and switches it
             // back on.
             if (!g) g = panel->sceneObject()->AddComponent<engine::CanvasGroup>();
             g->interactable = !off;
         }},
        {"group blocks no raycasts",
         [&](bool off) { panel->sceneObject()->GetComponent<engine::CanvasGroup>()->blocksRaycasts = !off; }},
        {"covered by a later sibling",
         [&](bool off) {
             // Created under the canvas after the panel, which makes it the later sibling that
             // receives the pointer in place of the button.
             if (!cover) cover = ui::CreateImage(h.Find("Canvas"), "Cover", {0, 0, 0, 0})->sceneObject();
             cover->SetActive(off);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        calls.clear();
        c.set(true);
        // Gives the switched state a frame to take effect before the click is aimed.
        h.Step();
        // The result is not asserted here, because the click is meant to reach nothing; the click
        // after the case is undone must succeed.
        ui::ClickWidget(button->sceneObject());
        ui.Step(2);
        EXPECT_TRUE(calls.empty());
        c.set(false);
        h.Step();
        ASSERT_TRUE(ui.Click(button->sceneObject()));
        EXPECT_EQ(calls, (std::vector<int>{1, 2}));
    }
}

// The lock stops the mouse path only: the same button still answers a tap while the cursor is
// locked.
TEST_F(ButtonTest, LockedCursorClicksNothingButFingersStillDo) {
    engine::Cursor::SetLockState(engine::CursorLockMode::Locked);
    ui::ClickWidget(button->sceneObject());
    ui.Step(2);
    EXPECT_TRUE(calls.empty());
    ASSERT_TRUE(ui.Tap(button->sceneObject()));
    EXPECT_EQ(calls, (std::vector<int>{1, 2}));
    engine::Cursor::SetLockState(engine::CursorLockMode::None);
    ASSERT_TRUE(ui.Click(button->sceneObject()));
    // Two calls come from the tap and two from the mouse click after unlocking; the locked click
    // added none.
    EXPECT_EQ(calls.size(), 4u);
}

TEST_F(ButtonTest, NonInteractableButtonShowsTheDisabledTint) {
    button->SetInteractable(false);
    // The tint is read after a frame has run with the new state, here and after switching back.
    h.Step();
    EXPECT_EQ(button->currentState(), engine::Selectable::State::Disabled);
    EXPECT_EQ(button->targetGraphic->stateTint(), button->colors.disabledColor);
    button->SetInteractable(true);
    h.Step();
    EXPECT_EQ(button->targetGraphic->stateTint(), button->colors.normalColor);
}

// A list with round numbers: 20 items of 100 pixels make 2000 pixels of content in a 400 pixel
// view, which leaves 1600 pixels to scroll. The normalised positions in these tests are distances
// divided by that 1600.
class ScrollTest : public UiTest {
protected:
    engine::ScrollRect* scroll = nullptr;
    std::vector<engine::Button*> items;
    int clicked = -1;

    void SetUp() override {
        Load([this](engine::Scene&) {
            engine::Canvas* canvas = ui::CreateCanvas("Canvas");
            scroll = ui::CreateScrollView(canvas->sceneObject(), "List");
            scroll->rectTransform()->Place({0.5f, 0.5f}, {0, 0}, {600, 400});
            auto* group = scroll->content->sceneObject()->GetComponent<engine::VerticalLayoutGroup>();
            // Padding or spacing would add to the content height and break the 2000 and 1600 the
            // tests count on.
            group->padding = {};
            group->spacing = 0;
            for (int i = 0; i < 20; ++i) {
                engine::Button* b = ui::CreateButton(scroll->content->sceneObject(),
                                                     "Item" + std::to_string(i), "Item " + std::to_string(i));
                b->rectTransform()->sizeDelta = {0, 100};
                items.push_back(b);
            }
        });
        // `i` is captured by value, so each button reports its own index; -1 in `clicked` means
        // that no item was clicked.
        for (int i = 0; i < 20; ++i) items[std::size_t(i)]->onClick.AddListener([this, i] { clicked = i; });
    }
    // View and Item go through ScreenRect, which updates the layout first, so they are current
    // right after a scroll position is set, without a frame in between.
    engine::Rect View() { return ScreenRect(scroll->viewport->sceneObject()); }
    engine::Rect Item(int i) { return ScreenRect(items[std::size_t(i)]->sceneObject()); }
};

TEST_F(ScrollTest, NormalisedPositionZeroOneIsTheTop) {
    const engine::Rect view = View();
    EXPECT_NEAR(scroll->content->rect().height, 2000, 0.01f);  // the fitter sized it to its children

    scroll->SetNormalizedPosition({0, 0});
    EXPECT_NEAR(scroll->verticalNormalizedPosition(), 0, 1e-4f);
    EXPECT_NEAR(Item(19).y, view.y, 0.01f);  // the last item sits on the bottom edge

    scroll->SetNormalizedPosition({0, 1});
    EXPECT_NEAR(scroll->verticalNormalizedPosition(), 1, 1e-4f);
    // The origin is bottom-left, so a top edge is y + height, while y alone is the bottom edge
    // compared above.
    EXPECT_NEAR(Item(0).y + Item(0).height, view.y + view.height, 0.01f);

    scroll->SetVerticalNormalizedPosition(0.5f);
    // Half of the 1600 pixel range lifts the first item 800 pixels above the top of the view.
    EXPECT_NEAR(Item(0).y + Item(0).height, view.y + view.height + 800, 0.01f);

    // Out-of-range values are clamped by the clamped movement.
    scroll->SetVerticalNormalizedPosition(3);
    EXPECT_NEAR(scroll->verticalNormalizedPosition(), 1, 1e-4f);
}

TEST_F(ScrollTest, WheelAndDragMoveTheContentAndStayInBounds) {
    scroll->SetNormalizedPosition({0, 1});
    std::vector<float> seen;
    scroll->onValueChanged.AddListener([&](Vector2 v) { seen.push_back(v.y); });

    ASSERT_TRUE(ui.Scroll(scroll->sceneObject(), -2));  // towards the user: further down the list
    // Two wheel steps move the content 80 pixels: 80 / 1600 = 0.05, so the position goes from 1 to
    // 0.95.
    EXPECT_NEAR(scroll->verticalNormalizedPosition(), 1 - 80.0f / 1600, 1e-4f);
    ASSERT_TRUE(ui.Scroll(scroll->sceneObject(), 10));  // far up: stops at the top
    EXPECT_NEAR(scroll->verticalNormalizedPosition(), 1, 1e-4f);
    EXPECT_FALSE(seen.empty());

    // Dragging up by 300 pixels moves the list up by 300; the press does not click the item under it.
    scroll->inertia = false;
    // The drag offset has y pointing down, so -300 is upwards. With inertia off the content stops
    // with the pointer, at 1 - 300 / 1600 = 0.8125.
    ASSERT_TRUE(ui.Drag(items[1]->sceneObject(), {0, -300}));
    EXPECT_NEAR(scroll->verticalNormalizedPosition(), 1 - 300.0f / 1600, 1e-3f);
    EXPECT_EQ(clicked, -1);
}

TEST_F(ScrollTest, ContentIsClippedToTheViewport) {
    scroll->SetNormalizedPosition({0, 1});
    h.Step();
    const engine::Rect view = View();
    // Every command drawn for the items carries the viewport as its scissor.
    const engine::PixelRect clip = engine::ToPixelRect(view);
    int clipped = 0;
    for (const engine::UiCommand& c : engine::UiSystem::drawList().commands())
        if (c.scissor && *c.scissor == clip) ++clipped;
    EXPECT_GT(clipped, 0);

    // Item 5 lies below the viewport: a click where it is lands on nothing.
    ASSERT_LT(Item(5).y + Item(5).height, view.y + 1);
    // Item 5 starts 500 pixels below the top of the content and the view ends at 400, so the whole
    // item is outside it.
    ui::ClickWidget(items[5]->sceneObject());
    ui.Step(2);
    EXPECT_EQ(clicked, -1);
    ASSERT_TRUE(ui.Click(items[2]->sceneObject()));
    EXPECT_EQ(clicked, 2);

    // Item 4 half in view: it draws, but its middle lies below the viewport and is not hit there.
    scroll->SetVerticalNormalizedPosition(1 - 30.0f / 1600);
    // Item 4 starts at 400 and the view now ends at 430: its top 30 pixels show, while its middle
    // at 450 is 20 pixels below the edge.
    ASSERT_LT(Item(4).y + Item(4).height / 2, view.y);
    ASSERT_GT(Item(4).y + Item(4).height, view.y);
    clicked = -1;
    ui::ClickWidget(items[4]->sceneObject());
    ui.Step(2);
    EXPECT_EQ(clicked, -1);
}

class SliderTest : public UiTest {
protected:
    engine::Slider* slider = nullptr;
    std::vector<float> values;

    void SetUp() override {
        Load([this](engine::Scene&) {
            engine::Canvas* canvas = ui::CreateCanvas("Canvas");
            slider = ui::CreateSlider(canvas->sceneObject(), "Slider", 0, 10, 2);
            // A width of 556 leaves 500 pixels of handle travel, so 50 pixels are worth one unit
            // of the 0 to 10 range.
            slider->rectTransform()->Place({0.5f, 0.5f}, {0, 0}, {556, 56});
        });
        slider->onValueChanged.AddListener([this](float v) { values.push_back(v); });
    }
};

TEST_F(SliderTest, ValueChangesRaiseTheEventOnce) {
    slider->SetValue(7.5f);
    slider->SetValue(7.5f);  // unchanged: no event
    slider->SetValue(42);    // clamped to the maximum
    slider->SetValueWithoutNotify(3);
    // Four calls leave two events: the repeated 7.5 is dropped, 42 arrives as 10, and the value 3
    // is stored silently.
    EXPECT_EQ(values, (std::vector<float>{7.5f, 10}));
    EXPECT_EQ(slider->value(), 3);

    slider->SetWholeNumbers(true);
    slider->SetValue(6.4f);
    EXPECT_EQ(slider->value(), 6);
    slider->SetMaxValue(5);  // the value follows the new limit and says so
    EXPECT_EQ(slider->value(), 5);
    EXPECT_EQ(values.back(), 5);
}

TEST_F(SliderTest, PressAndDragSetTheValueAlongTheTrack) {
    // The handle travels over the slider inset by half the handle (56) at each end: 500 pixels.
    auto centre = ui::WidgetInputPosition(slider->sceneObject());
    ASSERT_TRUE(centre);
    // 125 of 500 pixels is a quarter of the track, added to the half at the centre: 0.75 of the
    // range, or 7.5.
    ui.input().Click(*centre + Vector2{125, 0});  // three quarters along
    ui.Step(2);
    // Press and release together raise a single event.
    ASSERT_EQ(values.size(), 1u);
    EXPECT_NEAR(slider->value(), 7.5f, 0.05f);
    EXPECT_NEAR(slider->handleRect->anchorMin.x, 0.75f, 0.005f);

    // 400 pixels are worth 8 units, more than the 7.5 the slider holds, so the value stops at the
    // minimum.
    ASSERT_TRUE(ui.Drag(slider->sceneObject(), {-400, 0}));
    EXPECT_EQ(slider->value(), 0);
    EXPECT_EQ(values.back(), 0);
}

class InputFieldTest : public UiTest {
protected:
    engine::InputField* field = nullptr;
    engine::Button* elsewhere = nullptr;
    // `changes` gets the whole text after each change, `ends` the final text when an edit ends.
    std::vector<std::string> changes, ends;

    void SetUp() override {
        Load([this](engine::Scene&) {
            engine::Canvas* canvas = ui::CreateCanvas("Canvas");
            field = ui::CreateInputField(canvas->sceneObject(), "Name", "Your name");
            elsewhere = ui::CreateButton(canvas->sceneObject(), "Other", "Other");
            elsewhere->rectTransform()->Place({0.5f, 0}, {0, 40}, {300, 90});
        });
        field->onValueChanged.AddListener([this](const std::string& s) { changes.push_back(s); });
        field->onEndEdit.AddListener([this](const std::string& s) { ends.push_back(s); });
    }
    bool PlaceholderShown() { return field->placeholder->sceneObject()->activeSelf(); }
};

TEST_F(InputFieldTest, TypedTextGoesIntoTheFocusedField) {
    ui.Type("ignored");  // not focused yet
    EXPECT_EQ(field->text(), "");
    EXPECT_TRUE(PlaceholderShown());

    ASSERT_TRUE(ui.Click(field->sceneObject()));
    EXPECT_TRUE(field->isFocused());
    EXPECT_TRUE(engine::Input::textInputActive());
    ui.Type("Привет");
    ui.Type(", Skyhop");
    EXPECT_EQ(field->text(), "Привет, Skyhop");
    EXPECT_EQ(field->textComponent->text(), "Привет, Skyhop");
    EXPECT_FALSE(PlaceholderShown());
    // Each Type call raises one event carrying the full text, not one per character.
    EXPECT_EQ(changes, (std::vector<std::string>{"Привет", "Привет, Skyhop"}));

    // The text has 14 code points, so nine deletions leave five. The last one removes a Cyrillic
    // letter, which takes two bytes in UTF-8.
    for (int i = 0; i < 9; ++i) ui.TapKey(engine::KeyCode::Backspace);  // whole code points go
    EXPECT_EQ(field->text(), "Приве");
    ui.input().PressKey(engine::KeyCode::Backspace);
    ui.Step();
    // The press deletes one letter and the repeat another, without a release between them: "Приве"
    // becomes "При".
    ui.input().RepeatKey(engine::KeyCode::Backspace);  // held: the OS repeats it
    ui.Step();
    ui.input().ReleaseKey(engine::KeyCode::Backspace);
    ui.Step();
    EXPECT_EQ(field->text(), "При");

    ui.TapKey(engine::KeyCode::Return);
    EXPECT_FALSE(field->isFocused());
    EXPECT_FALSE(engine::Input::textInputActive());
    EXPECT_EQ(ends, (std::vector<std::string>{"При"}));
}

TEST_F(InputFieldTest, CharacterLimitAndDeselectionEndTheEdit) {
    field->characterLimit = 5;
    ASSERT_TRUE(ui.Click(field->sceneObject()));
    ui.Type("ЖЖЖabcdef");
    // The limit counts code points: three Cyrillic letters and "ab" make five, though they take
    // eight bytes. SetText below is cut by the same limit.
    EXPECT_EQ(field->text(), "ЖЖЖab");
    field->SetText("0123456789");
    EXPECT_EQ(field->text(), "01234");

    // Pressing another widget takes the selection away: editing ends.
    ASSERT_TRUE(ui.Click(elsewhere->sceneObject()));
    EXPECT_FALSE(field->isFocused());
    EXPECT_FALSE(engine::Input::textInputActive());
    EXPECT_EQ(ends, (std::vector<std::string>{"01234"}));
    EXPECT_EQ(engine::EventSystem::currentSelectedGameObject(), elsewhere->sceneObject());
    ui.Type("zz");
    EXPECT_EQ(field->text(), "01234");
}

}  // namespace
}  // namespace uitest
