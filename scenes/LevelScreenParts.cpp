/*
 * Builds ready-made UI pieces for the game's screens in code: a sky backdrop, header parts,
 * scrolling containers, list items and a question dialog. Callers pass a parent object and get
 * back the component or handles they need to fill in, so texts such as level names start empty
 * here. Colours, sprites and font sizes come mostly from the shared engine::Theme, read while a
 * piece is built. Level and pack items both draw their miniature courses through BlockColumns.
 * Many pieces first stretch or place a rect and then override single anchors or the pivot, so the
 * order of those calls matters.
 */
#include "scenes/LevelScreenParts.h"

#include <array>

#include <algorithm>
#include <iterator>
#include <memory>

#include "engine/render/Texture2D.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/UiFactory.h"

namespace Skyhop::LevelScreenParts {

namespace {
using engine::Color;
using engine::SceneObject;
using engine::Vector2;

// Night blue at the top fading into a teal horizon: the sky the level scenes are played under.
std::shared_ptr<engine::Texture2D> SkyTexture() {
    // One pixel is wide enough because the colour changes only with height. Row 0 gets exactly
    // `bottom` and row 63 exactly `top`.
    const Color top{0.07f, 0.11f, 0.24f, 1}, bottom{0.16f, 0.38f, 0.50f, 1};
    constexpr int height = 64;
    auto texture = std::make_shared<engine::Texture2D>(1, height);
    for (int y = 0; y < height; ++y) {
        // Dividing by height - 1 lets t reach 1 on the last row; dividing by height would stop at
        // 63/64, just short of the top colour.
        const float t = float(y) / float(height - 1);  // 0 at the bottom row
        texture->SetPixel(0, y,
                          Color(bottom.r + (top.r - bottom.r) * t, bottom.g + (top.g - bottom.g) * t,
                                bottom.b + (top.b - bottom.b) * t, 1));
    }
    // Clamping keeps filtering at the upper edge from blending in the teal of the opposite edge.
    texture->wrapMode = engine::TextureWrapMode::Clamp;
    texture->Apply();
    return texture;
}

engine::Image* Rounded(SceneObject* parent, const std::string& name, Color color) {
    engine::Image* image =
        engine::ui::CreateSpriteImage(parent, name, engine::Theme::Get().roundSprite, true);
    image->color = color;
    return image;
}
}  // namespace

// Does nothing when the screen has no canvas. Otherwise the gradient is stretched over the whole
// canvas.
void SkyBackdrop(const CommonTemplates::ScreenCanvas& screen) {
    if (!screen.canvas) return;
    SceneObject* root = screen.canvas->sceneObject()->CreateChild("Sky");
    engine::EnsureRectTransform(root)->Stretch();
    auto* sky = root->AddComponent<engine::RawImage>();
    sky->texture = SkyTexture();
    // The backdrop covers the full screen, so it must not take pointer hits.
    sky->raycastTarget = false;
    // Siblings draw in order, so moving the sky to the front of the list puts it behind everything
    // the canvas already holds. This lets the call come after other parts have been built.
    root->transform().SetAsFirstSibling();
}

// A strip 96 high hung from the parent's top edge. Its width is the parent's less 640, which keeps
// 320 free on either side for header buttons: a parent 1600 wide gives a title of 960. Long titles
// shrink to fit, down to size 24.
engine::Text* HeaderTitle(SceneObject* parent, const std::string& text) {
    const engine::Theme& theme = engine::Theme::Get();
    engine::Text* title = engine::ui::CreateText(parent, "Title", text, theme.fontSizes.heading,
                                                 engine::TextAnchor::MiddleCenter, theme.colors.text);
    engine::RectTransform* rt = title->rectTransform();
    rt->anchorMin = {0, 1};
    rt->anchorMax = {1, 1};
    rt->pivot = {0.5f, 1};
    rt->sizeDelta = {-640, 96};
    rt->anchoredPosition = {0, -12};
    title->SetBestFit(true, 24, theme.fontSizes.heading);
    return title;
}

// `left` picks the top corner. The horizontal offset changes sign with it, since both offsets
// point inwards from their own edge.
engine::Button* HeaderButton(SceneObject* parent, const std::string& name, const std::string& label,
                             bool left, float width) {
    engine::Button* button = engine::ui::CreateButton(parent, name, label);
    const float x = left ? 24 : -24;
    button->rectTransform()->Place({left ? 0.0f : 1.0f, 1}, {x, -16}, {width, 84});
    return button;
}

// The tint goes on the button's Image. If CreateButton yields a button without one, it is returned
// with its look unchanged.
engine::Button* TintedButton(SceneObject* parent, const std::string& name, const std::string& label,
                             Color color) {
    engine::Button* button = engine::ui::CreateButton(parent, name, label);
    if (auto* image = button->GetComponent<engine::Image>()) {
        image->sprite = engine::Theme::Get().roundSprite;
        image->color = color;
    }
    return button;
}

// Nests three objects: the root with the ScrollRect, a masking Viewport, and Content with the
// grid. Items belong under the returned scroll's `content`; the four margins place the root inside
// `parent`.
engine::ScrollRect* GridScrollView(SceneObject* parent, const std::string& name, Vector2 cell, int columns,
                                   Vector2 spacing, float left, float bottom, float right, float top) {
    engine::RectTransform* root = engine::ui::CreateRect(parent, name);
    root->StretchWithMargins(left, bottom, right, top);
    auto* scroll = root->sceneObject()->AddComponent<engine::ScrollRect>();
    // Clear, yet it catches the drags that start between items.
    engine::Image* viewport = engine::ui::CreateImage(root->sceneObject(), "Viewport", Color(1, 1, 1, 0));
    viewport->sceneObject()->AddComponent<engine::RectMask2D>();
    engine::RectTransform* content = engine::ui::CreateRect(viewport->sceneObject(), "Content");
    // Content spans the viewport's width and hangs from its top edge. With the pivot at the top,
    // added rows extend it downwards and the first row stays where it is.
    content->anchorMin = {0, 1};
    content->anchorMax = {1, 1};
    content->pivot = {0.5f, 1};
    content->sizeDelta = {0, 0};
    content->anchoredPosition = {0, 0};
    auto* grid = content->sceneObject()->AddComponent<engine::GridLayoutGroup>();
    grid->cellSize = cell;
    grid->spacing = spacing;
    // The column count is fixed and rows follow from the number of items: seven items in three
    // columns make three rows.
    grid->constraint = engine::GridLayoutGroup::Constraint::FixedColumnCount;
    grid->constraintCount = columns;
    grid->childAlignment = engine::TextAnchor::UpperCenter;
    grid->padding = {8, 8, 8, 16};
    // Content starts with a height of 0 and no line here sets another, so its size has to come
    // from this fitter.
    content->sceneObject()->AddComponent<engine::ContentSizeFitter>();
    scroll->viewport = viewport->rectTransform();
    scroll->content = content;
    return scroll;
}

void BlocksPlaceholder(SceneObject* parent, float cube) {
    // A stair of one, two and three blocks with the finish block on top: every course in a nutshell.
    BlockColumns(parent, cube, {1, 2, 3});
}

// Draws three columns, left to right, inside a centred square. Heights are clamped to 0..3, and a
// height of 0 leaves the column empty, which reads as a gap in the course.
void BlockColumns(SceneObject* parent, float cube, std::array<int, 3> heights) {
    const Color grass{0.36f, 0.66f, 0.30f, 1}, grassTop{0.52f, 0.80f, 0.40f, 1};
    const Color dirt{0.50f, 0.36f, 0.24f, 1}, dirtTop{0.60f, 0.45f, 0.31f, 1};
    const Color finish{0.93f, 0.74f, 0.20f, 1}, finishTop{1.00f, 0.88f, 0.45f, 1};
    // The gap is 12% of a cube but at least 2. A cube of 20 gives a gap of 2.4 and a side of 64.8;
    // a cube of 10 would give 1.2 and is raised to 2.
    const float gap = std::max(2.0f, cube * 0.12f);
    const float side = 3 * cube + 2 * gap;
    engine::RectTransform* stair = engine::ui::CreateRect(parent, "Blocks");
    stair->Place({0.5f, 0.5f}, {0, 0}, {side, side});
    // The finish crowns the last of the tallest columns.
    int goal = 0;
    // Using >= lets a later column win a tie: {3, 1, 3} and {2, 2, 2} both choose column 2, while
    // {3, 2, 1} keeps column 0. The comparison uses the heights before clamping. If all are 0,
    // column 2 is chosen but no block is drawn.
    for (int column = 0; column < 3; ++column)
        if (heights[std::size_t(column)] >= heights[std::size_t(goal)]) goal = column;
    // Counts across all columns so that block names stay unique: {2, 0, 3} gives Block0 and Block1
    // on the left and Block2 to Block4 on the right.
    int made = 0;
    for (int column = 0; column < 3; ++column) {
        const int height = std::clamp(heights[std::size_t(column)], 0, 3);
        for (int row = 0; row < height; ++row) {
            // Row 0 is the ground, so the last row is the surface. Gold takes precedence over
            // grass there, and everything beneath is dirt; a column of one block has no dirt.
            const bool top = row == height - 1;
            const bool gold = top && column == goal;
            const Color body = gold ? finish : (top ? grass : dirt);
            const Color face = gold ? finishTop : (top ? grassTop : dirtTop);
            engine::Image* block =
                engine::ui::CreateImage(stair->sceneObject(), "Block" + std::to_string(made++), body);
            block->rectTransform()->Place({0, 0}, {column * (cube + gap), row * (cube + gap)}, {cube, cube});
            // With the pivot in the lower left corner, the position is that of the block's corner.
            // For a cube of 20, column 1 and row 2 land at (22.4, 44.8).
            block->rectTransform()->pivot = {0, 0};
            block->raycastTarget = false;
            engine::Image* light = engine::ui::CreateImage(block->sceneObject(), "Top", face);
            // Raising only the lower anchor leaves a lighter strip along the block's upper edge,
            // starting at 72% of its height.
            light->rectTransform()->anchorMin = {0, 0.72f};
            light->raycastTarget = false;
        }
    }
}

// Returns a recipe, not an item: the lambda runs when the template is instantiated, so it captures
// `style` by value and reads the theme at that moment. Without a parent it creates a free-standing
// root.
engine::Template<LevelInfoPanel> LevelItemTemplate(LevelItemStyle style) {
    return engine::Template<LevelInfoPanel>([style](SceneObject* parent) {
        const engine::Theme& theme = engine::Theme::Get();
        SceneObject* root = parent ? parent->CreateChild("LevelItem") : SceneObject::Create("LevelItem");
        engine::EnsureRectTransform(root);
        auto* frame = root->AddComponent<engine::Image>();
        frame->sprite = theme.panelSprite;
        frame->type = engine::Image::Type::Sliced;
        auto* button = root->AddComponent<engine::Button>();
        button->targetGraphic = frame;

        engine::Image* picture = Rounded(root, "Picture", Color(0.05f, 0.07f, 0.12f, 1));
        // Pointer hits pass through the picture to the frame, which is the button's target
        // graphic.
        picture->raycastTarget = false;
        engine::RectTransform* pic = picture->rectTransform();
        engine::Text* title = engine::ui::CreateText(root, "TitleText", "", theme.fontSizes.body,
                                                     engine::TextAnchor::MiddleCenter, theme.colors.text);
        engine::Text* status = engine::ui::CreateText(root, "AvailableStatusText", "", theme.fontSizes.small,
                                                      engine::TextAnchor::MiddleCenter, theme.colors.textDim);
        // A card has its picture on top, 14 in from the sides and reaching down to 138, with the
        // title starting at 142 and the status in a strip at the bottom.
        if (style == LevelItemStyle::Card) {
            pic->anchorMin = {0, 1};
            pic->anchorMax = {1, 1};
            pic->pivot = {0.5f, 1};
            pic->sizeDelta = {-28, 124};
            pic->anchoredPosition = {0, -14};
            title->rectTransform()->StretchWithMargins(10, 50, 10, 142);
            status->rectTransform()->StretchWithMargins(10, 14, 10, 0);
            // These settings replace the full stretch from the line above, so they must follow it.
            // The status ends up 40 high, 14 above the bottom edge.
            status->rectTransform()->anchorMax = {1, 0};
            status->rectTransform()->sizeDelta = {-20, 40};
            status->rectTransform()->pivot = {0.5f, 0};
            status->rectTransform()->anchoredPosition = {0, 14};
        } else {
            // A row has its picture at the left, from 12 to 162, and the texts start at 182.
            pic->anchorMin = {0, 0};
            pic->anchorMax = {0, 1};
            pic->pivot = {0, 0.5f};
            pic->sizeDelta = {150, -24};
            pic->anchoredPosition = {12, 0};
            title->SetAlignment(engine::TextAnchor::LowerLeft);
            status->SetAlignment(engine::TextAnchor::UpperLeft);
            title->rectTransform()->StretchWithMargins(182, 0, 12, 14);
            // The title keeps the upper half and the status, below, the lower half. Their
            // LowerLeft and UpperLeft alignments bring the two lines together at the middle.
            title->rectTransform()->anchorMin = {0, 0.5f};
            status->rectTransform()->StretchWithMargins(182, 14, 12, 6);
            status->rectTransform()->anchorMax = {1, 0.5f};
        }
        title->SetBestFit(true, 18, theme.fontSizes.body);
        BlocksPlaceholder(picture->sceneObject(), style == LevelItemStyle::Card ? 28.0f : 26.0f);
        // Created after the placeholder blocks, so it draws over them. With alpha 0 the blocks
        // stay visible until a logo is set with an opaque colour.
        engine::Image* logo = engine::ui::CreateImage(picture->sceneObject(), "LogoImage", Color(1, 1, 1, 0));
        logo->rectTransform()->StretchWithMargins(4, 4, 4, 4);
        logo->preserveAspect = true;
        logo->raycastTarget = false;

        // The passed mark shares the status line, at its far end.
        engine::Text* passed = engine::ui::CreateText(root, "PassedText", "", theme.fontSizes.small,
                                                      engine::TextAnchor::MiddleRight, theme.colors.accent);
        // Copies the rect of the status, so this has to run after the branch above has finished
        // laying it out. A later change to the status layout there carries over by itself.
        passed->rectTransform()->anchorMin = status->rectTransform()->anchorMin;
        passed->rectTransform()->anchorMax = status->rectTransform()->anchorMax;
        passed->rectTransform()->pivot = status->rectTransform()->pivot;
        passed->rectTransform()->sizeDelta = status->rectTransform()->sizeDelta;
        passed->rectTransform()->anchoredPosition = status->rectTransform()->anchoredPosition;
        passed->SetAlignment(style == LevelItemStyle::Card ? engine::TextAnchor::MiddleRight
                                                           : engine::TextAnchor::UpperRight);
        passed->raycastTarget = false;
        // Starts hidden, so an item shows no passed mark until its object is activated.
        passed->sceneObject()->SetActive(false);

        auto* item = root->AddComponent<LevelInfoPanel>();
        item->Button = button;
        item->TitleText = title;
        item->AvailableStatusText = status;
        item->LogoImage = logo;
        item->PassedText = passed;
        return item;
    });
}

// Puts the controller on the panel's root and the texts and buttons in its box. Both messages fill
// the same area, and OK sits centred between Yes and No. The two keys are stored as string ids,
// and the message texts stay empty here.
WatchVideoPanelController* WatchVideoPanel(SceneObject* parent, const std::string& questionKey,
                                           const std::string& doneKey) {
    const engine::Theme& theme = engine::Theme::Get();
    const auto [root, box] = CommonTemplates::CreateModalPanel(
        parent, "WatchVideoPanel", {theme.metrics.alertWidth, theme.metrics.alertHeight});

    auto message = [&, box = box](const char* name) {
        engine::Text* t = engine::ui::CreateText(box, name, "", theme.fontSizes.body);
        t->rectTransform()->StretchWithMargins(40, 150, 40, 36);
        t->SetBestFit(true, 20, theme.fontSizes.body);
        return t;
    };
    // box is named again in the captures: clang 14 (the web build's) cannot capture a structured binding.
    auto button = [&, box = box](const char* name, const char* key, const char* fallback, float x,
                                 Color color) {
        // The fallback is the label the button is created with; the key is what Localize receives
        // for it.
        engine::Button* b = Localize(TintedButton(box, name, fallback, color), key);
        b->rectTransform()->Place({0.5f, 0}, {x, 36},
                                  {theme.metrics.buttonWidth * 0.8f, theme.metrics.buttonHeight});
        return b;
    };
    // Buttons are 0.8 of the theme width and their centres lie 0.9 apart, leaving a tenth between
    // them. At a theme width of 200, that is two buttons of 160 centred at -90 and 90, with 20
    // between.
    const float apart = theme.metrics.buttonWidth * 0.45f;
    auto* controller = root->AddComponent<WatchVideoPanelController>();
    controller->WatchVideoQuestionText = message("WatchVideoQuestionText");
    controller->VideoHasBeenWatched = message("VideoHasBeenWatched");
    controller->YesButton = button("YesButton", "yes", "Yes", -apart, Color(0.22f, 0.64f, 0.34f, 1));
    controller->NoButton = button("NoButton", "no", "No", apart, Color(0.36f, 0.40f, 0.50f, 1));
    controller->OkButton = button("OkButton", "ok", "OK", 0, Color(0.22f, 0.56f, 0.92f, 1));
    controller->WatchVideoQuestionStringId = questionKey;
    controller->VideoHasBeenWatchedStringId = doneKey;
    return controller;
}

PackItemParts PackItem(SceneObject* parent) {
    // Each pack gets its own colour stripe, so the list does not read as one grey block.
    static constexpr Color StripeColors[] = {{0.24f, 0.62f, 0.30f, 1},
                                             {0.22f, 0.56f, 0.92f, 1},
                                             {0.86f, 0.50f, 0.14f, 1},
                                             {0.64f, 0.24f, 0.52f, 1},
                                             {0.80f, 0.24f, 0.30f, 1}};
    const engine::Theme& theme = engine::Theme::Get();
    // Must be read before the item is created, or the item would count itself. The index is the
    // number of children already in the parent, so other objects there shift the colours and
    // shapes too.
    const std::size_t index = parent ? std::size_t(parent->childCount()) : 0;
    SceneObject* root = parent ? parent->CreateChild("PackItem") : SceneObject::Create("PackItem");
    engine::RectTransform* rt = engine::EnsureRectTransform(root);
    rt->sizeDelta = {0, 124};
    auto* frame = root->AddComponent<engine::Image>();
    frame->sprite = theme.panelSprite;
    frame->type = engine::Image::Type::Sliced;
    auto* button = root->AddComponent<engine::Button>();
    button->targetGraphic = frame;

    engine::Image* stripe = engine::ui::CreateSpriteImage(root, "Stripe", theme.roundSprite, true);
    // Five colours and six shapes wrap separately, so a pairing repeats only after 30 items: index
    // 5 has the first colour with the last shape, index 6 the second colour with the first shape.
    stripe->color = StripeColors[index % std::size(StripeColors)];
    stripe->raycastTarget = false;
    stripe->rectTransform()->Place({0, 0.5f}, {18, 0}, {96, 88});
    stripe->rectTransform()->pivot = {0, 0.5f};
    // And its own course in miniature: stair, towers, gap, bridge, peak, steps down.
    static constexpr std::array<std::array<int, 3>, 6> Shapes{
        {{1, 2, 3}, {3, 1, 3}, {2, 0, 3}, {2, 2, 2}, {1, 3, 1}, {3, 2, 1}}};
    // Cubes of 20 make a square of 64.8, which fits the stripe's 96 by 88.
    BlockColumns(stripe->sceneObject(), 20, Shapes[index % Shapes.size()]);

    engine::Text* title = engine::ui::CreateText(root, "TitleText", "", theme.fontSizes.heading,
                                                 engine::TextAnchor::MiddleLeft, theme.colors.text);
    // The left margin clears the stripe, which ends at 114. The right margin of 90 clears the
    // chevron, 60 wide and 24 in from the edge.
    title->rectTransform()->StretchWithMargins(140, 40, 90, 8);
    title->SetBestFit(true, 20, theme.fontSizes.heading);
    engine::Text* chevron = engine::ui::CreateText(root, "Chevron", "›", theme.fontSizes.title,
                                                   engine::TextAnchor::MiddleCenter, theme.colors.accent);
    chevron->rectTransform()->Place({1, 0.5f}, {-24, 0}, {60, 100});
    chevron->rectTransform()->pivot = {1, 0.5f};
    // Unlike the mark on a level item, this line stays active and shows nothing while its text is
    // empty.
    engine::Text* passed = engine::ui::CreateText(root, "PassedText", "", theme.fontSizes.small,
                                                  engine::TextAnchor::MiddleLeft, theme.colors.textDim);
    passed->rectTransform()->StretchWithMargins(140, 8, 90, 80);
    passed->raycastTarget = false;
    return {root, button, title, passed};
}

engine::ScrollRect* PackListView(SceneObject* parent, const std::string& name, float left, float bottom,
                                 float right, float top) {
    engine::ScrollRect* list = engine::ui::CreateScrollView(parent, name);
    list->rectTransform()->StretchWithMargins(left, bottom, right, top);
    // Both the viewport and its Image may be absent, in which case the list is returned as it is.
    // Only the colour is cleared, so the background shows through while the Image stays in place.
    if (auto* viewport = list->viewport ? list->viewport->GetComponent<engine::Image>() : nullptr)
        viewport->color = Color(1, 1, 1, 0);
    return list;
}

}  // namespace Skyhop::LevelScreenParts
