#include "engine/kit/OnScreenControls.h"

#include "engine/ui/Theme.h"
#include "engine/ui/UiFactory.h"

namespace engine {

namespace {

std::size_t Slot(KitButton b) {
    auto i = static_cast<std::size_t>(b);
    return i < KitButtonCount ? i : 0;
}

// A disc of the theme with its hits inside the circle only.
CircleImage* Disc(SceneObject* parent, const std::string& name, Color color) {
    SceneObject* o = parent->CreateChild(name);
    EnsureRectTransform(o);
    auto* img = o->AddComponent<CircleImage>();
    img->sprite = Theme::Get().circleSprite;
    img->color = color;
    return img;
}

// A rect of `size` centred `centre` away from the parent's `anchor` point; the pivot stays in the middle
// so a scale (the jump button size) grows it about its centre.
void PlaceCentre(RectTransform* rt, Vector2 anchor, Vector2 centre, Vector2 size) {
    rt->SetAnchors(anchor, anchor);
    rt->pivot = {0.5f, 0.5f};
    rt->anchoredPosition = centre;
    rt->sizeDelta = size;
}

// A dark rim under a light face reads on a bright sky and on a dark cave alike.
constexpr Color RimColor{0, 0, 0, 0.35f};
constexpr float RimWidth = 5;

OnScreenButton* MakeButton(SceneObject* parent, KitButton b, KitInput* input,
                           const OnScreenControlsStyle& style, Vector2 centre, float diameter) {
    CircleImage* rim = Disc(parent, std::string(KitButtonName(b)) + "Button", RimColor);
    PlaceCentre(rim->rectTransform(), {1, 0}, centre, {diameter, diameter});
    CircleImage* face = Disc(rim->sceneObject(), "Face", Color::white());
    face->rectTransform()->StretchWithMargins(RimWidth, RimWidth, RimWidth, RimWidth);
    face->raycastTarget = false;
    Text* label = ui::CreateText(rim->sceneObject(), "Text", style.labels[Slot(b)], style.labelFontSize);
    label->rectTransform()->StretchWithMargins(10, 10, 10, 10);
    // One line, shrunk to fit: a label broken inside a word ("Remov / e") reads badly on a round button.
    label->SetHorizontalOverflow(HorizontalWrapMode::Overflow);
    label->SetBestFit(true, 12, style.labelFontSize);
    auto* button = rim->sceneObject()->AddComponent<OnScreenButton>();
    button->input = input;
    button->button = b;
    button->targetGraphic = face;
    return button;
}

}  // namespace

OnScreenButton* OnScreenControls::button(KitButton b) const {
    return buttons[Slot(b)].get();
}

SceneObject* OnScreenControls::buttonObject(KitButton b) const {
    OnScreenButton* w = button(b);
    return w ? w->sceneObject() : nullptr;
}

void OnScreenControls::SetButtonVisible(KitButton b, bool visible) const {
    if (SceneObject* o = buttonObject(b)) o->SetActive(visible);
}

bool OnScreenControls::buttonVisible(KitButton b) const {
    SceneObject* o = buttonObject(b);
    return o && o->activeSelf();
}

void OnScreenControls::SetJumpButtonSize(float size) const {
    if (SceneObject* o = jumpButton()) o->transform().SetLocalScale({size, size, size});
}

void OnScreenControls::SetInput(KitInput* input) const {
    if (OnScreenJoystick* j = joystick.get()) j->input = input;
    if (OnScreenLookPad* l = lookPad.get()) l->input = input;
    for (const Ref<OnScreenButton>& b : buttons)
        if (b) b->input = input;
}

OnScreenControls BuildOnScreenControls(SceneObject* parent, KitInput* input,
                                       const OnScreenControlsStyle& style) {
    OnScreenControls out;
    if (!parent) return out;
    RectTransform* root = ui::CreateRect(parent, "PlayerControls");
    out.root = root->sceneObject();

    // The look pad first, so the buttons over it take their own fingers.
    Image* pad = ui::CreateImage(root->sceneObject(), "LookPad", Color::clear());
    pad->rectTransform()->SetAnchors({0.5f, 0}, {1, 1});
    pad->rectTransform()->SetOffsetMin({0, 0});
    pad->rectTransform()->SetOffsetMax({0, 0});
    auto* look = pad->sceneObject()->AddComponent<OnScreenLookPad>();
    look->input = input;
    look->lookScale = style.lookScale;
    out.lookPad = look;

    const float m = style.margin;
    const float stickR = style.joystickDiameter * 0.5f;
    CircleImage* base = Disc(root->sceneObject(), "Joystick", Color{1, 1, 1, 0.16f});
    PlaceCentre(base->rectTransform(), {0, 0}, {m + stickR, m + stickR},
                {style.joystickDiameter, style.joystickDiameter});
    CircleImage* ring = Disc(base->sceneObject(), "Ring", RimColor);
    ring->rectTransform()->Place({0.5f, 0.5f}, {0, 0},
                                 {style.joystickDiameter * 0.46f, style.joystickDiameter * 0.46f});
    ring->raycastTarget = false;
    CircleImage* handle = Disc(base->sceneObject(), "Handle", Color{1, 1, 1, 0.65f});
    handle->rectTransform()->Place({0.5f, 0.5f}, {0, 0}, {style.handleDiameter, style.handleDiameter});
    handle->raycastTarget = false;
    auto* stick = base->sceneObject()->AddComponent<OnScreenJoystick>();
    stick->input = input;
    stick->handle = handle->rectTransform();
    out.joystick = stick;

    // Two columns from the bottom-right corner: the thumb's reach. Jump, the one pressed most, is the big
    // one in the corner; Run sits beside it so one thumb can roll from one to the other.
    const float gap = 24;
    const float jumpR = style.jumpDiameter * 0.5f, r = style.buttonDiameter * 0.5f;
    const float colA = -(m + jumpR), colB = colA - jumpR - gap - r;
    const float jumpY = m + jumpR, runY = m + r;
    const float upY = jumpY + jumpR + gap + r, downY = runY + 2 * r + gap;
    const float placeY = upY + 2 * r + gap, destroyY = downY + 2 * r + gap;
    struct Spot {
        KitButton button;
        Vector2 centre;
        float diameter;
    };
    const Spot spots[] = {
        {KitButton::Run, {colB, runY}, style.buttonDiameter},
        {KitButton::Jump, {colA, jumpY}, style.jumpDiameter},
        {KitButton::Up, {colA, upY}, style.buttonDiameter},
        {KitButton::Down, {colB, downY}, style.buttonDiameter},
        {KitButton::PlaceBlock, {colA, placeY}, style.buttonDiameter},
        {KitButton::DestroyBlock, {colB, destroyY}, style.buttonDiameter},
    };
    for (const Spot& s : spots)
        out.buttons[Slot(s.button)] =
            MakeButton(root->sceneObject(), s.button, input, style, s.centre, s.diameter);
    return out;
}

OnScreenControls BuildOnScreenControls(Canvas* canvas, KitInput* input, const OnScreenControlsStyle& style) {
    return BuildOnScreenControls(canvas ? canvas->sceneObject() : nullptr, input, style);
}

}  // namespace engine
