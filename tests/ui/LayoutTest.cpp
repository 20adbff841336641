// Where rect transforms, the canvas scaler and the layout groups put things, in frame pixels.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/ui/UiFixture.h"

namespace uitest {
namespace {

using engine::Rect;
using engine::RectTransform;
using engine::Vector2;
namespace ui = engine::ui;

// Builds small widget trees under one canvas and compares where they land with rectangles worked
// out by hand. SetUp creates the canvas; each test hangs its own widgets on it or on another
// canvas, changes their fields and reads the result back through ScreenRect, the draw list or a
// raycast. Expected rectangles are x, y, width and height with the origin at the bottom left and y
// upwards, so things stacked from the top have falling y values.
class LayoutTest : public UiTest {
protected:
    engine::Canvas* canvas = nullptr;
    void SetUp() override {
        Load([this](engine::Scene&) { canvas = ui::CreateCanvas("Canvas"); });
    }
    RectTransform* Child(engine::SceneObject* parent, const char* name) {
        return ui::CreateRect(parent, name);
    }
};

TEST_F(LayoutTest, AnchorsPivotAndOffsetsPlaceTheRect) {
    struct Case {
        const char* name;
        Vector2 anchorMin, anchorMax, pivot, sizeDelta, anchoredPosition;
        Rect expected;  // in a 1280 x 720 canvas at scale 1
    };
    const std::vector<Case> cases = {
        {"centred", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {200, 100}, {0, 0}, {540, 310, 200, 100}},
        {"top-left corner", {0, 1}, {0, 1}, {0, 1}, {200, 100}, {10, -20}, {10, 600, 200, 100}},
        {"bottom-right, pivot right", {1, 0}, {1, 0}, {1, 0}, {200, 100}, {-10, 20}, {1070, 20, 200, 100}},
        {"stretched with a margin", {0, 0}, {1, 1}, {0.5f, 0.5f}, {-40, -20}, {0, 0}, {20, 10, 1240, 700}},
        {"top strip", {0, 1}, {1, 1}, {0.5f, 1}, {0, 90}, {0, -10}, {0, 620, 1280, 90}},
        {"right half, moved", {0.5f, 0}, {1, 1}, {0, 0}, {0, 0}, {30, 0}, {670, 0, 640, 720}},
    };
    // The size is the span between the anchors plus sizeDelta, and the pivot sits at its place
    // between the anchors plus anchoredPosition. For the top strip the width is 1280 + 0, the top
    // 720 - 10 = 710 and the bottom 710 - 90 = 620.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RectTransform* rt = Child(canvas->sceneObject(), c.name);
        rt->SetAnchors(c.anchorMin, c.anchorMax);
        rt->pivot = c.pivot;
        rt->sizeDelta = c.sizeDelta;
        rt->anchoredPosition = c.anchoredPosition;
        EXPECT_TRUE(RectNear(ScreenRect(rt->sceneObject()), c.expected));
    }

