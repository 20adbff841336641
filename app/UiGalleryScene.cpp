/*
 * Builds a screen that shows the UI widgets side by side and wires them so each can be tried.
 * BuildUiGallery creates the whole object tree first, then adds a UiGalleryController to the
 * canvas and hands it pointers to the widgets that react. The controller's Awake attaches the
 * listeners, and Start uncovers the screen. Most reactions end in SetStatus, which writes to the
 * status line in the right-hand panel, so a tester can see that an event arrived.
 */
#include "app/UiGalleryScene.h"

#include <memory>

#include "engine/data/Format.h"
#include "engine/ui/UiFactory.h"
#include "game/StringsManager.h"
#include "ui/ButtonExtentions.h"
#include "ui/FPSCounter.h"
#include "ui/LoadingIndicatorController.h"

namespace Skyhop {

namespace {
using engine::Vector2;

// A small picture made in code for the raw image: a diagonal colour ramp.
std::shared_ptr<engine::Texture2D> RampTexture() {
    auto t = std::make_shared<engine::Texture2D>(64, 64);
    // Dividing by 63, the last index, and by 126, which is 63 + 63, makes each channel span
    // exactly 0 to 1. Pixel (0, 0) is pure blue (0, 0, 1) and pixel (63, 63) is yellow (1, 1, 0).
    // A change of texture size needs both divisors changed too.
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            t->SetPixel(x, y, engine::Color(float(x) / 63, float(y) / 63, 1 - float(x + y) / 126, 1));
    t->Apply();
    return t;
}

// Sets only the row's height, 60; the width delta of 0 adds nothing to the width that the parent
// gives.
engine::Text* Heading(engine::SceneObject* parent, const std::string& name, const std::string& text) {
    const engine::Theme& theme = engine::Theme::Get();
    engine::Text* t = engine::ui::CreateText(parent, name, text, theme.fontSizes.heading,
                                             engine::TextAnchor::MiddleLeft, theme.colors.accent);
    t->rectTransform()->sizeDelta = {0, 60};
    return t;
}

// The height comes from the theme, so the gallery's buttons follow a change of its metrics.
engine::Button* ListButton(engine::SceneObject* parent, const std::string& name, const std::string& label) {
    engine::Button* b = engine::ui::CreateButton(parent, name, label);
    b->rectTransform()->sizeDelta = {0, engine::Theme::Get().metrics.buttonHeight};
    return b;
}
}  // namespace

// Creation order matters here: children of the list appear in the order they are made, and the
// controller comes last because it needs the finished widgets.
void BuildUiGallery(engine::Scene& scene) {
    (void)scene;
    const engine::Theme& theme = engine::Theme::Get();
    CommonTemplates::ScreenCanvas screen = CommonTemplates::CreateScreenCanvas("Canvas");
    engine::SceneObject* canvas = screen.canvas->sceneObject();
    // The backdrop goes first so it draws under everything.
    engine::Image* backdrop = engine::ui::CreateImage(canvas, "Background", theme.colors.background);
    // CreateScreenCanvas has already made the safe area, so a child added now has to be moved to
    // the first place explicitly.
    backdrop->transform().SetAsFirstSibling();
    // The backdrop is decoration and shouldn't take pointer hits.
    backdrop->raycastTarget = false;
    engine::SceneObject* safe = screen.safeArea->sceneObject();

    engine::Text* title =
        engine::ui::CreateText(safe, "Title", "Skyhop UI · №: 12 · Уровень пройден", theme.fontSizes.title,
                               engine::TextAnchor::MiddleCenter, theme.colors.text);
    // The title hangs from the top edge of the safe area. The width delta of -48 leaves 24 on each
    // side, and the 90-high box starts 12 down, so it ends 102 below the top.
    title->rectTransform()->anchorMin = {0, 1};
    title->rectTransform()->anchorMax = {1, 1};
    title->rectTransform()->pivot = {0.5f, 1};
    title->rectTransform()->sizeDelta = {-48, 90};
    title->rectTransform()->anchoredPosition = {0, -12};

    // Left: the scrolling list of widgets.
    engine::Image* listFrame = engine::ui::CreatePanel(safe, "WidgetsFrame");
    // The two panels split the width at 0.62, each pulled back by 12 for a gap of 24. In a safe
    // area 1000 wide the list runs from 24 to 608 and the side panel from 632 to 976. The top
    // offset of -114 is the title's lower edge at 102 plus 12, so it must follow any change to the
    // title's height.
    listFrame->rectTransform()->anchorMin = {0, 0};
    listFrame->rectTransform()->anchorMax = {0.62f, 1};
    listFrame->rectTransform()->SetOffsetMin({24, 24});
    listFrame->rectTransform()->SetOffsetMax({-12, -114});
    engine::ScrollRect* scroll = engine::ui::CreateScrollView(listFrame->sceneObject(), "Widgets");
    scroll->rectTransform()->StretchWithMargins(6, 6, 6, 6);
    engine::SceneObject* list = scroll->content->sceneObject();

    Heading(list, "TextsHeading", "Texts");
    engine::Text* para = engine::ui::CreateText(
        list, "Paragraph",
        "Wrapped text flows onto as many lines as it needs; the list grows with it. Кириллица тоже: "
        "съешь же ещё этих мягких французских булок.",
        theme.fontSizes.body, engine::TextAnchor::UpperLeft, theme.colors.textDim);
    // No fixed height, unlike the rows around it: the wrapped text decides how tall this entry is.
    para->rectTransform()->sizeDelta = {0, 0};

    Heading(list, "ButtonsHeading", "Buttons");
    engine::Button* message = ListButton(list, "MessageButton", "Show a message");
    engine::Button* question = ListButton(list, "QuestionButton", "Ask yes or no");
    engine::Button* transition = ListButton(list, "TransitionButton", "Play the transition");
    engine::Button* disabled = ListButton(list, "DisabledButton", "Not interactable");
    // This button isn't passed to the controller either, so it gets no click listener.
    disabled->SetInteractable(false);

    Heading(list, "SliderHeading", "Slider and text field");
    engine::RectTransform* sliderRow = engine::ui::CreateRect(list, "SliderRow");
    sliderRow->sizeDelta = {0, 64};
    engine::Slider* slider = engine::ui::CreateSlider(sliderRow->sceneObject(), "Slider", 0.5f, 4.0f, 2.0f);
    // Equal vertical anchors centre the slider in the row, and its height then comes from
    // sizeDelta alone. The slider takes the first 70% of the width and the number starts at 72%:
    // in a row 500 wide, 0 to 350 and from 360 on.
    slider->rectTransform()->anchorMin = {0, 0.5f};
    slider->rectTransform()->anchorMax = {0.7f, 0.5f};
    slider->rectTransform()->sizeDelta = {0, theme.metrics.sliderHeight};
    // The text starts as "2.00" to match the slider's initial 2.0, because the listener writes it
    // only when the value changes.
    engine::Text* sliderValue = engine::ui::CreateText(sliderRow->sceneObject(), "Value", "2.00",
                                                       theme.fontSizes.body, engine::TextAnchor::MiddleRight);
    sliderValue->rectTransform()->anchorMin = {0.72f, 0};
    engine::InputField* input = engine::ui::CreateInputField(list, "NameInput", "Your name");
    input->rectTransform()->sizeDelta = {0, theme.metrics.inputHeight};
    input->characterLimit = 24;

    Heading(list, "GridHeading", "Grid and images");
    engine::GridLayoutGroup* grid = engine::ui::CreateGrid(list, "Grid", {120, 120}, 4);
    engine::LayoutElement* gridSize = grid->sceneObject()->AddComponent<engine::LayoutElement>();
    // The grid holds eight cells: six tiles, the picture and the sliced panel. At four to a row
    // that makes two rows of 120 with one spacing between them. A ninth cell would start a third
    // row, and this height would have to grow with it.
    gridSize->preferredHeight = 2 * 120 + theme.metrics.spacing;
    const engine::Color tiles[] = {{0.91f, 0.30f, 0.24f, 1}, {0.95f, 0.61f, 0.07f, 1},
                                   {0.18f, 0.80f, 0.44f, 1}, {0.20f, 0.60f, 0.86f, 1},
                                   {0.61f, 0.35f, 0.71f, 1}, {0.90f, 0.90f, 0.92f, 1}};
    // The bound has to match the length of tiles, since i indexes the array.
    for (int i = 0; i < 6; ++i)
        engine::ui::CreateSpriteImage(grid->sceneObject(), "Tile" + std::to_string(i), theme.roundSprite,
                                      true)
            ->color = tiles[i];
    auto* raw = grid->sceneObject()->CreateChild("Picture")->AddComponent<engine::RawImage>();
    raw->texture = RampTexture();
    engine::ui::CreatePanel(grid->sceneObject(), "SlicedPanel");

    // Right: the loading indicator, the FPS readout and the status line.
    engine::Image* side = engine::ui::CreatePanel(safe, "Side");
    side->rectTransform()->anchorMin = {0.62f, 0};
    side->rectTransform()->anchorMax = {1, 1};
    side->rectTransform()->SetOffsetMin({12, 24});
    side->rectTransform()->SetOffsetMax({-24, -114});
    engine::Image* spinner =
        engine::ui::CreateSpriteImage(side->sceneObject(), "LoadingIndicator", theme.spinnerSprite);
    spinner->rectTransform()->Place({0.5f, 0.68f}, {0, 0}, {128, 128});
    spinner->color = theme.colors.accent;
    spinner->raycastTarget = false;
    spinner->sceneObject()->AddComponent<LoadingIndicatorController>();
    engine::Text* loading = engine::ui::CreateText(side->sceneObject(), "LoadingText",
                                                   StringsManager::Instance().GetString("loading", "Loading"),
                                                   theme.fontSizes.body);
    // Sharing the spinner's anchor, 68% of the way up the panel, keeps the label 100 below it
    // whatever the panel's size.
    loading->rectTransform()->Place({0.5f, 0.68f}, {0, -100}, {300, 50});
    engine::Text* fps = engine::ui::CreateText(side->sceneObject(), "FPS", "", theme.fontSizes.small,
                                               engine::TextAnchor::UpperRight, theme.colors.textDim);
    fps->rectTransform()->Place({1, 1}, {-20, -16}, {200, 40});
    fps->sceneObject()->AddComponent<FPSCounter>();
    engine::Text* status =
        engine::ui::CreateText(side->sceneObject(), "Status", "Ready", theme.fontSizes.body);
    // The status line fills the bottom 30% of the panel, inset by 20 at the sides and bottom. In a
    // panel 600 high it spans 20 to 180.
    status->rectTransform()->anchorMin = {0, 0};
    status->rectTransform()->anchorMax = {1, 0.3f};
    status->rectTransform()->SetOffsetMin({20, 20});
    status->rectTransform()->SetOffsetMax({-20, 0});

    // The fields are filled only after AddComponent returns, so Awake has to run later than this
    // block. If it ran inside AddComponent, its null checks would skip every listener.
    auto* controller = canvas->AddComponent<UiGalleryController>();
    controller->screen = screen;
    controller->MessageButton = message;
    controller->QuestionButton = question;
    controller->TransitionButton = transition;
    controller->Slider = slider;
    controller->SliderValueText = sliderValue;
    controller->NameInput = input;
    controller->StatusText = status;
}

// The listeners report through here; without a status text the message is dropped.
void UiGalleryController::SetStatus(const std::string& text) {
    if (StatusText) StatusText->SetText(text);
}

// Each widget is tested before it is wired, so a controller with some fields left null still
// serves the others.
void UiGalleryController::Awake() {
    if (MessageButton)
        MessageButton->onClick.AddListener([this] {
            // Each click creates a new alert, so its text and its OK callback are set anew each
            // time.
            MessageAlertController* alert =
                CommonTemplates::InstantiateBelowOverlay(CommonTemplates::MessageAlert(), screen);
            alert->MessageText->SetText("Level №: 12 passed. Уровень пройден!");
            alert->CloseOnOk([this] { SetStatus("Message closed"); });
        });
    if (QuestionButton)
        QuestionButton->onClick.AddListener([this] {
            YesNoAlertController* alert =
                CommonTemplates::InstantiateBelowOverlay(CommonTemplates::YesNoAlert(), screen);
            alert->MessageText->SetText("Delete this level?");
            // Both buttons' listeners hold a copy of this reference instead of the raw pointer. It
            // tests false once the alert is gone, so the alert isn't destroyed through a stale
            // pointer.
            engine::Ref<YesNoAlertController> ref(alert);
            auto answer = [this, ref](const char* said) {
                if (ref) engine::Object::Destroy(ref->sceneObject());
                SetStatus(said);
            };
            alert->YesButton->onClick.AddListener([answer] { answer("Answered yes"); });
            alert->NoButton->onClick.AddListener([answer] { answer("Answered no"); });
        });
    if (TransitionButton)
        TransitionButton->onClick.AddListener([this] {
            if (!screen.transition) return;
            engine::Ref<SceneTransitionController> t(screen.transition);
            // The second animation starts from the first one's completion callback, so the screen
            // is covered before it is uncovered. The callback comes later, when the transition may
            // have been destroyed, hence the second test of t.
            t->PlayAppearAnimation([this, t] {
                SetStatus("Covered, uncovering");
                if (t) t->PlayDisappearAnimation();
            });
        });
    if (Slider)
        Slider->onValueChanged.AddListener([this](float v) {
            // Two decimals at all times: 1.5 shows as "1.50".
            if (SliderValueText) SliderValueText->SetText(engine::FormatFixed(v, 2));
        });
    // Reports the name when editing ends, not on each keystroke.
    if (NameInput)
        NameInput->onEndEdit.AddListener([this](const std::string& name) { SetStatus("Name: " + name); });
}

// Plays the uncovering half of the transition as the screen opens; a screen made without a
// transition skips it.
void UiGalleryController::Start() {
    if (screen.transition) screen.transition->PlayDisappearAnimation();
}

// The click listeners from Awake capture this, so the buttons must not keep them once the
// controller is gone.
void UiGalleryController::OnDestroy() {
    ButtonExtentions::DisposeOnClick(MessageButton);
    ButtonExtentions::DisposeOnClick(QuestionButton);
    ButtonExtentions::DisposeOnClick(TransitionButton);
}

}  // namespace Skyhop
