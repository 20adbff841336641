/*
 * Builds widgets out of scene objects, components and the theme's sprites, colours and metrics.
 * New objects start in Make, which gives them a RectTransform; CreateRect stretches that over the
 * parent, and the image and text builders add a graphic on top. The composite builders (button,
 * scroll view, slider, input field) nest those simpler calls, override the stretched placement
 * where needed, and finally hand the child pointers to the controlling component. If the outermost
 * object can't be made, the builder returns null before touching anything else.
 */
#include "engine/ui/UiFactory.h"

#include "engine/core/Scene.h"

namespace engine::ui {

namespace {
// A null parent makes a free-standing object instead of a child. The RectTransform is ensured
// here, so callers can fetch it with GetComponent and use it without a test.
SceneObject* Make(SceneObject* parent, const std::string& name) {
    SceneObject* o = parent ? parent->CreateChild(name) : SceneObject::Create(name);
    if (o) EnsureRectTransform(o);
    return o;
}
}  // namespace

// Goes through Make directly, without the Stretch that CreateRect does: for a root canvas the
// layout pass overwrites anchors, sizeDelta and position anyway.
Canvas* CreateCanvas(const std::string& name, SceneObject* parent, float match) {
    SceneObject* o = Make(parent, name);
    if (!o) return nullptr;
    Canvas* canvas = o->AddComponent<Canvas>();
    CanvasScaler* scaler = o->AddComponent<CanvasScaler>();
    scaler->uiScaleMode = CanvasScaler::ScaleMode::ScaleWithScreenSize;
    scaler->referenceResolution = {1280, 720};
    scaler->matchWidthOrHeight = match;
    return canvas;
}

// Stretch is only the starting placement. CreateButton, CreateSlider and CreateInputField replace
// it with a fixed size at the centre, and callers may do the same.
RectTransform* CreateRect(SceneObject* parent, const std::string& name) {
    SceneObject* o = Make(parent, name);
    if (!o) return nullptr;
    RectTransform* rt = o->GetComponent<RectTransform>();
    rt->Stretch();
    return rt;
}

// Because the sprite is plain white, the tint `color` is exactly the colour that shows. The sprite
// is drawn as a simple image, not sliced.
Image* CreateImage(SceneObject* parent, const std::string& name, Color color) {
    Image* img = CreateSpriteImage(parent, name, Theme::Get().whiteSprite);
    if (img) img->color = color;
    return img;
}

Image* CreateSpriteImage(SceneObject* parent, const std::string& name, std::shared_ptr<Sprite> sprite,
                         bool sliced) {
    RectTransform* rt = CreateRect(parent, name);
    if (!rt) return nullptr;
    Image* img = rt->sceneObject()->AddComponent<Image>();
    // The parameter is already this call's own copy of the pointer, so moving it leaves the
    // theme's pointer intact.
    img->sprite = std::move(sprite);
    img->type = sliced ? Image::Type::Sliced : Image::Type::Simple;
    return img;
}

// No tint is set, since the panel sprite already carries its final body and border colours.
Image* CreatePanel(SceneObject* parent, const std::string& name) {
    return CreateSpriteImage(parent, name, Theme::Get().panelSprite, true);
}

Text* CreateText(SceneObject* parent, const std::string& name, const std::string& text, int fontSize,
                 TextAnchor alignment, std::optional<Color> color) {
    RectTransform* rt = CreateRect(parent, name);
    if (!rt) return nullptr;
    const Theme& theme = Theme::Get();
    Text* t = rt->sceneObject()->AddComponent<Text>();
    t->SetText(text);
    // Zero or a negative size selects the theme's body size, so the default argument 0 gives 34.
    t->SetFontSize(fontSize > 0 ? fontSize : theme.fontSizes.body);
    t->SetAlignment(alignment);
    t->color = color.value_or(theme.colors.text);
    // Texts step aside for pointer tests, so a press on a button's label or on the text of an
    // input field reaches the background image behind it.
    t->raycastTarget = false;
    return t;
}

// The background image is the root object and carries the Button, so its rectangle is both what is
// drawn and what can be pressed.
Button* CreateButton(SceneObject* parent, const std::string& name, const std::string& label) {
    const Theme& theme = Theme::Get();
    Image* bg = CreateSpriteImage(parent, name, theme.buttonSprite, true);
    if (!bg) return nullptr;
    bg->rectTransform()->Place({0.5f, 0.5f}, {0, 0}, {theme.metrics.buttonWidth, theme.metrics.buttonHeight});
    Button* b = bg->sceneObject()->AddComponent<Button>();
    b->targetGraphic = bg;
    Text* t = CreateText(bg->sceneObject(), "Text", label, theme.fontSizes.button);
    // At the theme's 360 × 96 button the margins leave 328 × 80 for the label. Best fit works
    // between 18 and the normal button size of 36, so a long label can shrink but a short one
    // doesn't grow past the usual size.
    t->rectTransform()->StretchWithMargins(16, 8, 16, 8);
    t->SetBestFit(true, 18, theme.fontSizes.button);
    return b;
}

Text* ButtonLabel(Button* button) {
    return button ? button->sceneObject()->GetComponentInChildren<Text>(true) : nullptr;
}

ScrollRect* CreateScrollView(SceneObject* parent, const std::string& name) {
    const Theme& theme = Theme::Get();
    RectTransform* root = CreateRect(parent, name);
    if (!root) return nullptr;
    ScrollRect* scroll = root->sceneObject()->AddComponent<ScrollRect>();
    Image* viewport = CreateImage(root->sceneObject(), "Viewport", Color(1, 1, 1, 0.04f));
    // The mask clips what lies below the viewport, not the viewport's own image: drawing narrows
    // the clip only after an object's own graphics are done.
    viewport->sceneObject()->AddComponent<RectMask2D>();
    RectTransform* content = CreateRect(viewport->sceneObject(), "Content");
    // Both vertical anchors sit on the top edge and the pivot is at the top, so the content grows
    // downwards as items are added. Horizontally it spans the viewport, and sizeDelta.x of 0 keeps
    // the two widths equal.
    content->anchorMin = {0, 1};
    content->anchorMax = {1, 1};
    content->pivot = {0.5f, 1};
    content->sizeDelta = {0, 0};
    content->anchoredPosition = {0, 0};
    auto* group = content->sceneObject()->AddComponent<VerticalLayoutGroup>();
    group->spacing = theme.metrics.spacing;
    group->padding = {theme.metrics.padding, theme.metrics.padding, theme.metrics.padding,
                      theme.metrics.padding};
    // The fitter rewrites the content's height in the layout pass, so the zero height set above is
    // just a starting value.
    content->sceneObject()->AddComponent<ContentSizeFitter>();
    scroll->viewport = viewport->rectTransform();
    scroll->content = content;
    return scroll;
}

Slider* CreateSlider(SceneObject* parent, const std::string& name, float minValue, float maxValue,
                     float value, bool wholeNumbers) {
    const Theme& theme = Theme::Get();
    RectTransform* root = CreateRect(parent, name);
    if (!root) return nullptr;
    root->Place({0.5f, 0.5f}, {0, 0}, {theme.metrics.buttonWidth, theme.metrics.sliderHeight});
    SceneObject* o = root->sceneObject();

    Image* bg = CreateSpriteImage(o, "Background", theme.roundSprite, true);
    bg->color = theme.colors.sliderTrack;
    // The track covers the middle 40% of the height: 22.4 of the 56 units at the default size. The
    // round handle uses the full height and so stands out above and below it.
    bg->rectTransform()->anchorMin = {0, 0.3f};
    bg->rectTransform()->anchorMax = {1, 0.7f};
    bg->pixelsPerUnitMultiplier = 2;

    // Same vertical band as the background, so the fill lies exactly on the track. The fill gets
    // its own parent, which gives the slider a fixed area to size it against.
    RectTransform* fillArea = CreateRect(o, "Fill Area");
    fillArea->anchorMin = {0, 0.3f};
    fillArea->anchorMax = {1, 0.7f};
    Image* fill = CreateSpriteImage(fillArea->sceneObject(), "Fill", theme.roundSprite, true);
    fill->color = theme.colors.sliderFill;
    fill->pixelsPerUnitMultiplier = 2;
    fill->raycastTarget = false;

    // The handle travels over an area inset by half its width, so it never hangs off the ends.
    const float handle = theme.metrics.sliderHeight;
    RectTransform* slideArea = CreateRect(o, "Handle Slide Area");
    // With a 56 unit handle the inset is 28 on each side, which leaves 304 of the default 360
    // units for the handle's centre to travel.
    slideArea->StretchWithMargins(handle * 0.5f, 0, handle * 0.5f, 0);
    Image* knob = CreateSpriteImage(slideArea->sceneObject(), "Handle", theme.circleSprite);
    // Anchored to the left edge over the full height, with a width of 56. At the default slider
    // height that makes a 56 × 56 square, so the disc stays round.
    knob->rectTransform()->anchorMin = {0, 0};
    knob->rectTransform()->anchorMax = {0, 1};
    knob->rectTransform()->sizeDelta = {handle, 0};

    Slider* s = o->AddComponent<Slider>();
    s->targetGraphic = knob;
    s->fillRect = fill->rectTransform();
    s->handleRect = knob->rectTransform();
    s->handleArea = slideArea;
    // Whole-number mode and both limits go in before the value, so the value meets the final
    // settings and not the component's defaults.
    s->SetWholeNumbers(wholeNumbers);
    s->SetMinValue(minValue);
    s->SetMaxValue(maxValue);
    s->SetValueWithoutNotify(value);
    return s;
}

InputField* CreateInputField(SceneObject* parent, const std::string& name, const std::string& placeholder) {
    const Theme& theme = Theme::Get();
    Image* bg = CreateSpriteImage(parent, name, theme.inputSprite, true);
    if (!bg) return nullptr;
    // One and a half button widths: 540 × 88 units. The margins below leave 500 × 76 for the text.
    bg->rectTransform()->Place({0.5f, 0.5f}, {0, 0},
                               {theme.metrics.buttonWidth * 1.5f, theme.metrics.inputHeight});
    SceneObject* o = bg->sceneObject();
    Text* ph = CreateText(o, "Placeholder", placeholder, theme.fontSizes.body, TextAnchor::MiddleLeft,
                          theme.colors.placeholder);
    // The placeholder and the typed text use the same margins, alignment and font size, so the
    // first typed character appears where the placeholder began.
    ph->rectTransform()->StretchWithMargins(20, 6, 20, 6);
    ph->SetHorizontalOverflow(HorizontalWrapMode::Overflow);
    Text* text =
        CreateText(o, "Text", "", theme.fontSizes.body, TextAnchor::MiddleLeft, theme.colors.textDark);
    text->rectTransform()->StretchWithMargins(20, 6, 20, 6);
    text->SetHorizontalOverflow(HorizontalWrapMode::Overflow);
    InputField* field = o->AddComponent<InputField>();
    field->targetGraphic = bg;
    field->textComponent = text;
    field->placeholder = ph;
    field->caretColor = theme.colors.textDark;
    return field;
}

// Only the spacing is themed. Padding is left at the component's own default, unlike the content
// group of a scroll view.
VerticalLayoutGroup* CreateVerticalGroup(SceneObject* parent, const std::string& name) {
    RectTransform* rt = CreateRect(parent, name);
    if (!rt) return nullptr;
    auto* g = rt->sceneObject()->AddComponent<VerticalLayoutGroup>();
    g->spacing = Theme::Get().metrics.spacing;
    return g;
}

GridLayoutGroup* CreateGrid(SceneObject* parent, const std::string& name, Vector2 cellSize, int columns) {
    RectTransform* rt = CreateRect(parent, name);
    if (!rt) return nullptr;
    auto* g = rt->sceneObject()->AddComponent<GridLayoutGroup>();
    g->cellSize = cellSize;
    // The same 16 unit gap is used between columns and between rows.
    g->spacing = {Theme::Get().metrics.spacing, Theme::Get().metrics.spacing};
    g->constraint = GridLayoutGroup::Constraint::FixedColumnCount;
    g->constraintCount = columns;
    return g;
}

}  // namespace engine::ui