    // Offsets move one corner and keep the other.
    RectTransform* rt = Child(canvas->sceneObject(), "offsets");
    // The margins are left, bottom, right and top: the width is 1280 - 10 - 30 = 1240 and the
    // height 720 - 20 - 40 = 660.
    rt->StretchWithMargins(10, 20, 30, 40);
    EXPECT_TRUE(RectNear(ScreenRect(rt->sceneObject()), {10, 20, 1240, 660}));
    // The top right corner stays at (1250, 680), so the size becomes 1150 x 580.
    rt->SetOffsetMin({100, 100});
    EXPECT_TRUE(RectNear(ScreenRect(rt->sceneObject()), {100, 100, 1150, 580}));
    EXPECT_EQ(rt->offsetMax(), Vector2(-30, -40));
}

TEST_F(LayoutTest, ChildrenFollowTheirParentsRectScaleAndRotation) {
    RectTransform* panel = Child(canvas->sceneObject(), "Panel");
    panel->Place({0, 0}, {100, 100}, {400, 200});
    RectTransform* inner = Child(panel->sceneObject(), "Inner");
    // Place uses the anchor as the pivot too, so Inner's top right corner sits on Panel's at (500,
    // 300).
    inner->Place({1, 1}, {0, 0}, {50, 50});
    EXPECT_TRUE(RectNear(ScreenRect(inner->sceneObject()), {450, 250, 50, 50}));

    panel->transform().SetLocalScale({2, 2, 1});  // about the panel's pivot (its bottom-left)
    EXPECT_TRUE(RectNear(ScreenRect(inner->sceneObject()), {800, 400, 100, 100}));

    panel->transform().SetLocalScale({1, 1, 1});
    panel->transform().SetLocalEulerAngles({0, 0, 90});  // a quarter turn anticlockwise about the pivot
    // The turn maps an offset (x, y) from the pivot at (100, 100) to (-y, x): Inner's x offsets
    // 350..400 become y 450..500 and its y offsets 150..200 become x -100..-50.
    EXPECT_TRUE(RectNear(ScreenRect(inner->sceneObject()), {-100, 450, 50, 50}, 0.05f));
}

// The scale is the geometric mean of the width and height ratios to the 1280 x 720 reference,
// weighted by match. On 2400 x 1080 the ratios are 1.875 and 1.5: match 0 takes the first, 1 the
// second, and 0.5 the root of their product, about 1.68.
TEST_F(LayoutTest, CanvasScalerAtTheReferenceAndOnAPhone) {
    struct Case {
        int width, height;
        float match;
        float scale;
    };
    const std::vector<Case> cases = {
        {1280, 720, 0, 1},       {1280, 720, 1, 1},     {2560, 1440, 0.5f, 2},
        {2400, 1080, 0, 1.875f}, {2400, 1080, 1, 1.5f}, {2400, 1080, 0.5f, std::sqrt(1.875f * 1.5f)},
        {720, 1280, 0, 0.5625f}, {2400, 1080, 3, 1.5f},  // the blend is clamped to 0..1
    };
    auto* scaler = canvas->sceneObject()->GetComponent<engine::CanvasScaler>();
    RectTransform* button = Child(canvas->sceneObject(), "Button");
    button->Place({0.5f, 0.5f}, {0, 0}, {320, 96});
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height << " match " << c.match);
        ui.SetScreenSize(c.width, c.height);
        scaler->matchWidthOrHeight = c.match;
        EXPECT_NEAR(canvas->scaleFactor(), c.scale, 1e-4f);
        const Rect r = ScreenRect(button->sceneObject());
        EXPECT_NEAR(r.width, 320 * c.scale, 1e-2f);
        EXPECT_NEAR(r.height, 96 * c.scale, 1e-2f);
        EXPECT_NEAR(r.x + r.width / 2, c.width / 2.0f, 1e-2f);  // still centred on the screen
        const Rect whole = ScreenRect(canvas->sceneObject());
        EXPECT_TRUE(RectNear(whole, {0, 0, float(c.width), float(c.height)}, 0.05f));
    }
}

TEST_F(LayoutTest, VerticalGroupStacksChildrenTopDown) {
    engine::VerticalLayoutGroup* group = ui::CreateVerticalGroup(canvas->sceneObject(), "List");
    group->rectTransform()->Place({0, 1}, {0, 0}, {400, 600});  // top-left at (0, 720)
    // Padding is left, right, top, bottom, so 30 comes off the width and the first child starts 30
    // below the top.
    group->padding = {10, 20, 30, 40};
    group->spacing = 5;
    std::vector<RectTransform*> kids;
    for (int i = 0; i < 4; ++i) {
        kids.push_back(Child(group->sceneObject(), ("Item" + std::to_string(i)).c_str()));
        kids.back()->sizeDelta = {0, 50};
    }
    auto* element = kids[1]->sceneObject()->AddComponent<engine::LayoutElement>();
    element->preferredHeight = 80;
    auto* tall = kids[3]->sceneObject()->AddComponent<engine::LayoutElement>();
    tall->minHeight = 120;                     // the minimum wins over its 50
    kids[2]->sceneObject()->SetActive(false);  // hidden children take no room

    // x from 10 with width 400 - 30; y downwards from 720 - 30.
    EXPECT_TRUE(RectNear(ScreenRect(kids[0]->sceneObject()), {10, 640, 370, 50}));
    // Spacing falls between visible children only: 640 - 5 - 80 = 555, and as Item2 is hidden
    // Item3 follows at 555 - 5 - 120 = 430.
    EXPECT_TRUE(RectNear(ScreenRect(kids[1]->sceneObject()), {10, 555, 370, 80}));
    EXPECT_TRUE(RectNear(ScreenRect(kids[3]->sceneObject()), {10, 430, 370, 120}));

    // A fitter sizes the group to what its children need.
    group->sceneObject()->AddComponent<engine::ContentSizeFitter>();
    // The sum is 330. The pivot is at the top, so shrinking from 600 moves the bottom edge and the
    // children keep their places, as the y of 640 below shows.
    EXPECT_NEAR(ScreenRect(group->sceneObject()).height, 30 + 50 + 5 + 80 + 5 + 120 + 40, 0.01f);

    // Without forced width, children keep their own width and the alignment places them.
    group->childForceExpandWidth = false;
    group->childAlignment = engine::TextAnchor::UpperCenter;
    kids[0]->sizeDelta = {100, 50};
    EXPECT_TRUE(RectNear(ScreenRect(kids[0]->sceneObject()), {10 + 135, 640, 100, 50}));
}

TEST_F(LayoutTest, GridFillsRowsOfCells) {
    engine::GridLayoutGroup* grid = ui::CreateGrid(canvas->sceneObject(), "Grid", {120, 80}, 4);
    grid->rectTransform()->Place({0, 1}, {0, 0}, {600, 400});
    grid->spacing = {10, 20};
    grid->padding = {5, 0, 15, 0};
    std::vector<RectTransform*> cells;
    for (int i = 0; i < 6; ++i)
        cells.push_back(Child(grid->sceneObject(), ("Cell" + std::to_string(i)).c_str()));

    // One step is a cell plus spacing: 130 across and 100 down. Four columns put Cell3 at the end
    // of the first row and Cell4 at the start of the second.
    EXPECT_TRUE(RectNear(ScreenRect(cells[0]->sceneObject()), {5, 720 - 15 - 80, 120, 80}));
    EXPECT_TRUE(RectNear(ScreenRect(cells[3]->sceneObject()), {5 + 3 * 130, 720 - 15 - 80, 120, 80}));
    EXPECT_TRUE(RectNear(ScreenRect(cells[4]->sceneObject()), {5, 720 - 15 - 180, 120, 80}));

    auto* fitter = grid->sceneObject()->AddComponent<engine::ContentSizeFitter>();
    fitter->verticalFit = engine::ContentSizeFitter::FitMode::PreferredSize;
    EXPECT_NEAR(ScreenRect(grid->sceneObject()).height, 15 + 80 + 20 + 80, 0.01f);

    // Flexible: as many columns as fit, 5 in 700 - 5 at 130 a column (4 in the first 600).
    grid->constraint = engine::GridLayoutGroup::Constraint::Flexible;
    // Five columns need 5 * 120 + 4 * 10 = 640, more than the 595 inside the padding, so Cell4
    // still starts a row; with 695 they fit and Cell5 wraps instead.
    EXPECT_NEAR(ScreenRect(cells[4]->sceneObject()).x, 5, 0.01f);
    grid->rectTransform()->sizeDelta.x = 700;
    EXPECT_NEAR(ScreenRect(cells[4]->sceneObject()).x, 5 + 4 * 130, 0.01f);
    EXPECT_NEAR(ScreenRect(cells[5]->sceneObject()).x, 5, 0.01f);
}

TEST_F(LayoutTest, LaterSiblingsDrawAndCatchPointersOnTop) {
    engine::Image* a = ui::CreateImage(canvas->sceneObject(), "A", engine::Color::red());
    engine::Image* b = ui::CreateImage(canvas->sceneObject(), "B", engine::Color::green());
    h.Step();
    // The list is in drawing order, so its first vertex belongs to the bottom image, while a
    // raycast returns the topmost. The empty check keeps front() from being called on an empty
    // vector.
    auto firstColour = [] {
        const auto& v = engine::UiSystem::drawList().vertices();
        return v.empty() ? engine::Color32{} : v.front().color;
    };
    const Vector2 middle{640, 360};
    EXPECT_EQ(firstColour(), (engine::Color32{255, 0, 0, 255}));
    EXPECT_EQ(engine::UiSystem::Raycast(middle), b);

    b->transform().SetAsFirstSibling();
    h.Step();
    EXPECT_EQ(firstColour(), (engine::Color32{0, 255, 0, 255}));
    EXPECT_EQ(engine::UiSystem::Raycast(middle), a);

    // A second canvas with a higher sorting order draws over the first.
    engine::Canvas* top = ui::CreateCanvas("Top");
    top->sortingOrder = 5;
    engine::Image* c = ui::CreateImage(top->sceneObject(), "C", engine::Color(0, 0, 1));
    h.Step();
    EXPECT_EQ(engine::UiSystem::Raycast(middle), c);
    // Root canvases are kept in ascending sorting order, so the last one is drawn last and its
    // colour ends the vertex list.
    EXPECT_EQ(engine::UiSystem::rootCanvases().back(), top);
    EXPECT_EQ(engine::UiSystem::drawList().vertices().back().color, (engine::Color32{0, 0, 255, 255}));
}

}  // namespace
}  // namespace uitest
